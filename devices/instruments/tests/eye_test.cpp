#include "devices/instruments/eye.h"

#include <gtest/gtest.h>

#include <cmath>

#include "devices/instruments/virtual_operator.h"
#include "devices/printer_sim/job.h"

namespace devices::instruments {
namespace {

using ink_model::DeltaE;
using ink_model::InkModel;

// A sheet that holds exactly the chart's device values as coverage in each patch,
// as a printer without dot gain and without halftone grain would print it.
printer_sim::Sheet IdealSheet(const VirtualOperator& chart, double leftMm) {
    printer_sim::Sheet sheet;
    sheet.geometry.hRes = 1440;
    sheet.geometry.vRes = 720;
    sheet.geometry.startX = static_cast<int32_t>(std::lround(leftMm * 1440 / 25.4));
    sheet.columns = 200 * 4;
    sheet.rows = 150 * 4;
    for (int c = 0; c < chart.ValueCount(); ++c) {
        sheet.planes.push_back(
            {printer_sim::kPlaneColourCodes[c], std::vector<uint16_t>(sheet.columns * sheet.rows)});
    }
    VirtualOperator placed = chart;
    placed.PlaceOnSheet(sheet);
    for (int p = 0; p < chart.PatchCount(); ++p) {
        const SheetRect rect = placed.Patch(p);
        for (uint32_t row = 0; row < sheet.rows; ++row) {
            for (uint32_t column = 0; column < sheet.columns; ++column) {
                const double x = (column + 0.5) * 0.25, y = (row + 0.5) * 0.25;
                if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) continue;
                for (int c = 0; c < chart.ValueCount(); ++c) {
                    sheet.planes[c].coverage[row * sheet.columns + column] =
                        static_cast<uint16_t>(std::lround(chart.DeviceValues(p)[c] * 65535.0 / 255.0));
                }
            }
        }
    }
    return sheet;
}

TEST(EyeAndOperator, ReadEveryPatchOfTheBundledChartAtItsModelColour) {
    VirtualOperator chart;
    ASSERT_EQ(chart.Load({MEASURE_PLUGIN_DIR, "ORVEX Lumino 7100", "001521", 1, "001521", "0000000000"}), 0);
    ASSERT_EQ(chart.ValueCount(), 4);
    ASSERT_EQ(chart.PatchCount(), 50);
    ASSERT_EQ(chart.RowLength(), 10);

    const printer_sim::Sheet sheet = IdealSheet(chart, 3.0);
    chart.PlaceOnSheet(sheet);
    // The first patch: 10 mm from the canvas's left edge, 40 mm down, 6 mm square.
    EXPECT_NEAR(chart.Patch(0).left, 13.0, 0.2);
    EXPECT_NEAR(chart.Patch(0).top, 40.0, 0.2);
    EXPECT_NEAR(chart.Patch(11).left, 19.0, 0.2);
    EXPECT_NEAR(chart.Row(1).bottom, 52.0, 0.2);

    const InkModel model({1, 2, 3, 0}, 15, 0.0);
    const Eye eye(sheet, model);
    for (bool uvCut : {false, true}) {
        for (int p = 0; p < chart.PatchCount(); ++p) {
            const ink_model::Lab expected = model.PatchColour(chart.DeviceValues(p), uvCut, true);
            EXPECT_LT(DeltaE(eye.Read(chart.Patch(p), uvCut), expected), 1.0) << p;
        }
        const ink_model::Lab paper = uvCut ? model.Paper().uvCut : model.Paper().noFilter;
        EXPECT_LT(DeltaE(eye.Read(chart.Patch(0), uvCut), paper), 0.01);
    }
    // Between the patches and the page edge there is only paper.
    EXPECT_EQ(eye.Coverage(0, 5.0, 20.0), 0.0);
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

}  // namespace
}  // namespace devices::instruments
