#pragma once
// Once per job each ink's 256-level curve of the dot table is reshaped: by the calibration file the
// colour record hands over (option 560), or else by the correction values (option 514) through the
// correction resource 991 and the selection row's correction-curve resource, re-linearised so that
// the total dot amount follows the corrected amounts.

#include <cstddef>
#include <cstdint>

#include "engine/halftone_library.h"
#include "fe_engine/dot_table.h"
#include "fe_engine/ink_set.h"
#include "fe_engine/pool.h"
#include "fe_engine/resource.h"
#include "fe_engine/select_table.h"

namespace familye {

inline constexpr int32_t kOptionCorrections = 514;
inline constexpr int32_t kOptionCalibration = 560;
inline constexpr int32_t kCorrectionResource = 991;
inline constexpr int32_t kDotAdjustLevelsA = 511;
inline constexpr int32_t kDotAdjustLevelsB = 256;

struct DotAdjustParams {
    int32_t curveResource;  // the row's pipeline value, -1 for none
    const uint8_t* corrections;
    size_t correctionsLength;
    const uint8_t* calibration;
    size_t calibrationLength;
    const char* inkText;
    const char* secondName;
    const InkList* inks;
    int32_t inkSet;
    int32_t outputKind;
};

void DotAdjustParamsFrom(const CmParam& colour, const HalftoneParam& halftone, const HtSelectRow& row,
                         const InkList& inks, DotAdjustParams* out);

// curve[i] becomes curve read at table[i] with `shift` fraction bits (0-8); 19 for another shift.
int32_t CurveCompose(const int32_t table[256], int32_t curve[256], int32_t shift);

// One ink's correction: its dot count, values per dot and per dot the value indexes (255: none).
struct InkCorrection {
    int32_t dots;
    int32_t perDot;
    int32_t index[6][2];
};
struct CorrectionPlan {
    bool applies;  // false: the resource asks for no correction
    InkCorrection inks[kInkListChannels];
};
// Reads resource 991 for the job: 0 with the plan, or 16.
int32_t CorrectionPlanRead(const uint8_t* data, size_t length, const DotAdjustParams& params, int32_t valueCount,
                           CorrectionPlan* plan);

// levels: 511 (pipeline A) or 256 (pipeline B). A failure leaves the curves as they were then.
int32_t DotTableAdjust(DotTable* table, const DotAdjustParams& params, EnginePool* pool, EngineResource* reader,
                       int32_t levels);

}  // namespace familye
