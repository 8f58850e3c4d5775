// The maintenance starters and their workers: the printer's results mapped to
// the operator's texts, the nozzle-check question, the ink limits, the packet
// word of the cleaning and the clock-driven time-out of the cleaning box.

#include <QTimer>

#include "app/panels/wait_dlg.h"
#include "platform/ui/message_box.h"
#include "printer_check_fixture.h"
#include "workflow/state/check_history.h"

namespace printer_test {
namespace {

namespace ui = platform::ui;

// The last entry of each queue decides the outcome: 1 finishes with text 4008, 2 gives the model's
// own error text, 4 and 5 both give 705. A 0 in front of it only keeps the check waiting.
TEST_F(PrinterCheckTest, NozzleCheckResultsBecomeTexts) {
    struct Case {
        std::deque<int32_t> results;
        Bool16 ok;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{0, 0, 1}, kTrue, {T(4008)}},
        {{0, 2}, kFalse, {T(kAutoClErrorText)}},
        {{4}, kFalse, {T(705)}},
        {{5}, kFalse, {T(705)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.results.back());
        boxes.Clear();
        engine->nozzleResults = c.results;
        EXPECT_EQ(checks->DoNozzleCheck(), c.ok);
        EXPECT_EQ(Shown(), c.texts);
    }
    // The list is not cleared between the cases, so it holds two openings for each of the four
    // runs, the readiness check and the nozzle check itself: 4 x 2 = 8, none of them with the
    // model code.
    EXPECT_EQ(engine->openFlags, (std::vector<uint16_t>(8, 0)));
    // One threshold per run, equal to the first AutoCL number in the fixture's INI (10,20).
    EXPECT_EQ(engine->inkThresholds, (std::vector<uint8_t>(4, 10)));
}

TEST_F(PrinterCheckTest, CleaningResultsBecomeTextsAndItsChannelCarriesTheModelCode) {
    struct Case {
        int32_t result;
        Bool16 ok;
        int text;
    };
    for (const Case c : {Case{1, kTrue, 4007}, Case{2, kFalse, 728}, Case{3, kFalse, 705}, Case{4, kFalse, 705}}) {
        SCOPED_TRACE(c.result);
        boxes.Clear();
        // Cleared for each case so that the pair compared below belongs to this cleaning alone;
        // inkThresholds is left to add up for the check after the loop.
        engine->openFlags.clear();
        engine->cleaningResults = {0, c.result};
        EXPECT_EQ(checks->DoHeadCleaning(), c.ok);
        EXPECT_EQ(Shown(), std::vector<std::string>{T(c.text)});
        // The readiness check opens with 0, the cleaning itself with Code 625.
        EXPECT_EQ(engine->openFlags, (std::vector<uint16_t>{0, 625}));
    }
    // Four cleanings, each asking with 30, the first HeadCL number (30,40), where the nozzle check
    // asks with 10.
    EXPECT_EQ(engine->inkThresholds, (std::vector<uint8_t>(4, 30)));
}

TEST_F(PrinterCheckTest, NozzleQuestionRetryGoesOnAndCancelEndsQuietlyUnlessThePrinterFails) {
    struct Case {
        int answer;
        std::deque<int32_t> afterCancel;
        Bool16 ok;
        std::vector<std::string> texts;
    };
    // Result 3 raises question 807. Retry takes the next queued result, 1, and ends with 4008.
    // Cancel reads the after-cancel queue instead: 4 and 1 end without a further box, 2 and 5
    // still bring their error text, and the check returns kFalse in all four.
    const Case cases[] = {
        {ui::IDRETRY, {}, kTrue, {T(807), T(4008)}},
        {ui::IDCANCEL, {4}, kFalse, {T(807)}},
        {ui::IDCANCEL, {1}, kFalse, {T(807)}},
        {ui::IDCANCEL, {2}, kFalse, {T(807), T(kAutoClErrorText)}},
        {ui::IDCANCEL, {5}, kFalse, {T(807), T(705)}},
    };
    for (const Case& c : cases) {
        boxes.Clear();
        // Count runs over the whole call log, so calls left from the previous case would spoil the
        // 1 and 0 expected below.
        engine->calls.clear();
        engine->nozzleResults = {3, 1};
        engine->nozzleResultsAfterCancel = c.afterCancel;
        boxes.Answer(c.answer);
        EXPECT_EQ(checks->DoNozzleCheck(), c.ok);
        EXPECT_EQ(Shown(), c.texts);
        const auto question = boxes.Shown().front();
        EXPECT_EQ(question.flags, ui::MB_RETRYCANCEL | ui::MB_ICONWARNING);
        EXPECT_NE(question.owner, nullptr);  // the wait box
        EXPECT_EQ(Count("CXbapiCntrl::RetryNozzleCheck"), c.answer == ui::IDRETRY ? 1 : 0);
        EXPECT_EQ(Count("CXbapiCntrl::CancelNozzleCheck"), c.answer == ui::IDCANCEL ? 1 : 0);
    }
}

TEST_F(PrinterCheckTest, CancelInTheWaitBoxStopsQuietlyOnlyWhenThePrinterAcceptedTheStop) {
    // The refused stop comes first because focusManage adds up over the loop: 0 after the refusal,
    // 1 after the accepted stop. In the other order the refusal would meet a leftover 1.
    for (const int16_t accepted : {0, 1}) {
        SCOPED_TRACE(accepted);
        boxes.Clear();
        engine->nozzleResults = {0};
        engine->nozzleResultsAfterCancel = {1};
        engine->cancelAccepted = accepted;
        // Queued before the blocking call, this fires once DoNozzleCheck serves the event loop,
        // and waitBox must be set by then. The lone 0 in nozzleResults keeps the check unfinished
        // until the box is rejected.
        QTimer::singleShot(0, [this] { checks->waitBox->reject(); });
        EXPECT_EQ(checks->DoNozzleCheck(), kFalse);
        EXPECT_EQ(Shown(), accepted ? std::vector<std::string>{} : std::vector<std::string>{T(705)});
        EXPECT_EQ(window.focusManage, accepted ? 1 : 0);
    }
}

TEST_F(PrinterCheckTest, LowInkOrAnUnreadyPrinterStopsBeforeTheStart) {
    struct Case {
        int16_t inkLow, type13Low;
        int32_t state;
        int text;
    };
    // Each case trips one condition and leaves the others clear. Both starters meet the same
    // condition, so its text is expected twice.
    for (const Case c : {Case{1, 0, 0, 706}, Case{0, 1, 0, 707}, Case{0, 0, 2, 731}}) {
        boxes.Clear();
        engine->calls.clear();
        engine->inkLow = c.inkLow;
        engine->type13Low = c.type13Low;
        engine->printerStates = {c.state};
        EXPECT_EQ(checks->DoNozzleCheck(), kFalse);
        EXPECT_EQ(checks->DoHeadCleaning(), kFalse);
        EXPECT_EQ(Shown(), (std::vector<std::string>{T(c.text), T(c.text)}));
        EXPECT_EQ(Count("CXbapiCntrl::StartNozzleCheck") + Count("CXbapiCntrl::StartHeadCleaning"), 0);
        // Stopping early must still release the channel: every opening counted here needs its
        // closing.
        EXPECT_EQ(Count("CXbapiCntrl::OpenChannel"), Count("CXbapiCntrl::CloseChannel"));
    }
}

TEST_F(PrinterCheckTest, CleaningBoxGivesUpAfterItsTimeOutOfClockTime) {
    // A queue of only 0 leaves the cleaning unfinished, so the time-out has to end it. The 1 that
    // follows the cancel does not turn the run into a success: it still returns kFalse with text
    // 705.
    engine->cleaningResults = {0};
    engine->cleaningResultsAfterCancel = {1};
    const uint32_t start = clock.TickCount();
    EXPECT_EQ(checks->DoHeadCleaning(), kFalse);
    // The comparison is exact, so a pause added before or after the time-out would fail it.
    EXPECT_EQ(clock.TickCount() - start, static_cast<uint32_t>(workflow::kCleaningTimeoutMs));
    EXPECT_EQ(Count("CXbapiCntrl::CancelHeadCleaning"), 1);
    EXPECT_EQ(Shown(), std::vector<std::string>{T(705)});
}

TEST_F(PrinterCheckTest, InkChangeUsesTheWantedInkCodeAndStoresTheCleaningDate) {
    app.currentSerial = "AB12345678";
    EXPECT_TRUE(checks->IsCheckDue(workflow::kCheckHeadCleaning));
    EXPECT_EQ(checks->DoInkTypeChange(1), kTrue);
    EXPECT_EQ(engine->inkChangeCode, 'Q');
    EXPECT_EQ(Shown(), std::vector<std::string>{T(4007)});
    // The ink change counts as a cleaning: the check was due before it and no longer is.
    EXPECT_FALSE(checks->IsCheckDue(workflow::kCheckHeadCleaning));
    EXPECT_EQ(checks->DoInkTypeChange(0), kTrue);
    EXPECT_EQ(engine->inkChangeCode, '1');
}

TEST_F(PrinterCheckTest, APrinterNoLongerInstalledClosesTheProgram) {
    // The fixture puts only "Test Queue" on the spooler, so this name finds no printer.
    app.currentPrinter = "Gone";
    EXPECT_EQ(checks->DoNozzleCheck(), kFalse);
    EXPECT_EQ(Shown(), std::vector<std::string>{T(732)});
    EXPECT_EQ(app.initOk, 0);
    EXPECT_EQ(window.closed, 1);
}

}  // namespace
}  // namespace printer_test

namespace printer_test {
namespace {

TEST_F(PrinterCheckTest, ManagementCommandsNeedTheSerialAndStoreTheirDateOnSuccess) {
    engine->serialReadable = kFalse;
    checks->OnHeadCleaning();
    EXPECT_EQ(window.printerInfo, 0);
    EXPECT_EQ(Count("CXbapiCntrl::StartHeadCleaning"), 0);

    engine->serialReadable = kTrue;
    engine->serialNumber = "AB12345678";
    checks->OnHeadCleaning();
    // Result 2 makes the nozzle check fail, so its date stays unstored and the check remains due,
    // while the cleaning before it has stored its own.
    engine->nozzleResults = {2};
    checks->OnNozzleCheck();
    // One for the cleaning and one for the failed nozzle check; the command refused for lack of a
    // serial added none.
    EXPECT_EQ(window.printerInfo, 2);
    EXPECT_FALSE(checks->IsCheckDue(workflow::kCheckHeadCleaning));
    EXPECT_TRUE(checks->IsCheckDue(workflow::kCheckNozzle));
}

}  // namespace
}  // namespace printer_test
