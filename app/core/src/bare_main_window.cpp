/*
 * Runs a plain main window that shows only the application title. RunModal first prepares the base
 * font and the splash screen, then loads what the program needs, and only then builds its
 * contents. The font comes first because the window's own font is the fallback for it. If the
 * model table or the printers fail, it returns 0 without entering the dialog loop.
 */
#include "app/core/bare_main_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/calib_app.h"
#include "platform/ui/instance_activation.h"

BareMainWindow::BareMainWindow(CCalibApp& app) : app_(app) {}

int BareMainWindow::RunModal() {
    app_.DeleteAppFont();
    app_.CreateBaseFont(DescriptionOf(font()));
    app_.ShowSplash();
    platform::ui::MarkWindow(this, kInstanceName);

    // The model table and the installed printers are needed before anything else;
    // without them the window closes (their boxes have told the operator why).
    if (!app_.LoadModelTable() || !app_.FindPrinters(this)) {
        app_.CloseSplash();
        return 0;
    }
    app_.LoadSerialInfo();

    setWindowTitle(QString::fromStdString(MainWindowCaption(app_)));
    setFont(app_.baseFont);
    QPalette background = palette();
    background.setColor(QPalette::Window, app_.backgroundColour);
    setPalette(background);
    auto* heading = new QLabel(QString::fromStdString(app_.title), this);
    heading->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    resize(640, 400);

    // CloseSplash may still wait out the minimum time, so the splash screen is brought to the
    // front for it.
    if (app_.splashWindow != nullptr) app_.splashWindow->raise();
    app_.CloseSplash();
    return exec();
}

std::unique_ptr<MainWindow> MakeBareMainWindow(CCalibApp& app) {
    return std::make_unique<BareMainWindow>(app);
}
