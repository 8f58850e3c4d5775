#pragma once
// The correction tables of one measured chart: patches grouped into one ramp per
// channel, the paper white corrected, response curves fitted to the target and
// the measured ramps, and each target colour matched to its nearest measured one.

#include <array>
#include <cstdint>

#include "common/calib_file.h"
#include "common/xcr_param.h"
#include "workflow/calc/curve_types.h"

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
    kCalcNotFinite = 7,      // a reading, a curve value or the match error is not a finite number
    kCalcUnusableChart = 8,  // a paper white near black, or a ramp or table that is flat
};

// The patches of one chart: patchCount entries of three CIELAB doubles and of
// channelCount device values (0..255).
struct PatchRecord {
    int32_t patchCount = 0;
    const double* lab = nullptr;
    const int32_t* device = nullptr;
};

// How far each channel's ink reaches. A measured ramp is used up to its level
// farthest from the paper white only: past it an over-inked ink turns back, and a
// level matched there prints lighter than intended.
struct ReachReport {
    // How far the farthest target colour lies beyond the darkest colour its channel
    // prints; 0 when every target is reached.
    double shortfall = 0.0;
    // Per channel, the largest entry its table may hold: the sample of its darkest
    // level, 4080 for a ramp used whole.
    std::array<int32_t, kCalibMaxTables> lastEntry;

    ReachReport() { lastEntry.fill(kLastLevelSample); }
};

// Channel count of an ink-count code, shared with the measuring plug-ins.
using ::GetChannelCount;

// tables: channelCount x 4096 entries, zero on entry; a channel without patches
// keeps its zeros. thresholds: t0..t3 of the media. reach, when given, receives
// what the channels reach.
int32_t ComputeCorrection(int32_t* tables, int32_t inkCountCode, int32_t resolution, int32_t channelCount,
                          int32_t components, const PatchRecord& target, const PatchRecord& measured,
                          const double thresholds[4], double* matchError, ReachReport* reach = nullptr);

}  // namespace workflow
