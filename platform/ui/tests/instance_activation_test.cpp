/*
 * Tests that a request over the local socket brings marked windows back, that the socket's name
 * follows the machine root, and that it lies in a private folder. Listener and request share one
 * thread: the request is connected and written without an event loop, and the listener acts on it
 * once events are processed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/ui/instance_activation.h"
#include "scoped_env.h"
#include "temp_folder.h"
#include "temp_machine_root.h"

namespace platform::ui {
namespace {

using test_support::FreshMachineRoot;

// Used both as the property name on the window and as part of the text hashed into the server
// name.
const QString kMarker = "ORVEX Tresselon";

TEST(InstanceActivation, RequestBringsTheMarkedMinimisedWindowBack) {
    FreshMachineRoot root;
    ActivationListener listener(kMarker);
    ASSERT_TRUE(listener.Listen());
    QWidget marked;
    MarkWindow(&marked, kMarker);
    marked.showMinimized();
    // Created before the request so that the signal cannot be missed.
    QSignalSpy activated(&listener, &ActivationListener::Activated);

    ASSERT_TRUE(RequestActivation(kMarker));
    // The listener reads the request and restores the window inside this wait, so the window is
    // checked only afterwards.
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
        // The first listener is still alive, but under the name of the first root. The request
        // below looks for the new name, where nobody listens.
        FreshMachineRoot other;
        EXPECT_NE(ActivationServerName(kMarker), first);
        EXPECT_FALSE(RequestActivation(kMarker));
    }
}

// The socket lies in the user's own 0700 folder: the run-time folder, or without one (or with one
// that is not private) a folder of the user's own in the temporary folder, never the shared one.
TEST(InstanceActivation, SocketLiesInTheUsersOwnFolder) {
    FreshMachineRoot root;
    test_support::TempFolder base("activation");
    const std::filesystem::path runtime = base.path() / "run";
    const std::filesystem::path open = base.path() / "open";
    std::filesystem::create_directory(runtime);
    // Set explicitly, here and for the open folder, because the umask takes bits away from the
    // mode of a new folder.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms(0777));
    test_support::ScopedEnv tmp("TMPDIR", base.path().string());
    const std::filesystem::path own = base.path() / ("tresselon-" + std::to_string(::geteuid()));
    // A run-time folder is used only if it is an absolute path and private. Unset, "relative/run"
    // and the 0777 folder all lead to the folder named after the effective user id under TMPDIR.
    const struct {
        std::optional<std::string> runtimeDir;
        std::filesystem::path folder;
    } cases[] = {{runtime.string(), runtime}, {std::nullopt, own}, {"relative/run", own}, {open.string(), own}};
    for (const auto& c : cases) {
        test_support::ScopedEnv xdg("XDG_RUNTIME_DIR", c.runtimeDir);
        const std::filesystem::path socket = ActivationServerName(kMarker).toStdString();
        EXPECT_EQ(socket.parent_path(), c.folder) << c.runtimeDir.value_or("(unset)");
        EXPECT_EQ(std::filesystem::status(c.folder).permissions(), std::filesystem::perms::owner_all);
        // The refused folder must keep its mode: the code may not tighten a folder it was merely
        // pointed at.
        EXPECT_EQ(std::filesystem::status(open).permissions(), std::filesystem::perms::all);
        // The last three cases share one socket path; each listener is gone before the next case
        // listens there.
        ActivationListener listener(kMarker);
        ASSERT_TRUE(listener.Listen());
        EXPECT_TRUE(std::filesystem::exists(socket));
        EXPECT_TRUE(RequestActivation(kMarker));
    }
}

}  // namespace
}  // namespace platform::ui
