// The simulated instrument software: measures a sheet of the simulated printers' trays and
// saves a measurement file for the import plug-in.
//   spectroscan-measure sheets
//       lists the sheets on the trays, the newest first, by the names --sheet takes
//   spectroscan-measure <out file> [--sheet NAME] [--module DIR] [--dot-gain G] [--media ID] [--uv]
//       measures the chart on the sheet NAME, else on the sheet laid on the SpectroScan in the
//       instruments' window (eyeone-ctl --sheet NAME spectroscan), else on the newest sheet
//       that carries a chart, as the person who took it knows it: its printer, chart and inks
//   spectroscan-measure <out file> <printer model> <calibration index> [--printer-state DIR]
//       [--entry INDEX] [--serial TEXT] [--chart-id FLAG] ...
//       measures the named chart on the last sheet of a printer's state folder
// The trays and the state lie under the machine root the program uses.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/eyeone_sim/state.h"
#include "devices/instruments/eye.h"
#include "devices/instruments/last_chart.h"
#include "devices/printer_sim/printer_sim.h"
#include "devices/spectroscan_sim/measure_sheet.h"

namespace {

using namespace devices;

constexpr const char* kUsage =
    "usage: spectroscan-measure sheets\n"
    "       spectroscan-measure <out file> [--sheet NAME] [--module DIR] [--dot-gain G] [--media ID] [--uv]\n"
    "       spectroscan-measure <out file> <printer model> <calibration index> [--printer-state DIR] "
    "[--entry INDEX] [--serial TEXT] [--chart-id FLAG] [--module DIR] [--dot-gain G] [--media ID] [--uv]\n";

const eyeone_sim::InstrumentName& SpectroScan() {
    return eyeone_sim::kInstruments[std::size(eyeone_sim::kInstruments) - 1];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "sheets") == 0) {
        for (const auto& sheet : instruments::DescribeTrays(instruments::MeasuringPlugInsFolder(),
                                                            instruments::SimulatedPrintersFolder()))
            std::printf("%s\n", instruments::TrayLine(sheet).c_str());
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    const bool described = argc >= 4 && argv[2][0] != '-' && argv[3][0] != '-';
    spectroscan_sim::MeasureRequest request;
    request.chart.moduleFolder = instruments::MeasuringPlugInsFolder().string();
    if (described) {
        request.chart.printerModel = argv[2];
        request.chart.calibIndex = argv[3];
        request.chart.entryIndex = argv[3];
    }
    request.chart.chartIdFlag = 1;
    std::filesystem::path state;
    std::string entry, serial, chosen;
    bool mediaGiven = false;
    for (int i = described ? 4 : 2; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--uv") {
            request.uvCut = true;
            continue;
        }
        if (value == nullptr) {
            std::fprintf(stderr, "spectroscan-measure: %s needs a value\n", option.c_str());
            return 2;
        }
        ++i;
        if (option == "--module") request.chart.moduleFolder = value;
        else if (option == "--sheet") chosen = value;
        else if (option == "--printer-state") state = value;
        else if (option == "--entry") entry = value;
        else if (option == "--serial") serial = value;
        else if (option == "--chart-id") request.chart.chartIdFlag = std::atoi(value);
        else if (option == "--dot-gain") request.dotGain = std::atof(value);
        else if (option == "--media") {
            request.mediaId = std::atoi(value);
            mediaGiven = true;
        } else {
            std::fprintf(stderr, "spectroscan-measure: unknown option %s\n%s", option.c_str(), kUsage);
            return 2;
        }
    }
    printer_sim::Sheet sheet;
    if (described || !state.empty()) {
        if (state.empty()) state = printer_sim::PrinterSim::DefaultStateFolder();
        if (!instruments::ReadLastSheet(state, sheet)) {
            std::fprintf(stderr, "spectroscan-measure: no sheet in %s\n", state.c_str());
            return 1;
        }
    }
    if (!described) {
        instruments::PrintedChart printed;
        bool found = false;
        if (!state.empty()) {
            found = instruments::DescribePrintedChart(request.chart.moduleFolder, state, sheet, printed);
        } else {
            const std::filesystem::path printers = instruments::SimulatedPrintersFolder();
            instruments::WantedSheet wanted;
            wanted.chosen = chosen.empty()
                                ? eyeone_sim::ReadState().Text(eyeone_sim::ChosenSheetKey(SpectroScan()))
                                : chosen;
            instruments::LastSheet last;
            found = instruments::FindSheetToMeasure(request.chart.moduleFolder, printers, wanted, last, sheet,
                                                    printed);
            if (found) {
                eyeone_sim::UpdateState(
                    {{eyeone_sim::LyingSheetKey(SpectroScan()),
                      instruments::SheetName(printers, last) + "|" + instruments::ChartName(printed)}});
            }
        }
        if (!found) {
            std::fprintf(stderr, "spectroscan-measure: %s\n",
                         chosen.empty()
                             ? "no chart lies on the sheets on the trays"
                             : "no chart lies on that sheet (spectroscan-measure sheets lists them)");
            return 1;
        }
        request.chart = printed.chart;
        if (!mediaGiven && printed.mediaId > 0) request.mediaId = printed.mediaId;
        if (!printed.inkCodes.empty()) request.inkCodes = instruments::ParseInkCodes(printed.inkCodes);
    }
    if (!entry.empty()) request.chart.entryIndex = entry;
    if (!serial.empty()) request.chart.serial = serial;
    if (spectroscan_sim::WriteMeasurementFile(request, sheet, argv[1]) != 0) {
        std::fprintf(stderr, "spectroscan-measure: cannot measure the chart or write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
