/*
 * Drives CCalibApp::InitInstance through its checks, in which a failed one ends the start with a
 * single box, and through the mode, title and splash handling of a successful start.
 * EnvironmentFor builds surroundings in which the checks pass, and a test then spoils one thing in
 * the program folder, the environment or the machine root. In place of a real main window a
 * recorder notes that it ran and with which caption and mode. InitInstance returns false whether
 * or not the program ran, so the tests rely on that record and on the recorded boxes. The machine
 * root and the message box service have to be in place before it is called.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QSignalSpy>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <functional>

#include "app/core/calib_app.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/ui/instance_activation.h"
#include "platform/ui/recording_message_box.h"
#include "program_fixture.h"
#include "scoped_umask.h"

namespace ui = platform::ui;
using testing_support::FreshMachineRoot;
using testing_support::ProgramFolder;

namespace {

constexpr const char* kFallback700 = "Required file cannot be found. Reinstall the program.";

// A main window that only records that start-up ran it, and the state it saw.
struct RecordedRun {
    bool ran = false;
    std::string caption;
    uint16_t mode = 0;
};
// RunModal returns at once, so InitInstance comes back without a user or an event loop. The state
// is taken inside it because title and mode are settled by then.
class RecordingMainWindow : public MainWindow {
public:
    RecordingMainWindow(CCalibApp& app, RecordedRun& run, std::function<void(CCalibApp&)> during)
        : app_(app), run_(run), during_(std::move(during)) {}
    int RunModal() override {
        run_.ran = true;
        run_.caption = MainWindowCaption(app_);
        run_.mode = app_.operationMode;
        // The hook runs while the app is in its running state; tests that do not need it pass an
        // empty function, which must not be called.
        if (during_) during_(app_);
        return 0;
    }

private:
    CCalibApp& app_;
    RecordedRun& run_;
    std::function<void(CCalibApp&)> during_;
};

// The factory keeps a reference to run, which must outlive the app, but its own copy of the hook.
AppEnvironment EnvironmentFor(const ProgramFolder& folder, RecordedRun& run,
                              std::function<void(CCalibApp&)> during = {}) {
    AppEnvironment environment;
    environment.programFolder = folder.path();
    environment.checkWindowsVersion = [] { return true; };
    environment.isUserAdministrator = [] { return true; };
    environment.makeMainWindow = [&run, during](CCalibApp& app) {
        return std::make_unique<RecordingMainWindow>(app, run, during);
    };
    return environment;
}

// One start from a fresh program folder: whether it ran the main window, and the
// boxes it showed.
struct StartResult {
    bool ran = false;
    std::vector<ui::ShownMessageBox> shown;
};
// The machine root is the caller's business: whatever root is set, with its folders and planted
// files, is the one this start meets.
StartResult StartOnce() {
    ProgramFolder folder;
    RecordedRun run;
    ui::RecordingMessageBoxService boxes;
    ui::ScopedMessageBoxService installed(boxes);
    CCalibApp app(EnvironmentFor(folder, run));
    // Holds for refused and completed starts alike, so ran is what tells them apart.
    EXPECT_FALSE(app.InitInstance());
    return {run.ran, boxes.Shown()};
}

// The one error box a refused start shows.
void ExpectErrorBox(const std::vector<ui::ShownMessageBox>& shown, const std::string& text) {
    // ASSERT_EQ needs a function returning void and leaves only this helper, which is enough to
    // protect the access to the first box.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(), text);
    EXPECT_EQ(shown[0].flags, ui::MB_OK | ui::MB_ICONERROR | ui::MB_SETFOREGROUND);
}

TEST(Startup, EachFailedCheckShowsItsTextAndEndsTheProgram) {
    struct Case {
        const char* name;
        std::function<void(const ProgramFolder&, AppEnvironment&)> prepare;
        bool holdSibling;
        QString text;
        QString caption;  // empty before the title is known
    };
    namespace fs = std::filesystem;
    // The rows also show the order of the checks. Language folder, text file and sibling program
    // come before the title is known, so their captions are empty; the later ones have it. The
    // first two cannot read any text and get the built-in wording.
    const Case cases[] = {
        {"no language folder", [](const ProgramFolder& f, AppEnvironment&) { fs::remove_all(f.Language()); },
         false, kFallback700, ""},
        {"no Localize.ini",
         [](const ProgramFolder& f, AppEnvironment&) { fs::remove(f.Settings() / "Localize.ini"); }, false,
         kFallback700, ""},
        {"sibling program runs", [](const ProgramFolder&, AppEnvironment&) {}, true, "T736", ""},
        {"version refused",
         [](const ProgramFolder&, AppEnvironment& e) { e.checkWindowsVersion = [] { return false; }; }, false,
         "T713", "Fixture Title"},
        {"rights refused",
         [](const ProgramFolder&, AppEnvironment& e) { e.isUserAdministrator = [] { return false; }; }, false,
         "T725", "Fixture Title"},
        {"Printer.ini missing",
         [](const ProgramFolder& f, AppEnvironment&) { fs::remove(f.Resources() / "Printer.ini"); }, false,
         "T700", "Fixture Title"},
        {"Manual.ini missing",
         [](const ProgramFolder& f, AppEnvironment&) { fs::remove(f.Resources() / "Manual.ini"); }, false,
         "T700", "Fixture Title"},
        {"Font.ini missing",
         [](const ProgramFolder& f, AppEnvironment&) { fs::remove(f.Settings() / "Font.ini"); }, false,
         "T700", "Fixture Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root and folder are new for each row, since a row deletes files and the start leaves its
        // own behind.
        FreshMachineRoot root;
        ProgramFolder folder;
        RecordedRun run;
        AppEnvironment environment = EnvironmentFor(folder, run);
        // Runs after the environment was filled in, so a row can replace a check that passes by
        // default.
        c.prepare(folder, environment);
        // Lives outside the condition, because the name has to stay taken until InitInstance has
        // looked for it.
        platform::NamedMutex sibling;
        if (c.holdSibling) {
            ASSERT_TRUE(sibling.Create(kSiblingMutexName));
        }
        ui::RecordingMessageBoxService boxes;
        ui::ScopedMessageBoxService installed(boxes);

        CCalibApp app(std::move(environment));
        EXPECT_FALSE(app.InitInstance());

        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].caption, c.caption);
        EXPECT_EQ(shown[0].flags, ui::MB_OK | ui::MB_ICONERROR | ui::MB_SETFOREGROUND);
        // There is no window yet that could own the box, which is also why it carries the
        // foreground flag.
        EXPECT_EQ(shown[0].owner, nullptr);
        EXPECT_FALSE(run.ran);
        // The instance mutex is released on the way out.
        EXPECT_FALSE(platform::NamedMutex::Exists(kInstanceName));
    }
}

// The value is trimmed and its letter case ignored: "\tu2 " counts as U2 and gives mode 4. An
// unknown value such as U3, an empty one or a missing file gives mode 0. Modes 1, 2, 5 and 6 add a
// text to the caption, and modes 3 to 6 show the notice, so U changes no caption but does show it.
TEST(Startup, OperationModeSetsModeCaptionAndNotice) {
    struct Case {
        const char* ope;  // null: no Operation.ini
        uint16_t mode;
        const char* caption;
        bool notice;
    };
    const Case cases[] = {
        {nullptr, 0, "Fixture Title", false},    {" c ", 1, "Fixture Title (T105)", false},
        {"D", 2, "Fixture Title (T106)", false}, {"u", 3, "Fixture Title", true},
        {"\tu2 ", 4, "Fixture Title", true},     {"T", 5, "Fixture Title (T103)", true},
        {"m", 6, "Fixture Title (T104)", true},  {"X", 0, "Fixture Title", false},
        {"U3", 0, "Fixture Title", false},       {"", 0, "Fixture Title", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ope ? c.ope : "(no file)");
        FreshMachineRoot root;
        ProgramFolder folder;
        // A null entry writes no file, which is a different case from the last row's empty value.
        if (c.ope)
            ProgramFolder::Write(folder.Resources() / "Operation.ini", std::string("OPE=") + c.ope + "\n");
        RecordedRun run;
        ui::RecordingMessageBoxService boxes;
        ui::ScopedMessageBoxService installed(boxes);

        CCalibApp app(EnvironmentFor(folder, run));
        EXPECT_FALSE(app.InitInstance());

        EXPECT_TRUE(run.ran);
        EXPECT_EQ(run.mode, c.mode);
        EXPECT_EQ(run.caption, c.caption);
        const auto shown = boxes.Shown();
        // The notice does not stop the start: the window ran in every row, with or without a box.
        ASSERT_EQ(shown.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(shown[0].text, "T63");
            // The notice carries the plain title, without the mode text that the main window adds.
            EXPECT_EQ(shown[0].caption, "Fixture Title");
            EXPECT_EQ(shown[0].flags, ui::MB_OK | ui::MB_ICONINFORMATION | ui::MB_SETFOREGROUND);
        }
    }
}

// The user's language is German, but the fixture has no folder for it, so English is taken. Its
// text file is reduced to text 105, which leaves the title to the built-in product name.
TEST(Startup, TitleFallsBackToTheProductNameAndUserLanguageFallsBackToEnglish) {
    FreshMachineRoot root;
    testing_support::ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    ProgramFolder folder;
    ProgramFolder::Write(folder.Settings() / "Localize.ini", "00000105=English C\n");
    // Mode C puts text 105 into the caption, which proves that the English file was read.
    ProgramFolder::Write(folder.Resources() / "Operation.ini", "OPE=C\n");
    RecordedRun run;
    ui::RecordingMessageBoxService boxes;
    ui::ScopedMessageBoxService installed(boxes);

    CCalibApp app(EnvironmentFor(folder, run));
    app.InitInstance();

    EXPECT_EQ(app.languageFolder, (folder.Resources() / "English").string());
    EXPECT_EQ(run.caption, "ORVEX Tresselon (English C)");
    EXPECT_TRUE(boxes.Shown().empty());
}

// Another user could plant files and links in a machine root every user may
// change: start-up refuses it, naming it, before it puts anything there. One made
// under a umask that takes nothing away is still the user's alone, and the
// program starts.
TEST(Startup, AMachineRootEveryUserMayChangeIsRefusedByName) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        unsigned mode;  // 0: the program makes the folder
        bool refused;
    };
    // The sticky bit makes the difference between the last two: in such a folder users can add
    // files but cannot remove or rename those of others, so the start is allowed.
    const Case cases[] = {
        {"made by the program", 0, false},
        {"writable by all", 0777, true},
        {"writable by all, sticky", 01777, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachineRoot base;
        const fs::path root = base.path() / "root";
        // Points the program at a folder below the fresh root that does not exist yet, so each row
        // decides whether and how it is made.
        testing_support::ScopedEnv machine(platform::kMachineRootVariable, root.string());
        // With nothing masked out, the modes found later are the ones the program asked for
        // itself.
        const platform::test_support::ScopedUmask open(0);
        if (c.mode != 0) {
            fs::create_directory(root);
            // Sets the exact mode, sticky bit included, which creating the folder does not
            // provide.
            ASSERT_EQ(::chmod(root.c_str(), c.mode), 0);
        }
        const StartResult start = StartOnce();
        EXPECT_EQ(start.ran, !c.refused);
        // The run folder shows whether start-up wrote anything: in the refused row it must not
        // exist, so the check comes before the first write.
        EXPECT_EQ(fs::exists(root / "run"), !c.refused);
        if (c.refused) {
            ExpectErrorBox(
                start.shown,
                "The program cannot start: every user of this computer may change its data folder " +
                    root.string() +
                    ". Allow only your own account to write to it, then start the program again.");
            continue;
        }
        EXPECT_TRUE(start.shown.empty());
        // Keeps the permission bits with the sticky bit and drops the file type. A path that
        // cannot be read gives 0, which fails the comparison with 0700.
        const auto modeOf = [](const fs::path& path) {
            struct stat info {};
            return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
        };
        // Closed to other users even where the root itself is open to them.
        EXPECT_EQ(modeOf(root / "run"), 0700u);
        // Only a root made by the program has a mode it chose; the sticky one keeps what the test
        // gave it.
        if (c.mode == 0) {
            EXPECT_EQ(modeOf(root), 0700u);
        }
    }
}

// The test holds the mutex and listens, as the first instance would. The second start finds the
// name taken, sends the activation and ends without a box.
TEST(Startup, SecondStartBringsTheFirstToTheFrontSilently) {
    FreshMachineRoot root;
    ProgramFolder folder;
    platform::NamedMutex first;
    ASSERT_TRUE(first.Create(kInstanceName));
    ui::ActivationListener listener(kInstanceName);
    ASSERT_TRUE(listener.Listen());
    QSignalSpy activated(&listener, &ui::ActivationListener::Activated);
    RecordedRun run;
    ui::RecordingMessageBoxService boxes;
    ui::ScopedMessageBoxService installed(boxes);

    CCalibApp second(EnvironmentFor(folder, run));
    EXPECT_FALSE(second.InitInstance());

    // The message was sent during InitInstance but is delivered only while an event loop runs, as
    // it does in this wait.
    EXPECT_TRUE(activated.wait());
    EXPECT_FALSE(run.ran);
    EXPECT_TRUE(boxes.Shown().empty());
    // The name still belongs to the first instance; the second must not remove it on its way out.
    EXPECT_TRUE(platform::NamedMutex::Exists(kInstanceName));
}

// Something other than the user's own file at the instance mutex's name is no
// running instance: start-up ends with a message that names the file, and a link
// planted there is not followed.
TEST(Startup, AnInstanceFileThatIsNotTheUsersOwnIsRefusedByName) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& target)> plant;
        int error;  // told in the message
    };
    // Opening a link without following it fails with ELOOP and opening a folder for writing with
    // EISDIR; the message carries the system's wording for that error.
    const Case cases[] = {
        {"planted link",
         [](const fs::path& file, const fs::path& target) { fs::create_symlink(target, file); }, ELOOP},
        {"folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); }, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMachineRoot root;
        const fs::path file = platform::NamedMutex::FileOf(kInstanceName);
        const fs::path target = root.path() / "target";
        // Made here because the program has not run yet and nothing could be planted without the
        // parent folder.
        fs::create_directories(file.parent_path());
        c.plant(file, target);
        const StartResult start = StartOnce();
        EXPECT_FALSE(start.ran);
        ExpectErrorBox(start.shown, "The program cannot start: it cannot take its instance file " +
                                        file.string() + " (" + std::strerror(c.error) +
                                        "). Remove what is at that name, then start the program again.");
        // The target was never created, so the link leads nowhere. If start-up had followed it
        // while creating its file, the target would exist now.
        EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link was followed";
    }
}

// The hook shows the splash, lets 500 ms pass and closes it. CloseSplash must wait out the other
// 1500 ms on the test clock, so it ends at 2000 or shortly after, without the test taking that
// long.
TEST(Startup, SplashStaysTwoSecondsAndClosesWhenTheMainWindowIsReady) {
    FreshMachineRoot root;
    ProgramFolder folder;
    platform::TestClock clock;
    platform::ScopedClock installedClock(clock);
    RecordedRun run;
    // Kept only for the comparison with null; the widget is gone by the time it is checked.
    QWidget* seenSplash = nullptr;
    uint32_t closedAt = 0;
    AppEnvironment environment = EnvironmentFor(folder, run, [&](CCalibApp& app) {
        app.ShowSplash();
        seenSplash = app.splashWindow;
        clock.Advance(500);
        app.CloseSplash();
        closedAt = clock.TickCount();
        EXPECT_EQ(app.splashWindow, nullptr);
        EXPECT_EQ(app.splashCloseFlag.load(), 1);
    });
    environment.makeSplash = [](CCalibApp&) { return std::make_unique<QWidget>(); };
    CCalibApp app(std::move(environment));
    app.InitInstance();

    ASSERT_NE(seenSplash, nullptr);
    EXPECT_GE(closedAt - app.splashShownTick, 2000u);
    // The upper limit allows for waiting in small steps but catches a wait that starts its two
    // seconds anew at closing, which would end at 2500.
    EXPECT_LT(closedAt - app.splashShownTick, 2100u);
}

}  // namespace
