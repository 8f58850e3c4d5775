// The runner on a stand-in of the measurement dialog: a press starts a reading
// that takes a while, and a press before it is made is lost, as the real dialog's
// is. The script's presses must each become a reading.

#include "script_runner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "measure/handheld/awaiting_press.h"
#include "paced_clock.h"
#include "platform/ui/control_id.h"
#include "script.h"

namespace {

constexpr int kCloseButton = 26043;

// Takes M as a reading while it awaits a press and drops it otherwise; a reading
// is made a few event-loop turns of the runner's ticker later.
class ReadingDialog : public QDialog {
public:
    ReadingDialog() {
        edit_ = new QLineEdit(this);
        edit_->installEventFilter(this);
        auto* close = new QPushButton(this);
        platform::ui::SetControlId(close, kCloseButton);
        connect(close, &QPushButton::clicked, this, [this] { done(0); });
        setProperty(kAwaitingPressProperty, true);
    }
    int readings = 0;
    int dropped = 0;

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        activateWindow();
        edit_->setFocus();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_M)
            return QDialog::eventFilter(watched, event);
        if (!property(kAwaitingPressProperty).toBool()) {
            ++dropped;
            return true;
        }
        setProperty(kAwaitingPressProperty, false);
        // Longer than several ticks of the runner, so that a runner that does not wait presses again.
        QTimer::singleShot(40, this, [this] {
            ++readings;
            setProperty(kAwaitingPressProperty, true);
        });
        return true;
    }

private:
    QLineEdit* edit_ = nullptr;
};

TEST(ScriptRunner, PressesWaitForTheReadingOfTheLastPress) {
    int argc = 1;
    char name[] = "script_runner_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const scripted::Script script = scripted::ReadScript("key M\nkey M\nkey M\nclick 26043\n");
    ASSERT_TRUE(script.ok()) << script.error;

    scripted::PacedClock clock;
    scripted::ScriptRunner runner(script.actions, clock, [] {}, std::chrono::seconds(60), stdout);
    ReadingDialog dialog;
    runner.Start();
    dialog.exec();

    EXPECT_TRUE(runner.Completed());
    EXPECT_EQ(dialog.readings, 3);
    EXPECT_EQ(dialog.dropped, 0);
}

}  // namespace
