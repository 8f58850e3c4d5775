// The program as a whole: start-up on the bundled installation, and a second
// start of the built executable.

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>

#include "app/core/bare_main_window.h"
#include "app/core/calib_app.h"
#include "app/panels/about_dlg.h"
#include "bundled_printer.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/ui/instance_activation.h"
#include "platform/ui/recording_message_box.h"
#include "program_fixture.h"
#include "register_printers.h"

namespace ui = platform::ui;
using testing_support::FreshMachineRoot;

namespace {

// The program's main window, looked at and closed as soon as it is shown.
class InspectedMainWindow : public QObject, public MainWindow {
public:
    // Results go into variables of the test, because the app owns this object and may destroy it
    // before the test looks at them.
    InspectedMainWindow(CCalibApp& app, QString& title, QImage& grab, bool& splashClosed)
        : app_(app), window_(app), title_(title), grab_(grab), splashClosed_(splashClosed) {
        window_.installEventFilter(this);
    }
    int RunModal() override { return window_.RunModal(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show) {
            // The Show event arrives while the window is still being shown. The zero timer puts
            // the inspection off until the modal loop runs, when start-up has finished with the
            // splash and the window can be drawn. accept() then ends RunModal, without which the
            // test would hang.
            QTimer::singleShot(0, &window_, [this] {
                splashClosed_ = app_.splashCloseFlag.load() == 1 && app_.splashWindow == nullptr;
                title_ = window_.windowTitle();
                grab_ = window_.grab().toImage();
                window_.accept();
            });
        }
        // The filter only watches; returning true would keep the event from the window.
        return false;
    }

private:
    CCalibApp& app_;
    BareMainWindow window_;
    QString& title_;
    QImage& grab_;
    bool& splashClosed_;
};

TEST(Program, StartsOnTheBundledInstallationWithItsTitle) {
    // Must come first, so that the registrations and the program's own files go below this root
    // and not into the real machine's.
    FreshMachineRoot root;
    // The bundled printers on the simulated printer, as the run command registers them.
    const testing_support::BundledPrinter simulated;
    ASSERT_TRUE(simulated.running());
    const auto registered = register_printers::RegisterBundledPrinters(
        std::filesystem::path(TRESSELON_BUNDLED_PROGRAM_DIR) / "Resources", "");
    ASSERT_TRUE(registered.errors.empty());
    platform::TestClock clock;  // the splash screen's two seconds pass at once
    platform::ScopedClock installedClock(clock);
    ui::RecordingMessageBoxService boxes;
    ui::ScopedMessageBoxService installed(boxes);
    QString title;
    QImage grab;
    bool splashClosed = false;

    AppEnvironment environment;
    environment.programFolder = TRESSELON_BUNDLED_PROGRAM_DIR;
    // Start-up refuses users without these rights, so the answer is fixed to keep the test
    // independent of the account it runs under.
    environment.isUserAdministrator = [] { return true; };
    environment.makeSplash = [](CCalibApp& app) -> std::unique_ptr<QWidget> {
        return std::make_unique<CAboutDlg>(app);
    };
    environment.makeMainWindow = [&](CCalibApp& app) {
        return std::make_unique<InspectedMainWindow>(app, title, grab, splashClosed);
    };
    CCalibApp app(std::move(environment));
    // False is the normal result here: the main window has already run and closed inside
    // InitInstance, so no further event loop is wanted.
    EXPECT_FALSE(app.InitInstance());

    // A regular start shows no box, and one that appears is reported with its text to tell what
    // went wrong.
    for (const auto& box : boxes.Shown()) ADD_FAILURE() << "box: " << box.text.toStdString();
    EXPECT_EQ(app.operationMode, 0);
    EXPECT_EQ(app.title, "ORVEX Tresselon");
    // Every registered printer, in the spooler's order.
    std::vector<std::string> found = app.printerNames, expected = registered.registered;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(title, "ORVEX Tresselon");
    ASSERT_FALSE(grab.isNull());
    // The title is drawn on the white window.
    bool drawn = false;
    // Stops at the first pixel darker than mid-grey, which a blank white window would not have.
    for (int y = 0; y < grab.height() && !drawn; ++y) {
        for (int x = 0; x < grab.width() && !drawn; ++x) drawn = qGray(grab.pixel(x, y)) < 128;
    }
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(splashClosed);
    // Start-up waited through the test clock, so its time moved on by at least the splash's two
    // seconds.
    EXPECT_GE(clock.TickCount(), 2000u);
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST(Program, SecondStartOfTheExecutableRaisesTheFirstAndEnds) {
    FreshMachineRoot root;
    // The test itself plays the first instance: it holds the mutex and listens before the
    // executable starts.
    platform::NamedMutex first;
    ASSERT_TRUE(first.Create(kInstanceName));
    ui::ActivationListener listener(kInstanceName);
    ASSERT_TRUE(listener.Listen());
    QSignalSpy activated(&listener, &ui::ActivationListener::Activated);

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child must see the same machine root, or it would not find the mutex and would start as
    // a first instance.
    environment.insert("TRESSELON_MACHINE_ROOT", QString::fromStdString(root.path().string()));
    // Lets the executable run on a machine without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(TRESSELON_PROGRAM_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForStarted());
    // Waiting runs the event loop, which the listener needs to receive the child's message. A
    // plain wait for the process would leave the message unread.
    EXPECT_TRUE(activated.wait(30000));
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(activated.count(), 1);
}

}  // namespace
