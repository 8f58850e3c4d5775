#pragma once
// The instrument maker's own measuring software, simulated: it reads every patch of
// the chart on the simulated printer's sheet through the eye, in the order the chart
// lists them, and saves a measurement file the import plug-in reads.

#include <filesystem>
#include <string>
#include <vector>

#include "devices/ink_model/ink_model.h"
#include "devices/instruments/virtual_operator.h"
#include "devices/printer_sim/sheet.h"

namespace devices::spectroscan_sim {

struct MeasureRequest {
    instruments::OperatorChart chart;
    std::vector<int32_t> inkCodes = {1, 2, 3, 0};  // the sheet's planes in order
    int32_t mediaId = 15;
    double dotGain = ink_model::kDefaultDotGain;
    bool uvCut = false;  // measured through the ultraviolet-cut filter
    std::string instrument = "SpectroScan";
};

// The readings of every printed patch, identification patches included; empty
// when the chart cannot be read.
std::vector<ink_model::Lab> MeasureSheet(const MeasureRequest& request, const printer_sim::Sheet& sheet,
                                         int32_t* rowLength);

// The measurement file's text.
std::string MeasurementFileText(const std::string& instrument, int32_t rowLength, bool uvCut,
                                const std::vector<ink_model::Lab>& readings);

// Measures the sheet and writes the file atomically: 0, or a non-zero error.
int WriteMeasurementFile(const MeasureRequest& request, const printer_sim::Sheet& sheet,
                         const std::filesystem::path& path);

}  // namespace devices::spectroscan_sim
