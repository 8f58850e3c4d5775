#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSignalSpy>
#include <QWidget>
#include <filesystem>

#include "platform/ui/instance_activation.h"

namespace platform::ui {
namespace {

// Points the machine root at a fresh folder for the test's lifetime.
class FreshMachineRoot {
public:
    FreshMachineRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ui_root_XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        setenv("TRESSELON_MACHINE_ROOT", path_.c_str(), 1);
    }
    ~FreshMachineRoot() {
        unsetenv("TRESSELON_MACHINE_ROOT");
        std::filesystem::remove_all(path_);
    }

private:
    std::filesystem::path path_;
};

const QString kMarker = "ORVEX Tresselon";

TEST(InstanceActivation, RequestBringsTheMarkedMinimisedWindowBack) {
    FreshMachineRoot root;
    ActivationListener listener(kMarker);
    ASSERT_TRUE(listener.Listen());
    QWidget marked;
    MarkWindow(&marked, kMarker);
    marked.showMinimized();
    QSignalSpy activated(&listener, &ActivationListener::Activated);

    ASSERT_TRUE(RequestActivation(kMarker));
    ASSERT_TRUE(activated.wait());
    EXPECT_FALSE(marked.isMinimized());
    EXPECT_TRUE(marked.isVisible());
}

TEST(InstanceActivation, NameDependsOnTheMachineRootAndNobodyAnswersElsewhere) {
    QString first;
    {
        FreshMachineRoot root;
        first = ActivationServerName(kMarker);
        ActivationListener listener(kMarker);
        ASSERT_TRUE(listener.Listen());
        FreshMachineRoot other;
        EXPECT_NE(ActivationServerName(kMarker), first);
        EXPECT_FALSE(RequestActivation(kMarker));
    }
}

}  // namespace
}  // namespace platform::ui
