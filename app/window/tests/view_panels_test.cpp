// The panels of the manual, management and centre views, each on a recording
// host: the file information, the management and manual buttons by entry state,
// and the centre dialog's inputs and file list.

#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <fstream>

#include "app/panels/calib_list_ctrl.h"
#include "app/panels/center_dlg.h"
#include "app/panels/file_info_dlg.h"
#include "app/panels/info_list.h"
#include "app/panels/manage_dlg.h"
#include "app/panels/manual_dlg.h"
#include "common/le_bytes.h"
#include "platform/atomic_file.h"
#include "platform/spooler.h"
#include "platform/ui/control_id.h"
#include "window_fixture.h"
#include "workflow/state/env_set.h"

namespace window_test {
namespace {

using platform::ui::FindControl;
using Message = RecordingHost::Message;

// Shows the window and makes it active, so that the keyboard focus is real.
void ShowActive(QWidget& window) {
    window.show();
    // activateWindow only asks the window system for activation, so the application is also told
    // directly which window is active. The pending events are then delivered before the caller
    // looks at the focus.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
}

// The fixture's window is opened first so that the models and printers are known.
class ViewPanelTest : public WindowTest {
protected:
    // The models are installed while WindowTest is being constructed, so a derived fixture that
    // needs another model INI has to pass it through here. By SetUp the window is already being
    // opened on it.
    explicit ViewPanelTest(const std::string& modelIni = FixtureModelIni()) : WindowTest(modelIni) {}
    void SetUp() override { ASSERT_TRUE(Open()); }
    // The id must name a control that the panel has, because the lookup result is used without a
    // null check.
    bool Enabled(const QWidget& panel, int id) const { return FindControl(&panel, id)->isEnabled(); }
    workflow::ENV_SET env{};
    // Held in the base fixture so that it outlives the panel under test, whether that is a local
    // of the test body or a member of a derived fixture.
    RecordingHost host;
    ScopedBeepCounter beeps;
};

// Every field not set here is zero. The calibration index 101 is one that the fixture's meter
// offers, as "000101".
LIST_DATA EntryInState(int16_t state, int32_t applied = 0) {
    LIST_DATA entry{};
    std::strcpy(entry.info.driverName, kDriver);
    std::strcpy(entry.info.serial, "ABC1234567");
    std::strcpy(entry.info.comment, "note");
    entry.info.state = state;
    entry.info.applied = applied;
    entry.info.calibIndexId = 101;
    // All four dates are filled whatever the state, so a row that stays empty in a panel is empty
    // because of the state and not for want of data.
    const CalibDateTime date{2026, 3, 4, 5, 6, 7};
    entry.info.printDate = entry.info.calibDate = entry.info.precisionPrintDate = entry.info.precisionDate =
        date;
    return entry;
}

// ---- file information ----

TEST_F(ViewPanelTest, FileInformationShowsTheRowsOfTheEntrysState) {
    CFileInfoDlg panel(machine.app, &host);
    const auto filledRows = [&] {
        std::vector<int> rows;
        for (int row = 0; row < CFileInfoDlg::kRowCount; ++row)
            if (!panel.infoList->Value(row).isEmpty()) rows.push_back(row);
        return rows;
    };
    // Before the first ShowEntry the rows already carry their labels but no values.
    EXPECT_EQ(filledRows(), std::vector<int>{});
    EXPECT_EQ(panel.infoList->Label(1), "T28");
    // The panel itself is not shown here, so isVisible would be false in any case. isVisibleTo
    // tells whether the gauge would appear once the panel does.
    EXPECT_FALSE(panel.gauge->isVisibleTo(&panel));

    struct Case {
        int16_t state;
        std::vector<int> rows;
        bool gauge;
    };
    // The rows grow with the state: -1 fills 1, 2, 3 and 6, state 2 adds 4 and 5, state 4 adds 9,
    // and state 5 adds 10 together with the gauge.
    const Case cases[] = {{-1, {1, 2, 3, 6}, false},
                          {2, {1, 2, 3, 4, 5, 6}, false},
                          {4, {1, 2, 3, 4, 5, 6, 9}, false},
                          {5, {1, 2, 3, 4, 5, 6, 9, 10}, true}};
    for (const Case& c : cases) {
        const LIST_DATA entry = EntryInState(c.state);
        panel.ShowEntry(&entry);
        EXPECT_EQ(filledRows(), c.rows) << "state " << c.state;
        EXPECT_EQ(panel.gauge->isVisibleTo(&panel), c.gauge) << "state " << c.state;
    }
    EXPECT_EQ(panel.infoList->Value(2), "ABC1234567");
    // The null entry comes straight after state 5, the fullest case, so it proves that the old
    // values and the gauge are taken away again.
    panel.ShowEntry(nullptr);
    EXPECT_EQ(filledRows(), std::vector<int>{});
    EXPECT_FALSE(panel.gauge->isVisibleTo(&panel));
}

TEST_F(ViewPanelTest, TabAlwaysLeavesTheFileInformationPanel) {
    CFileInfoDlg panel(machine.app, &host);
    // The last value of the message gives the direction: 1 for Tab, forwards, and 0 for Backtab,
    // backwards.
    QTest::keyClick(&panel, Qt::Key_Tab);
    QTest::keyClick(&panel, Qt::Key_Backtab);
    EXPECT_EQ(host.Of({WM_PANEL_FOCUS}), (std::vector<Message>{{WM_PANEL_FOCUS, kFocusFileInfo, 1},
                                                               {WM_PANEL_FOCUS, kFocusFileInfo, 0}}));
}

// ---- management ----

class ManagePanel : public ViewPanelTest {
protected:
    explicit ManagePanel(const std::string& modelIni = FixtureModelIni()) : ViewPanelTest(modelIni) {}
    void SetUp() override {
        ViewPanelTest::SetUp();
        panel = std::make_unique<CManageDlg>(machine.app, env, &host);
        ASSERT_TRUE(panel->Initialise());
        panel->InitPrinterSelection();  // as the view does when it opens
    }
    // As a member of the derived fixture it is destroyed before the host, which belongs to the
    // base.
    std::unique_ptr<CManageDlg> panel;
};

TEST_F(ManagePanel, EntryButtonsFollowTheSelectedState) {
    struct Case {
        int16_t state;
        bool apply, erase, import, exportFile, comment;
    };
    // Import is expected in each of these states. Delete and comment start at state 1, while apply
    // and export need a result and so start at state 2. State 6 falls back to import alone, like
    // the negative states.
    const Case cases[] = {{-2, false, false, true, false, false}, {-1, false, false, true, false, false},
                          {1, false, true, true, false, true},    {2, true, true, true, true, true},
                          {5, true, true, true, true, true},      {6, false, false, true, false, false}};
    for (const Case& c : cases) {
        panel->SetEntryState(c.state);
        // The two arrays are compared position by position, so the ids here must keep the order of
        // the expected flags below.
        const bool enabled[] = {Enabled(*panel, CManageDlg::kApplyId), Enabled(*panel, CManageDlg::kDeleteId),
                                Enabled(*panel, CManageDlg::kImportId),
                                Enabled(*panel, CManageDlg::kExportId),
                                Enabled(*panel, CManageDlg::kCommentId)};
        const bool expected[] = {c.apply, c.erase, c.import, c.exportFile, c.comment};
        EXPECT_TRUE(std::equal(std::begin(enabled), std::end(enabled), std::begin(expected)))
            << "state " << c.state;
        // The printer controls and head cleaning stay usable in every state.
        for (int id : {CManageDlg::kPrinterComboId, CManageDlg::kPrinterInfoId, CManageDlg::kHeadCleaningId})
            EXPECT_TRUE(Enabled(*panel, id)) << id;
    }
}

TEST_F(ManagePanel, WithoutTheAutomaticCheckButtonOnlyHeadCleaningIsUsable) {
    // These four ids form the nozzle check group, and the four on the next line are their head
    // cleaning counterparts. ManagePanelWithCheckButton expects the same first group to be
    // enabled.
    for (int id : {CManageDlg::kNozzleCheckId, 1100, 1153, 1103}) EXPECT_FALSE(Enabled(*panel, id)) << id;
    for (int id : {CManageDlg::kHeadCleaningId, 1101, 1154, 1104}) EXPECT_TRUE(Enabled(*panel, id)) << id;
}

class ManagePanelWithCheckButton : public ManagePanel {
protected:
    // Static because its result is an argument of the base constructor, when no object of this
    // class exists yet.
    static std::string Ini() {
        std::string ini = FixtureModelIni();
        // The 12 is the length of "JobHistory=3", which is put back with the new key right behind
        // it, so the key lands in the same section. If the text were not found, replace would
        // throw and the test would fail instead of running on an unchanged INI.
        ini.replace(ini.find("JobHistory=3"), 12, "JobHistory=3\nAutoCleaningButton=1");
        return ini;
    }
    ManagePanelWithCheckButton() : ManagePanel(Ini()) {}
};

TEST_F(ManagePanelWithCheckButton, TheNozzleCheckGroupIsUsable) {
    for (int id : {CManageDlg::kNozzleCheckId, 1100, 1153, 1103}) EXPECT_TRUE(Enabled(*panel, id)) << id;
}

TEST_F(ManagePanel, WhenApplyDisablesTheFocusedButtonTheNextEnabledOneBecomesDefault) {
    ShowActive(host);
    panel->SetEntryState(2);
    auto* apply = qobject_cast<QPushButton*>(FindControl(panel.get(), CManageDlg::kApplyId));
    auto* import = qobject_cast<QPushButton*>(FindControl(panel.get(), CManageDlg::kImportId));
    ASSERT_EQ(panel->TakeFocus(kTrue), kTrue);
    apply->setFocus();
    // The click sends this message and the panel takes the answer as the new entry state. In state
    // -1 import is the one entry button left enabled, so focus and default must move from apply to
    // import.
    host.answers[WM_TOGGLE_APPLY] = -1;  // nothing selected any more
    apply->click();
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), import);
    EXPECT_TRUE(import->isDefault());
    EXPECT_FALSE(apply->isDefault());
    // The focus moved within the panel, so the host must not have been asked to pass it on to a
    // neighbour.
    EXPECT_TRUE(host.Of({WM_PANEL_FOCUS}).empty());
}

TEST_F(ManagePanel, ChoosingTheCurrentPrinterAgainChangesNothingUnlessItsFixedBlackInkChanged) {
    // The printer chosen is the one already in use and its ink is unchanged, so neither the
    // entries nor the other panels need a refresh.
    panel->OnPrinterChanged();
    EXPECT_TRUE(host.Of({WM_RELOAD_ENTRIES, WM_PRINTER_CHANGED}).empty());
    // The driver now prints with the other black ink, which this model cannot change.
    engine->driverCode11 = 1;
    panel->OnPrinterChanged();
    // The recorded order counts: the entries are reloaded before the change of printer is
    // announced. The list was empty after the first call, so both messages come from the second.
    EXPECT_EQ(host.Of({WM_RELOAD_ENTRIES, WM_PRINTER_CHANGED}),
              (std::vector<Message>{{WM_RELOAD_ENTRIES, 0, 0}, {WM_PRINTER_CHANGED, 0, 0}}));
    EXPECT_EQ(machine.app.currentBlackInk, 1);
}

// Another printer whose queue was removed leaves the list with a word to the operator, and the printer
// in use stays; the printer in use going away still closes the program.
TEST_F(ManagePanel, ARemovedQueueOfAnotherPrinterLeavesTheListAndTheProgramStays) {
    const QString inUse = panel->printerCombo->currentText();
    ASSERT_FALSE(inUse.isEmpty());
    // The name goes into both the combo box and the program's list, as for a known printer, but no
    // queue of that name exists in the spooler folder.
    panel->printerCombo->addItem("Removed Queue");
    machine.app.printerNames.push_back("Removed Queue");
    panel->printerCombo->setCurrentIndex(panel->printerCombo->count() - 1);
    panel->OnPrinterChanged();
    // The whole list is compared, so exactly one box may have appeared.
    EXPECT_EQ(BoxTexts(), std::vector<QString>{"T777"});
    EXPECT_TRUE(host.Of({WM_CLOSE, WM_RELOAD_ENTRIES, WM_PRINTER_CHANGED}).empty());
    EXPECT_NE(machine.app.initOk, 0);
    EXPECT_EQ(panel->printerCombo->findText("Removed Queue"), -1);
    EXPECT_EQ(panel->printerCombo->currentText(), inUse);
    EXPECT_EQ(std::count(machine.app.printerNames.begin(), machine.app.printerNames.end(), "Removed Queue"),
              0);

    // The same missing queue is now recorded as the printer in use. That alone turns the notice
    // T777 into the fatal T732, with a close message and initOk set to zero.
    machine.app.currentPrinter = "Removed Queue";
    panel->printerCombo->addItem("Removed Queue");
    panel->printerCombo->setCurrentIndex(panel->printerCombo->count() - 1);
    panel->OnPrinterChanged();
    EXPECT_EQ(BoxTexts().back(), "T732");
    EXPECT_EQ(host.Of({WM_CLOSE}).size(), 1u);
    EXPECT_EQ(machine.app.initOk, 0);
}

TEST_F(ManagePanel, ALongPrinterNameIsCutInItsToolTip) {
    const QString name(100, QChar('P'));
    panel->printerCombo->addItem(name);
    panel->printerCombo->setCurrentIndex(panel->printerCombo->count() - 1);
    // Of the 100 characters the tool tip keeps the first 79 and drops the last 21.
    EXPECT_EQ(panel->printerCombo->toolTip(), name.left(79));
}

// ---- manual operations ----

TEST_F(ViewPanelTest, ManualButtonsFollowTheEntryState) {
    CManualDlg panel(machine.app, &host);
    struct Case {
        int16_t state;
        int32_t applied;
        bool print, measure, apply;
    };
    // Measuring is open in states 1, 4 and 5, and applying in 2 and 4, where the entry is not yet
    // applied. State 4 therefore has all three buttons. Printing is closed only in -2 and 6.
    const Case cases[] = {
        {-2, 0, false, false, false}, {-1, 0, true, false, false}, {0, 0, true, false, false},
        {1, 0, true, true, false},    {2, 0, true, false, true},   {3, 1, true, false, false},
        {4, 0, true, true, true},     {5, 1, true, true, false},   {6, 0, false, false, false}};
    for (const Case& c : cases) {
        const LIST_DATA entry = EntryInState(c.state, c.applied);
        // The negative states have no entry, so the state has to be passed beside the pointer:
        // both give null, yet -1 allows printing and -2 does not.
        panel.SelectEntry(c.state < 0 ? nullptr : &entry, c.state);
        EXPECT_EQ(panel.printButton->isEnabled(), c.print) << "state " << c.state;
        EXPECT_EQ(panel.measureButton->isEnabled(), c.measure) << "state " << c.state;
        EXPECT_EQ(panel.applyButton->isEnabled(), c.apply) << "state " << c.state;
    }
}

TEST_F(ViewPanelTest, TitleAndPictureChangeWhenTheEntryHasAResult) {
    CManualDlg panel(machine.app, &host);
    const LIST_DATA printed = EntryInState(1);
    panel.SelectEntry(&printed, 1);
    EXPECT_EQ(panel.titleText->text(), "T90");
    EXPECT_EQ(panel.pictureBitmapId, 306);
    const LIST_DATA measured = EntryInState(2);
    // The same panel is used again, so the new title and picture must come from this second
    // selection and not from how the panel was built.
    panel.SelectEntry(&measured, 2);
    EXPECT_EQ(panel.titleText->text(), "T91");
    EXPECT_EQ(panel.pictureBitmapId, 307);
}

TEST_F(ViewPanelTest, TheTestButtonBelongsToOperationModeT) {
    for (const uint16_t mode : {uint16_t{1}, uint16_t{5}}) {
        // The mode is set before the panel is built, and each round builds a new panel, so that
        // its test button is set up for that mode.
        machine.app.operationMode = mode;
        CManualDlg panel(machine.app, &host);
        EXPECT_EQ(panel.testButton->isVisibleTo(&panel), mode == 5);
        EXPECT_EQ(panel.testButton->isEnabled(), mode == 5);
        // Without an entry only the test button could take the focus.
        EXPECT_EQ(panel.TakeFocus(kFalse) != kFalse, mode == 5);
    }
    machine.app.operationMode = 0;
}

TEST_F(ViewPanelTest, MeasureAnswerWithTheSameStateChangesNothingAndPrintTakesTheAnswer) {
    CManualDlg panel(machine.app, &host);
    const LIST_DATA printed = EntryInState(1);
    panel.SetEntry(&printed, 1);
    LIST_DATA answer = EntryInState(1);
    // The host's answer is a plain integer, so the entry travels as its address. The table keeps
    // that address, which means that the change of state below alters the next answer without
    // another entry in the table, and that the entry must live through both clicks.
    host.answers[WM_MANUAL_MEASURE] = reinterpret_cast<intptr_t>(&answer);
    panel.measureButton->click();
    // The answer had state 1, the same as the entry shown, so the panel keeps what it had.
    EXPECT_EQ(panel.entryState, 1);
    answer.info.state = 2;
    panel.measureButton->click();
    EXPECT_EQ(panel.entryState, 2);
    EXPECT_TRUE(panel.applyButton->isEnabled());
}

// ---- centre dialog ----

// The first 510 bytes of a calibration file as the centre dialog reads them.
struct FileHead {
    // With 400 the dialog accepts the file; another value, such as the 7 used further down, is
    // refused with text 719.
    uint32_t kind = 400;
    uint16_t version = 512;
    std::string driver = kDriver;
    std::string serial = "ABC1234567";
    std::string device = "Meter";
    CalibDateTime printDate{2026, 2, 3, 4, 5, 6};
    // One of the fixture meter's indexes, "000102", so that a loaded file refers to a calibration
    // the device offers.
    int32_t indexId = 102;
    int16_t temperature = 25;
    uint16_t humidity = 40;

    // The buffer is built with at least 510 zeroed bytes so that each field is written within
    // bounds, and is cut to the size asked for only at the end.
    std::vector<uint8_t> Bytes(size_t size = 510) const {
        std::vector<uint8_t> bytes(std::max<size_t>(size, 510));
        LeWriter(bytes.data() + 8).U32(kind);
        // The information block starts at byte 160, and the offsets below count from there. The
        // serial, for example, lies at 160 + 36 = 196 and the index id at 160 + 144 = 304.
        uint8_t* info = bytes.data() + 160;
        LeWriter(info).U16(version);
        // The texts are copied without a terminator. The zeroed bytes behind them end a text that
        // is shorter than its field.
        std::memcpy(info + 2, driver.data(), driver.size());
        std::memcpy(info + 36, serial.data(), serial.size());
        std::memcpy(info + 54, device.data(), device.size());
        // One writer is used for all six values because it moves on by two bytes each time,
        // filling bytes 120 to 131 of the block.
        LeWriter date(info + 120);
        for (uint16_t v : {printDate.year, printDate.month, printDate.day, printDate.hour, printDate.minute,
                           printDate.second})
            date.U16(v);
        LeWriter(info + 144).I32(indexId);
        LeWriter(info + 148).I16(temperature);
        LeWriter(info + 150).U16(humidity);
        // The last field ends at byte 160 + 152 = 312, so a file cut to 400 bytes still holds all
        // the values written above and loses only zeros.
        bytes.resize(size);
        return bytes;
    }
};

// Answers the start as the main window does: writes the file in the folder the
// entry names and gives its path back.
class CentreHost : public RecordingHost {
public:
    // The base class is called first, so the message is recorded in any case. With no fileName
    // set, this host is a plain recorder and the start gets the answer of the table.
    intptr_t OnPanelMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override {
        const intptr_t answer = RecordingHost::OnPanelMessage(message, wParam, lParam);
        if (message != WM_MEASURE_AND_CALCULATE || fileName.empty()) return answer;
        auto* entry = reinterpret_cast<LIST_DATA*>(wParam);
        const std::filesystem::path path = std::filesystem::path(entry->path) / fileName;
        // Copied before the path is overwritten below, so that a test can still see the folder the
        // panel sent.
        sentEntry = *entry;
        // The stream is a temporary and is closed at the end of this statement, so its last write
        // cannot disturb the file time set next. The 600 bytes are above the 352 that the file
        // list asks for.
        std::ofstream(path, std::ios::binary) << std::string(600, 'x');
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
        // The path goes back in the caller's own entry, replacing the folder; the 1 returned
        // reports success.
        std::strcpy(entry->path, path.c_str());
        return 1;
    }
    std::string fileName;
    LIST_DATA sentEntry{};
};

class CentrePanel : public ViewPanelTest {
protected:
    CentrePanel() {
        // A second instrument, which older files name "i1".
        TestMeasureState& eyeOne = machine.InstallMeter("EyeOne.so", "Eye-One");
        // The second instrument gets the same indexes, so a file that names "i1" with index 102
        // can find its calibration there.
        eyeOne.indexes = meter->indexes;
        folder = machine.folder.path() / "centre";
        std::filesystem::create_directories(folder);
    }
    void SetUp() override {
        ViewPanelTest::SetUp();
        // Set before Make, so that the panel starts on this folder and lists the files a test has
        // put there.
        std::strcpy(env.centerFolder, folder.c_str());
    }
    // The panel on its host, initialised; false after a fatal exit.
    bool Make() {
        panel = std::make_unique<CCenterDlg>(machine.app, env, &centreHost);
        return panel->Initialise();
    }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes, int hoursAgo = 0) const {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The time is set after the write, which would otherwise leave the current time on the
        // file.
        std::filesystem::last_write_time(
            folder / name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    }
    // The names come in the order of the rows, so comparing them checks the sorting as well as the
    // contents.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < panel->fileList->GetItemCount(); ++row)
            names.push_back(panel->fileList->CellText(row, 0));
        return names;
    }
    std::filesystem::path folder;
    CentreHost centreHost;
    std::unique_ptr<CCenterDlg> panel;
};

TEST_F(CentrePanel, WithoutAPrinterOfASupportedModelText701ClosesTheProgram) {
    // The window was opened in SetUp while the queue still existed. With every queue gone, the
    // panel's own initialisation has no model to offer and must fail.
    for (const auto& queue : std::filesystem::directory_iterator(platform::spooler::QueueFolder()))
        std::filesystem::remove(queue.path());
    EXPECT_FALSE(Make());
    EXPECT_EQ(BoxTexts().back(), "T701");
    EXPECT_EQ(centreHost.Of({WM_CLOSE}).size(), 1u);
    EXPECT_EQ(machine.app.initOk, 0);
}

TEST_F(CentrePanel, AModelWithOnlyABlackInk1QueueWarnsWhenItsMediaNeedBlackInk0) {
    using testing_support::ProgramFolder;
    // Text 805 is a format for the driver utility's tab name.
    const std::filesystem::path texts = machine.folder.Settings() / "Localize.ini";
    std::vector<uint8_t> bytes;
    ASSERT_EQ(platform::ReadWholeFile(texts, bytes), 0);
    std::string content(bytes.begin(), bytes.end());
    const std::string line = ProgramFolder::Key(805) + "=T805\n";
    // The fixture's text 805 has no placeholder, so one is added here to make the inserted tab
    // name visible in the box. This must come before Make, which shows the warning.
    content.replace(content.find(line), line.size(), ProgramFolder::Key(805) + "=T805 [%s]\n");
    ProgramFolder::Write(texts, content);
    engine->driverCode11 = 1;
    ASSERT_TRUE(Make());
    std::string tab;
    // The expected name is asked from the program for the model chosen, so the test does not
    // depend on its wording.
    machine.app.GetDriverUtilityTabName(tab, panel->modelIndex);
    EXPECT_EQ(BoxTexts().back(), QString::fromStdString("T805 [" + tab + "]"));
}

// Another model whose queues were all removed: choosing it leaves the model in use chosen and names
// the model that went; the program stays.
TEST_F(CentrePanel, AModelWhoseQueuesWentIsNamedAndTheProgramStays) {
    // The second model needs its definition, a queue and its registration before Make, or it would
    // not be in the model list to be chosen.
    machine.AddModel("ORVEX Two", FixtureModelIni());
    machine.LoadModels();
    machine.AddPrinter("Queue Two", "ORVEX Two");
    machine.RegisterWithStatusMonitor("ORVEX Two");
    ASSERT_TRUE(Make());
    const QString inUse = panel->modelList->currentText();
    const int other = panel->modelList->findText("ORVEX Two");
    ASSERT_GE(other, 0);
    ASSERT_NE(inUse, "ORVEX Two");
    // The queue goes only after the panel has listed the model. remove returns false when there
    // was no such file, so a wrong file name stops the test here.
    ASSERT_TRUE(std::filesystem::remove(platform::spooler::QueueFolder() / "Queue Two.queue"));
    // Earlier boxes are counted first, so that the choice of the model can be held to exactly one
    // new box.
    const size_t before = BoxTexts().size();
    panel->modelList->setCurrentIndex(other);
    panel->OnModelChanged();
    ASSERT_EQ(BoxTexts().size(), before + 1);
    EXPECT_EQ(BoxTexts().back(), "T777");
    EXPECT_EQ(panel->modelList->currentText(), inUse);
    EXPECT_TRUE(centreHost.Of({WM_CLOSE}).empty());
    EXPECT_NE(machine.app.initOk, 0);
}

TEST_F(CentrePanel, TypedSerialAndTemperatureAreCleaned) {
    ASSERT_TRUE(Make());
    // The letter is dropped with one beep. The one character left is enough to enable the start
    // button, since the length is checked only on start.
    panel->serialEdit->setText("2a");
    EXPECT_EQ(panel->serialEdit->text(), "2");
    EXPECT_EQ(beeps.Count(), 1);
    EXPECT_TRUE(panel->startButton->isEnabled());

    beeps.Reset();
    // A lone minus sign is no number yet, so the start button goes off.
    panel->temperatureEdit->setText("-");
    EXPECT_FALSE(panel->startButton->isEnabled());
    panel->temperatureEdit->setText("-0");
    EXPECT_EQ(panel->temperatureEdit->text(), "0");
    // A minus sign inside the number is taken out, leaving 12. One beep is allowed for the three
    // inputs since the reset.
    panel->temperatureEdit->setText("1-2");
    EXPECT_EQ(panel->temperatureEdit->text(), "12");
    EXPECT_EQ(beeps.Count(), 1);
    EXPECT_TRUE(panel->startButton->isEnabled());
    // Leading zeros are not corrected while typing. They only block the start until the field is
    // left, which turns "020" into "20".
    panel->temperatureEdit->setText("020");
    EXPECT_FALSE(panel->startButton->isEnabled());
    panel->OnTemperatureLeft();
    EXPECT_EQ(panel->temperatureEdit->text(), "20");
    EXPECT_TRUE(panel->startButton->isEnabled());
}

TEST_F(CentrePanel, HumiditySpinsFromFiftyAndStopsAtAHundred) {
    ASSERT_TRUE(Make());
    panel->humidityEdit->clear();
    // An empty field has no number to step from, so the first step gives the default 50 and not 1.
    panel->StepHumidity(1);
    EXPECT_EQ(panel->humidityEdit->text(), "50");
    panel->humidityEdit->setText("100");
    // Reset after the text is set, so that only the step beyond 100 is counted.
    beeps.Reset();
    panel->StepHumidity(1);
    EXPECT_EQ(panel->humidityEdit->text(), "100");
    EXPECT_EQ(beeps.Count(), 1);
}

TEST_F(CentrePanel, FahrenheitDefaultsAndUnitPicture) {
    machine.app.temperatureUnit = 1;
    ASSERT_TRUE(Make());
    // 68 degrees Fahrenheit are 20 degrees Celsius: 20 * 9 / 5 + 32 = 68.
    EXPECT_EQ(panel->temperatureEdit->text(), "68");
    EXPECT_EQ(panel->humidityEdit->text(), "50");
    EXPECT_EQ(panel->temperatureBitmapId, CCenterDlg::kFahrenheitBitmap);
    machine.app.temperatureUnit = 0;
}

TEST_F(CentrePanel, ARememberedDeviceNoLongerOfferedLeavesTheFirstEntries) {
    std::strcpy(env.centerChoice, kDriver);
    std::strcpy(env.centerDevice, "Gone");
    // 102 is an index the installed meter does have, so it is the missing device, not a bad index,
    // that leaves the lists at their first entries.
    env.centerCalibIndexId = 102;
    ASSERT_TRUE(Make());
    for (const QComboBox* list : {panel->deviceList, panel->mediaList, panel->modeList})
        EXPECT_EQ(list->currentIndex(), 0) << list->objectName().toStdString();
}

TEST_F(CentrePanel, StartWithANineCharacterSerialShows729AndSelectsTheSerial) {
    ASSERT_TRUE(Make());
    // One character short of the ten that the other serials here have. The start stops before any
    // message to the host, and the text is selected so that typing replaces it.
    panel->serialEdit->setText("ABC123456");
    panel->OnStart();
    EXPECT_EQ(BoxTexts().back(), "T729");
    EXPECT_EQ(panel->serialEdit->selectedText(), "ABC123456");
    EXPECT_TRUE(centreHost.Of({WM_MEASURE_AND_CALCULATE}).empty());
}

TEST_F(CentrePanel, OnlyClbFilesOfAtLeast352BytesAreListed) {
    // 351 and 352 bytes lie on either side of the limit. The bytes are all zero, so a file is
    // listed without a valid kind, and the upper-case extension counts as well.
    WriteFile("short.clb", std::vector<uint8_t>(351));
    WriteFile("enough.CLB", std::vector<uint8_t>(352));
    WriteFile("other.txt", std::vector<uint8_t>(600));
    ASSERT_TRUE(Make());
    EXPECT_EQ(Names(), std::vector<std::string>{"enough.CLB"});
    // The first folder exists and is empty, the second does not exist. Both must give an empty
    // list, also when files were listed before.
    for (const std::filesystem::path& empty : {folder / "none", folder / "missing"}) {
        std::filesystem::create_directories(folder / "none");
        panel->SetFolder(empty.string());
        panel->FillFileList();
        EXPECT_TRUE(Names().empty()) << empty;
    }
}

TEST_F(CentrePanel, ColumnClicksSortByTimeTextThenByName) {
    // The ages of 1, 3 and 2 hours make the order by time differ from the order by name, so the
    // two sortings can be told apart.
    WriteFile("a.clb", FileHead().Bytes(), 1);
    WriteFile("b.clb", FileHead().Bytes(), 3);
    WriteFile("c.clb", FileHead().Bytes(), 2);
    ASSERT_TRUE(Make());
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.clb", "b.clb", "c.clb"}));
    const auto times = [this] {
        std::vector<std::string> texts;
        for (int row = 0; row < panel->fileList->GetItemCount(); ++row)
            texts.push_back(panel->fileList->CellText(row, 1));
        return texts;
    };
    panel->OnColumnClick(1);
    std::vector<std::string> ascending = times();
    // The column is sorted by its displayed text, so the texts are checked rather than a fixed
    // order of the files.
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
    EXPECT_EQ(panel->fileList->HeaderImage(1), 1);
    panel->OnColumnClick(1);
    std::vector<std::string> descending = times();
    // Sorted when read backwards means descending, with equal neighbours allowed.
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    EXPECT_EQ(panel->fileList->HeaderImage(1), 2);
    // Changing the column starts in ascending order again, with image 1 on the new header, and
    // takes the image off the old one, which then reads -1.
    panel->OnColumnClick(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.clb", "b.clb", "c.clb"}));
    EXPECT_EQ(panel->fileList->HeaderImage(0), 1);
    EXPECT_EQ(panel->fileList->HeaderImage(1), -1);
}

TEST_F(CentrePanel, FilesThatCannotBeLoadedChangeNothing) {
    FileHead wrongKind;
    wrongKind.kind = 7;
    FileHead otherModel;
    otherModel.driver = "ORVEX Nine";
    WriteFile("kind.clb", wrongKind.Bytes());
    WriteFile("model.clb", otherModel.Bytes());
    ASSERT_TRUE(Make());
    // A marker value: neither file may touch the inputs, so the check for the kind and the one for
    // the model must both come before any setting is taken over.
    panel->serialEdit->setText("KEEP");
    panel->LoadFileSettings("kind.clb");
    EXPECT_EQ(BoxTexts().back(), "T719");
    panel->LoadFileSettings("model.clb");
    EXPECT_EQ(BoxTexts().back(), "T801");
    EXPECT_EQ(panel->serialEdit->text(), "KEEP");
}

TEST_F(CentrePanel, AnOlderFileLoadsItsSettingsBack) {
    FileHead old;
    old.version = 256;
    old.device = "i1";
    old.temperature = 45;         // above the model's range of 10 to 35
    old.serial = "SERIALNUMBER";  // the whole field, without its terminator
    // An older file may be shorter than the header; the rest reads as zero.
    WriteFile("old.clb", old.Bytes(400));
    ASSERT_TRUE(Make());
    panel->LoadFileSettings("old.clb");
    // The old device name "i1" is translated to the name of the installed instrument.
    EXPECT_EQ(panel->deviceList->currentText(), "Eye-One");
    // The stored 45 is brought down to the upper limit of the model's range.
    EXPECT_EQ(panel->temperatureEdit->text(), "35");
    EXPECT_EQ(panel->humidityEdit->text(), "40");
    // The twelve characters stored are cut to the ten that a serial may have.
    EXPECT_EQ(panel->serialEdit->text(), "SERIALNUMB");
    // Version 256 keeps its print time as local time.
    EXPECT_EQ(panel->dateEdit->date(), QDate(2026, 2, 3));
    EXPECT_EQ(panel->timeEdit->time(), QTime(4, 5, 6));
}

TEST_F(CentrePanel, StartForAListedNameUpdatesItsRowAndAddsNone) {
    // Five hours old, so that the rewrite by the host is sure to change the time shown in the row.
    WriteFile("made.clb", FileHead().Bytes(), 5);
    WriteFile("other.clb", FileHead().Bytes(), 4);
    ASSERT_TRUE(Make());
    // Row 0 is made.clb, because the list starts sorted by name.
    const std::string before = panel->fileList->CellText(0, 1);
    panel->serialEdit->setText("ABC1234567");
    centreHost.fileName = "made.clb";
    panel->OnStart();
    EXPECT_EQ(Names(), (std::vector<std::string>{"made.clb", "other.clb"}));
    // The row is also selected, so the operator sees which file the start has produced.
    EXPECT_EQ(panel->GetSelectedRow(), 0);
    EXPECT_NE(panel->fileList->CellText(0, 1), before);
    // The entry the main window got: the folder, the serial, the model.
    EXPECT_STREQ(centreHost.sentEntry.path, folder.c_str());
    EXPECT_STREQ(centreHost.sentEntry.info.serial, "ABC1234567");
    EXPECT_STREQ(centreHost.sentEntry.info.driverName, kDriver);
    EXPECT_EQ(centreHost.sentEntry.info.version, 512);
}

}  // namespace
}  // namespace window_test
