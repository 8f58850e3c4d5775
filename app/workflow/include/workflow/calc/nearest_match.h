#pragma once
// The inversion of a measured response: for every target sample, the measured
// sample whose colour comes nearest.

#include <cstdint>

#include "workflow/calc/curve_types.h"

namespace workflow {

struct MatchResult {
    // Average distance over target samples 2 to 4095.
    double averageDistance;
    // How far a target colour lies beyond the darkest colour printed: the largest
    // distance of a target of a real level (samples up to 4080) whose nearest
    // answer is the searched sample farthest from the white, or past it.
    double reachShortfall;
};

// table[b] = the sample i (1..searchEnd) of the measured curve nearest to the
// target curve's sample b, for b from 2 on (table[0] = 0, table[1] = 1). lastSample
// is the last sample the printer really reaches (4080, or the darkest level of a
// ramp cut there); an answer beyond it counts with its distance to lastSample.
MatchResult NearestMatch(const Lab* target, const Lab* measured, int32_t* table, int32_t searchEnd,
                         int32_t lastSample);

}  // namespace workflow
