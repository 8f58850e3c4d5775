// The panels of the main window, each on a recording host: the settings panel's
// fields and lists, the calibration list, the wizard view, the footer and the
// start menu.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "app/panels/calib_list_ctrl.h"
#include "app/panels/custom_combo_box.h"
#include "app/panels/footer_dlg.h"
#include "app/panels/list_dlg.h"
#include "app/panels/menu_dlg.h"
#include "app/panels/setting_dlg.h"
#include "app/panels/wizard_view_dlg.h"
#include "platform/ui/control_id.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using platform::ui::FindControl;
using Message = RecordingHost::Message;

}  // namespace
}  // namespace window_test

// Messages print as their numbers.
namespace window_test {
// gtest looks this up through the namespace of the message type, so it must stay outside the
// unnamed namespace, whose members such a lookup does not see. Without it a failed comparison
// would not show message, wParam and lParam in this form.
inline void PrintTo(const RecordingHost::Message& m, std::ostream* out) {
    *out << "{WM_USER+" << (m.message - WM_USER) << ", " << m.wParam << ", " << m.lParam << "}";
}
}  // namespace window_test

namespace window_test {
namespace {

// A panel of the fixture's installation on a host of its own. The window is
// opened first so that the models and printers are known.
class PanelTest : public WindowTest {
protected:
    // The model file has to be chosen here, before SetUp opens the window, because the models are
    // read while opening. A derived fixture with another model passes its text through this
    // parameter.
    explicit PanelTest(const std::string& modelIni = FixtureModelIni()) : WindowTest(modelIni) {}
    void SetUp() override { ASSERT_TRUE(Open()); }
    // Value-initialised, so no column widths count as saved until a test writes some.
    workflow::ENV_SET env{};
    // The panels of the derived fixtures keep a pointer to this host. Derived members are
    // destroyed before base members, so the host outlives them; moving it below a panel would turn
    // that round.
    RecordingHost host;
};

// ---- settings panel ----

class SettingPanel : public PanelTest {
protected:
    void SetUp() override {
        // The base must run first, since the panel is built from machine.app, which opening the
        // window fills.
        PanelTest::SetUp();
        panel = std::make_unique<CSettingDlg>(machine.app, env, &host);
        ASSERT_TRUE(panel->Initialise());
        panel->SetStep(3);
        // Initialising and changing the step may already have sent messages. They are dropped so
        // that each test compares only what its own actions cause.
        host.messages.clear();
    }
    // Both kinds are fetched in one call, so a comparison also covers the order in which Next and
    // Back were sent, not just their values.
    std::vector<Message> NextBack() const { return host.Of({WM_ENABLE_NEXT, WM_ENABLE_BACK}); }
    std::unique_ptr<CSettingDlg> panel;
    ScopedBeepCounter beeps;
};

// The text is cleaned inside setText through the edit's change signal, so the result can be read
// at once. In "1-2" the minus is not in front and goes with one beep, leaving "12"; "-0" becomes
// "0". A lone "-" is no number yet, and it switches off Back as well as Next.
TEST_F(SettingPanel, TemperatureTextIsCleanedAsItIsTyped) {
    panel->temperatureEdit->setText("1-2");
    EXPECT_EQ(panel->temperatureEdit->text(), "12");
    EXPECT_EQ(beeps.Count(), 1);
    panel->temperatureEdit->setText("-0");
    EXPECT_EQ(panel->temperatureEdit->text(), "0");
    host.messages.clear();
    panel->temperatureEdit->setText("-");
    EXPECT_EQ(NextBack(), (std::vector<Message>{{WM_ENABLE_NEXT, 0, 0}, {WM_ENABLE_BACK, 0, 0}}));
}

// "020" would be 20 as a number, yet it counts as invalid while typing, and only Next goes off.
// Leaving the field rewrites the text to "20", which runs the change handling once more before the
// leaving code validates by itself.
TEST_F(SettingPanel, LeadingZeroStaysInvalidUntilTheFieldIsLeft) {
    panel->temperatureEdit->setText("020");
    EXPECT_EQ(NextBack(), (std::vector<Message>{{WM_ENABLE_NEXT, 0, 0}}));
    host.messages.clear();
    panel->OnTemperatureLeft();
    EXPECT_EQ(panel->temperatureEdit->text(), "20");
    // Valid: Next, then Back (once for the rewritten text, once for leaving).
    const std::vector<Message> valid{{WM_ENABLE_NEXT, 1, 0}, {WM_ENABLE_BACK, 1, 0}};
    EXPECT_EQ(NextBack(), (std::vector<Message>{valid[0], valid[1], valid[0], valid[1]}));
}

TEST_F(SettingPanel, BelowTheMinimumIsInvalidAndLeavingClampsWithABeep) {
    const int low = machine.app.temperatureLow;
    panel->temperatureEdit->setText(QString::number(low - 1));
    EXPECT_EQ(NextBack(), (std::vector<Message>{{WM_ENABLE_NEXT, 0, 0}}));
    // Reset here so that the count below covers only the beep of leaving the field, not one from
    // typing.
    beeps.Reset();
    panel->OnTemperatureLeft();
    EXPECT_EQ(panel->temperatureEdit->text(), QString::number(low));
    EXPECT_EQ(beeps.Count(), 1);
    // Only the last message is compared, because rewriting the text and leaving may each send a
    // pair. Back closes a pair, so a final Back of 1 shows that the clamped value was accepted.
    EXPECT_EQ(NextBack().back(), (Message{WM_ENABLE_BACK, 1, 0}));
}

// On an empty field the direction of the step does not matter: humidity stepped up gives 50 and
// temperature stepped down gives 20, with nothing added or taken away. With temperatureUnit 1 the
// default is 68, which is 20 * 9 / 5 + 32, the same temperature on the other scale.
TEST_F(SettingPanel, SpinStepsOnEmptyFieldsGiveTheDefaults) {
    panel->humidityEdit->clear();
    panel->StepHumidity(1);
    EXPECT_EQ(panel->humidityEdit->text(), "50");
    panel->temperatureEdit->clear();
    panel->StepTemperature(-1);
    EXPECT_EQ(panel->temperatureEdit->text(), "20");
    machine.app.temperatureUnit = 1;
    panel->temperatureEdit->clear();
    panel->StepTemperature(1);
    EXPECT_EQ(panel->temperatureEdit->text(), "68");
    // Past the end: clamped with a beep.
    machine.app.temperatureUnit = 0;
    panel->humidityEdit->setText("100");
    beeps.Reset();
    panel->StepHumidity(1);
    EXPECT_EQ(panel->humidityEdit->text(), "100");
    EXPECT_EQ(beeps.Count(), 1);
}

// Mode 1 is the precision check. Its step 3 locks temperature and humidity but leaves the paper
// source open. Next and Back are still decided from the locked fields' contents, so both arrive as
// 1 here.
TEST_F(SettingPanel, PrecisionStepThreeKeepsTheFieldsOffButValidatesThem) {
    panel->SetWizardView(1);
    host.messages.clear();
    panel->SetStep(3);
    EXPECT_FALSE(panel->temperatureEdit->isEnabled());
    EXPECT_FALSE(panel->humidityEdit->isEnabled());
    EXPECT_TRUE(panel->paperSourceList->isEnabled());
    EXPECT_EQ(NextBack(), (std::vector<Message>{{WM_ENABLE_NEXT, 1, 0}, {WM_ENABLE_BACK, 1, 0}}));
}

TEST_F(SettingPanel, HighlightLiesBehindTheGroupOfTheStep) {
    // Indexed by step. The groups share left edge and width and lie 9 pixels apart: the first ends
    // at 4 + 54 = 58 and the second starts at 67, which ends at 100 before the third at 109.
    // Moving a group in the panel means changing its rectangle here.
    const QRect groups[] = {QRect(6, 4, 336, 54), QRect(6, 67, 336, 33), QRect(6, 109, 336, 118),
                            QRect(6, 236, 336, 131)};
    for (int16_t step = 0; step < 4; ++step) {
        panel->SetStep(step);
        const QWidget* frame = FindControl(panel.get(), CSettingDlg::kHighlightId);
        EXPECT_EQ(frame->geometry(), groups[step]) << "step " << step;
        EXPECT_FALSE(frame->isHidden());
    }
    // Step 4 has no group on this panel, so the frame is hidden instead of keeping the place of
    // step 3.
    panel->SetStep(4);
    EXPECT_TRUE(FindControl(panel.get(), CSettingDlg::kHighlightId)->isHidden());
}

TEST_F(SettingPanel, PaperSourceKeysSkipEntriesThatMayNotBeChosen) {
    CCustomComboBox& list = *panel->paperSourceList;
    list.clear();
    // Entries 0 and 4 may be chosen, 1 to 3 may not.
    for (int i = 0; i < 5; ++i) list.AddEntry(QString("S%1").arg(i), i == 0 || i == 4 ? 1 : 0);
    struct Case {
        int from;
        int key;
        int expected;
    };
    // PageUp, Left and Up search towards the start; PageDown, Right and Down towards the end. From
    // 2, PageUp passes the barred 1 and reaches 0, and PageDown passes 3 and reaches 4. Home and
    // End are not searched for, so the current index 2 comes back even though it is barred. At
    // either end an entry that may be chosen stays.
    const Case cases[] = {
        {2, Qt::Key_PageUp, 0},   {2, Qt::Key_PageDown, 4}, {2, Qt::Key_Left, 0}, {2, Qt::Key_Up, 0},
        {2, Qt::Key_Right, 4},    {2, Qt::Key_Down, 4},     {2, Qt::Key_Home, 2}, {2, Qt::Key_End, 2},
        {4, Qt::Key_PageDown, 4}, {0, Qt::Key_PageUp, 0},
    };
    for (const Case& c : cases) {
        list.setCurrentIndex(c.from);
        EXPECT_EQ(panel->FindEnabledPaperSource(c.key), c.expected) << "from " << c.from << " key " << c.key;
    }
    // PageUp finds nothing towards the start and turns back.
    list.SetEntryEnabled(0, 0);
    list.setCurrentIndex(2);
    // With 0 barred as well, the search from 2 tries 1 and 0, then runs the other way past 3 to 4,
    // the one entry left.
    EXPECT_EQ(panel->FindEnabledPaperSource(Qt::Key_PageUp), 4);

    // Home lands on a disabled entry: the last valid one comes back.
    list.SetEntryEnabled(0, 0);
    list.setCurrentIndex(4);
    // The remembered choice is set by hand before the selection moves to 0, so the handler has a
    // valid entry to return to.
    list.savedSelection = 4;
    list.setCurrentIndex(0);
    list.lastKey = Qt::Key_Home;
    panel->OnPaperSourceChanged();
    EXPECT_EQ(list.currentIndex(), 4);
    // The handler uses the key up. A stale value would make a later change look as if Home had
    // caused it.
    EXPECT_EQ(list.lastKey, 0);
    // Without a remembered choice the first entry that may be chosen is taken.
    list.savedSelection = -1;
    list.setCurrentIndex(1);
    panel->OnPaperSourceChanged();
    // Entry 0 is still barred from above, so the first one that may be chosen is 4.
    EXPECT_EQ(list.currentIndex(), 4);
}

// Row 0 of the manual view is an extra entry ahead of the real modes. Choosing it leaves
// calibIndexId at 0 and puts the index of each real mode into ids, hence count() - 1 of them, all
// above 0. Code that reads the entry must therefore treat 0 as "see the list" and not as a mode.
TEST_F(SettingPanel, ManualViewListsEveryModeFirstAndFillsEntriesWithEachIndex) {
    panel->SetManageView();
    ASSERT_GT(panel->modeList->count(), 1);
    EXPECT_EQ(panel->modeList->itemText(0), "T600");
    panel->modeList->setCurrentIndex(0);
    LIST_DATA entry{};
    std::vector<int32_t> ids;
    panel->FillEntry(&entry, &ids);
    EXPECT_EQ(entry.info.calibIndexId, 0);
    EXPECT_EQ(ids.size(), static_cast<size_t>(panel->modeList->count() - 1));
    for (int32_t id : ids) EXPECT_GT(id, 0);
    EXPECT_STREQ(entry.info.driverName, kDriver);
    EXPECT_STREQ(entry.info.deviceName, "Meter");
}

TEST_F(SettingPanel, ARemovedQueueLeavesTheListAndThePrinterInUseStays) {
    const QString inUse = panel->printerList->currentText();
    ASSERT_FALSE(inUse.isEmpty());
    // A queue removed after the list was filled.
    panel->printerList->addItem("Removed Queue");
    // The name goes into both the list and the program's own printer names, so that the test can
    // see it vanish from both.
    machine.app.printerNames.push_back("Removed Queue");
    const int removed = panel->printerList->count() - 1;
    panel->printerList->setCurrentIndex(removed);
    // Qt sends activated only for a choice by the user, not for setCurrentIndex, so the test has
    // to emit it to run the panel's handler.
    emit panel->printerList->activated(removed);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"T777"}) << "the operator is told which printer went";
    EXPECT_TRUE(host.Of({WM_CLOSE}).empty());
    // Losing a printer that is not in use is no reason to stop: initOk stays set, no WM_CLOSE is
    // sent, and the selection returns to the printer in use.
    EXPECT_NE(machine.app.initOk, 0);
    EXPECT_EQ(panel->printerList->findText("Removed Queue"), -1);
    EXPECT_EQ(panel->printerList->currentText(), inUse);
    EXPECT_EQ(std::count(machine.app.printerNames.begin(), machine.app.printerNames.end(), "Removed Queue"), 0);

    // The printer in use going away still closes the program.
    machine.app.currentPrinter = "Removed Queue";
    panel->printerList->addItem("Removed Queue");
    panel->printerList->setCurrentIndex(panel->printerList->count() - 1);
    emit panel->printerList->activated(panel->printerList->count() - 1);
    // The box texts add up over the test, so "T777" from the first half is still in front of the
    // new "T732".
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"T777", "T732"}));
    EXPECT_EQ(host.Of({WM_CLOSE}).size(), 1u);
}

// A model whose black ink can change, with a media for both inks.
class BlackInkPanel : public PanelTest {
protected:
    BlackInkPanel() : PanelTest(BothInksModel()) {}
    // Static because it runs while the base class is still being constructed. If the fixture's
    // text ever loses "SupportBKInk=1", find returns npos and replace throws, so the tests cannot
    // go on quietly with an unchanged model.
    static std::string BothInksModel() {
        std::string ini = FixtureModelIni(1);
        const std::string one = "SupportBKInk=1";
        ini.replace(ini.find(one), one.size(), "SupportBKInk=2");
        return ini;
    }
};

TEST_F(BlackInkPanel, MediaOfBothInksListsInkOneFirst) {
    CSettingDlg panel(machine.app, env, &host);
    ASSERT_TRUE(panel.Initialise());
    // The media is found by its item data 15, not by row, so the test does not depend on the order
    // of the list. findData gives -1 when nothing matches, which the next check catches.
    const int media15 = panel.mediaList->findData(15);
    ASSERT_GE(media15, 0);
    panel.mediaList->setCurrentIndex(media15);
    panel.OnMediaChanged();
    ASSERT_EQ(panel.blackInkList->count(), 2);
    EXPECT_EQ(panel.blackInkList->itemText(0), "T504");
    // Row and ink number run opposite ways here: row 0 holds ink 1 and row 1 holds ink 0. The ink
    // must be read from the item data and never taken from the row.
    EXPECT_EQ(panel.blackInkList->itemData(0).toInt(), 1);
    EXPECT_EQ(panel.blackInkList->itemText(1), "T503");
    EXPECT_EQ(panel.blackInkList->itemData(1).toInt(), 0);
}

// ---- calibration list ----

class ListPanel : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        panel = std::make_unique<CListDlg>(machine.app, env, &host);
        // The hook asks the panel at the moment it is called, so it reports the sort column and
        // order in force then, not those at set-up.
        machine.app.listPanelSort = [this] {
            return CalibListSort{panel->GetListCtrl(), panel->GetSortColumn(), panel->GetSortOrder()};
        };
        machine.app.listEntryPath = [](intptr_t id) {
            return "/data/dat" + std::to_string(10000 + id) + ".clb";
        };
    }
    // Entries with comments "c0", "c1", ... and the given states.
    void Fill(std::initializer_list<int16_t> states) {
        int32_t id = 0;
        for (int16_t state : states) {
            LIST_DATA entry{};
            entry.info.state = state;
            entry.info.calibIndexId = 101;
            std::snprintf(entry.info.comment, sizeof entry.info.comment, "c%d", id);
            panel->InsertEntry(entry, id++);
        }
    }
    std::vector<std::string> Comments() const {
        std::vector<std::string> out;
        for (int row = 0; row < panel->GetListCtrl()->GetItemCount(); ++row)
            out.push_back(panel->GetListCtrl()->CellText(row, 4));
        return out;
    }
    // The ids kept as row data, from top to bottom. The placeholder row shows up as -1.
    std::vector<intptr_t> Ids() const {
        std::vector<intptr_t> out;
        for (int row = 0; row < panel->GetListCtrl()->GetItemCount(); ++row)
            out.push_back(panel->GetListCtrl()->RowData(row));
        return out;
    }
    std::unique_ptr<CListDlg> panel;
};

TEST_F(ListPanel, PlaceholderIsAppendedOnce) {
    Fill({2});
    panel->AddNewRow();
    panel->AddNewRow();
    EXPECT_EQ(Ids(), (std::vector<intptr_t>{0, -1}));
    EXPECT_EQ(panel->GetListCtrl()->CellText(1, 0), "T9");
    panel->RemoveNewRow();
    EXPECT_EQ(Ids(), (std::vector<intptr_t>{0}));
}

TEST_F(ListPanel, DeletingARowSelectsItsSuccessorAndRenumbers) {
    panel->OnColumnClick(4);  // by comment: row order is id order
    // A click on the column that is already sorted turns the order round. If the first click ended
    // in descending order, the second brings it back to ascending, whatever sort the panel started
    // with.
    if (panel->GetSortOrder() != 0) panel->OnColumnClick(4);
    Fill({2, 2, 2, 2});
    panel->SelectEntry(1);
    panel->DeleteSelectedEntry();
    EXPECT_EQ(Comments(), (std::vector<std::string>{"c0", "c2", "c3"}));
    // Ids stay without gaps after a deletion: "c2" goes from 2 to 1 and "c3" from 3 to 2. An id
    // kept from before a deletion may therefore mean another entry.
    EXPECT_EQ(Ids(), (std::vector<intptr_t>{0, 1, 2}));
    EXPECT_EQ(panel->GetSelectedEntry(), 1);  // "c2" moved into the place
    // Row 2 is the last one, "c3", so no successor can take its place and the selection falls back
    // by one.
    panel->SelectEntry(2);
    panel->DeleteSelectedEntry();
    EXPECT_EQ(Comments(), (std::vector<std::string>{"c0", "c2"}));
    EXPECT_EQ(panel->GetSelectedEntry(), 1);  // the new last row
}

TEST_F(ListPanel, ClickingTheSortedColumnTwiceRestoresTheOrder) {
    panel->OnColumnClick(4);
    if (panel->GetSortOrder() != 0) panel->OnColumnClick(4);
    Fill({2, 3, 1});
    const std::vector<std::string> before = Comments();
    panel->OnColumnClick(4);
    EXPECT_EQ(panel->GetSortOrder(), 1);
    EXPECT_EQ(Comments(), (std::vector<std::string>{"c2", "c1", "c0"}));
    panel->OnColumnClick(4);
    EXPECT_EQ(Comments(), before);
    panel->OnColumnClick(3);  // another column starts ascending
    EXPECT_EQ(panel->GetSortOrder(), 0);
    // Column 3 follows the state. The states were 2, 3 and 1 for c0, c1 and c2, so ascending order
    // is c2, c0, c1.
    EXPECT_EQ(Comments(), (std::vector<std::string>{"c2", "c0", "c1"}));
}

TEST_F(ListPanel, LeavingStepSevenOfAPrecisionCheckKeepsTheAppliedMark) {
    Fill({5});
    panel->SetWizardView(1, 1, 0);
    panel->SetStep(7);
    // The arguments are the next step, the new state and the applied mark. In mode 1 the mark of 1
    // is not taken over and the entry keeps its 0.
    panel->SetStepResult(8, 5, 1);
    int16_t state = 0;
    int32_t applied = 0;
    panel->GetSelectedMarks(&state, &applied);
    EXPECT_EQ(applied, 0);
    // In a calibration the mark follows.
    panel->SetWizardView(0, 1, 0);
    panel->SetStep(7);
    panel->SetStepResult(8, 2, 1);
    panel->GetSelectedMarks(&state, &applied);
    EXPECT_EQ(applied, 1);
}

// hasResult and applied start at 7 and 1, so the zeros below can only have been written by the
// panel. A state of -2 stands for no selection, the same value that keeps Next off in step 0 of
// the wizard view.
TEST_F(ListPanel, EmptyManagementViewSelectsNothing) {
    int16_t hasResult = 7;
    panel->SetManageView(&hasResult, -1);
    EXPECT_EQ(panel->selectedState, -2);
    EXPECT_EQ(hasResult, 0);
    int16_t state = 0;
    int32_t applied = 1;
    panel->GetSelectedMarks(&state, &applied);
    EXPECT_EQ(state, -2);
    EXPECT_EQ(applied, 0);
}

TEST_F(ListPanel, FirstRunSizesColumnZeroToTheClientWidthLessTheOthers) {
    const CCalibListCtrl* list = panel->GetListCtrl();
    EXPECT_EQ(list->columnWidth(0), list->viewport()->width() - CListDlg::kOtherColumnsWidth);
    EXPECT_EQ(list->columnWidth(1), 115);
    // Saved widths win.
    env.columnWidths[0] = 77;
    env.columnWidths[1] = 66;
    // A second panel is needed because the column widths are already in place when the constructor
    // returns.
    CListDlg again(machine.app, env, &host);
    EXPECT_EQ(again.GetListCtrl()->columnWidth(0), 77);
}

// ---- wizard view ----

class WizardView : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        panel = std::make_unique<CWizardViewDlg>(machine.app, &host);
    }
    // "1" for an enabled button, "0" disabled, "-" hidden.
    std::string Buttons() const {
        std::string out;
        for (int id : {CWizardViewDlg::kFirstStepId, CWizardViewDlg::kBackId, CWizardViewDlg::kNextId}) {
            const QWidget* b = FindControl(panel.get(), id);
            // Hidden is tested first, so a button that is both hidden and disabled gives "-".
            // isHidden reads the button's own flag, while isVisible would also depend on the panel
            // being shown.
            out += b->isHidden() ? '-' : b->isEnabled() ? '1' : '0';
        }
        return out;
    }
    std::string Instruction() const {
        return static_cast<QLabel*>(FindControl(panel.get(), CWizardViewDlg::kInstructionId))
            ->text()
            .toStdString();
    }
    std::unique_ptr<CWizardViewDlg> panel;
};

TEST_F(WizardView, ButtonsFollowTheStep) {
    struct Case {
        int16_t step;
        int16_t mode;
        int16_t existing;
        int16_t state;
        int32_t applied;
        const char* buttons;
    };
    // The buttons read first step, Back, Next. In step 0 of a calibration an applied entry blocks
    // Next, but not in a precision check (mode 1). Step 7 of a calibration bars Back, while the
    // same step of a precision check allows it.
    const Case cases[] = {
        {0, 0, 1, 2, 0, "001"},
        {0, 0, 1, 2, 1, "000"},
        {0, 1, 1, 2, 1, "001"},
        {0, 0, 1, -2, 0, "000"},
        {1, 0, 0, -1, 0, "-11"},
        {2, 0, 1, 2, 0, "111"},
        {3, 1, 0, 2, 0, "-11"},
        {3, 0, 1, 2, 0, "101"},
        {3, 0, 0, -1, 0, "-11"},
        {4, 0, 1, 1, 0, "111"},
        {5, 0, 1, 0, 0, "110"},
        {5, 1, 1, 4, 0, "111"},
        {6, 1, 1, 4, 0, "111"},
        {7, 0, 1, 2, 0, "101"},
        {7, 1, 1, 5, 0, "111"},
        {8, 0, 1, 2, 1, "100"},
        // In a new calibration the first-step button never shows.
        {7, 0, 0, 2, 0, "-01"},
    };
    for (const Case& c : cases) {
        panel->SetWizardView(c.mode, c.existing, c.state, c.applied);
        panel->step = c.step;
        // Allows Next as far as the panels are concerned, so a "0" in the last place comes from
        // step, mode, state or applied mark alone.
        panel->EnableNextButton(kTrue);
        panel->UpdateButtons();
        EXPECT_EQ(Buttons(), c.buttons)
            << "step " << c.step << " mode " << c.mode << " existing " << c.existing << " state " << c.state;
    }
}

TEST_F(WizardView, BackGoesToTheStepBeforeTheWork) {
    struct Case {
        int16_t step;
        int16_t mode;
        int16_t existing;
        int16_t state;
        int16_t back;
    };
    // Back skips steps that are over: from 6 or 5 of a calibration it goes to 3, not to 5 or 4. A
    // precision check on a new entry returns from 3 straight to 0, while one on an existing entry
    // goes to 2. Elsewhere it is one step, such as 8 to 7.
    const Case cases[] = {{6, 0, 1, 1, 3},  {5, 0, 1, 0, 3},  {3, 1, 0, 2, 0}, {3, 1, 1, 2, 2},
                          {3, 0, 0, -1, 2}, {2, 0, 0, -1, 1}, {8, 0, 1, 2, 7}};
    for (const Case& c : cases) {
        panel->SetWizardView(c.mode, c.existing, c.state, 0);
        panel->step = c.step;
        EXPECT_EQ(panel->BackStep(), c.back) << "from " << c.step;
    }
    // The button asks the window for that step.
    panel->SetWizardView(0, 1, 1, 0);
    panel->step = 6;
    // The step was set directly, so the buttons must be brought up to date first; a click on a
    // disabled button would do nothing.
    panel->UpdateButtons();
    QTest::mouseClick(FindControl(panel.get(), CWizardViewDlg::kBackId), Qt::LeftButton);
    EXPECT_EQ(panel->step, 3);
    EXPECT_EQ(host.Of({WM_WIZARD_GOTO_STEP}), (std::vector<Message>{{WM_WIZARD_GOTO_STEP, 3, 0}}));
}

TEST_F(WizardView, TitleAndInstructionsFollowTheRunAndTheDevice) {
    panel->SetWizardView(1, 0, 2, 0);
    panel->UpdateTexts();
    EXPECT_EQ(static_cast<QLabel*>(FindControl(panel.get(), CWizardViewDlg::kTitleId))->text(),
              "T46 [ T91 - T81 ]");
    panel->SetWizardView(0, 1, 2, 0);
    panel->UpdateTexts();
    EXPECT_EQ(static_cast<QLabel*>(FindControl(panel.get(), CWizardViewDlg::kTitleId))->text(),
              "T46 [ T90 - T83 ]");

    panel->step = 6;
    panel->instrumentText1 = "A4";
    panel->instrumentText2 = "8 inks";
    struct Case {
        const char* device;
        int16_t flag;
        std::string instruction;
    };
    // The device name picks the text and, where a name is listed twice, the flag picks between
    // two. Some texts are completed with instrumentText1 ("A4"), some with instrumentText2 ("8
    // inks") and some stand alone. "Meter" matches none of the special names and gets the general
    // T7008.
    const Case cases[] = {
        {"DTP20(Pulse)", 1, "T7000 A4"},
        {"eye-one", 0, "T7001 A4"},
        {"DTP70", 1, "T7007"},
        {"DTP70", 0, "T7003"},
        {"SpectroScan", 1, "T7006 8 inks"},
        {"SpectroScan", 0, "T7002 8 inks"},
        {"Meter", 1, "T7008"},
    };
    for (const Case& c : cases) {
        panel->SetDeviceName(c.device);
        panel->instrumentFlag = c.flag;
        panel->UpdateTexts();
        EXPECT_EQ(Instruction(), c.instruction) << c.device;
    }
}

TEST_F(WizardView, NextAsksTheWindowAndAGonePrinterClosesTheProgram) {
    panel->SetWizardView(0, 0, -1, 0);
    // The host's answer stands in for the window's: the panel moves to step 1 only because
    // WM_WIZARD_NEXT returns 1.
    host.answers[WM_WIZARD_NEXT] = 1;
    QTest::mouseClick(FindControl(panel.get(), CWizardViewDlg::kNextId), Qt::LeftButton);
    EXPECT_EQ(panel->step, 1);
    ASSERT_EQ(host.Of({WM_WIZARD_NEXT}).size(), 1u);
    // wParam carries the address of the panel's own entryState, so the receiver works on the
    // panel's member directly and must not keep the pointer beyond the panel's life.
    EXPECT_EQ(host.Of({WM_WIZARD_NEXT})[0].wParam, reinterpret_cast<intptr_t>(&panel->entryState));

    machine.app.currentPrinter = "Removed Queue";
    host.messages.clear();
    QTest::mouseClick(FindControl(panel.get(), CWizardViewDlg::kNextId), Qt::LeftButton);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"T732"});
    EXPECT_EQ(machine.app.initOk, 0);
    // The whole message list is compared, not just WM_CLOSE. This shows that the printer is
    // checked before the window is asked, as no WM_WIZARD_NEXT goes out and the step stays at 1.
    EXPECT_EQ(host.messages, (std::vector<Message>{{WM_CLOSE, 0, 0}}));
    EXPECT_EQ(panel->step, 1);
}

// ---- footer and start menu ----

class Footer : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        footer = std::make_unique<CFooterDlg>(machine.app, -1, &host);
    }
    std::string Buttons() const {
        std::string out;
        for (int id : {CFooterDlg::kExitId, CFooterDlg::kMenuId, CFooterDlg::kManualId, CFooterDlg::kManageId,
                       CFooterDlg::kCenterId, CFooterDlg::kDocumentId}) {
            const QWidget* b = FindControl(footer.get(), id);
            out += b->isHidden() ? '-' : b->isEnabled() ? '1' : '0';
        }
        return out;
    }
    std::unique_ptr<CFooterDlg> footer;
};

TEST_F(Footer, ButtonsAndManualTopicByView) {
    struct Case {
        int16_t view;
        int16_t mode;
        const char* buttons;
        int topic;
    };
    // Views 9, 10 and 11 show the three view buttons with the one for the current view disabled,
    // such as "110111" for 9. The other views hide all three, and -1, the start menu, hides the
    // menu button too. The topic depends on view and mode: view 0 opens 2 in mode 0 and 10 in mode
    // 1.
    const Case cases[] = {
        {-1, 0, "1----1", 1},  {0, 0, "11---1", 2},  {0, 1, "11---1", 10}, {3, 1, "11---1", 11},
        {7, 0, "11---1", 9},   {8, 1, "11---1", 15}, {9, 0, "110111", 16}, {10, 1, "111011", 17},
        {11, 0, "111101", 18}, {12, 0, "11---1", 0},
    };
    for (const Case& c : cases) {
        footer->SetStep(c.view);
        // Set after SetStep and still effective, because the topic is worked out when the document
        // button is clicked.
        footer->mode = c.mode;
        EXPECT_EQ(Buttons(), c.buttons) << "view " << c.view;
        host.messages.clear();
        QTest::mouseClick(FindControl(footer.get(), CFooterDlg::kDocumentId), Qt::LeftButton);
        EXPECT_EQ(host.messages, (std::vector<Message>{{WM_OPEN_MANUAL, c.topic, 0}})) << "view " << c.view;
    }
}

TEST_F(Footer, ViewButtonsTakeTheViewTheWindowReturns) {
    footer->SetManualView(0);
    host.answers[WM_SHOW_MANAGE_VIEW] = 10;
    QTest::mouseClick(FindControl(footer.get(), CFooterDlg::kManageId), Qt::LeftButton);
    // The message carries the view being left, 9. The new view is not assumed by the footer but
    // taken from the answer, 10, and the buttons follow it.
    EXPECT_EQ(host.messages, (std::vector<Message>{{WM_SHOW_MANAGE_VIEW, 9, 0}}));
    EXPECT_EQ(footer->view, 10);
    EXPECT_EQ(Buttons(), "111011");
}

TEST_F(WindowTest, ReturningToTheStartMenuGivesTheFocusBackToTheButtonThatStartedTheTask) {
    ASSERT_TRUE(Open());
    window->show();
    window->activateWindow();
    // Qt gives keyboard focus only to a widget in the active window. Setting it here keeps the
    // test independent of whether the window system honours activateWindow.
    QApplication::setActiveWindow(window.get());
    QWidget* button = FindControl(window->menuPanel, CMenuDlg::kPrecisionNewId);
    button->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(window->step, 0);
    EXPECT_EQ(window->mode, 1);
    QTest::mouseClick(FindControl(window->footerPanel, CFooterDlg::kMenuId), Qt::LeftButton);
    EXPECT_EQ(window->step, -1);
    // Compares the widget itself, so the button must be the same object as before the task; a
    // start menu built anew on return would fail here.
    EXPECT_EQ(QApplication::focusWidget(), button);
}

}  // namespace
}  // namespace window_test
