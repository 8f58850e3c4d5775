// A chart printed by the built HalftoneA1 plug-in reaches the printer as a whole job: its job name, its
// remote-mode commands and a sheet that shows a flat cyan patch where the chart put it.

#include <gtest/gtest.h>

#include "devices/printer_sim/printer_sim.h"
#include "halftone_a1_job.h"
#include "temp_folder.h"

namespace printer_sim_test {
namespace {

using namespace devices::printer_sim;

// A 720-dpi chart of 144 × 144 pixels (5.08 mm): white, with a cyan square over pixels 48-95.
constexpr int kChart = 144;
constexpr int kPatchFirst = 48;
constexpr int kPatchEnd = 96;

double Millimetres(int pixels) {
    return pixels * 25.4 / 720;
}

TEST(HalftonePrint, FlatCyanPatchArrivesWhereTheChartPutIt) {
    front_test::HalftoneA1Job job;
    const auto chart = job.folder().path() / "patch.tif";
    front_test::WriteRgbChart(chart, kChart, kChart, [](int x, int y) {
        const bool inside = x >= kPatchFirst && x < kPatchEnd && y >= kPatchFirst && y < kPatchEnd;
        return inside ? front_test::Rgb{0, 255, 255} : front_test::Rgb{255, 255, 255};
    });
    const PRNFILE_INFO info = job.Job(chart, {720, 720, 2});
    ASSERT_EQ(job.Print(info), kRasterOk);
    const std::vector<uint8_t> bytes = front_test::ReadBytes(info.prnFilePath);

    platform::test_support::TempFolder state;
    PrinterSim printer(state.path());
    uint32_t number = 0;
    ParsedJob parsed;
    ASSERT_EQ(printer.PrintJob({"Tresselon 44", "ORVEX Tresselon", ""}, bytes.data(), bytes.size(), number,
                               &parsed),
              0);
    EXPECT_EQ(parsed.log.error, "");
    EXPECT_EQ(parsed.log.jobName, "ORVEX Tresselon 720x720");
    EXPECT_EQ(parsed.log.byteCount, bytes.size());
    std::vector<std::string> names;
    for (const auto& command : parsed.log.commands) names.push_back(command.name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "JS"), 1);
    EXPECT_EQ(parsed.log.commands[3].Describe(), "MI media=15");
    EXPECT_EQ(names.back(), "JE");
    EXPECT_EQ(parsed.log.dotsOffSheet, 0u);

    Sheet sheet;
    ASSERT_EQ(ReadSheet(printer.SheetPath(number), sheet), SheetResult::kOk);
    EXPECT_EQ(sheet.queueName, "Tresselon 44");
    EXPECT_EQ(sheet.geometry.hRes, 720);
    EXPECT_EQ(sheet.geometry.vRes, 720);
    // Inside the patch, a cell's width in from its edges: full cyan prints nearly every position.
    const double first = Millimetres(kPatchFirst) + 0.25, end = Millimetres(kPatchEnd) - 0.25;
    const double x0 = Millimetres(sheet.geometry.startX);
    const double y0 = Millimetres(sheet.geometry.firstLine);
    EXPECT_GT(sheet.MeanCoverage(0x02, x0 + first, y0 + 0.25, x0 + end, y0 + end - first), 0.8);
    // The patch's first line and column are where the chart put them: no ink in the band before it.
    EXPECT_NEAR(sheet.geometry.firstLine, kPatchFirst, 1);
    EXPECT_LT(sheet.MeanCoverage(0x02, 0, 0, x0 + Millimetres(kPatchFirst) - 0.25, 10), 0.01);
    EXPECT_LT(sheet.MeanCoverage(0x02, x0 + Millimetres(kPatchEnd) + 0.25, 0, 20, 10), 0.01);
    for (uint32_t other : {0x00u, 0x01u, 0x04u, 0x11u})
        EXPECT_LT(sheet.MeanCoverage(other, 0, 0, 20, 20), 0.01) << other;
}

}  // namespace
}  // namespace printer_sim_test
