/*
 * Collects the sheets simulated printers have left on disk, recognises which bundled chart each
 * carries, and picks the one to measure. NewestSheets supplies the candidates, newest first;
 * DescribePrintedChart lays each known chart over a sheet and keeps the one whose inked and blank
 * patches agree best. FindSheetToMeasure runs that test on candidates in order of preference,
 * while DescribeTrays runs it on the whole list for display. Nothing is kept between calls:
 * folders and printer states are read again each time.
 */
#include "devices/instruments/last_chart.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "devices/printer_sim/job.h"
#include "devices/printer_sim/printer_state.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/machine_root.h"

namespace devices::instruments {
namespace fs = std::filesystem;

namespace {

// The plug-in whose resources hold every printer's charts.
constexpr const char* kChartPlugIn = "OXTRi1";
// A patch shows ink when its inks cover this share of its centre together.
constexpr double kInkShown = 0.02;

// Appends to the list, so one list can gather several printers. A missing sheets folder adds
// nothing, and a file whose write time cannot be read is left out, since the order depends on it.
void SheetsOf(const fs::path& stateFolder, std::vector<LastSheet>& sheets) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(stateFolder / "sheets", ec)) {
        if (entry.path().extension() != ".sheet") continue;
        std::error_code inner;
        const fs::file_time_type when = entry.last_write_time(inner);
        if (!inner) sheets.push_back({stateFolder, entry.path(), when});
    }
}

// Every chart places ink on most of its patches: a sheet on which the best chart misplaces more than
// this share of its patches carries none.
constexpr int kMisplacedShare = 10;

// The last line with the key wins. The newline in front keeps the key from matching the tail of a
// longer one; a key on the very first line has no newline and is tested separately. From
// "InkCode=1,2" followed by a line end comes "1,2"; an absent key gives an empty string.
std::string ValueOf(const std::string& text, const std::string& key) {
    size_t at = text.rfind("\n" + key + "=");
    if (at == std::string::npos) {
        if (text.compare(0, key.size() + 1, key + "=") != 0) return {};
        at = 0;
    } else {
        // Steps over the newline, so that both cases continue at the key's first character.
        ++at;
    }
    at += key.size() + 1;
    // Without a line end the length is larger than what remains, and substr stops at the end of
    // the text.
    return text.substr(at, text.find_first_of("\r\n", at) - at);
}

// The bundled driver whose model file names the printer's model ("ORVEX Lumino 7100.ini" for
// "Lumino 7100"); empty when there is none.
std::string DriverOf(const fs::path& resources, const std::string& model) {
    std::error_code ec;
    std::vector<std::string> drivers;
    for (const auto& entry : fs::directory_iterator(resources, ec)) {
        const std::string stem = entry.path().stem().string();
        // The stem must be longer than the model, or there would be no character in front of it to
        // test. Requiring a space there keeps "100" from matching a name that ends in "7100".
        if (entry.path().extension() == ".ini" && stem.size() > model.size() &&
            stem.compare(stem.size() - model.size(), model.size(), model) == 0 &&
            stem[stem.size() - model.size() - 1] == ' ') {
            drivers.push_back(stem);
        }
    }
    // Directory order is unspecified; sorting makes the choice between several matches repeatable.
    std::sort(drivers.begin(), drivers.end());
    return drivers.empty() ? std::string() : drivers.front();
}

// A failed read gives empty text, which the callers then treat like a file without the key or line
// they want.
std::string ReadText(const fs::path& file) {
    std::vector<uint8_t> bytes;
    if (platform::ReadWholeFile(file, bytes, 1 << 20) != 0) return {};
    return std::string(bytes.begin(), bytes.end());
}

// Exactly six digits, as in "001521". The unsigned char parameter matters because isdigit is
// undefined for negative values.
bool IsCalibIndex(const std::string& name) {
    return name.size() == 6 && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Every calibration index some printer's charts are kept under, in order.
std::set<std::string> ChartIndices(const fs::path& moduleFolder) {
    // The set merges an index found under several models and yields them sorted, so
    // DescribePrintedChart tries the charts in the same order each time.
    std::set<std::string> indices;
    std::error_code ec;
    for (const auto& model : fs::directory_iterator(moduleFolder / kChartPlugIn / "Resources", ec)) {
        std::error_code inner;
        for (const auto& index : fs::directory_iterator(model.path(), inner)) {
            if (index.is_directory(inner) && IsCalibIndex(index.path().filename().string()))
                indices.insert(index.path().filename().string());
        }
    }
    return indices;
}

}  // namespace

// With no machine root the path is empty, which NewestSheets answers with an empty list.
fs::path SimulatedPrintersFolder() {
    const fs::path root = platform::MachineRoot();
    return root.empty() ? fs::path() : root / "devices" / "printer-sim";
}

std::vector<LastSheet> NewestSheets(const fs::path& printersFolder, size_t count) {
    std::vector<LastSheet> sheets;
    // An empty path would otherwise turn into a relative "sheets" folder in the working directory.
    if (printersFolder.empty()) return sheets;
    SheetsOf(printersFolder, sheets);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(printersFolder, ec)) {
        std::error_code inner;
        // The printers folder can itself hold sheets, gathered above; its "sheets" subfolder is
        // therefore not taken for another printer.
        if (entry.is_directory(inner) && entry.path().filename() != "sheets") SheetsOf(entry.path(), sheets);
    }
    // Between printers the later write comes first; within one printer the later job, whose name is later.
    std::sort(sheets.begin(), sheets.end(), [](const LastSheet& a, const LastSheet& b) {
        if (a.printedAt != b.printedAt) return a.printedAt > b.printedAt;
        // Reached only for equal write times: "0002.sheet" comes before "0001.sheet" in one
        // printer, and different printers go by folder path, which keeps the order repeatable.
        return a.printerState == b.printerState ? a.file > b.file : a.printerState < b.printerState;
    });
    // Only ever shortens: resizing to a larger count would pad the list with empty entries.
    if (sheets.size() > count) sheets.resize(count);
    return sheets;
}

// Leaves the output untouched when there is no sheet.
bool FindLastSheet(const fs::path& printersFolder, LastSheet& last) {
    const std::vector<LastSheet> sheets = NewestSheets(printersFolder, 1);
    if (sheets.empty()) return false;
    last = sheets.front();
    return true;
}

// Keeps positions: an empty or non-numeric item between commas becomes 0, so "1,,3" gives 1, 0, 3.
// An empty list gives no codes. The values of CalibIndex lines are split here too.
std::vector<int32_t> ParseInkCodes(const std::string& list) {
    std::vector<int32_t> codes;
    std::istringstream items(list);
    std::string code;
    while (std::getline(items, code, ',')) codes.push_back(std::atoi(code.c_str()));
    return codes;
}

// Counts the patches where the sheet shows ink and the chart has none, or the reverse. Only the
// presence of ink is compared, not its colour or amount. The chart must already be placed on the
// sheet.
int MisplacedPatches(const VirtualOperator& chart, const printer_sim::Sheet& sheet) {
    int misplaced = 0;
    for (int32_t p = 0; p < chart.PatchCount(); ++p) {
        const SheetRect rect = chart.Patch(p);
        // A quarter is cut off each side, so a 6 mm patch is judged by its middle 3 mm and a small
        // offset of the print does not bring in a neighbour's ink.
        const double w = (rect.right - rect.left) / 4, h = (rect.bottom - rect.top) / 4;
        double ink = 0;
        // Planes add up: two inks at 1.5 % each make 0.03 and count as ink, though neither would
        // alone.
        for (const printer_sim::SheetPlane& plane : sheet.planes)
            ink += sheet.MeanCoverage(plane.colourCode, rect.left + w, rect.top + h, rect.right - w, rect.bottom - h);
        const int32_t* values = chart.DeviceValues(p);
        const bool expected = std::any_of(values, values + chart.ValueCount(), [](int32_t v) { return v > 0; });
        if (expected != (ink > kInkShown)) ++misplaced;
    }
    return misplaced;
}

// Looks up the media paired with a calibration index in the driver's model file; 0 means that the
// file or a matching line was not found.
int32_t MediaOfCalibIndex(const fs::path& moduleFolder, const std::string& driver, const std::string& index) {
    const std::string model =
        ReadText(moduleFolder.parent_path().parent_path() / "Resources" / (driver + ".ini"));
    // Compared as numbers, so leading zeros do not matter: "001521" matches a line whose first
    // value is 1521.
    const int32_t wanted = std::atoi(index.c_str());
    // CalibIndexN=<index>,<media>,...
    std::istringstream lines(model);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        // "CalibIndex" is 10 characters long, so an equals sign at 10 means the line has no
        // number. Testing the prefix first guarantees that the digit check starts inside the line.
        if (line.rfind("CalibIndex", 0) != 0 || equals == std::string::npos || equals == 10 ||
            !std::all_of(line.begin() + 10, line.begin() + static_cast<std::ptrdiff_t>(equals),
                         [](unsigned char c) { return std::isdigit(c); }))
            continue;
        const std::vector<int32_t> values = ParseInkCodes(line.substr(equals + 1));
        if (values.size() >= 2 && values[0] == wanted) return values[1];
    }
    return 0;
}

// Identifies the chart on a sheet by trying the charts of each known index for the printer's
// driver. The index argument only settles ties and does not limit the search. Use the printed
// result only after true: its chart is filled in while candidates are still being compared.
bool DescribePrintedChart(const fs::path& moduleFolder, const fs::path& printerState,
                          const printer_sim::Sheet& sheet, PrintedChart& printed, const std::string& index) {
    printer_sim::PrinterState state;
    if (printer_sim::PrinterStore(printerState).Load(state) != 0) return false;
    const fs::path resources = moduleFolder.parent_path().parent_path() / "Resources";
    const std::string driver = DriverOf(resources, state.model);
    if (driver.empty()) return false;

    OperatorChart description;
    description.moduleFolder = moduleFolder.string();
    description.printerModel = driver;
    description.serial = state.serial;
    description.chartIdFlag = 1;
    // The identification patches differ between entries, their places do not: any entry index finds
    // where the chart lies, and the instrument reads what is printed there.
    int best = -1;
    int32_t bestCount = 0;
    for (const std::string& candidateIndex : ChartIndices(moduleFolder)) {
        OperatorChart candidate = description;
        candidate.calibIndex = candidateIndex;
        candidate.entryIndex = candidateIndex;
        VirtualOperator chart;
        // The indices come from the folders of all models, so one that does not load for this
        // driver is simply passed over.
        if (chart.Load(candidate) != 0 || chart.PatchCount() <= 0) continue;
        // Which chart lies there shows at its described place; lining up with its patches is the
        // reading's business, once the chart is known.
        chart.PlaceAtMargins(sheet);
        const int misplaced = MisplacedPatches(chart, sheet);
        // A chart that is a part of the printed one fits as well: the whole one is taken.
        if (best < 0 || misplaced < best ||
            (misplaced == best && (chart.PatchCount() > bestCount ||
                                   (chart.PatchCount() == bestCount && candidateIndex == index)))) {
            // Fewest misplaced patches wins, then the larger chart, then the requested index. If
            // charts of 50 and 110 patches both fit without a miss, the one of 110 is taken.
            best = misplaced;
            bestCount = chart.PatchCount();
            printed.chart = candidate;
        }
    }
    // Negative means no chart could be loaded. Otherwise a tenth may be misplaced: of 50 patches,
    // 5 still pass and 6 do not.
    if (best < 0 || best * kMisplacedShare > bestCount) return false;
    printed.inkCodes = ValueOf(ReadText(resources / (driver + ".ini")), "InkCode");
    printed.patches = bestCount;
    printed.mediaId = MediaOfCalibIndex(moduleFolder, driver, printed.chart.calibIndex);
    return true;
}

// The largest possible count cuts nothing off, so this is the complete list, newest first.
std::vector<LastSheet> SheetsOnTrays(const fs::path& printersFolder) {
    return NewestSheets(printersFolder, std::numeric_limits<size_t>::max());
}

// The path below the printers folder with forward slashes, such as "sheets/0001.sheet".
// FindSheetToMeasure compares the chosen sheet with this form, so both must stay the same.
std::string SheetName(const fs::path& printersFolder, const LastSheet& sheet) {
    return sheet.file.lexically_relative(printersFolder).generic_string();
}

// Tries the sheet chosen by name, then printers matching driver and serial, then others of the
// driver. The three outputs belong together only when true is returned.
bool FindSheetToMeasure(const fs::path& moduleFolder, const fs::path& printersFolder,
                        const WantedSheet& wanted, LastSheet& found, printer_sim::Sheet& sheet,
                        PrintedChart& printed) {
    const std::vector<LastSheet> sheets = SheetsOnTrays(printersFolder);
    // A rejected candidate may already have overwritten the sheet and the printed chart; the found
    // entry changes only on success.
    auto read = [&](const LastSheet& candidate) {
        if (printer_sim::ReadSheet(candidate.file, sheet) != printer_sim::SheetResult::kOk) return false;
        if (!DescribePrintedChart(moduleFolder, candidate.printerState, sheet, printed, wanted.calibIndex))
            return false;
        found = candidate;
        return true;
    };
    // A sheet laid by hand stays on the instrument, with or without a chart, while it is on a tray.
    if (!wanted.chosen.empty()) {
        // Returns at once even when the chosen sheet carries no chart, so no other sheet replaces
        // it. Only a name no longer on a tray falls through to the search below.
        for (const LastSheet& candidate : sheets)
            if (SheetName(printersFolder, candidate) == wanted.chosen) return read(candidate);
    }
    // The printers of the driver, and of them the one of the serial.
    const fs::path resources = moduleFolder.parent_path().parent_path() / "Resources";
    enum class Printer { kOther, kDriver, kAsked };
    // Remembers the verdict per printer, so its state is loaded once however many sheets it has.
    std::map<fs::path, Printer> printers;
    auto printerOf = [&](const LastSheet& candidate) {
        // The entry starts as kOther and stays so when the state cannot be loaded or belongs to
        // another driver.
        auto [at, added] = printers.try_emplace(candidate.printerState, Printer::kOther);
        if (printer_sim::PrinterState state;
            added && printer_sim::PrinterStore(candidate.printerState).Load(state) == 0 &&
            DriverOf(resources, state.model) == wanted.driver) {
            // With no serial given, each printer of the driver counts as the asked one.
            at->second =
                wanted.serial.empty() || state.serial == wanted.serial ? Printer::kAsked : Printer::kDriver;
        }
        return at->second;
    };
    // A chart asked for with a serial no simulated printer has (typed in by the operator) lies on a sheet
    // of another printer of the driver.
    for (const Printer tier : {Printer::kAsked, Printer::kDriver}) {
        // Sheets come newest first, so the newest recognisable one of a tier wins. The printer is
        // checked before the far costlier reading of the sheet.
        for (const LastSheet& candidate : sheets)
            if ((wanted.driver.empty() || printerOf(candidate) == tier) && read(candidate)) return true;
        // Without a driver the first pass has already tried each sheet; a second would repeat it.
        if (wanted.driver.empty()) break;
    }
    return false;
}

// Model and serial stay empty when the printer's state cannot be loaded; the time is still shown.
SheetLabel LabelOf(const LastSheet& sheet) {
    SheetLabel label;
    if (printer_sim::PrinterState state; printer_sim::PrinterStore(sheet.printerState).Load(state) == 0) {
        label.model = state.model;
        label.serial = state.serial;
    }
    // File times run on their own clock, whose epoch may differ, so they are converted to system
    // time first.
    const std::time_t when =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(sheet.printedAt));
    std::tm local{};
    char text[32] = {};
    // The text is 19 characters long and fits the buffer; if the conversion to local time fails,
    // it stays empty.
    if (localtime_r(&when, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    label.printedAt = text;
    return label;
}

std::string ChartName(const PrintedChart& printed) {
    return "chart of " + std::to_string(printed.patches) + " patches";
}

// Starts from "no chart" and replaces it only if the sheet can be read and its chart recognised,
// so an unreadable sheet is still listed.
TraySheet DescribeTraySheet(const fs::path& moduleFolder, const fs::path& printersFolder,
                            const LastSheet& sheet) {
    TraySheet shown{sheet, SheetName(printersFolder, sheet), LabelOf(sheet), "no chart"};
    printer_sim::Sheet read;
    PrintedChart printed;
    if (printer_sim::ReadSheet(sheet.file, read) == printer_sim::SheetResult::kOk &&
        DescribePrintedChart(moduleFolder, sheet.printerState, read, printed))
        shown.chart = ChartName(printed);
    return shown;
}

// Matches each sheet against the known charts again on every call, so the cost grows with sheets
// times charts.
std::vector<TraySheet> DescribeTrays(const fs::path& moduleFolder, const fs::path& printersFolder) {
    std::vector<TraySheet> trays;
    for (const LastSheet& sheet : SheetsOnTrays(printersFolder))
        trays.push_back(DescribeTraySheet(moduleFolder, printersFolder, sheet));
    return trays;
}

std::string TrayLine(const TraySheet& sheet) {
    return sheet.name + "  " + sheet.label.model + " " + sheet.label.serial + "  " + sheet.label.printedAt +
           "  " + sheet.chart;
}

// Takes the first of two places where the folder exists. If neither has it, the path beside the
// program is returned anyway, so a result does not prove that the folder is there.
fs::path MeasuringPlugInsFolder() {
    const fs::path program = platform::ProgramFolder();
    for (const fs::path& candidate : {program, program.parent_path().parent_path() / "program"}) {
        std::error_code ec;
        if (fs::is_directory(candidate / "PlugIns" / "Spectrophotometer", ec))
            return candidate / "PlugIns" / "Spectrophotometer";
    }
    return program / "PlugIns" / "Spectrophotometer";
}

}  // namespace devices::instruments
