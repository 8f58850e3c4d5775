// The chart reader plug-in's measurement on the bundled chart data: measuring
// passes, the geometry file, waiting for the chart, simulation mode, the target
// file's checks, a geometry smaller than the chart, and the bundled geometry
// against the printed chart.

#include "measure/reader/eyeone_isis.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "accept_result.h"
#include "bundled_block.h"
#include "devices/eyeone_isis_sim/reader.h"
#include "devices/eyeone_sim/state.h"
#include "devices/instruments/virtual_operator.h"
#include "dialog_driver.h"
#include "measure/core/ui/result_disp_dlg.h"
#include "measure/reader/eyeone_isis_dlg.h"
#include "platform/clock.h"
#include "platform/ui/control_id.h"
#include "platform/ui/recording_message_box.h"
#include "temp_machine_root.h"

namespace {

namespace fs = std::filesystem;
using devices::eyeone_sim::UpdateState;

// Global because the host callback is a plain function and cannot carry the fixture with it.
std::vector<int> gReported;

// Records the error code of calls with code 1 and answers 0 to every call, so tests can tell what
// was reported through the host.
void ShowingHost(int32_t code, MEASURE_ERROR_INFO* record, int32_t* answer) {
    if (code == 1) gReported.push_back(record->errorCode);
    *answer = 0;
}

// Counts whole-line matches, so "measure" does not count longer lines that contain it. A missing
// log counts as 0.
int CountLines(const std::string& text) {
    std::ifstream log(devices::eyeone_isis_sim::ReaderLogFile());
    int count = 0;
    for (std::string line; std::getline(log, line);) count += line == text ? 1 : 0;
    return count;
}

// Returns an empty string when there is no log.
std::string LastLine() {
    std::ifstream log(devices::eyeone_isis_sim::ReaderLogFile());
    std::string last;
    for (std::string line; std::getline(log, line);) last = line;
    return last;
}

// Rewrites every file of the copied plug-in folder whose name is `name`.
void EditFiles(const fs::path& folder, const std::string& name, const std::regex& pattern, const std::string& with) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename() != name) continue;
        std::stringstream text;
        // The whole file is read into memory first, because the next statement truncates the same
        // path when it opens it.
        text << std::ifstream(entry.path()).rdbuf();
        std::ofstream(entry.path(), std::ios::trunc) << std::regex_replace(text.str(), pattern, with);
    }
}

class ReaderMeasure : public platform::test_support::TempMachineRootTest {
protected:
    void SetUp() override {
        // The list outlives a test, so reports from an earlier one must be cleared.
        gReported.clear();
        block_.param.hostCallback = ShowingHost;
    }

    // A copy of the plug-in folder (simulation when asked) the test may change.
    std::string Folder(bool simulation) {
        // The path is kept so that EditFiles can later change the same copy the device reads from.
        folder_ = CopyPlugInFolder(root_, "OXTRi1iSis", simulation);
        return folder_;
    }

    // Starts from a fresh block but carries the host callback over, since the assignment would
    // otherwise replace it. The steps run in the order Open, MakeChart, AllocateArrays.
    void OpenAndMakeChart(CEyeOneiSis& device) {
        const auto hostCallback = block_.param.hostCallback;
        block_ = BundledBlock();
        block_.param.hostCallback = hostCallback;
        ASSERT_EQ(device.Open(&param_), 0);
        ASSERT_EQ(device.MakeChart(&param_), 0) << std::hex << param_.errorDetail;
        block_.AllocateArrays();
    }


    std::string folder_;
    BundledBlock block_;
    // A reference into block_, so it must be declared after it. Assigning a new BundledBlock to
    // block_ keeps it valid, as the object stays in place.
    XCR_PARAM& param_ = block_.param;
    platform::ui::RecordingMessageBoxService boxes_;
    // Declared after boxes_, which it refers to, and so destroyed before it.
    platform::ui::ScopedMessageBoxService boxService_{boxes_};
};

class SimulatedReaderMeasure : public ReaderMeasure {
protected:
    // Stands in for the real clock through scopedClock_, which refers to it and must therefore
    // follow it.
    platform::TestClock clock_;
    platform::ScopedClock scopedClock_{clock_};
};

TEST_F(ReaderMeasure, EveryTwoRowsTakeOneMeasuringPass) {
    TheMeasureApp().SetSimulation(0);
    // The even and the odd case: 4 rows need passes at 0 and 2, while 5 rows need a third for the
    // single row 4.
    for (const auto& [rows, passes] : {std::pair{4u, 2}, std::pair{5u, 3}}) {
        SCOPED_TRACE(rows);
        ASSERT_TRUE(UpdateState({{"insertAfterMs", "0"}}));
        OXTRi1iSis reader;
        ASSERT_EQ(reader.Load(EYEONE_ISIS_PATH), 0);
        ChartGeometry geometry{};
        geometry.rows = rows;
        geometry.columns = 2;
        geometry.patchCount = rows * 2;
        // The patch sizes stay zero here; the wrapper checks just the row, column and patch
        // counts.
        ASSERT_EQ(reader.SetChartDefinition(&geometry), 0);
        ASSERT_EQ(reader.IsChartInserted(), 0);
        // Clears the lines from loading, so the counts below belong to MeasureChart alone.
        fs::remove(devices::eyeone_isis_sim::ReaderLogFile());
        std::vector<double> scan(geometry.patchCount * 3, 0.0);
        CEyeOneiSisDialog dialog(&reader, geometry, scan.data(), nullptr);
        // Called directly on the test's thread, without showing the dialog or going through Work.
        EXPECT_EQ(dialog.MeasureChart(), 0);
        EXPECT_EQ(CountLines("measure"), passes);
        EXPECT_EQ(CountLines("prescan"), 1);
        // The last triple starts three values before the end: 8 patches give 24 values, so index
        // 21.
        EXPECT_NE(scan[scan.size() - 3], 0.0);  // L* of the last patch
    }
}

TEST_F(ReaderMeasure, AGeometryWithoutColumnsShowsNothingAndUnloads) {
    CEyeOneiSis device(Folder(false));
    OpenAndMakeChart(device);
    // Edited after MakeChart, so it is Measure that meets the missing key.
    EditFiles(folder_, "OXTRi1iSis.ini", std::regex("NumberOfColumns=[0-9]+\n"), "");
    EXPECT_EQ(device.Measure(&param_), kXcrInvalidCall);
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(CountLines("set Reset=All"), 1);
    // The reset being the last line shows that the reader was closed after the refusal and sent
    // nothing more.
    EXPECT_EQ(LastLine(), "set Reset=All");
}

TEST_F(ReaderMeasure, AReaderWithoutChartIsPolledUntilCancelThenSentHome) {
    // The chart does not arrive, so the waiting dialog can end only through the cancel button.
    ASSERT_TRUE(UpdateState({{"insertAfterMs", "-1"}}));
    CEyeOneiSis device(Folder(false));
    OpenAndMakeChart(device);
    // Returning false means not yet: the driver has to try again until the waiting dialog is the
    // active one and visible.
    DialogDriver driver([] {
        auto* dialog = dynamic_cast<ExecuteDialog*>(static_cast<QDialog*>(TheMeasureApp().activeDialog));
        if (dialog == nullptr || !dialog->isVisible()) return false;
        dialog->CancelButton()->click();
        return true;
    });
    EXPECT_EQ(device.Measure(&param_), kXcrCancelled);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(CountLines("home"), 1);
    // No prescan means the scan dialog's measurement did not start after the cancelled wait.
    EXPECT_EQ(CountLines("prescan"), 0);
    // A cancel by the operator is not an error, so the host hears nothing of it.
    EXPECT_TRUE(gReported.empty());
}

TEST_F(ReaderMeasure, AReaderErrorWhileWaitingIsShownByTheProgram) {
    // The wrapper turns the unknown answer 3 into kIsisUnexpected, on which the waiting dialog
    // sends the reader home and ends with kXcrInstrumentError.
    ASSERT_TRUE(UpdateState({{"insertAnswer", "3"}}));
    CEyeOneiSis device(Folder(false));
    OpenAndMakeChart(device);
    // The instrument error goes to the host callback, while Measure itself returns kXcrCancelled.
    EXPECT_EQ(device.Measure(&param_), kXcrCancelled);
    EXPECT_EQ(gReported, std::vector<int>{kXcrInstrumentError});
    EXPECT_EQ(CountLines("home"), 1);
}

TEST_F(ReaderMeasure, ReadingsOfAnotherSheetAnsweredNoLeaveTheArray) {
    ASSERT_TRUE(UpdateState({{"insertAfterMs", "0"}}));
    CEyeOneiSis device(Folder(false));
    OpenAndMakeChart(device);
    // Queued before Measure, which blocks until its question has been answered.
    boxes_.Answer(platform::ui::IDNO);
    EXPECT_EQ(device.Measure(&param_), kXcrCancelled);
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].flags, platform::ui::MB_YESNO | platform::ui::MB_ICONWARNING | platform::ui::MB_DEFBUTTON2);
    // The array still holds its -7.0 fill, so the scanned values were not copied before the
    // operator agreed to them.
    EXPECT_EQ(block_.measured, std::vector<double>(block_.measured.size(), -7.0));
    EXPECT_EQ(CountLines("measure"), 5);  // ten rows
    EXPECT_EQ(param_.instrumentGeneration, 0);
}

TEST_F(SimulatedReaderMeasure, SimulationLoadsNothingAndShowsTheTargets) {
    CEyeOneiSis device(Folder(true));
    OpenAndMakeChart(device);
    EXPECT_EQ(std::string(param_.deviceName), "Eye-One iSis");
    EXPECT_EQ(param_.deviceKind, 1);
    DialogDriver driver(AcceptResultDialog);
    ASSERT_EQ(device.Measure(&param_), 0);
    EXPECT_TRUE(driver.Done());
    // The waiting and the scan dialog each wait until more than 5000 ms have passed, so the test
    // clock must end above 10000.
    EXPECT_GT(clock_.TickCount(), 10000u);
    EXPECT_EQ(boxes_.Shown().size(), 1u);  // the demo notice
    EXPECT_EQ(block_.measured, block_.targets);
    // Guards the comparison above, which two arrays of zeros would also pass.
    EXPECT_NE(block_.targets[0], 0.0);
    EXPECT_EQ(param_.filter, 2);
    // No log means that no command reached a reader.
    EXPECT_FALSE(fs::exists(devices::eyeone_isis_sim::ReaderLogFile()));
}

TEST_F(SimulatedReaderMeasure, TargetFileChecks) {
    struct Case {
        const char* pattern;
        const char* with;
        int result;
        int32_t detail;
    };
    // The three cases are a wrong filter, an instrument name that differs just in letter case and
    // is accepted, and a shortened name that is refused.
    for (const Case& c : {Case{"Filter=UVcut", "Filter=No", kXcrFileFormat, 0x808},
                          Case{"INSTRUMENTATION \"Eye-One iSis\"", "INSTRUMENTATION \"eye-one isis\"", 0, 0},
                          Case{"INSTRUMENTATION \"Eye-One iSis\"", "INSTRUMENTATION \"Eye-One\"", kXcrFileFormat, 0x10}}) {
        SCOPED_TRACE(c.with);
        CEyeOneiSis device(Folder(true));
        OpenAndMakeChart(device);
        EditFiles(folder_, "Target_UV.txt", std::regex(c.pattern), c.with);
        DialogDriver driver(AcceptResultDialog);
        EXPECT_EQ(device.Measure(&param_), c.result);
        // Tests that the expected bits are set and ignores others; with a detail of 0 it holds for
        // any value.
        EXPECT_EQ(param_.errorDetail & c.detail, c.detail);
        // The copy has been edited, so it is removed to let the next case start from unchanged
        // files.
        fs::remove_all(root_ / "PlugIns");
    }
}

TEST_F(SimulatedReaderMeasure, AGeometrySmallerThanTheChartIsRefusedBeforeAnyCopy) {
    CEyeOneiSis device(Folder(true));
    OpenAndMakeChart(device);
    // With ten rows, four columns hold 40 patches where five hold 50.
    EditFiles(folder_, "OXTRi1iSis.ini", std::regex("NumberOfColumns=5"), "NumberOfColumns=4");
    EXPECT_EQ(device.Measure(&param_), kXcrSampleCount);
    // Targets still zero and readings still at -7.0 show that the refusal came before either array
    // was filled.
    EXPECT_EQ(block_.targets, std::vector<double>(block_.targets.size(), 0.0));
    EXPECT_EQ(block_.measured, std::vector<double>(block_.measured.size(), -7.0));
}

TEST_F(ReaderMeasure, MakeChartNeedsTheGeometryFile) {
    CEyeOneiSis device(Folder(false));
    // OpenAndMakeChart cannot be used here because it asserts that MakeChart succeeds.
    block_ = BundledBlock();
    // Open runs while the geometry file is still there, so the missing file is met by MakeChart.
    ASSERT_EQ(device.Open(&param_), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
        if (entry.path().filename() == "OXTRi1iSis.ini") fs::remove(entry.path());
    }
    EXPECT_EQ(device.MakeChart(&param_), kXcrMissingFile);
    EXPECT_EQ(param_.errorDetail, 0);
}

// Compares two independent descriptions of one chart: the reader geometry from the plug-in folder,
// and the patch rectangles the virtual operator places on a sheet.
TEST_F(ReaderMeasure, TheBundledGeometryFindsEveryPrintedPatch) {
    CEyeOneiSis device(MEASURE_PLUGIN_DIR);
    OpenAndMakeChart(device);
    ChartGeometry geometry{};
    ASSERT_EQ(device.ReadChartGeometry(&param_, &geometry), 0);

    devices::instruments::OperatorChart description;
    description.moduleFolder = MEASURE_PLUGIN_DIR;
    description.printerModel = param_.printerModel;
    description.calibIndex = param_.baseCalibIndex;
    description.chartIdFlag = param_.blackInkFlag;
    devices::instruments::VirtualOperator chart;
    ASSERT_EQ(chart.Load(description), 0);
    devices::printer_sim::Sheet sheet;
    sheet.geometry.hRes = 1440;
    sheet.geometry.vRes = 720;
    chart.PlaceOnSheet(sheet);
    ASSERT_EQ(static_cast<uint32_t>(chart.PatchCount()), geometry.patchCount);
    // One printed row of the chart is as long as the reader's column is high, which the index
    // arithmetic below relies on.
    ASSERT_EQ(static_cast<uint32_t>(chart.RowLength()), geometry.rows);

    devices::eyeone_isis_sim::ReaderChart reader;
    reader.rows = static_cast<int>(geometry.rows);
    reader.columns = static_cast<int>(geometry.columns);
    reader.patchWidth = geometry.patchWidth;
    reader.patchHeight = geometry.patchHeight;
    reader.barHeight = geometry.barHeight;
    reader.edgeToBar = geometry.paperEdgeToBar;
    reader.barToFirstLine = geometry.barToFirstLine;
    reader.toFirstField = geometry.markerToPatch;
    // Half the aperture is the margin needed on each side of the centre, so the whole aperture,
    // not just its centre, must lie inside the patch.
    const double aperture = devices::instruments::kHandHeldAperture / 2;
    for (int p = 0; p < chart.PatchCount(); ++p) {
        double x = 0, y = 0;
        // Splits the index in the same order as ReadAllPatches: with ten rows, patch 23 is row 3
        // of column 2.
        devices::eyeone_isis_sim::PatchCentre(reader, p % chart.RowLength(), p / chart.RowLength(), x, y);
        const auto rect = chart.Patch(p);
        EXPECT_TRUE(x - aperture >= rect.left && x + aperture <= rect.right && y - aperture >= rect.top &&
                    y + aperture <= rect.bottom)
            << p << ": " << x << "," << y;
    }
}

}  // namespace
