// The simulated instrument software: measures the simulated printer's last sheet and
// saves a measurement file for the import plug-in.
//   spectroscan-measure <out file> [<printer model> <calibration index>]
//       [--module DIR] [--printer-state DIR] [--entry INDEX] [--serial TEXT]
//       [--chart-id FLAG] [--dot-gain G] [--media ID] [--uv]
// Without a model and an index it measures the chart on the sheet the simulated printers
// printed last (the one of --printer-state when given), as the person who took it knows it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/instruments/eye.h"
#include "devices/instruments/last_chart.h"
#include "devices/printer_sim/printer_sim.h"
#include "devices/spectroscan_sim/measure_sheet.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
    using namespace devices;
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: spectroscan-measure <out file> [<printer model> <calibration index>] [--module DIR] "
                     "[--printer-state DIR] [--entry INDEX] [--serial TEXT] [--chart-id FLAG] [--dot-gain G] "
                     "[--media ID] [--uv]\n");
        return 2;
    }
    const bool described = argc >= 4 && argv[2][0] != '-' && argv[3][0] != '-';
    spectroscan_sim::MeasureRequest request;
    request.chart.moduleFolder = (platform::ProgramFolder() / "PlugIns" / "Spectrophotometer").string();
    if (described) {
        request.chart.printerModel = argv[2];
        request.chart.calibIndex = argv[3];
        request.chart.entryIndex = argv[3];
    }
    request.chart.chartIdFlag = 1;
    std::filesystem::path state;
    std::string entry, serial;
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
        else if (option == "--printer-state") state = value;
        else if (option == "--entry") entry = value;
        else if (option == "--serial") serial = value;
        else if (option == "--chart-id") request.chart.chartIdFlag = std::atoi(value);
        else if (option == "--dot-gain") request.dotGain = std::atof(value);
        else if (option == "--media") request.mediaId = std::atoi(value);
        else {
            std::fprintf(stderr, "spectroscan-measure: unknown option %s\n", option.c_str());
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
        // The chart on the named printer's last sheet, or the one any simulated printer printed last.
        instruments::PrintedChart printed;
        instruments::LastSheet last;
        const bool found =
            state.empty() ? instruments::FindLastPrintedChart(request.chart.moduleFolder,
                                                              instruments::SimulatedPrintersFolder(), last, sheet,
                                                              printed)
                          : instruments::DescribePrintedChart(request.chart.moduleFolder, state, sheet, printed);
        if (!found) {
            std::fprintf(stderr, "spectroscan-measure: no chart lies on the sheets printed last\n");
            return 1;
        }
        request.chart = printed.chart;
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
