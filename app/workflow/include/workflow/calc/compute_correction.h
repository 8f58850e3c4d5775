#pragma once
// The correction tables of one measured chart: patches grouped into one ramp per
// channel, the paper white corrected, response curves fitted to the target and
// the measured ramps, and each target colour matched to its nearest measured one.

#include <cstdint>

#include "common/xcr_param.h"

namespace workflow {

// Results of ComputeCorrection.
enum CalcResult : int32_t {
    kCalcOk = 0,
    kCalcScratchTooSmall = 1,
    kCalcOutOfMemory = 2,
    kCalcNoPaperWhite = 3,  // also: no channel has a patch besides the paper white
    kCalcBadGrouping = 4,   // also: device values outside 0..255, or target and measured ramps differ
    kCalcSetupRefused = 5,  // also: an ink-count code other than 0..5
    kCalcBadThresholds = 6,
};

// The patches of one chart: patchCount entries of three CIELAB doubles and of
// channelCount device values (0..255).
struct PatchRecord {
    int32_t patchCount = 0;
    const double* lab = nullptr;
    const int32_t* device = nullptr;
};

// Channel count of an ink-count code, shared with the measuring plug-ins.
using ::GetChannelCount;

// tables: channelCount x 4096 entries, zero on entry; a channel without patches
// keeps its zeros. thresholds: t0..t3 of the media.
int32_t ComputeCorrection(int32_t* tables, int32_t inkCountCode, int32_t resolution, int32_t channelCount,
                          int32_t components, const PatchRecord& target, const PatchRecord& measured,
                          const double thresholds[4], double* matchError);

}  // namespace workflow
