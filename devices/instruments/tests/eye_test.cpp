#include "devices/instruments/eye.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/instruments/ideal_sheet.h"
#include "devices/instruments/patch_alignment.h"
#include "devices/instruments/virtual_operator.h"
#include "devices/printer_sim/job.h"
#include "devices/printer_sim/printer_sim.h"
#include "devices/printer_sim/printer_state.h"
#include "job_bytes.h"
#include "temp_folder.h"

namespace devices::instruments {
namespace {

using ink_model::DeltaE;
using ink_model::InkModel;

TEST(EyeAndOperator, ReadEveryPatchOfTheBundledChartAtItsModelColour) {
    struct Case {
        const char* printer;
        const char* calibIndex;
        int32_t mediaId;
        std::vector<int32_t> inks;  // of the chart's channels, which print on the sheet's planes in order
    };
    // An eight-ink model's chart of four channels; a ten-ink model's of ten, its two further inks on the
    // sheet's last planes.
    const Case cases[] = {{"ORVEX Lumino 7100", "001521", 15, {1, 2, 3, 0}},
                          {"ORVEX Lumino 10000", "000121", 1, {1, 2, 3, 0, 4, 5, 7, 6, 8, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        const int channels = static_cast<int>(c.inks.size());
        VirtualOperator chart;
        ASSERT_EQ(chart.Load({MEASURE_PLUGIN_DIR, c.printer, c.calibIndex, 1, c.calibIndex, "0000000000"}),
                  0);
        ASSERT_EQ(chart.ValueCount(), channels);
        ASSERT_EQ(chart.PatchCount(), channels * 10 + 10);
        ASSERT_EQ(chart.RowLength(), 10);

        const printer_sim::Sheet sheet = IdealSheet(chart, 0.0);
        ASSERT_EQ(sheet.planes.size(), c.inks.size());
        chart.PlaceOnSheet(sheet);
        // The first patch: 10 mm from the canvas's left edge, 40 mm down, 6 mm square;
        // the canvas lies at the bundled margins, 5 mm from the left and 0 from the top.
        EXPECT_NEAR(chart.Patch(0).left, 15.0, 0.2);
        EXPECT_NEAR(chart.Patch(0).top, 40.0, 0.2);
        EXPECT_NEAR(chart.Patch(11).left, 21.0, 0.2);
        EXPECT_NEAR(chart.Row(1).bottom, 52.0, 0.2);

        const InkModel model(c.inks, c.mediaId, 0.0);
        const Eye eye(sheet, model);
        for (bool uvCut : {false, true}) {
            for (int p = 0; p < chart.PatchCount(); ++p) {
                const ink_model::Lab expected = model.PatchColour(chart.DeviceValues(p), uvCut, true);
                EXPECT_LT(DeltaE(eye.Read(chart.Patch(p), uvCut), expected), 1.0) << p;
            }
            const ink_model::Lab paper = uvCut ? model.Paper().uvCut : model.Paper().noFilter;
            EXPECT_LT(DeltaE(eye.Read(chart.Patch(0), uvCut), paper), 0.01);
        }
        // The last chart row is the last channel's ramp: its full patch reads far from the paper.
        EXPECT_GT(DeltaE(eye.Read(chart.Patch(channels * 10 - 1), false), model.Paper().noFilter), 20.0);
        // Between the patches and the page edge there is only paper.
        EXPECT_EQ(eye.Coverage(0, 5.0, 20.0), 0.0);
    }
}

TEST(VirtualOperator, PlacesTheCanvasAtTheMarginsOfTheChartDescription) {
    // The bundled plug-in folder with other margins in every model's description.
    platform::test_support::TempFolder folder;
    const std::filesystem::path plugin(MEASURE_PLUGIN_DIR);
    for (const char* name : {"OXTRi1", "Resources"})
        std::filesystem::copy(plugin / name, folder.path() / name, std::filesystem::copy_options::recursive);
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (file.path().filename() != "PrinterModel.ini") continue;
        std::ifstream in(file.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        // Descriptions whose canvas already lands elsewhere keep their margins.
        const size_t top = text.find("Top=0"), left = text.find("Left=5");
        if (top == std::string::npos || left == std::string::npos) continue;
        text.replace(top, 5, "Top=7");
        text.replace(left, 6, "Left=3");
        std::ofstream(file.path(), std::ios::trunc) << text;
    }
    VirtualOperator chart;
    ASSERT_EQ(chart.Load({folder.path().string(), "ORVEX Lumino 7100", "001521", 1, "001521", "0000000000"}),
              0);
    EXPECT_EQ(chart.TopMargin(), 7);
    EXPECT_EQ(chart.LeftMargin(), 3);
    printer_sim::Sheet sheet;
    sheet.geometry.hRes = 1440;
    sheet.geometry.vRes = 720;
    sheet.geometry.startX = 1440;  // where the raster starts does not move the canvas
    chart.PlaceOnSheet(sheet);
    VirtualOperator bundled;
    ASSERT_EQ(bundled.Load({MEASURE_PLUGIN_DIR, "ORVEX Lumino 7100", "001521", 1, "001521", "0000000000"}),
              0);
    bundled.PlaceOnSheet(sheet);
    // Every patch moves with the margins, on the print's dot grid as the rasterizer
    // places them: 170 dots of 1440 dpi across instead of 283 (3 and 5 mm), 198
    // lines of 720 dpi (7 mm) down instead of none.
    for (int32_t p : {0, 11, 49}) {
        EXPECT_NEAR(chart.Patch(p).left - bundled.Patch(p).left, (170 - 283) * 25.4 / 1440, 1e-9) << p;
        EXPECT_NEAR(chart.Patch(p).top - bundled.Patch(p).top, 198 * 25.4 / 720, 1e-9) << p;
        EXPECT_NEAR(chart.Patch(p).bottom - bundled.Patch(p).bottom, 198 * 25.4 / 720, 1e-9) << p;
    }
}

// The ideal print moved down by whole cells of the sheet.
printer_sim::Sheet MovedDown(printer_sim::Sheet sheet, int64_t cells) {
    for (printer_sim::SheetPlane& plane : sheet.planes) {
        std::vector<uint16_t> moved(plane.coverage.size(), 0);
        for (int64_t row = std::max<int64_t>(cells, 0); row < std::min<int64_t>(sheet.rows, sheet.rows + cells); ++row)
            std::copy_n(plane.coverage.begin() + (row - cells) * sheet.columns, sheet.columns,
                        moved.begin() + row * sheet.columns);
        plane.coverage = std::move(moved);
    }
    return sheet;
}

// A page that puts the canvas a fraction of a millimetre below or above the described top margin
// prints every patch that much off: the person lays the instrument on the patches as printed, and each
// reads flat wherever on it the aperture falls. A print much further off is followed no further than
// half a millimetre; a sheet without ink leaves the chart at the margins.
TEST(VirtualOperator, LinesTheInstrumentUpWithThePatchesAsPrinted) {
    VirtualOperator chart;
    ASSERT_EQ(chart.Load({MEASURE_PLUGIN_DIR, "ORVEX Lumino 7100", "001521", 1, "001521", "0000000000"}), 0);
    const printer_sim::Sheet ideal = IdealSheet(chart, 0.0);
    printer_sim::Sheet blank = ideal;
    blank.planes.clear();
    VirtualOperator atMargins = chart, onIdeal = chart;
    atMargins.PlaceOnSheet(blank);
    onIdeal.PlaceOnSheet(ideal);
    // The ideal print inks the cells whose centres lie in a patch: its edges lie within half a cell.
    EXPECT_NEAR(onIdeal.Patch(0).top, atMargins.Patch(0).top, 0.125);
    const InkModel model({1, 2, 3, 0}, 15, 0.0);
    const double cell = ideal.cellMicrons / 1000.0;
    for (const int64_t cells : {1, -1, 8}) {
        SCOPED_TRACE(cells);
        const printer_sim::Sheet sheet = MovedDown(ideal, cells);
        VirtualOperator placed = chart;
        placed.PlaceOnSheet(sheet);
        const bool inReach = std::abs(cells) < 2;
        for (int p = 0; p < chart.PatchCount(); ++p) {
            const double top = inReach ? onIdeal.Patch(p).top + cells * cell
                                       : atMargins.Patch(p).top + kPatchAlignmentReach;
            EXPECT_NEAR(placed.Patch(p).top, top, 0.011) << p;
            EXPECT_DOUBLE_EQ(placed.Patch(p).left, onIdeal.Patch(p).left) << p;
        }
        if (!inReach) continue;
        const Eye eye(sheet, model);
        for (int p = 0; p < chart.PatchCount(); ++p)
            EXPECT_LT(FlatPatchSpread(eye, placed.Patch(p)), kFlatPatchSpread) << p;
    }
}

TEST(Eye, DotGainOfThePrinterDarkensTheReading) {
    printer_sim::Sheet sheet;
    sheet.columns = sheet.rows = 40;
    sheet.planes.push_back({printer_sim::kPlaneColourCodes[0], std::vector<uint16_t>(1600, 32768)});
    const InkModel calibrated({1}, 15, 0.0);
    const InkModel gaining({1}, 15);
    const double c = Eye(sheet, calibrated).Coverage(0, 5.0, 5.0);
    EXPECT_NEAR(c, 0.5, 0.001);
    EXPECT_LT(Eye(sheet, gaining).Read(5.0, 5.0, false).L,
              Eye(sheet, calibrated).Read(5.0, 5.0, false).L - 3.0);
}

TEST(Eye, EachPrinterPrintsWithItsOwnDotGain) {
    // The same job of every second cyan dot on three printers: one left at the
    // default gain, two given their own. The coverage on the sheets is the same; the
    // colour the eye reads differs as the gains do.
    struct Printer {
        const char* gain;  // the dot-gain setting, or null for the default
        uint32_t recorded;
    };
    const Printer printers[] = {
        {nullptr, printer_sim::kDefaultDotGain}, {"0.1", 1000}, {"0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5", 5000}};
    // 288 × 252 dots at 720 dpi from (72, 36): 10.2 × 8.9 mm centred at (7.62, 5.72) mm.
    const printer_sim_test::Bytes job = printer_sim_test::SmallJob("gain", 72, 36, 288, 252, 0xAA);
    const InkModel calibrated({1, 2, 3, 0}, 15, 0.0);
    std::vector<ink_model::Lab> read;
    for (const Printer& printer : printers) {
        platform::test_support::TempFolder folder;
        if (printer.gain != nullptr) {
            ASSERT_EQ(printer_sim::PrinterStore(folder.path())
                          .Update([&](printer_sim::PrinterState& state, std::string&) {
                              EXPECT_EQ(printer_sim::ApplySetting(state, "dot-gain", printer.gain), 0);
                          }),
                      0);
        }
        uint32_t number = 0;
        ASSERT_EQ(
            printer_sim::PrinterSim(folder.path()).PrintJob({"q", "d", ""}, job.data(), job.size(), number),
            0);
        printer_sim::Sheet sheet;
        ASSERT_TRUE(ReadLastSheet(folder.path(), sheet));
        ASSERT_EQ(sheet.planes.size(), 1u);
        EXPECT_EQ(sheet.planes[0].dotGain, printer.recorded);
        const Eye eye(sheet, SheetInkModel(sheet, {1, 2, 3, 0}, 15));
        const double coverage = eye.Coverage(0, 7.62, 5.72);
        EXPECT_NEAR(coverage, 0.5, 0.05);
        const double gain = printer.recorded / 10000.0;
        const double printed[4] = {coverage + gain * coverage * (1 - coverage), 0, 0, 0};
        read.push_back(eye.Read(7.62, 5.72, false));
        EXPECT_LT(DeltaE(read.back(), calibrated.CellColour(printed, false)), 1e-9);
    }
    // The default misses the calibrated colour clearly; the two own gains read apart.
    const int32_t half[4] = {128, 0, 0, 0};
    EXPECT_GT(DeltaE(read[0], calibrated.PatchColour(half, false)), 3.0);
    EXPECT_GT(DeltaE(read[1], read[2]), 5.0);
}

}  // namespace
}  // namespace devices::instruments
