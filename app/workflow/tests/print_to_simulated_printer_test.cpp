// The whole print road against the simulated printer: the test measuring plug-in
// describes a chart with one flat patch of one ink, the chart road renders it, the
// built HalftoneA1 plug-in makes the print file and the platform spooler sends it to
// a machine-root queue whose port is the printer-sim daemon's Unix socket. The
// printer must have taken one job with the rasterizer's job name, and its sheet must
// show the patch in that ink where the chart put it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "chart_test_items.h"
#include "common/ini_reader.h"
#include "chart_tiff_fixture.h"
#include "devices/ink_model/ink_model.h"
#include "devices/instruments/eye.h"
#include "devices/instruments/virtual_operator.h"
#include "devices/printer_sim/job.h"
#include "devices/printer_sim/printer_sim.h"
#include "devices/printer_sim/sheet.h"
#include "eventually.h"
#include "platform/atomic_file.h"
#include "platform/spooler.h"
#include "print_test_support.h"
#include "printer_sim_daemon.h"
#include "road_test_support.h"
#include "scoped_env.h"
#include "temp_machine_root.h"
#include "workflow/print/chart_record.h"
#include "workflow/print/user_temp_folder.h"

namespace workflow::test {
namespace {

using devices::printer_sim::PrinterSim;
using devices::printer_sim::ReadSheet;
using devices::printer_sim::Sheet;
using devices::printer_sim::SheetResult;
using platform::test_support::Eventually;

constexpr const char* kQueue = "Tresselon Sim";
// The index the chart is printed for: 1440 × 720 dots per inch.
constexpr int32_t kIndex1440x720 = 1521;
// Cyan ink's colour code in the print file.
constexpr uint32_t kCyanCode = 0x02;
// The patch, in millimetres from the chart's top left corner: clear of the logo and
// the label box, which lie between 10 and 30 mm down.
constexpr double kPatchLeft = 20, kPatchTop = 40, kPatchSize = 15;

std::string Slurp(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(platform::ReadWholeFile(path, bytes), 0) << path;
    return std::string(bytes.begin(), bytes.end());
}

// The value of a "key=value" line of a job record or job log.
std::string ValueOf(const std::string& text, const std::string& key) {
    const std::string prefix = key + "=";
    size_t at = text.starts_with(prefix) ? 0 : text.find("\n" + prefix);
    if (at == std::string::npos) return {};
    at += at == 0 ? prefix.size() : prefix.size() + 1;
    return text.substr(at, text.find('\n', at) - at);
}

class PrintToSimulatedPrinterTest : public RoadTest {
protected:
    void SetUp() override {
        RoadTest::SetUp();
        StartPrinter();
        ASSERT_EQ(
            platform::spooler::AddPrinter(
                {kQueue, kShippedModel, "unix:" + (printer_.stateFolder() / "printer.sock").string(), 0}),
            platform::spooler::kSuccess);

        // The built rasterizer with its resources, and the logo the label draws.
        std::filesystem::create_directory_symlink(HTSV_PLUGIN_DIR, program_.path() / "PlugIns" / "HTSV");
        std::filesystem::create_directories(program_.path() / "Resources");
        std::filesystem::copy_file(std::filesystem::path(SHIPPED_RESOURCES_DIR) / "OXTRLogo.tif",
                                   program_.path() / "Resources" / "OXTRLogo.tif");

        // A blank four-ink template at 180 pixels per inch with one full-cyan patch.
        const auto base = program_.path() / "chart.tif";
        WriteTiff(base,
                  {.width = 500,
                   .length = 500,
                   .samples = 4,
                   .photometric = PHOTOMETRIC_SEPARATED,
                   .resolution = 180},
                  [](uint32_t, uint32_t, uint16_t) { return uint16_t{0}; });
        plugin_->chartTemplate = base.string();
        ChartPatchBlock patch = PatchBlock(1, 1, 4);
        patch.startUnit = patch.sizeUnit = kChartUnitMillimetres;
        patch.startX = kPatchLeft;
        patch.startY = kPatchTop;
        patch.patchWidth = patch.patchHeight = kPatchSize;
        patch.values = {255, 0, 0, 0};
        plugin_->chartItems = ItemList(patch);

        entry_.info.calibIndexId = kIndex1440x720;
        entries_.push_back(std::make_unique<LIST_DATA>(entry_));

        label_.models = &*models_;
        label_.model = context_.model;
        label_.getText = [](int32_t id) { return "T" + std::to_string(id); };
        label_.currentSerial = entry_.info.serial;
        label_.formatDateTime = [](const CalibDateTime&) { return std::string("today"); };
        label_.celsiusToFahrenheit = [](int16_t c) { return c * 9 / 5 + 32; };

        host_.log = &hostLog_;
        print_.chart = context_;
        print_.title = kProductName;
        print_.currentPrinter = kQueue;
        print_.currentDriver = kShippedModel;
        print_.settings.deviceDllName = kPluginFile;
        print_.settings.paperSourceId = 1;
        print_.host = &host_;
        print_.progress = &progress_;
        print_.manage = &manage_;
        print_.entries = &entries_;
        // The road finds the same user temporary folder when it starts.
        services_ = MakeChartRoadServices(context_, label_, UserTempFolder(),
                                          [](uint16_t, uint16_t, int) { return 60; });
        print_.chart.chartRoad = &services_;
    }

    void TearDown() override { daemon_.reset(); }

    // The printer-sim daemon on this test's machine root, stopped by its pid afterwards.
    void StartPrinter() {
        daemon_.emplace(PRINTER_SIM_PATH);
        ASSERT_TRUE(daemon_->running());
    }

    // The job logs the printer has written once the given number of jobs arrived.
    std::vector<std::filesystem::path> JobLogs(size_t expected) {
        std::vector<std::filesystem::path> logs;
        Eventually([&] {
            logs.clear();
            std::error_code ec;
            for (const auto& file : std::filesystem::directory_iterator(printer_.stateFolder() / "jobs", ec))
                if (file.path().extension() == ".log") logs.push_back(file.path());
            return logs.size() >= expected;
        });
        return logs;
    }

    platform::test_support::FreshMachineRoot machineRoot_;
    TempFolder tmp_;
    platform::test_support::ScopedEnv tmpdir_{"TMPDIR", tmp_.path().string()};
    PrinterSim printer_{PrinterSim::DefaultStateFolder()};
    std::optional<platform::test_support::PrinterSimDaemon> daemon_;
    ChartLabelContext label_;
    ChartRoadServices services_;
    std::vector<std::string> hostLog_;
    FakeHost host_;
    FakeProgress progress_;
    ManageContext manage_;
    CalibEntries entries_;
    PrintContext print_;
};

TEST_F(PrintToSimulatedPrinterTest, ChartArrivesAsOneJobWhoseSheetShowsThePatchInItsInk) {
    ASSERT_EQ(PrintCharts(print_, 0), kTrue) << (ui_.shown.empty() ? 0 : ui_.shown[0].code);
    EXPECT_TRUE(ui_.shown.empty());

    // The spooler delivered one job under the application's title.
    std::vector<std::filesystem::path> records;
    for (const auto& file : std::filesystem::directory_iterator(platform::spooler::JobFolder()))
        if (file.path().extension() == ".job") records.push_back(file.path());
    ASSERT_EQ(records.size(), 1u);
    const std::string record = Slurp(records[0]);
    EXPECT_EQ(ValueOf(record, "printer"), kQueue);
    EXPECT_EQ(ValueOf(record, "document"), kProductName);

    // The printer took it as one whole job named by the rasterizer.
    const std::vector<std::filesystem::path> logs = JobLogs(1);
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = Slurp(logs[0]);
    EXPECT_EQ(ValueOf(log, "error"), "");
    EXPECT_EQ(ValueOf(log, "job-name"), "ORVEX Tresselon 1440x720");
    EXPECT_EQ(ValueOf(log, "dots-off-sheet"), "0");

    Sheet sheet;
    ASSERT_EQ(ReadSheet(printer_.SheetPath(1), sheet), SheetResult::kOk);
    EXPECT_EQ(sheet.geometry.hRes, 1440);
    EXPECT_EQ(sheet.geometry.vRes, 720);
    // The chart's top left corner is the raster's left edge at the page top (its logo,
    // 10 mm down, is the first thing printed).
    const double left = sheet.geometry.startX * 25.4 / sheet.geometry.hRes;
    EXPECT_NEAR(sheet.geometry.firstLine * 25.4 / sheet.geometry.vRes, 10, 0.5);
    // Full cyan prints nearly every dot position inside the patch, two cells (0.5 mm)
    // in from its edges; a millimetre outside it on every side there is no cyan.
    struct Area {
        const char* name;
        double left, top, right, bottom;
    };
    constexpr double right = kPatchLeft + kPatchSize, bottom = kPatchTop + kPatchSize;
    EXPECT_GT(sheet.MeanCoverage(kCyanCode, left + kPatchLeft + 0.5, kPatchTop + 0.5, left + right - 0.5,
                                 bottom - 0.5),
              0.8);
    const Area outside[] = {
        {"above", kPatchLeft, 0, right, kPatchTop - 1},
        {"below", kPatchLeft, bottom + 1, right, bottom + 20},
        {"left", 0, kPatchTop, kPatchLeft - 1, bottom},
        {"right", right + 1, kPatchTop, 150, bottom},
    };
    for (const Area& a : outside)
        EXPECT_LT(sheet.MeanCoverage(kCyanCode, left + a.left, a.top, left + a.right, a.bottom), 0.01)
            << a.name;
    // No other ink printed in the patch.
    for (const uint32_t other : {0x00u, 0x01u, 0x04u, 0x11u, 0x12u})
        EXPECT_LT(sheet.MeanCoverage(other, left + kPatchLeft, kPatchTop, left + right, bottom), 0.01)
            << other;
}

// The bundled hand-held plug-in's chart for a bundled model, printed through the
// same road: every chart channel's ramp lies under its own ink only, the paper-white
// patches carry no ink, the title is in black ink, and the instruments' eye reads
// each patch back at the ink model's colour of its device values.
struct BundledPrinter {
    const char* name;
    int32_t calibIndexId;  // the first mode of the model's base media
    int32_t mediaId;
    // The inks of the chart's channels, and the ink of each of the sheet's planes.
    std::vector<int32_t> chartInks;
    std::vector<int32_t> sheetInks;
};

const std::vector<int32_t> kEightInkChart = {1, 2, 3, 0};
// The eight inks of ink set 9, whose last plane prints light-light black (ink 11).
const std::vector<int32_t> kEightInkSheet = {1, 2, 3, 0, 4, 5, 7, 11};
// The models whose rasterizers read eight-sample charts print a ramp of every ink, in plane order.
const std::vector<int32_t> kEightSamples = kEightInkSheet;
const std::vector<int32_t> kEightSamplesLightLightBlack = kEightInkSheet;
// The ten-ink models print a ramp of every ink of ink set 16, the two further inks last.
const std::vector<int32_t> kTenInks = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};

class BundledChartPrintTest : public PrintToSimulatedPrinterTest {
protected:
    void SetUp() override {
        PrintToSimulatedPrinterTest::SetUp();
        LinkBuiltHandHeld(program_.path(), MEASURE_PLUGIN_DIR);
        print_.settings.deviceDllName = "OXTRi1.so";
    }

    // Each chart channel's ramp under its own ink only, the paper-white patches
    // without ink, the title in black ink; the eye reads the patches back.
    void CheckSheet(const BundledPrinter& printer, const Sheet& sheet) {
        devices::instruments::VirtualOperator chart;
        const std::string serial =
            print_.chart.currentSerial.empty() ? "0000000000" : print_.chart.currentSerial;
        char index[16];
        std::snprintf(index, sizeof index, "%06d", printer.calibIndexId);
        // The chart's identification patches carry the black-ink flag of the entry's calibration index.
        models::CALIB_INDEX calibIndex;
        ASSERT_EQ(models_->GetCalibIndex(context_.model, printer.calibIndexId, calibIndex, false), kTrue);
        const int32_t blackInkFlag = calibIndex.blackInk == 1 ? 1 : 0;
        ASSERT_EQ(chart.Load({MEASURE_PLUGIN_DIR, printer.name, index, blackInkFlag, index, serial}), 0);
        chart.PlaceOnSheet(sheet);
        const int channels = chart.ValueCount();
        ASSERT_EQ(channels, static_cast<int>(printer.chartInks.size()));
        const auto inner = [](devices::instruments::SheetRect r) {
            return devices::instruments::SheetRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        };
        // The sheet plane that prints each chart channel's ink (none: an ink not on the chart).
        std::vector<int> channelOfPlane(devices::printer_sim::kSheetPlaneCount, -1);
        for (int c = 0; c < channels; ++c) {
            const auto plane =
                std::find(printer.sheetInks.begin(), printer.sheetInks.end(), printer.chartInks[c]);
            ASSERT_NE(plane, printer.sheetInks.end()) << c;
            channelOfPlane[static_cast<size_t>(plane - printer.sheetInks.begin())] = c;
        }
        for (int p = 0; p < chart.PatchCount(); ++p) {
            const auto rect = inner(chart.Patch(p));
            for (int plane = 0; plane < devices::printer_sim::kSheetPlaneCount; ++plane) {
                const double coverage = sheet.MeanCoverage(devices::printer_sim::kSheetColourCodes[plane],
                                                           rect.left, rect.top, rect.right, rect.bottom);
                const int c = channelOfPlane[static_cast<size_t>(plane)];
                if (c < 0 || chart.DeviceValues(p)[c] == 0) {
                    EXPECT_LT(coverage, 0.01) << "patch " << p << " plane " << plane;
                } else {
                    EXPECT_GT(coverage, 0.02) << "patch " << p << " plane " << plane;
                }
            }
        }
        // The title, 32 mm down and 10 mm in from the canvas's top left corner, in black ink only.
        const double left = sheet.geometry.startX * 25.4 / sheet.geometry.hRes;
        const double top = chart.TopMargin() + 32;
        EXPECT_GT(sheet.MeanCoverage(0x00, left + 10, top, left + 100, top + 6), 0.01);
        for (int c = 0; c < devices::printer_sim::kSheetPlaneCount; ++c) {
            if (devices::printer_sim::kSheetColourCodes[c] == 0x00) continue;
            EXPECT_LT(sheet.MeanCoverage(devices::printer_sim::kSheetColourCodes[c], left + 10, top,
                                         left + 100, top + 6),
                      0.001)
                << c;
        }

        // Printed without dot gain, every patch reads within 1 ΔE of its model colour
        const devices::ink_model::InkModel chartInks(printer.chartInks, printer.mediaId, 0.0);
        const devices::instruments::Eye eye(
            sheet, devices::ink_model::InkModel(printer.sheetInks, printer.mediaId, 0.0));
        // and reads alike wherever on the patch the aperture falls, as a real instrument's reading does.
        for (int p = 0; p < chart.PatchCount(); ++p) {
            const auto expected = chartInks.PatchColour(chart.DeviceValues(p), false, true);
            EXPECT_LT(devices::ink_model::DeltaE(eye.Read(chart.Patch(p), false), expected), 1.0) << p;
            EXPECT_LT(devices::instruments::FlatPatchSpread(eye, chart.Patch(p)),
                      devices::instruments::kFlatPatchSpread)
                << p;
        }
        // Paper-white patches read the paper white, with and without the ultraviolet cut.
        for (int p = 0; p < chart.PatchCount() - chart.RowLength(); p += chart.RowLength()) {
            EXPECT_LT(devices::ink_model::DeltaE(eye.Read(chart.Patch(p), true), chartInks.Paper().uvCut),
                      0.01);
            EXPECT_LT(devices::ink_model::DeltaE(eye.Read(chart.Patch(p), false), chartInks.Paper().noFilter),
                      0.01);
        }
    }
};

// One printer a test, so that the bundled printers' charts print side by side.
class BundledChartPrintOnEachPrinter : public BundledChartPrintTest,
                                       public ::testing::WithParamInterface<BundledPrinter> {};

TEST_P(BundledChartPrintOnEachPrinter, RampsLieUnderTheirOwnInkAndTheEyeReadsThem) {
    const BundledPrinter& printer = GetParam();
    const uint32_t job = 1;
    // The printer's own queue, model and calibration entry.
    const std::string queue = std::string("Sim ") + printer.name;
    ASSERT_EQ(platform::spooler::AddPrinter(
                  {queue, printer.name, "unix:" + (printer_.stateFolder() / "printer.sock").string(), 0}),
              platform::spooler::kSuccess);
    context_.model = models_->GetModelIndex(printer.name);
    // The model's InkCode list names the ink of every plane its rasterizer prints, in plane order: the
    // calibration file the program writes from it has a table for every ink the chart lays down.
    int32_t inkCodes[models::kInkCodeCount] = {};
    models_->GetInkCodes(context_.model, inkCodes);
    EXPECT_EQ(std::vector<int32_t>(inkCodes, inkCodes + printer.sheetInks.size()), printer.sheetInks);
    // Every media takes the model's first paper source, which the settings then offer first: the job
    // carries that source's id and paper code.
    for (models::MEDIA_INFO& media : models_->Model(context_.model).media) media.paperSourceMask = 1;
    ASSERT_FALSE(models_->Model(context_.model).paperSources.empty());
    const models::PAPER_SOURCE_INFO& source = models_->Model(context_.model).paperSources.front();
    print_.settings.paperSourceId = source.id;
    print_.settings.paperCode = source.paperCode;
    label_.model = context_.model;
    services_ =
        MakeChartRoadServices(context_, label_, UserTempFolder(), [](uint16_t, uint16_t, int) { return 60; });
    print_.chart = context_;
    print_.chart.chartRoad = &services_;
    print_.currentPrinter = queue;
    print_.currentDriver = printer.name;
    LIST_DATA entry = entry_;
    entry.info.calibIndexId = printer.calibIndexId;
    StrCpyS(entry.info.driverName, sizeof entry.info.driverName, printer.name);
    entries_.clear();
    entries_.push_back(std::make_unique<LIST_DATA>(entry));
    ui_.shown.clear();

    ASSERT_EQ(PrintCharts(print_, 0), kTrue)
        << (ui_.shown.empty() ? "" : ui_.shown[0].kind) << " " << (ui_.shown.empty() ? 0 : ui_.shown[0].code);
    const std::vector<std::filesystem::path> logs = JobLogs(job);
    ASSERT_EQ(logs.size(), job);
    Sheet sheet;
    ASSERT_EQ(ReadSheet(printer_.SheetPath(job), sheet), SheetResult::kOk) << Slurp(logs[0]);
    CheckSheet(printer, sheet);
}

// The measuring plug-in draws and reads a chart from the folder of the entry's base calibration index (the
// base media's index at the entry's print mode and black ink) inside the model's base-model folder: every
// calibration index of every bundled model whose base media has that mode finds its folder there.
TEST(BundledChartFolders, EveryCalibrationIndexFindsTheFolderOfItsBaseIndex) {
    models::CModelTable table(SHIPPED_RESOURCES_DIR, [](int32_t id) { return std::to_string(id); });
    ASSERT_EQ(table.LoadModelTable(), kTrue);
    const std::filesystem::path resources = std::filesystem::path(MEASURE_PLUGIN_DIR) / "OXTRi1" / "Resources";
    for (uint16_t model = 0; model < table.modelCount(); ++model) {
        const models::MODEL_INFO& info = table.Model(model);
        SCOPED_TRACE(info.driverName);
        // The reader looks up forwards from where it stands: each model reads the file afresh.
        CIniReader settings;
        ASSERT_TRUE(settings.IniOpen((resources / "English" / "Settings" / "Settings.ini").c_str()));
        char baseModel[kIniLineSize] = {};
        ASSERT_EQ(settings.IniGetSectionValue(info.driverName.c_str(), "BaseModelName", baseModel), 0);
        for (const models::CALIB_INDEX& index : info.calibIndexes) {
            const uint16_t baseMedia = table.GetBaseMediaId(model, index.mediaId);
            const int32_t base = table.FindCalibIndex(model, baseMedia, index.horizontalResolution,
                                                      index.verticalResolution, index.modeValue3, index.blackInk);
            if (base == 0) continue;  // the base media has no such mode: nothing to measure against
            char folder[16];
            std::snprintf(folder, sizeof folder, "%06d", base);
            EXPECT_TRUE(std::filesystem::is_directory(resources / baseModel / folder))
                << index.id << " needs " << baseModel << "/" << folder;
        }
    }
}

// The printer's name and the calibration index, with the spaces as underscores.
std::string PrinterTestName(const ::testing::TestParamInfo<BundledPrinter>& info) {
    std::string name = std::string(info.param.name) + " " + std::to_string(info.param.calibIndexId);
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

// Every bundled model at its base media's first mode, and every rasterizer plug-in in its 2880 x 1440 mode,
// whose one-bit or finest screen is another than its first mode's.
INSTANTIATE_TEST_SUITE_P(
    BundledPrinters, BundledChartPrintOnEachPrinter,
    ::testing::Values(BundledPrinter{"ORVEX Lumino 7100", 1521, 15, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 7100", 1531, 15, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 4000", 1521, 15, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 9500", 1521, 15, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 10000", 121, 1, kTenInks, kTenInks},
                      BundledPrinter{"ORVEX Lumino 10000", 131, 1, kTenInks, kTenInks},
                      BundledPrinter{"ORVEX Lumino 10200", 121, 1, kTenInks, kTenInks},
                      BundledPrinter{"ORVEX Lumino 10200", 131, 1, kTenInks, kTenInks},
                      BundledPrinter{"ORVEX Lumino 10400", 121, 1, kTenInks, kTenInks},
                      BundledPrinter{"ORVEX Lumino 10400", 131, 1, kTenInks, kTenInks},
                      BundledPrinter{"ORVEX Lumino 2200", 211, 2, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 2200", 231, 2, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 5000", 1511, 15, kEightSamples, kEightSamples},
                      BundledPrinter{"ORVEX Lumino 5000", 1531, 15, kEightSamples, kEightSamples},
                      BundledPrinter{"ORVEX Lumino 6000", 211, 2, kEightSamples, kEightSamples},
                      BundledPrinter{"ORVEX Lumino 6000", 231, 2, kEightSamples, kEightSamples},
                      BundledPrinter{"ORVEX Lumino 4600", 1521, 15, kEightSamples, kEightSamples},
                      BundledPrinter{"ORVEX Lumino 4600", 1531, 15, kEightSamples, kEightSamples},
                      BundledPrinter{"ORVEX Lumino 3800", 1521, 15, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 3800", 1131, 11, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 3850", 1521, 15, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 3850", 1131, 11, kEightInkChart, kEightInkSheet},
                      BundledPrinter{"ORVEX Lumino 4400", 1120, 11, kEightSamplesLightLightBlack,
                                     kEightSamplesLightLightBlack},
                      BundledPrinter{"ORVEX Lumino 4400", 1130, 11, kEightSamplesLightLightBlack,
                                     kEightSamplesLightLightBlack},
                      BundledPrinter{"ORVEX Lumino 4450", 1120, 11, kEightSamplesLightLightBlack,
                                     kEightSamplesLightLightBlack},
                      BundledPrinter{"ORVEX Lumino 4450", 1130, 11, kEightSamplesLightLightBlack,
                                     kEightSamplesLightLightBlack},
                      BundledPrinter{"ORVEX Lumino 4900", 1120, 11, kEightSamplesLightLightBlack,
                                     kEightSamplesLightLightBlack},
                      BundledPrinter{"ORVEX Lumino 4900", 1130, 11, kEightSamplesLightLightBlack,
                                     kEightSamplesLightLightBlack}),
    PrinterTestName);

}  // namespace
}  // namespace workflow::test
