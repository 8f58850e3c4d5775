/*
 * Checks two boxes shown while work goes on: one that runs modally until its worker calls Finish,
 * and one that is started, pumped and finished by its caller. The tests press keys and buttons on
 * the window thread while a second thread plays the worker. Latches, flags and joins fix the order
 * between the two, so that a box is checked before its worker may end it and is not destroyed
 * while the worker still uses it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <latch>
#include <thread>

#include "app/panels/execute_dlg.h"
#include "app/panels/wait_dlg.h"
#include "panel_test_support.h"
#include "platform/ui/control_id.h"

namespace ui = platform::ui;

namespace {

// The array behind a namespace-scope initializer_list lives as long as the list, so each test can
// pass it to its fixture.
const std::initializer_list<int> kBoxTexts = {56, 5001, 5002, 5004, 11003, 11004};

template <typename T>
T* Control(const QWidget& box, int id) {
    return qobject_cast<T*>(ui::FindControl(&box, id));
}

TEST(WaitDlg, EndsOnlyWhenItsWorkerHasFinished) {
    PopupFixture f(kBoxTexts);
    CWaitDlg box(f.app, "Cleaning", 900000);
    // Holds the worker back until the window thread has tried every way of closing the box.
    std::latch release(1);
    std::thread worker([&] {
        release.wait();
        // The printer accepted the stop: the worker tells the box and finishes.
        while (box.GetState() == CWaitDlg::kRunning) std::this_thread::yield();
        box.ShowStopping();
        box.Finish();
    });
    bool stillOpen = false;
    QTimer::singleShot(0, &box, [&] {
        auto* cancel = Control<QPushButton>(box, CWaitDlg::kCancelId);
        QTest::mouseClick(cancel, Qt::LeftButton);
        EXPECT_EQ(box.GetState(), CWaitDlg::kCancelled);
        EXPECT_FALSE(cancel->isEnabled());
        QTest::keyClick(&box, Qt::Key_Escape);
        QTest::keyClick(&box, Qt::Key_Return);
        box.close();
        QCoreApplication::processEvents();
        // Read before the latch opens: from then on the worker may finish the box at any moment.
        stillOpen = box.isVisible();
        release.count_down();
    });
    EXPECT_EQ(box.exec(), 0);
    // exec() can return while the worker is still inside Finish, so the thread is joined before
    // the box goes out of scope.
    worker.join();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(box.GetState(), CWaitDlg::kCancelled);
    // isHidden() tells what was set on the label itself; isVisible() would be false for both
    // labels now that the box is closed.
    EXPECT_FALSE(Control<QLabel>(box, CWaitDlg::kStoppingId)->isHidden());
    EXPECT_TRUE(Control<QLabel>(box, CWaitDlg::kMessageId)->isHidden());
    EXPECT_EQ(Control<QLabel>(box, CWaitDlg::kStoppingId)->text(), "T11004");
}

TEST(WaitDlg, FinishBeforeTheBoxIsShownEndsItAtOnce) {
    PopupFixture f(kBoxTexts);
    CWaitDlg box(f.app, "Check", 0);
    // The join makes sure Finish is over before exec() starts. If that early call were lost,
    // exec() would not return. The state stays kRunning, since nobody cancelled and no time ran
    // out.
    std::thread([&] { box.Finish(); }).join();
    EXPECT_EQ(box.exec(), 0);
    EXPECT_EQ(box.GetState(), CWaitDlg::kRunning);
}

TEST(WaitDlg, LayoutTextsAndTimers) {
    PopupFixture f(kBoxTexts);
    CWaitDlg box(f.app, "Caption", 0);
    EXPECT_EQ(box.size(), QSize(333, 116));
    EXPECT_EQ(box.windowTitle(), "Caption");
    EXPECT_EQ(Control<QLabel>(box, CWaitDlg::kMessageId)->text(), "T11003");
    auto* cancel = Control<QPushButton>(box, CWaitDlg::kCancelId);
    EXPECT_EQ(cancel->text(), "T56");
    EXPECT_EQ(cancel->geometry(), QRect(121, 75, 88, 21));
    EXPECT_TRUE(cancel->isDefault());
    box.accept();  // OK does nothing
    EXPECT_EQ(box.GetState(), CWaitDlg::kRunning);
    // The timer handlers are called directly, so the test depends neither on real time nor on a
    // shown box.
    box.OnTimer(CWaitDlg::kAnimationTimer);
    EXPECT_EQ(box.FrameIndex(), 1);
    box.reject();
    // The later event wins: the time-out replaces the cancelled state that reject() has just set.
    box.OnTimer(CWaitDlg::kTimeoutTimer);  // a time-out after Cancel
    EXPECT_EQ(box.GetState(), CWaitDlg::kTimedOut);
}

TEST(ExecuteDlg, DisablesItsOwnerAndCancelsOnlyWithTheButtonShown) {
    PopupFixture f(kBoxTexts);
    QWidget owner;
    owner.show();
    for (const Bool16 allowed : {kTrue, kFalse}) {
        CExecuteDlg box(f.app, &owner);
        ASSERT_TRUE(box.Start("Title", allowed, &owner));
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(box.size(), QSize(333, allowed ? 152 : 116));
        auto* cancel = Control<QPushButton>(box, CExecuteDlg::kCancelId);
        EXPECT_EQ(cancel->isVisible(), allowed != 0);
        EXPECT_EQ(cancel->isEnabled(), allowed != 0);  // the box stays usable
        box.SetMessage("T5002");
        QTest::keyClick(&box, Qt::Key_Escape);
        // With Cancel allowed, Esc makes PumpMessages return 1 and the message change to text
        // 5004. Without it the box ignores Esc and keeps its message.
        EXPECT_EQ(box.PumpMessages(), allowed ? 1 : 0);
        EXPECT_EQ(Control<QLabel>(box, CExecuteDlg::kMessageId)->text(), allowed ? "T5004" : "T5002");
        box.accept();
        box.Finish();
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(ExecuteDlg, WorkerChangesTheBoxThroughTheGuiThread) {
    PopupFixture f(kBoxTexts);
    CExecuteDlg box(f.app);
    box.Start("Title", kTrue);
    std::atomic<bool> done = false;
    std::thread worker([&] {
        box.SetMessage("from the worker");
        box.EnableCancel(kFalse);
        while (box.PumpMessages() == 0 && !done) std::this_thread::yield();
    });
    while (Control<QPushButton>(box, CExecuteDlg::kCancelId)->isEnabled()) QCoreApplication::processEvents();
    EXPECT_EQ(Control<QLabel>(box, CExecuteDlg::kMessageId)->text(), "from the worker");
    // Ends the worker's loop. join() runs no events, so PumpMessages on the worker must not wait
    // for the window thread.
    done = true;
    worker.join();
    box.Finish();
}

}  // namespace
