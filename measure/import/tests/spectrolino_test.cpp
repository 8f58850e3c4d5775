// The measurement-file import on the bundled chart data: the file dialog and the
// last-folder file, the checks of an imported file against the chart and its
// targets, simulation mode, and a good file through the result dialog.

#include "measure/import/spectrolino.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bundled_block.h"
#include "devices/instruments/eye.h"
#include "devices/instruments/ideal_sheet.h"
#include "devices/spectroscan_sim/measure_sheet.h"
#include "dialog_driver.h"
#include "measure/core/ini_ctrl.h"
#include "measure/core/ui/result_disp_dlg.h"
#include "platform/folders.h"
#include "platform/ui/control_id.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/recording_message_box.h"
#include "temp_machine_root.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::TempMachineRootTest;

// The defaults are what GoodFileImports imports, so a case that overrides one field is refused for
// that field. withSource = false drops the MEASUREMENT_SOURCE line whatever source holds.
struct FileSpec {
    std::string instrument = "SpectroScan";
    std::string source = "Illumination=D50 ObserverAngle=2 WhiteBase=Abs Filter=No";
    bool withSource = true;
};

// lab holds L*, a*, b* triples, and the set count and sample numbers follow from its length: 150
// values give 50 rows numbered 1 to 50. The stream writes six significant digits, so a value read
// back can differ slightly from the double passed in.
std::string MeasurementFile(const FileSpec& spec, int rowLength, const std::vector<double>& lab) {
    std::ostringstream text;
    text << "ORVEX_MEASUREMENT\nINSTRUMENTATION \"" << spec.instrument << "\"\nNUMBER_OF_SETS "
         << lab.size() / 3 << "\nLGOROWLENGTH " << rowLength << "\n";
    if (spec.withSource) text << "MEASUREMENT_SOURCE \"" << spec.source << "\"\n";
    text << "BEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    for (size_t p = 0; p < lab.size() / 3; ++p)
        text << p + 1 << " " << lab[p * 3] << " " << lab[p * 3 + 1] << " " << lab[p * 3 + 2] << "\n";
    text << "END_DATA\n";
    return text.str();
}

class Import : public TempMachineRootTest {
protected:
    // The built plug-in folder, or a copy with simulation mode or changed targets.
    std::string ModuleFolder(bool simulation = false, bool targetReadsUv = false) {
        // Without a change the built folder itself is handed out; changes go only into a copy
        // under the test's root, so they don't reach the other tests.
        if (!simulation && !targetReadsUv) return MEASURE_PLUGIN_DIR;
        const fs::path copy = CopyPlugInFolder(root_, "OXTRSpectrolino", simulation);
        if (targetReadsUv) {
            const fs::path target =
                copy / "OXTRSpectrolino" / "Resources" / "Lumino8" / "001521" / "Target.txt";
            std::ifstream in(target);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            // The 9 is the length of "Filter=No", so only those characters are replaced. If the
            // target file lacked them, find would give npos and replace would throw, which fails
            // the test.
            text.replace(text.find("Filter=No"), 9, "Filter=UVcut");
            std::ofstream(target) << text;
        }
        return copy.string();
    }

    // Returns void because the ASSERT macros need it. The arrays are allocated last, after the
    // chart has been made.
    void OpenAndMakeChart(CSpectrolino& device) {
        ASSERT_EQ(device.Open(&param_), 0);
        EXPECT_EQ(param_.deviceKind, 0);
        EXPECT_STREQ(param_.deviceName, "SpectroScan");
        ASSERT_EQ(device.MakeChart(&param_), 0) << std::hex << param_.errorDetail;
        block_.AllocateArrays();
    }

    // The sheet's targets with the identification patches, as a perfect instrument reads them.
    std::vector<double> SheetTargets(CSpectrolino& device, int filterKind, int& rowLength) {
        // The load takes the kind by pointer, so it gets a local copy.
        int kind = filterKind;
        EXPECT_EQ(device.LoadSpectrolinoTargets(&param_, &kind, &rowLength), 0);
        // InsertIdTargets below builds the sheet from the block's targets, so they have to be
        // copied there first.
        device.CopyTargets(&param_);
        // The total counts the chart's patches and the identification patches, and sizes the sheet
        // at three values each. The row length goes in by pointer; the caller gets it as it stands
        // after this call.
        const int total = device.Identification()->TotalCount(device.PatchCount(), &rowLength);
        std::vector<double> sheet(static_cast<size_t>(total) * 3);
        EXPECT_EQ(device.Identification()->InsertIdTargets(total, rowLength, targets_.data(), sheet.data(),
                                                           nullptr),
                  0);
        return sheet;
    }

    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path folder = root_ / "measurements";
        fs::create_directories(folder);
        // The temporary stream is closed at the end of the statement, so the whole text is in the
        // file before its path is used.
        std::ofstream(folder / name) << text;
        return folder / name;
    }

    // EnvSet.dat holds nothing but the folder's path with a closing slash. A file that can't be
    // opened reads as an empty string.
    std::string LastFolder(const CSpectrolino& device) {
        std::ifstream in(device.SettingsFolder() + "/EnvSet.dat");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    // The three references point into block_, so it is declared before them. Each recording
    // service also comes before the scope object that takes it, and so outlives it.
    BundledBlock block_;
    XCR_PARAM& param_ = block_.param;
    std::vector<double>& targets_ = block_.targets;
    std::vector<double>& measured_ = block_.measured;
    platform::ui::RecordingMessageBoxService boxes_;
    platform::ui::ScopedMessageBoxService boxService_{boxes_};
    platform::ui::RecordingFileDialogService files_;
    platform::ui::ScopedFileDialogService fileService_{files_};
};

// No answer is queued for the file dialog, which counts as a cancel. The stored folder must then
// stay as it was, and the one recorded request must have started there.
TEST_F(Import, CancelledDialogKeepsTheLastFolder) {
    CSpectrolino device(ModuleFolder());
    OpenAndMakeChart(device);
    fs::create_directories(device.SettingsFolder());
    std::ofstream(device.SettingsFolder() + "/EnvSet.dat") << (root_.string() + "/");
    EXPECT_EQ(device.Measure(&param_), kXcrCancelled);
    EXPECT_EQ(LastFolder(device), root_.string() + "/");
    ASSERT_EQ(files_.Requests().size(), 1u);
    EXPECT_EQ(files_.Requests()[0].startFolder.toStdString(), root_.string() + "/");
}

// The stored folder is never created, so the dialog has to fall back to the documents folder. The
// file is refused for its instrument, yet its folder replaces the stored one: choosing a file is
// enough, the import need not succeed.
TEST_F(Import, GoneFolderStartsInTheDocumentsAndTheNewFolderIsRemembered) {
    CSpectrolino device(ModuleFolder());
    OpenAndMakeChart(device);
    fs::create_directories(device.SettingsFolder());
    std::ofstream(device.SettingsFolder() + "/EnvSet.dat") << (root_.string() + "/gone/");
    const fs::path file =
        Write("eye.txt", MeasurementFile({.instrument = "Eye-One"}, 11, std::vector<double>(150, 50.0)));
    files_.Answer(QString::fromStdString(file.string()));
    EXPECT_EQ(device.Measure(&param_), kXcrFileFormat);
    EXPECT_EQ(files_.Requests()[0].startFolder.toStdString(), platform::DocumentsFolder().string());
    EXPECT_EQ(LastFolder(device), file.parent_path().string() + "/");
}

// Each case departs from a good file in one place, and the detail tells which check refused it.
// One device goes through all cases, so a refused file must leave it fit for the next.
TEST_F(Import, FileChecks) {
    CSpectrolino device(ModuleFolder());
    OpenAndMakeChart(device);
    int rowLength = -1;
    const std::vector<double> sheet = SheetTargets(device, 1, rowLength);
    // values is how many numbers of the sheet go into the file. PatchCount() * 3 cuts the sheet
    // down to as many rows as the chart has patches of its own, leaving no room for the
    // identification patches.
    struct Case {
        const char* name;
        FileSpec spec;
        size_t values;
        int32_t detail;
    };
    const std::vector<Case> cases = {
        {"another instrument", {.instrument = "Eye-One"}, sheet.size(), 0x10},
        {"no identification patches", {}, static_cast<size_t>(device.PatchCount()) * 3, 0x80},
        {"no measurement source", {.withSource = false}, sheet.size(), 0x800},
        {"another illuminant",
         {.source = "Illumination=D65 ObserverAngle=2 WhiteBase=Abs Filter=No"},
         sheet.size(),
         0x801},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> values(sheet.begin(),
                                         sheet.begin() + static_cast<std::ptrdiff_t>(c.values));
        files_.Answer(
            QString::fromStdString(Write("file.txt", MeasurementFile(c.spec, rowLength, values)).string()));
        // Cleared so that a detail left by the case before can't pass for this one's.
        param_.errorDetail = 0;
        EXPECT_EQ(device.Measure(&param_), kXcrFileFormat);
        EXPECT_EQ(param_.errorDetail, c.detail);
        // The buffer held -7.0 before Measure; a refused file must not write to it.
        EXPECT_EQ(measured_, std::vector<double>(measured_.size(), -7.0));
    }
}

// The scan is sized by the rows that arrived, never by the header's count alone.
TEST_F(Import, SetCountBeyondTheFilesRowsIsRefusedBeforeSizing) {
    // Twelve values make four rows, so only the count 4 fits. 5 is one row too many, and the two
    // large counts would overflow a 32-bit int when multiplied by the three values of a row.
    const std::vector<double> lab = {95.2, 0.5, -1.5, 50, 10, -10, 40, -3, 2.25, 14, 0.5, 0};
    const std::string good = MeasurementFile({}, 2, lab);
    for (const char* count : {"2147483647", "2000000000", "5", "4"}) {
        SCOPED_TRACE(count);
        std::string text = good;
        // 16 is the length of "NUMBER_OF_SETS 4", so the header's count changes while the four
        // rows stay as they are.
        text.replace(text.find("NUMBER_OF_SETS 4"), 16, std::string("NUMBER_OF_SETS ") + count);
        // A fresh device for each count keeps the rows of one round out of the next, so a scan
        // size of 0 shows that the refused read left no rows. The read itself needs neither Open
        // nor MakeChart.
        CSpectrolino device(ModuleFolder());
        XCR_PARAM param{};
        int patches = 0, filter = 0, rowLength = 0;
        const int result = device.ReadMeasurementFile(&param, kReadImport, Write("sets.txt", text).string().c_str(),
                                                      &patches, &filter, &rowLength);
        const bool whole = std::string(count) == "4";
        EXPECT_EQ(result == 0, whole);
        EXPECT_EQ(device.ChartScan().size(), whole ? 4u : 0u);
    }
}

// The copied target says Filter=UVcut while the file says Filter=No; the illuminant, observer and
// white base are left alone.
TEST_F(Import, FilterOfTheFileMustMatchTheTargets) {
    CSpectrolino device(ModuleFolder(false, true));
    OpenAndMakeChart(device);
    int rowLength = -1;
    // Kind 0 goes with the UVcut target here; the tests on the unchanged folder pass 1.
    const std::vector<double> sheet = SheetTargets(device, 0, rowLength);
    files_.Answer(
        QString::fromStdString(Write("no_filter.txt", MeasurementFile({}, rowLength, sheet)).string()));
    EXPECT_EQ(device.Measure(&param_), kXcrFileFormat);
    EXPECT_EQ(param_.errorDetail, 0x808);
    // The filter is reported although the file is refused, with the same value that a good
    // Filter=No file gives.
    EXPECT_EQ(param_.filter, 1);
}

// Accepts the result dialog once it shows, checking the file name it shows.
bool AcceptResult(const std::string& fileName) {
    // The cast takes whatever dialog is active for the result dialog, so use this only where no
    // other dialog becomes the active one first.
    auto* dialog = static_cast<CResultDispDlg*>(TheMeasureApp().activeDialog);
    // False means the dialog isn't up yet and the question has to be asked again; true means it
    // has been accepted.
    if (dialog == nullptr || !dialog->isVisible()) return false;
    auto* name = static_cast<QLineEdit*>(platform::ui::FindControl(dialog, kIdResultFileName));
    EXPECT_EQ(name->text().toStdString(), fileName);
    dialog->done(1);
    return true;
}

TEST_F(Import, GoodFileImports) {
    CSpectrolino device(ModuleFolder());
    OpenAndMakeChart(device);
    int rowLength = -1;
    const std::vector<double> sheet = SheetTargets(device, 1, rowLength);
    files_.Answer(QString::fromStdString(Write("good.txt", MeasurementFile({}, rowLength, sheet)).string()));
    // Cleared after the sheet was built, so the comparison below holds only if Measure fills the
    // targets itself.
    std::fill(targets_.begin(), targets_.end(), 0.0);
    DialogDriver driver([] { return AcceptResult("good.txt"); });
    ASSERT_EQ(device.Measure(&param_), 0) << std::hex << param_.errorDetail;
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(param_.filter, 1);
    EXPECT_EQ(param_.instrumentGeneration, 0);
    // The file has the identification patches among its rows, but the measured values match the
    // chart's targets index by index, so the import must have taken them out. 0.01 leaves room for
    // the rounding in the text.
    for (size_t i = 0; i < targets_.size(); ++i) EXPECT_NEAR(measured_[i], targets_[i], 0.01) << i;
}

TEST_F(Import, FileOfTheInstrumentSoftwareFromAPrintedSheetImports) {
    namespace sim = devices::spectroscan_sim;
    sim::MeasureRequest request;
    request.chart = {MEASURE_PLUGIN_DIR, "ORVEX Lumino 7100", "001521", 1, "001521", "0000000000"};
    request.dotGain = 0.0;  // a calibrated printer
    devices::instruments::VirtualOperator chart;
    ASSERT_EQ(chart.Load(request.chart), 0);
    const fs::path state = root_ / "printer";
    // LayIdealSheet leaves the sheet in the state folder and ReadLastSheet fetches it from there,
    // so the folder must be the same and the order kept.
    ASSERT_TRUE(devices::instruments::LayIdealSheet(chart, 3.0, state));
    devices::printer_sim::Sheet sheet;
    ASSERT_TRUE(devices::instruments::ReadLastSheet(state, sheet));
    const fs::path file = root_ / "measured.txt";
    ASSERT_EQ(sim::WriteMeasurementFile(request, sheet, file), 0);

    CSpectrolino device(ModuleFolder());
    OpenAndMakeChart(device);
    files_.Answer(QString::fromStdString(file.string()));
    DialogDriver driver([] { return AcceptResult("measured.txt"); });
    ASSERT_EQ(device.Measure(&param_), 0) << std::hex << param_.errorDetail;
    // The tolerance is wider than the 0.01 of GoodFileImports because these values come from a
    // simulated sheet and its reading, not from the targets written out as text.
    for (size_t i = 0; i < targets_.size(); ++i) EXPECT_NEAR(measured_[i], targets_[i], 1.5) << i;
}

TEST_F(Import, SimulationShowsTheTargetsWithoutReadingTheFile) {
    CSpectrolino device(ModuleFolder(true));
    OpenAndMakeChart(device);
    // No such file is written, so success shows that simulation mode doesn't need it. The length
    // tests the cut as well: of 300 characters the dialog shows the first 249.
    const std::string longName(300, 'n');
    files_.Answer(QString::fromStdString((root_ / longName).string()));
    DialogDriver driver([&] { return AcceptResult(longName.substr(0, 249)); });
    ASSERT_EQ(device.Measure(&param_), 0) << std::hex << param_.errorDetail;
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(boxes_.Shown().at(0).text, "Demo mode");
    EXPECT_EQ(param_.filter, 2);
    // Equal to the last bit, with no tolerance, since the targets themselves are given as measured
    // values and never pass through text.
    EXPECT_EQ(measured_, targets_);
}

// Each plug-in's texts lie in its own Localize.ini: the ids its dialogs use carry that dialog's
// texts, never another plug-in's, and the chart titles shared by all sit apart from them.
TEST(BundledTexts, EveryPlugInsDialogsReadTheirOwnTexts) {
    // Ids count per plug-in: "UV cut" is 11 in OXTRi1 but 8 in OXTRSpectrolino, and "Cancel" is 6
    // and 3.
    struct Case {
        const char* plugIn;
        int id;
        const char* text;
    };
    const Case cases[] = {
        {"OXTRi1", 0, "Eye-One"},
        {"OXTRi1", 6, "Cancel"},
        {"OXTRi1", 7, "Finish"},
        {"OXTRi1", 11, "UV cut"},
        {"OXTRi1", 12, "None"},
        {"OXTRi1", 900, "Calibration chart"},
        {"OXTRSpectrolino", 0, "SpectroScan"},
        {"OXTRSpectrolino", 2, "OK"},
        {"OXTRSpectrolino", 3, "Cancel"},
        {"OXTRSpectrolino", 8, "UV cut"},
        {"OXTRSpectrolino", 9, "None"},
        {"OXTRSpectrolino", 901, "Precision check chart"},
    };
    for (const Case& c : cases) {
        // A new object for each case, so no text from a folder set earlier can answer for this
        // one.
        CIniCtrl settings;
        settings.SetLanguageFolder(
            (fs::path(MEASURE_PLUGIN_DIR) / c.plugIn / "Resources" / "English").string());
        EXPECT_EQ(settings.GetLocalizedText(c.id), c.text) << c.plugIn << " " << c.id;
    }
}

}  // namespace
