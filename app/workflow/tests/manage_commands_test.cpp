// Applying from the views, the apply toggle and identifying the printer again.

#include <gtest/gtest.h>

#include "manage_test_support.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/manage/manage_commands.h"
#include "workflow/manage/reidentify_printer.h"

namespace workflow {
namespace {

using test::RecordingUi;

// Gives the commands a printer check whose answer the test sets through printerCheck_, and marks
// that carry the selected row's state from one command to the next. The tests call a command, then
// compare its return value, the marks, the registry and the calls recorded by the list panel and
// the user interface.
class ApplyCommandTest : public test::ManageTest {
protected:
    ApplyCommandTest() {
        // The callback captures this and reads printerCheck_ when it is called, so assigning the
        // member changes the answer at once. A copy of context_ still asks this fixture.
        context_.checkPrinterSerial = [this] { return printerCheck_; };
    }
    int32_t printerCheck_ = 1;
    // Matches what AddCalibrated makes by default: a calibrated entry that is not applied.
    SelectionMarks selection_{kCalibStateCalibrated, 0};
};

TEST_F(ApplyCommandTest, ApplyNeedsTheConfirmedPrinterAndShowsWhatItCovers) {
    const LIST_DATA& entry = AddCalibrated(2531);
    list_.selected = 0;
    // A check that answers 0 must stop the apply before it reaches the registry.
    printerCheck_ = 0;
    EXPECT_EQ(OnApplyEntry(context_, entries_, selection_), kFalse);
    EXPECT_EQ(ReadApplyRegistry(entry, 2531), kApplyNone);

    printerCheck_ = 1;
    EXPECT_EQ(OnApplyEntry(context_, entries_, selection_), kTrue);
    EXPECT_EQ(ReadApplyRegistry(entry, 2531), kApplyThisFile);
    // EXPECT_EQ binds its operands to references; the unary plus passes a promoted copy, which
    // also works for a member that no reference can bind to.
    EXPECT_EQ(+selection_.applied, 1);
    // The log is not cleared after the refused attempt, so this exact list also proves that the
    // refusal told the panel nothing.
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"applied 0 1", "result 2 1", "info"}));
    EXPECT_EQ(ui_.applyDialogs, (std::vector<std::pair<int32_t, int32_t>>{{2531, 0}}));
}

TEST_F(ApplyCommandTest, ToggleReleasesAnAppliedEntryAndAppliesAnyOther) {
    const LIST_DATA& entry = AddCalibrated(2531);
    list_.selected = 0;
    // Both toggles return the calibrated state, so the return value does not tell applying from
    // releasing. The applied mark and the registry do.
    EXPECT_EQ(OnToggleApply(context_, entries_, selection_), kCalibStateCalibrated);
    EXPECT_EQ(+selection_.applied, 1);
    EXPECT_EQ(ReadApplyRegistry(entry, 2531), kApplyThisFile);
    EXPECT_EQ(OnToggleApply(context_, entries_, selection_), kCalibStateCalibrated);
    EXPECT_EQ(+selection_.applied, 0);
    EXPECT_EQ(ReadApplyRegistry(entry, 2531), kApplyNone);
    EXPECT_EQ(list_.calls, (std::vector<std::string>{"applied 0 1", "applied 0 0"}));
    // Still one dialog after two toggles: the release opened none.
    EXPECT_EQ(ui_.applyDialogs.size(), 1u);

    printerCheck_ = 0;
    // With no row selected the toggle returns -1 and leaves the mark at 0.
    list_.selected = kNoEntry;
    EXPECT_EQ(OnToggleApply(context_, entries_, selection_), -1);
    EXPECT_EQ(+selection_.applied, 0);
}

// Answers the questions of the identification from its public members and logs the actions it is
// asked for, in order. The defaults describe the printer that ManageTest already has, so a case
// changes just what differs.
class FakePrinter : public PrinterIdentifier {
public:
    bool IsStatusMonitorDriver(const std::string&) override { return statusMonitor; }
    bool LoadPrinterEngine() override { return engine; }
    bool GetPrinterSerial(std::string& serial) override {
        // An empty optional is a failed read and leaves serial untouched; an empty string is a
        // successful read that found no characters.
        if (!reported) return false;
        serial = *reported;
        return true;
    }
    int16_t GetDriverBlackInk() override { return blackInk; }
    void StorePrinterSerial(const std::string& serial) override { calls.push_back("store " + serial); }
    void TakeChangedPrinter(int16_t ink) override { calls.push_back("changed " + std::to_string(ink)); }
    void CloseMainWindow() override { calls.push_back("close"); }

    bool statusMonitor = true;
    bool engine = true;
    std::optional<std::string> reported = std::string(test::kSerial);
    int16_t blackInk = 1;
    std::vector<std::string> calls;
};

TEST_F(ApplyCommandTest, IdentifyingThePrinterAgainTellsWhatChanged) {
    AddCalibrated(2531);  // the current serial's folder holds a calibration
    struct Case {
        const char* what;
        std::function<void(FakePrinter&, ManageContext&)> setUp;
        std::vector<RecordingUi::Shown> shown;
        std::vector<std::string> calls;
    };
    // Columns: name of the case, change to the defaults, messages shown, actions called on the
    // printer.
    const Case cases[] = {
        {"unsupported driver",
         [](FakePrinter& p, ManageContext&) { p.statusMonitor = false; },
         {{"error", kTextDriverNotIdentifiable, 0}},
         {"close"}},
        {"engine not bound",
         [](FakePrinter& p, ManageContext&) { p.engine = false; },
         {{"error", 700, 0}},
         {"close"}},
        {"serial not read", [](FakePrinter& p, ManageContext&) { p.reported.reset(); }, {}, {}},
        {"same printer", [](FakePrinter&, ManageContext&) {}, {{"information", kTextSameSerial, 0}}, {}},
        {"other black ink",
         [](FakePrinter& p, ManageContext&) { p.blackInk = 0; },
         {{"information", kTextOtherBlackInk, 0}},
         {"store A1B2C3D4E5", "changed 0"}},
        {"other printer",
         [](FakePrinter& p, ManageContext&) { p.reported = "Z9"; },
         {{"information", kTextOtherSerial, 0}},
         {"store Z9", "changed 1"}},
        {"first serial, calibrations waiting",
         [](FakePrinter&, ManageContext& c) { c.currentSerial.clear(); },
         {{"information", kTextSerialHasCalibrations, 0}},
         {"store A1B2C3D4E5", "changed 1"}},
        {"first serial, nothing waiting",
         [](FakePrinter& p, ManageContext& c) {
             // Ten 0xFF bytes are stored as ten zeros. No calibration waits under that serial and
             // the ink is the same, so no "changed" call follows.
             c.currentSerial.clear();
             p.reported = std::string(10, '\xFF');
         },
         {{"information", kTextSameSerial, 0}},
         {"store 0000000000"}},
        {"first serial, other black ink",
         [](FakePrinter& p, ManageContext& c) {
             c.currentSerial.clear();
             // An empty serial is stored as ten zeros too, but here the other black ink does lead
             // to "changed 0".
             p.reported = "";
             p.blackInk = 0;
         },
         {{"information", kTextOtherBlackInk, 0}},
         {"store 0000000000", "changed 0"}},
    };
    for (const Case& c : cases) {
        FakePrinter printer;
        // The copy keeps a cleared serial from reaching the next case. Its pointers still lead to
        // the shared ui_, whose messages are therefore cleared below.
        ManageContext context = context_;
        c.setUp(printer, context);
        ui_.shown.clear();
        SelectionMarks selection{kCalibStateCalibrated, 1};
        OnReidentifyPrinter(context, printer, selection);
        EXPECT_EQ(ui_.shown, c.shown) << c.what;
        EXPECT_EQ(printer.calls, c.calls) << c.what;
        // rfind from position 0 is a prefix test on the last action: "changed 1" passes, "close"
        // and "store 0000000000" do not. The empty check comes first because back() needs an
        // element.
        const bool changed = !c.calls.empty() && c.calls.back().rfind("changed", 0) == 0;
        EXPECT_EQ(selection.state, changed ? -2 : kCalibStateCalibrated) << c.what;
    }
}

}  // namespace
}  // namespace workflow
