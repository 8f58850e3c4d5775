#include "devices/instruments/last_chart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devices/instruments/ideal_sheet.h"
#include "devices/printer_sim/job.h"
#include "devices/printer_sim/printer_state.h"
#include "platform/atomic_file.h"
#include "temp_machine_root.h"

namespace devices::instruments {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDriver = "ORVEX Lumino 7100";

// A printer of the state folder that prints the chart of an index as its last sheet.
void PrintChart(const fs::path& printer, const std::string& model, const std::string& serial,
                const std::string& index) {
    fs::create_directories(printer);
    ASSERT_EQ(printer_sim::PrinterStore(printer).Update([&](printer_sim::PrinterState& state, std::string&) {
                  state.model = model;
                  state.serial = serial;
              }),
              0);
    VirtualOperator chart;
    ASSERT_EQ(chart.Load({MEASURE_PLUGIN_DIR, kDriver, index, 1, index, serial}), 0) << index;
    ASSERT_TRUE(LayIdealSheet(chart, 3.0, printer));
}

TEST(LastPrintedChart, TheNewestSheetOfAnyPrinterIsFoundWithItsChartDriverAndSerial) {
    platform::test_support::FreshMachineRoot root;
    const fs::path printers = SimulatedPrintersFolder();
    LastSheet last;
    EXPECT_FALSE(FindLastSheet(printers, last));

    // The charts of media with patch counts of their own, printed one after the other.
    for (const char* index : {"001521", "000211", "001031"}) {
        SCOPED_TRACE(index);
        PrintChart(printers, "Lumino 7100", "XY00000042", index);
        ASSERT_TRUE(FindLastSheet(printers, last));
        EXPECT_EQ(last.printerState, printers);
        printer_sim::Sheet sheet;
        ASSERT_EQ(printer_sim::ReadSheet(last.file, sheet), printer_sim::SheetResult::kOk);
        PrintedChart printed;
        ASSERT_TRUE(DescribePrintedChart(MEASURE_PLUGIN_DIR, last.printerState, sheet, printed));
        EXPECT_EQ(printed.chart.printerModel, kDriver);
        EXPECT_EQ(printed.chart.serial, "XY00000042");
        EXPECT_FALSE(printed.inkCodes.empty());
        VirtualOperator expected, found;
        ASSERT_EQ(expected.Load({MEASURE_PLUGIN_DIR, kDriver, index, 1, index, "XY00000042"}), 0);
        ASSERT_EQ(found.Load(printed.chart), 0);
        EXPECT_EQ(found.PatchCount(), expected.PatchCount());
        EXPECT_EQ(found.RowLength(), expected.RowLength());
        found.PlaceOnSheet(sheet);
        EXPECT_EQ(MisplacedPatches(found, sheet), 0);
    }

    // A blank page printed after the chart carries no chart: the chart is the one before it.
    printer_sim::Sheet blank;
    blank.geometry.hRes = 1440;
    blank.geometry.vRes = 720;
    blank.columns = 100;
    blank.rows = 100;
    blank.planes.push_back({printer_sim::kSheetColourCodes[0], std::vector<uint16_t>(100 * 100)});
    const std::vector<uint8_t> bytes = printer_sim::SerializeSheet(blank);
    ASSERT_EQ(platform::WriteFileAtomically(printers / "sheets" / "0002.sheet", bytes.data(), bytes.size()), 0);
    {
        ASSERT_TRUE(FindLastSheet(printers, last));
        EXPECT_EQ(last.file.filename(), "0002.sheet");
        printer_sim::Sheet sheet;
        PrintedChart printed;
        EXPECT_FALSE(DescribePrintedChart(MEASURE_PLUGIN_DIR, printers, blank, printed));
        ASSERT_TRUE(FindLastPrintedChart(MEASURE_PLUGIN_DIR, printers, last, sheet, printed));
        EXPECT_EQ(last.file.filename(), "0001.sheet");
        EXPECT_EQ(printed.chart.calibIndex.empty(), false);
    }

    // A later sheet of another printer is the one in hand.
    const fs::path other = printers / "Lumino_4000";
    PrintChart(other, "Lumino 4000", "XY00000043", "001521");
    fs::last_write_time(other / "sheets" / "0001.sheet", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(FindLastSheet(printers, last));
    EXPECT_EQ(last.printerState, other);
}

TEST(LastPrintedChart, APrinterOfNoBundledDriverDescribesNoChart) {
    platform::test_support::FreshMachineRoot root;
    const fs::path printers = SimulatedPrintersFolder();
    PrintChart(printers, "Lumino 9999", "XY00000042", "001521");
    LastSheet last;
    ASSERT_TRUE(FindLastSheet(printers, last));
    printer_sim::Sheet sheet;
    ASSERT_EQ(printer_sim::ReadSheet(last.file, sheet), printer_sim::SheetResult::kOk);
    PrintedChart printed;
    EXPECT_FALSE(DescribePrintedChart(MEASURE_PLUGIN_DIR, last.printerState, sheet, printed));
}

}  // namespace
}  // namespace devices::instruments
