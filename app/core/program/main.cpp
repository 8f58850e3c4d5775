// The program: start-up with the splash screen and the main window.

#include <QApplication>

#include "app/core/calib_app.h"
#include "app/panels/about_dlg.h"
#include "app/window/calib_app_dlg.h"
#include "workflow/print/user_temp_folder.h"

int main(int argc, char** argv) {
    workflow::RemoveStalePrintTemporaries();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kInstanceName));
    // The program ends when start-up returns, not when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    AppEnvironment environment;
    environment.makeSplash = [](CCalibApp& app) -> std::unique_ptr<QWidget> {
        return std::make_unique<CAboutDlg>(app);
    };
    environment.makeMainWindow = MakeCalibAppDlg;
    CCalibApp app(std::move(environment));
    app.InitInstance();
    return app.ExitInstance();
}
