#pragma once
// From a measured chart to a stored calibration: the operator's confirmation, the
// computation on a worker thread behind the progress box, the quality warning,
// the comment and (from the centre dialog) the file name, and the file.

#include <cstdint>
#include <string>

#include "common/calib_file.h"
#include "common/types.h"
#include "models/model_table.h"
#include "workflow/calibfile/calib_file_io.h"
#include "workflow/measure/measure_data.h"
#include "workflow/measure/measuring_road.h"

namespace workflow {

class WorkflowUi;

inline constexpr double kMatchErrorLimit = 1.15;  // above it the operator is warned

// What the calculation reads of the application and the main window.
struct CalculationContext {
    const models::CModelTable* models = nullptr;
    models::TextLookup getText;
    uint16_t operationMode = 0;
    WorkflowUi* ui = nullptr;
    CalibFileTarget files;
};

// The worker's argument record.
struct CALC_THREAD_ARGS {
    const CalculationContext* context;
    uint16_t model;
    LIST_DATA* entry;
    MEASURE_DATA* data;  // the road's private copy
    int32_t inkCountCode;
    int32_t channelCount;
    uint16_t centreFlag;  // 1 when started from the centre dialog
};

// The worker: true or false in the low 16 bits.
uint32_t CalculationThreadProc(CALC_THREAD_ARGS* args);

// Takes ownership of data (freed on every path). False when the operator cancels
// or the computation or the file fails; the entry is then back in state 1 with no
// calibration date.
Bool16 RunCalculation(const CalculationContext& context, LIST_DATA& entry, uint16_t model,
                      int32_t inkCountCode, int32_t channelCount, MEASURE_DATA* data, Bool16 centreFlag);

// Measures the entry's chart and, when that succeeds, dates the entry now and runs
// the calculation.
Bool16 MeasureAndCalculate(const MeasureContext& measure, MeasureState& state,
                           const CalculationContext& context, LIST_DATA& entry,
                           const std::string& deviceDllName, uint16_t model, Bool16 centreFlag);

// The default file name of the centre dialog's flow and the limit the name dialog gets.
struct DefaultCalibFileName {
    std::string name;
    int32_t limit;
};
DefaultCalibFileName MakeDefaultCalibFileName(const std::string& shortPrinterName, const std::string& text78,
                                              const char* serial, size_t folderLength);

}  // namespace workflow
