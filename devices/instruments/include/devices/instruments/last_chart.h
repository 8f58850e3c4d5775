#pragma once
// The chart a person takes from the simulated printers to measure: the sheet printed last by any of the
// simulated printers under the machine root, and the chart on it as the person knows it (the printer's
// driver and serial, and of the measuring plug-in's charts for that printer the one whose patches lie
// where the sheet carries ink).

#include <filesystem>
#include <string>
#include <vector>

#include "devices/instruments/virtual_operator.h"
#include "devices/printer_sim/sheet.h"

namespace devices::instruments {

struct LastSheet {
    std::filesystem::path printerState;  // the printer's state folder
    std::filesystem::path file;          // the sheet file
    std::filesystem::file_time_type printedAt{};

    bool operator==(const LastSheet&) const = default;
};

// The newest sheet file of the simulated printers whose state folders are `printersFolder` and its
// sub-folders; false when none has printed.
bool FindLastSheet(const std::filesystem::path& printersFolder, LastSheet& last);
// Their sheets, the newest first, at most `count`.
std::vector<LastSheet> NewestSheets(const std::filesystem::path& printersFolder, size_t count);

// The simulated printers' folder under the machine root.
std::filesystem::path SimulatedPrintersFolder();

struct PrintedChart {
    OperatorChart chart;
    std::string inkCodes;  // the driver's InkCode list, "1,2,3,0,..."
};

// Describes the chart on a sheet printed by the printer of `printerState`, with the measuring plug-ins
// of `moduleFolder` (PlugIns/Spectrophotometer of the program folder): false when the printer's driver
// is not found or no chart of it lies on the sheet (a nozzle check, a blank page).
bool DescribePrintedChart(const std::filesystem::path& moduleFolder, const std::filesystem::path& printerState,
                          const printer_sim::Sheet& sheet, PrintedChart& printed);

// The ink codes of a comma-separated list ("1,2,3,0").
std::vector<int32_t> ParseInkCodes(const std::string& list);

// The chart printed last: the newest of the last few sheets under `printersFolder` on which a chart
// lies (a nozzle check printed after the chart is passed over), read into `sheet`; false when none.
bool FindLastPrintedChart(const std::filesystem::path& moduleFolder, const std::filesystem::path& printersFolder,
                          LastSheet& last, printer_sim::Sheet& sheet, PrintedChart& printed);

// Of a chart's patches placed on a sheet, how many show ink where the chart has none or none where it
// has some: 0 for the sheet of that chart.
int MisplacedPatches(const VirtualOperator& chart, const printer_sim::Sheet& sheet);

}  // namespace devices::instruments
