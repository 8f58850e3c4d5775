// The display's profile as a colour-managed desktop leaves it on a real X server.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/display_profile.h"

extern char** environ;

namespace platform::ui {
namespace {

// An X server of its own on a free display number, stopped at the end; it keeps its properties when
// the last client leaves, as a desktop session does.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",     "-displayfd", fd.c_str(), "-nolisten", "tcp",
                              "-noreset", "-screen",    "0",        "64x64x24",  nullptr};
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        close(fds[1]);
        std::string number;
        char c = 0;
        while (pid_ != 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ == 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

void SetRootProperty(const std::string& display, const std::vector<uint8_t>& bytes) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 12, "_ICC_PROFILE"), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, atom->atom, XCB_ATOM_CARDINAL, 8,
                        static_cast<uint32_t>(bytes.size()), bytes.data());
    std::free(atom);
    // A round trip, so that the server holds the property before the connection closes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

TEST(DisplayIccProfileTest, ReadsTheRootWindowsProfileOrNothing) {
    EXPECT_TRUE(DisplayIccProfile(":does-not-exist").empty());
    const VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no Xvfb";
    EXPECT_TRUE(DisplayIccProfile(display.name().c_str()).empty()) << "no desktop set a profile";
    std::vector<uint8_t> profile(70000);
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<uint8_t>(i * 7);
    SetRootProperty(display.name(), profile);
    EXPECT_EQ(DisplayIccProfile(display.name().c_str()), profile);

    SetDisplayIccProfileForTesting(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(DisplayIccProfile(display.name().c_str()), (std::vector<uint8_t>{1, 2, 3}));
    SetDisplayIccProfileForTesting(std::nullopt);
    EXPECT_EQ(DisplayIccProfile(display.name().c_str()), profile);
}

}  // namespace
}  // namespace platform::ui
