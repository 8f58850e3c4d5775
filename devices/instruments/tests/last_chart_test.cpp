/*
 * Checks how a chart printed by a simulated printer is found again on its sheet and described well
 * enough to be loaded for measuring. The tests that print work under a fresh machine root and lay
 * their charts through PrintChart. FindLastSheet then picks the newest sheet whatever is on it,
 * DescribePrintedChart reads the chart off one sheet, and FindSheetToMeasure combines the two with
 * what the operator asked for. File times decide which sheet is newest, so the order of writing,
 * or an explicit time stamp, is part of each setup.
 */
#include "devices/instruments/last_chart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/instruments/ideal_sheet.h"
#include "devices/printer_sim/job.h"
#include "devices/printer_sim/printer_state.h"
#include "platform/atomic_file.h"
#include "temp_machine_root.h"

namespace devices::instruments {
namespace {

namespace fs = std::filesystem;

// Printer states hold the model without the first word, "Lumino 7100"; a description is expected
// to give back this full driver name.
constexpr const char* kDriver = "ORVEX Lumino 7100";

// A printer of the state folder that prints the chart of an index as its last sheet.
void PrintChart(const fs::path& printer, const std::string& model, const std::string& serial,
                const std::string& index) {
    fs::create_directories(printer);
    // A failed ASSERT leaves only this helper: the calling test runs on, so later failures there
    // may merely follow from this one.
    ASSERT_EQ(printer_sim::PrinterStore(printer).Update([&](printer_sim::PrinterState& state, std::string&) {
                  state.model = model;
                  state.serial = serial;
              }),
              0);
    VirtualOperator chart;
    // The layout comes from kDriver whatever `model` says, so a printer whose state names "Lumino
    // 4000" or "Lumino 9999" still carries a 7100 chart.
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
        // Loading the description must give the same layout as loading the known index. The index
        // itself is not compared, since charts of several media can lie alike.
        ASSERT_EQ(expected.Load({MEASURE_PLUGIN_DIR, kDriver, index, 1, index, "XY00000042"}), 0);
        ASSERT_EQ(found.Load(printed.chart), 0);
        EXPECT_EQ(found.PatchCount(), expected.PatchCount());
        EXPECT_EQ(found.RowLength(), expected.RowLength());
        // The chart has to be positioned on the sheet before its patches are counted against it.
        found.PlaceOnSheet(sheet);
        EXPECT_EQ(MisplacedPatches(found, sheet), 0);
    }

    // A blank page printed after the chart carries no chart: the chart is the one before it.
    printer_sim::Sheet blank;
    blank.geometry.hRes = 1440;
    blank.geometry.vRes = 720;
    blank.columns = 100;
    blank.rows = 100;
    // One plane of 100 x 100 = 10000 cells, all zero: a well-formed sheet that carries no ink.
    blank.planes.push_back({printer_sim::kSheetColourCodes[0], std::vector<uint16_t>(100 * 100)});
    const std::vector<uint8_t> bytes = printer_sim::SerializeSheet(blank);
    // The three charts above are expected to have replaced one another in 0001.sheet, which leaves
    // 0002 free and makes the blank the newest file.
    ASSERT_EQ(platform::WriteFileAtomically(printers / "sheets" / "0002.sheet", bytes.data(), bytes.size()), 0);
    {
        ASSERT_TRUE(FindLastSheet(printers, last));
        EXPECT_EQ(last.file.filename(), "0002.sheet");
        printer_sim::Sheet sheet;
        PrintedChart printed;
        EXPECT_FALSE(DescribePrintedChart(MEASURE_PLUGIN_DIR, printers, blank, printed));
        // An empty wish leaves the choice to the search, which passes over the newer blank; `last`
        // is overwritten, so its check for 0002.sheet has to come first.
        ASSERT_TRUE(FindSheetToMeasure(MEASURE_PLUGIN_DIR, printers, {}, last, sheet, printed));
        EXPECT_EQ(last.file.filename(), "0001.sheet");
        EXPECT_EQ(printed.chart.calibIndex.empty(), false);
    }

    // A later sheet of another printer is the one in hand.
    const fs::path other = printers / "Lumino_4000";
    // The printers folder is itself one printer's state folder, and further printers sit in
    // subfolders of it.
    PrintChart(other, "Lumino 4000", "XY00000043", "001521");
    // Five seconds ahead puts this sheet clearly last, even where file times are too coarse to
    // separate two quick writes.
    fs::last_write_time(other / "sheets" / "0001.sheet", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(FindLastSheet(printers, last));
    EXPECT_EQ(last.printerState, other);
}

// Two printers of one model print the same chart, the second later, and the first a blank page after
// that: the operator's choice, or else the printer asked for, decides which sheet is measured.
TEST(LastPrintedChart, TheSheetLaidByHandOrElseTheNewestChartOfThePrinterAskedForIsMeasured) {
    platform::test_support::FreshMachineRoot root;
    const fs::path printers = SimulatedPrintersFolder();
    const fs::path second = printers / "Lumino_7100_2";
    PrintChart(printers, "Lumino 7100", "XY00000042", "001521");
    PrintChart(second, "Lumino 7100", "XY00000043", "001521");
    printer_sim::Sheet blank;
    blank.columns = blank.rows = 10;
    const std::vector<uint8_t> bytes = printer_sim::SerializeSheet(blank);
    ASSERT_EQ(platform::WriteFileAtomically(printers / "sheets" / "0002.sheet", bytes.data(), bytes.size()),
              0);
    const auto now = fs::file_time_type::clock::now();
    // The blank keeps its own time, about `now`; the second printer's chart is 10 seconds older
    // and the first printer's 20. The trays below are expected in that order, newest first.
    fs::last_write_time(printers / "sheets" / "0001.sheet", now - std::chrono::seconds(20));
    fs::last_write_time(second / "sheets" / "0001.sheet", now - std::chrono::seconds(10));

    const std::vector<TraySheet> trays = DescribeTrays(MEASURE_PLUGIN_DIR, printers);
    ASSERT_EQ(trays.size(), 3u);
    EXPECT_EQ(trays[0].name, "sheets/0002.sheet");
    EXPECT_EQ(trays[0].chart, "no chart");
    EXPECT_EQ(trays[1].name, "Lumino_7100_2/sheets/0001.sheet");
    EXPECT_EQ(trays[1].label.serial, "XY00000043");
    VirtualOperator chart;
    ASSERT_EQ(chart.Load({MEASURE_PLUGIN_DIR, kDriver, "001521", 1, "001521", "XY00000043"}), 0);
    EXPECT_EQ(trays[1].chart, "chart of " + std::to_string(chart.PatchCount()) + " patches");
    EXPECT_EQ(trays[2].name, "sheets/0001.sheet");

    struct Case {
        WantedSheet wanted;
        const char* measured;  // empty when none is
    };
    // The wishes read chosen sheet, driver, serial, index. An unknown serial such as ABC1234567
    // falls back to the driver's newest chart, the second printer's, while a driver that no
    // printer here has yields nothing.
    const Case cases[] = {
        {{"", "", "", ""}, "Lumino_7100_2/sheets/0001.sheet"},
        {{"", kDriver, "XY00000042", ""}, "sheets/0001.sheet"},
        // Charts of several media lie alike: the one asked for is taken, with its paper.
        {{"", kDriver, "XY00000042", "000211"}, "sheets/0001.sheet"},
        {{"", kDriver, "XY00000043", ""}, "Lumino_7100_2/sheets/0001.sheet"},
        {{"", kDriver, "", ""}, "Lumino_7100_2/sheets/0001.sheet"},
        {{"", kDriver, "ABC1234567", ""}, "Lumino_7100_2/sheets/0001.sheet"},
        {{"", "ORVEX Lumino 4400", "", ""}, ""},
        // Laid by hand: the other printer's sheet stays, the blank page reads as no chart, and a sheet no
        // longer on the trays leaves the choice to the chart asked for.
        {{"Lumino_7100_2/sheets/0001.sheet", kDriver, "XY00000042", ""}, "Lumino_7100_2/sheets/0001.sheet"},
        {{"sheets/0002.sheet", kDriver, "XY00000042", ""}, ""},
        {{"sheets/0009.sheet", kDriver, "XY00000042", ""}, "sheets/0001.sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.chosen + " " + c.wanted.driver + " " + c.wanted.serial + " " +
                     c.wanted.calibIndex);
        LastSheet found;
        printer_sim::Sheet sheet;
        PrintedChart printed;
        const bool any = FindSheetToMeasure(MEASURE_PLUGIN_DIR, printers, c.wanted, found, sheet, printed);
        EXPECT_EQ(any ? SheetName(printers, found) : std::string(), c.measured);
        if (any) {
            // The serial is that of the printer whose sheet was found, not the one asked for: the
            // ABC1234567 case ends with XY00000043.
            EXPECT_EQ(printed.chart.serial, LabelOf(found).serial);
            if (!c.wanted.calibIndex.empty()) {
                EXPECT_EQ(printed.chart.calibIndex, c.wanted.calibIndex);
            }
            // The media must agree with the index reported, also when that index came from the
            // wish and not from the print.
            EXPECT_EQ(printed.mediaId,
                      MediaOfCalibIndex(MEASURE_PLUGIN_DIR, kDriver, printed.chart.calibIndex));
        }
    }
}

TEST(LastPrintedChart, ACalibrationIndexLiesOnTheMediaItsModelFileNames) {
    EXPECT_EQ(MediaOfCalibIndex(MEASURE_PLUGIN_DIR, "ORVEX Lumino 4900", "001111"), 11);
    EXPECT_EQ(MediaOfCalibIndex(MEASURE_PLUGIN_DIR, kDriver, "001521"), 15);
    // Zero stands for no media, both for an index the model lacks and for an unknown model. 001521
    // gives 15 or 0 depending on the model, so the digits alone do not decide.
    EXPECT_EQ(MediaOfCalibIndex(MEASURE_PLUGIN_DIR, kDriver, "009999"), 0);
    EXPECT_EQ(MediaOfCalibIndex(MEASURE_PLUGIN_DIR, "ORVEX Lumino 9999", "001521"), 0);
}

TEST(LastPrintedChart, APrinterOfNoBundledDriverDescribesNoChart) {
    platform::test_support::FreshMachineRoot root;
    const fs::path printers = SimulatedPrintersFolder();
    // The sheet holds a genuine 7100 chart and reads back whole; only the model in the state keeps
    // it from being described.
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
