#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>

#include "platform/ui/instance_activation.h"
#include "temp_machine_root.h"

namespace platform::ui {
namespace {

using test_support::FreshMachineRoot;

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
