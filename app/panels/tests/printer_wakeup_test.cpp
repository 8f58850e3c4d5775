/*
 * Checks the waking of a sleeping printer against a fake engine that hands out scripted states and
 * a test clock on which the pauses are measured. Each test builds a fixture, sets the engine's
 * states or failures, and runs either the whole wake-up or its wait box alone. It then compares
 * the result code with the boxes shown, the requests sent, the state reads and the clock time
 * used. The last test holds the worker inside a state read and tries to close the box meanwhile.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <thread>

#include "app/panels/printer_wakeup.h"
#include "fake_engine.h"
#include "panel_test_support.h"
#include "platform/clock.h"

namespace ui = platform::ui;

namespace {

constexpr int64_t kStart = 1'767'225'600;

// The base is built first, so app exists when the constructor fills it in. The clock is declared
// before the ScopedClock that refers to it and therefore outlives it.
struct WakeupFixture : PopupFixture {
    FakeEngine engine;
    platform::TestClock clock{kStart};
    platform::ScopedClock installedClock{clock};
    WakeupFixture() : PopupFixture({13000, 13001, 13002, 13003}) {
        app.engineControl = &engine;
        app.currentPrinter = "Printer A";
        app.currentDriver = "Driver A";
    }
    int Run(Bool16 confirmed) { return CPrinterWakeup(app, nullptr).Run(confirmed); }
    WakeupTarget Target() { return {&engine, "Driver A", "Printer A", "Title"}; }
    int64_t ElapsedMs() const { return (clock.Now() - kStart) * 1000; }
};

TEST(PrinterWakeup, AwakeOrUnreadablePrintersNeedNoBox) {
    struct Case {
        int32_t state, modelCheck, openResult;
        bool engine;
        int result;
    };
    // State 7 has a result of its own, 8. A failed model check, a channel that does not open and a
    // missing engine all end in 5.
    for (const Case c :
         {Case{0, 0, 0, true, 1}, Case{2, 0, 0, true, 1}, Case{3, 0, 0, true, 1}, Case{7, 0, 0, true, 8},
          Case{0, 6, 0, true, 5}, Case{0, 0, 3, true, 5}, Case{0, 0, 0, false, 5}}) {
        WakeupFixture f;
        f.engine.SetStates({c.state});
        f.engine.modelCheck = c.modelCheck;
        f.engine.openResult = c.openResult;
        if (!c.engine) f.app.engineControl = nullptr;
        EXPECT_EQ(f.Run(kFalse), c.result) << "state " << c.state;
        EXPECT_TRUE(f.boxes.Shown().empty());
        EXPECT_EQ(f.engine.wakeupRequests, 0);
    }
}

TEST(PrinterWakeup, DecliningTheQuestionSendsNothing) {
    WakeupFixture f;
    f.engine.SetStates({19});
    f.boxes.Answer(ui::IDNO);
    EXPECT_EQ(f.Run(kFalse), CPrinterWakeup::kDeclined);
    const auto shown = f.boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "T13001");
    EXPECT_EQ(shown[0].caption, "T13000");
    EXPECT_EQ(shown[0].flags & ui::MB_TYPEMASK, ui::MB_YESNO);
    EXPECT_EQ(f.engine.wakeupRequests, 0);
}

TEST(PrinterWakeup, AsleepPrinterThatAnswersIsAwake) {
    WakeupFixture f;
    // Asleep, then starting up twice, then asleep again: any state but 1 ends the wait.
    f.engine.SetStates({19, 1, 1, 19});
    EXPECT_EQ(f.Run(kTrue), CPrinterWakeup::kWokenUp);
    EXPECT_TRUE(f.boxes.Shown().empty());  // already confirmed: no question
    EXPECT_EQ(f.engine.wakeupRequests, 1);
    EXPECT_EQ(f.engine.requestPrinter, "Printer A");
    EXPECT_EQ(f.engine.requestOid, (std::vector<uint8_t>{0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1, 0x12, 0x01, 0x01, 0x03,
                                                         0x01, 0x20, 0x04, 0x01, 0x02, 0x01}));
    // One read before the request finds 19; the box then reads 1, 1 and 19. Each 1 costs a second
    // on top of the fixed 25, which gives 27 seconds.
    EXPECT_EQ(f.engine.stateReads, 4);
    EXPECT_EQ(f.ElapsedMs(), 25000 + 2000);  // the end pause of 500 ms is below a second
}

TEST(PrinterWakeup, PrinterThatStaysNotReadyRunsOutAfterTheWait) {
    WakeupFixture f;
    f.engine.SetStates({1});
    CWakeupWaitDlg box(f.app, f.Target());
    EXPECT_EQ(box.exec(), CWakeupWaitDlg::kNoAnswer);
    EXPECT_EQ(box.ProgressPosition(), 90);
    // 25 fixed seconds plus 65 reads, each followed by a second's pause, make 90, which is also
    // where the progress ends.
    EXPECT_EQ(f.engine.stateReads, 65);
    EXPECT_EQ(f.ElapsedMs(), 25000 + 65000);

    // The whole wake-up needs the leading 19 to get past its first check; the box then sees only
    // 1.
    f.engine.SetStates({19, 1});
    EXPECT_EQ(f.Run(kTrue), CPrinterWakeup::kNoAnswer);
}

TEST(PrinterWakeup, FailedReadsArePausedLikeNotReadyAnswers) {
    WakeupFixture f;
    f.engine.openResult = 7;
    CWakeupWaitDlg box(f.app, f.Target());
    EXPECT_EQ(box.exec(), CWakeupWaitDlg::kNoAnswer);
    EXPECT_EQ(f.ElapsedMs(), 25000 + 65000);
    EXPECT_EQ(f.engine.wakeupRequests, 1);
    EXPECT_EQ(f.engine.stateReads, 0);  // the channel never opened
}

TEST(PrinterWakeup, BoxCannotBeClosedWhileItsWorkerRuns) {
    WakeupFixture f;
    f.engine.SetStates({1});
    f.engine.holdNextState = true;
    CWakeupWaitDlg box(f.app, f.Target());
    bool stillOpen = false;
    // This loop blocks the window thread without running events, so the worker has to reach the
    // held read without needing that thread.
    QTimer::singleShot(0, &box, [&] {
        while (!f.engine.holding) std::this_thread::yield();
        QTest::keyClick(&box, Qt::Key_Escape);
        QTest::keyClick(&box, Qt::Key_Return);
        box.close();
        QCoreApplication::processEvents();
        stillOpen = box.isVisible();
        // The new state is set before the release, so that the freed worker finds 0 and the box
        // ends as awake.
        f.engine.SetStates({0});
        f.engine.Release();
    });
    EXPECT_EQ(box.exec(), CWakeupWaitDlg::kAwake);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(box.windowTitle(), "T13002");
}

}  // namespace
