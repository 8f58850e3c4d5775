// scripted-run: starts the program on its program folder with the real main
// window and plays an operator's script on it, on a clock that the script moves
// (the drying time passes without waiting for it).
//
//   scripted-run --program <program folder> --script <file> [--timeout <seconds>]
//
// The machine root is the program's (TRESSELON_MACHINE_ROOT). Every action, box
// and dialog is logged to standard output. Exit code: 0 when the script was
// played to its end and the program ended, 2 for a script that cannot be read,
// 3 when an action could not be played, 4 when the program ended before the
// script did.

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/calib_app.h"
#include "app/panels/about_dlg.h"
#include "app/window/calib_app_dlg.h"
#include "platform/atomic_file.h"
#include "paced_clock.h"
#include "script.h"
#include "script_runner.h"

int main(int argc, char** argv) {
    std::string programFolder, scriptPath;
    // How long one action may wait for the control, box or dialog it needs.
    std::chrono::seconds timeout{180};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--program") == 0) programFolder = argv[i + 1];
        if (std::strcmp(argv[i], "--script") == 0) scriptPath = argv[i + 1];
        if (std::strcmp(argv[i], "--timeout") == 0) timeout = std::chrono::seconds(std::atoi(argv[i + 1]));
    }
    if (programFolder.empty() || scriptPath.empty()) {
        std::fprintf(stderr, "usage: scripted-run --program <program folder> --script <file>\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(scriptPath, bytes, 1 << 20) != 0) {
        std::fprintf(stderr, "scripted-run: cannot read %s\n", scriptPath.c_str());
        return 2;
    }
    const scripted::Script script = scripted::ReadScript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!script.ok()) {
        std::fprintf(stderr, "scripted-run: %s: %s\n", scriptPath.c_str(), script.error.c_str());
        return 2;
    }

    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kInstanceName));
    QApplication::setQuitOnLastWindowClosed(false);

    scripted::PacedClock clock;
    platform::ScopedClock installedClock(clock);
    CCalibAppDlg* window = nullptr;
    scripted::ScriptRunner runner(script.actions, clock, [&window] {
        if (window != nullptr) window->OnTimer(kDryingTimerId);
    }, timeout, stdout);

    AppEnvironment environment;
    environment.programFolder = programFolder;
    environment.makeSplash = [](CCalibApp& app) -> std::unique_ptr<QWidget> {
        return std::make_unique<CAboutDlg>(app);
    };
    environment.makeMainWindow = [&](CCalibApp& app) -> std::unique_ptr<MainWindow> {
        auto made = MakeCalibAppDlg(app);
        window = dynamic_cast<CCalibAppDlg*>(made.get());
        runner.SetMainWindow(window);
        return made;
    };
    CCalibApp app(std::move(environment));
    runner.Start();
    app.InitInstance();
    window = nullptr;
    const int exitCode = app.ExitInstance();
    std::printf("program ended (%d)\n", exitCode);
    if (!runner.Completed()) {
        std::printf("FAILED: the program ended before the script did\n");
        return 4;
    }
    return 0;
}
