#pragma once
// The program's side of the measuring plug-ins: asking a plug-in for its chart
// description, and having it measure the printed chart. Each road runs one call
// sequence on one zeroed parameter block and releases the plug-in at its end.

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/calib_file.h"
#include "common/chart_tiff_info.h"
#include "common/types.h"
#include "common/xcr_param.h"
#include "workflow/measure/measure_data.h"

namespace models {
class CModelTable;
}

namespace workflow {

class WorkflowUi;
struct ChartRoadServices;

// Operation mode C: the print road saves the printer's data, the calculation the
// measurement file beside the calibration.
inline constexpr uint16_t kOperationModeC = 1;
// Operation modes in which the measuring road writes the measurement text file.
inline constexpr uint16_t kOperationModeD = 2;
inline constexpr uint16_t kOperationModeM = 6;
// Operation mode T: service charts kept in "OTRX Data/OTRX Chart", without label text.
inline constexpr uint16_t kOperationModeT = 5;

// What the roads read of the application and the main window.
struct MeasureContext {
    const models::CModelTable* models = nullptr;
    uint16_t model = 0;
    std::filesystem::path programFolder;
    // The folder that stands for the root of the program's drive; the service
    // modes write below its "OTRX Data/OTRX Measure".
    std::filesystem::path serviceDataRoot;
    uint16_t operationMode = 0;
    bool precisionCheckMode = false;  // the main window is in the precision-check mode
    bool centreView = false;          // the main window shows the centre view
    std::string currentSerial;        // the application's serial number in use
    void* owner = nullptr;            // owner window of the plug-in's dialogs
    XcrHostCallback hostCallback = nullptr;
    WorkflowUi* ui = nullptr;
    // The print road's and the application's share of making chart images.
    const ChartRoadServices* chartRoad = nullptr;
};

// What the measuring road leaves in the main window for the precision check.
struct MeasureState {
    int32_t instrumentGeneration = 0;
    double paperDiffColor = 0.0;
};

// The chart-description road (operations 1, 2, 5). On success the chart record's
// item list is the caller's own copy (free it with std::free).
Bool16 MakeChartRecord(const MeasureContext& context, const LIST_DATA& entry,
                       const std::string& deviceDllName, XCR_PARAM& block, CHART_TIFF_INFO& chart);

// The measuring road (operations 1, 2, 3 repeated while it answers 100, and 5).
// deviceDllName is the device of the settings panel, or of the centre dialog when
// centreFlag is set. On success *data belongs to the caller (FreeMeasureResult).
Bool16 Measure(const MeasureContext& context, MeasureState& state, LIST_DATA& entry,
               const std::string& deviceDllName, int32_t& inkCountCode, int32_t& channelCount,
               MEASURE_DATA*& data, Bool16 centreFlag);

// "<root>/OTRX Data/OTRX Measure/<short name>_<plug-in base name>_<index>_<C|T>.txt";
// empty when a name part would leave the folder.
std::filesystem::path MeasurementFilePath(const std::filesystem::path& serviceDataRoot,
                                          const std::string& shortPrinterName,
                                          const std::string& deviceDllName, int32_t calibIndexId,
                                          bool precisionCheck);

}  // namespace workflow
