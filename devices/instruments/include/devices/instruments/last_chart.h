#pragma once
// The chart a person takes from the simulated printers to measure: a sheet of the output trays of the
// simulated printers under the machine root, where every printed sheet stays, and the chart on it as the
// person knows it (the printer's driver and serial, and of the measuring plug-in's charts for that printer
// the one whose patches lie where the sheet carries ink).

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
    int32_t patches = 0;   // printed, identification patches included
    int32_t mediaId = 0;   // the base media of the chart's calibration index, whose paper it lies on
};

// Describes the chart on a sheet printed by the printer of `printerState`, with the measuring plug-ins
// of `moduleFolder` (PlugIns/Spectrophotometer of the program folder): false when the printer's driver
// is not found or no chart of it lies on the sheet (a nozzle check, a blank page). Charts of several
// calibration indices lie alike; `index`, when one of them, is taken (the one being measured).
bool DescribePrintedChart(const std::filesystem::path& moduleFolder,
                          const std::filesystem::path& printerState, const printer_sim::Sheet& sheet,
                          PrintedChart& printed, const std::string& index = {});

// The base media of a driver's calibration index ("001111") as its model file lists it; 0 when it
// lists none.
int32_t MediaOfCalibIndex(const std::filesystem::path& moduleFolder, const std::string& driver,
                          const std::string& index);

// The ink codes of a comma-separated list ("1,2,3,0").
std::vector<int32_t> ParseInkCodes(const std::string& list);

// The sheet an instrument is to read. A sheet the operator laid on it by hand (`chosen`, its name) is read
// while it lies on a tray; otherwise the person takes the newest sheet on which a chart of the printer of
// `driver` and `serial` lies (any printer when `driver` is empty, any of the driver's when `serial` is or
// when no sheet of that serial carries one), passing over sheets without a chart, such as a nozzle check.
struct WantedSheet {
    std::string chosen;
    std::string driver;
    std::string serial;
    std::string calibIndex;  // the chart's base calibration index, when known
};

// The sheet `wanted` names, read into `sheet` with its chart described: false when none is found.
bool FindSheetToMeasure(const std::filesystem::path& moduleFolder,
                        const std::filesystem::path& printersFolder, const WantedSheet& wanted,
                        LastSheet& found, printer_sim::Sheet& sheet, PrintedChart& printed);

// A sheet's name on the trays: its file under `printersFolder` ("Lumino_4400/sheets/000003.sheet"), which the
// operator chooses it by.
std::string SheetName(const std::filesystem::path& printersFolder, const LastSheet& sheet);

// Every sheet on the trays of the simulated printers under `printersFolder`, the newest first.
std::vector<LastSheet> SheetsOnTrays(const std::filesystem::path& printersFolder);

// What the operator is told of a sheet: the printer's model and serial, and the time it was printed.
struct SheetLabel {
    std::string model;
    std::string serial;
    std::string printedAt;  // local time, "2026-12-19 15:20:03"
};
SheetLabel LabelOf(const LastSheet& sheet);

// The chart as the operator tells it from others: "chart of 120 patches". Media whose charts lie alike
// are not told apart by the places of their patches, only by their identification patches.
std::string ChartName(const PrintedChart& printed);

// A sheet on the trays as the operator is shown it: its name, label and chart ("no chart" when none lies
// on it).
struct TraySheet {
    LastSheet sheet;
    std::string name;
    SheetLabel label;
    std::string chart;
};
TraySheet DescribeTraySheet(const std::filesystem::path& moduleFolder,
                            const std::filesystem::path& printersFolder, const LastSheet& sheet);
std::vector<TraySheet> DescribeTrays(const std::filesystem::path& moduleFolder,
                                     const std::filesystem::path& printersFolder);
// One line of it: "<name>  <model> <serial>  <time>  <chart>".
std::string TrayLine(const TraySheet& sheet);

// The program folder's measuring plug-ins for a control program beside the build's or the installation's
// program folder: TRESSELON_PROGRAM_DIR's, the program's own folder's, or the build's <build>/program.
std::filesystem::path MeasuringPlugInsFolder();

// Of a chart's patches placed on a sheet, how many show ink where the chart has none or none where it
// has some: 0 for the sheet of that chart.
int MisplacedPatches(const VirtualOperator& chart, const printer_sim::Sheet& sheet);

}  // namespace devices::instruments
