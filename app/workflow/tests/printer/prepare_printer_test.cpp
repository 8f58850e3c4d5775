// The preparation before a chart is printed: the steps the model's function
// bits select, the information boxes and what their answers lead to.

#include "platform/ui/message_box.h"
#include "printer_check_fixture.h"
#include "workflow/state/check_history.h"

namespace printer_test {
namespace {

namespace ui = platform::ui;
using workflow::CPrinterChecks;

constexpr int kOk = 1;
constexpr int kCancel = 2;

// The parameter ends up as BkInkChange in the model INI, which the base constructor writes and
// loads. It must therefore be fixed before a test body runs, and each value gets a fixture type of
// its own.
template <int BkInkChange>
class PrepareTest : public PrinterCheckTest {
protected:
    PrepareTest() : PrinterCheckTest(BkInkChange) {
        app.currentSerial = "AB12345678";
        // Stands in for the information box: it notes the kind and the ink it was given, then
        // returns the next scripted answer.
        checks->informationBox = [this](int16_t kind, int16_t blackInk) {
            kinds.push_back(kind);
            shownInk = blackInk;
            // With no answers left the box says OK, so a test that accepts everything need not
            // queue any.
            const int answer = answers.empty() ? kOk : answers.front();
            if (!answers.empty()) answers.pop_front();
            return answer;
        };
    }
    std::vector<int16_t> kinds;
    std::deque<int> answers;
    // Starts at -1, which is neither of the ink values 0 and 1, so a box that was not shown cannot
    // pass for one that was.
    int16_t shownInk = -1;
};
using PrepareFixedInk = PrepareTest<0>;
using PrepareChangeableInk = PrepareTest<1>;
using PrepareAskedInk = PrepareTest<4>;

TEST_F(PrepareFixedInk, CancelInTheExOrSnLoopGoesOnWithTheNextStep) {
    app.functionBits = workflow::kFunctionExState | workflow::kFunctionSnState;
    engine->exStates = {1};
    engine->snStates = {0, 0, 1};
    // Ex state 1 raises box 1, and Cancel moves on to the SN state. There 0 raises box 2, OK asks
    // again, the second 0 raises it once more, and the 1 after that passes: 1, 2, 2. The two
    // states count in opposite directions.
    answers = {kCancel, kOk, kOk};
    EXPECT_EQ(checks->PreparePrinter(), kTrue);
    EXPECT_EQ(kinds, (std::vector<int16_t>{1, 2, 2}));

    // A failed query ends the preparation.
    kinds.clear();
    engine->snExResult = 0;
    engine->openChannelResult = kEngineFailure;
    EXPECT_EQ(checks->PreparePrinter(), kFalse);
    EXPECT_TRUE(kinds.empty());
}

TEST_F(PrepareFixedInk, OfflineStatesNeverPassSoTheBoxesRunUntilCancel) {
    app.operationMode = 3;
    // The fixture bound the engine with 0 as the third argument; it is bound again here with 1 for
    // the offline case.
    app.engineControl->Initialize(kDriver, kPrinter, 1, 0);
    app.functionBits = workflow::kFunctionExState | workflow::kFunctionSnState;
    // OK brings box 1 up again, the first Cancel leaves that loop, and the second leaves box 2: 1,
    // 1, 2.
    answers = {kOk, kCancel, kCancel};
    EXPECT_EQ(checks->PreparePrinter(), kTrue);
    EXPECT_EQ(kinds, (std::vector<int16_t>{1, 1, 2}));
}

TEST_F(PrepareFixedInk, DecliningTheCleaningStillStoresTheDate) {
    app.functionBits = workflow::kFunctionCleaning | workflow::kFunctionNozzleCheck | workflow::kFunctionRemind;
    // OK goes to the reminder (0), the two Cancels to the cleaning (3) and nozzle-check (4)
    // proposals. A declined proposal counts as dealt with, so its date is stored although nothing
    // was started.
    answers = {kOk, kCancel, kCancel};
    EXPECT_EQ(checks->PreparePrinter(), kTrue);
    EXPECT_EQ(kinds, (std::vector<int16_t>{0, 3, 4}));
    EXPECT_EQ(Count("CXbapiCntrl::StartHeadCleaning") + Count("CXbapiCntrl::StartNozzleCheck"), 0);
    for (int32_t kind : {workflow::kCheckReminder, workflow::kCheckHeadCleaning, workflow::kCheckNozzle})
        EXPECT_FALSE(checks->IsCheckDue(kind)) << kind;

    // Nothing is due now: a second preparation proposes nothing.
    kinds.clear();
    EXPECT_EQ(checks->PreparePrinter(), kTrue);
    EXPECT_TRUE(kinds.empty());
}

TEST_F(PrepareFixedInk, AcceptedMaintenanceRunsAndItsFailureEndsThePreparation) {
    app.functionBits = workflow::kFunctionCleaning | workflow::kFunctionNozzleCheck;
    // No answers are queued, so both proposals are accepted. The cleaning succeeds and stores its
    // date; the nozzle check then fails with 2, which ends the preparation and leaves that check
    // due.
    engine->nozzleResults = {2};
    EXPECT_EQ(checks->PreparePrinter(), kFalse);
    EXPECT_EQ(kinds, (std::vector<int16_t>{3, 4}));
    EXPECT_EQ(Shown(), (std::vector<std::string>{T(4007), T(kAutoClErrorText)}));
    EXPECT_FALSE(checks->IsCheckDue(workflow::kCheckHeadCleaning));
    EXPECT_TRUE(checks->IsCheckDue(workflow::kCheckNozzle));
}

TEST_F(PrepareFixedInk, Type40FailureAndAWrongFixedBlackInkStopIt) {
    app.functionBits = workflow::kFunctionType40;
    engine->type40Bit3 = 0;
    EXPECT_EQ(checks->PreparePrinter(), kFalse);
    EXPECT_EQ(Shown(), std::vector<std::string>{T(738)});

    boxes.Clear();
    engine->type40Bit3 = 1;
    // Type 1 inactive is a mismatch for wanted ink 0. With BkInkChange 0 it can only be refused,
    // with text 716; the same mismatch under 1 is changed without a question.
    engine->inkType1Active = 0;
    EXPECT_EQ(checks->PreparePrinter(), kFalse);
    EXPECT_EQ(Shown(), std::vector<std::string>{T(716)});
}

TEST_F(PrepareFixedInk, ASleepingPrinterTheOperatorLeavesAsleepEndsWithText703) {
    app.functionBits = workflow::kFunctionExState;
    // State 19 is a sleeping printer. The wake-up question comes first and is answered No, which
    // is why only the last text is compared.
    engine->printerStates = {19};
    boxes.Answer(ui::IDNO);
    EXPECT_EQ(checks->PreparePrinter(), kFalse);
    EXPECT_EQ(Shown().back(), T(703));
    EXPECT_EQ(checks->printerAwake, kFalse);
}

TEST_F(PrepareChangeableInk, AWrongBlackInkIsChangedAndTheCleaningSkipped) {
    app.functionBits = workflow::kFunctionCleaning;
    // The wanted ink is 0, so the change is made with code '1', the same code DoInkTypeChange(0)
    // sends. The cleaning selected by the function bits is then not proposed.
    engine->inkType1Active = 0;
    EXPECT_EQ(checks->PreparePrinter(), kTrue);
    EXPECT_EQ(engine->inkChangeCode, '1');
    EXPECT_TRUE(kinds.empty());
    EXPECT_EQ(Count("CXbapiCntrl::StartHeadCleaning"), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{T(4007)});
}

TEST_F(PrepareAskedInk, TheOperatorIsAskedToChangeTheInkAndMayDecline) {
    window.wantedBlackInk = 1;
    // Here the mismatch is the other way round: type 1 is active while ink 1 is wanted, and the
    // box is told the wanted ink.
    engine->inkType1Active = 1;
    answers = {kCancel};
    EXPECT_EQ(checks->PreparePrinter(), kFalse);
    EXPECT_EQ(kinds, std::vector<int16_t>{workflow::kInfoBlackInkChange});
    EXPECT_EQ(shownInk, 1);

    // Declining changed nothing, so the mismatch still stands and the question returns. The answer
    // queue is empty now, which makes it OK, and the preparation goes on.
    kinds.clear();
    app.functionBits = workflow::kFunctionCleaning;
    EXPECT_EQ(checks->PreparePrinter(), kTrue);
    EXPECT_EQ(kinds, std::vector<int16_t>{workflow::kInfoBlackInkChange});  // no cleaning proposal
}

}  // namespace
}  // namespace printer_test
