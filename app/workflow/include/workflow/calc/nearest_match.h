#pragma once
// The inversion of a measured response: for every target sample, the measured
// sample whose colour comes nearest.

#include <cstdint>

#include "workflow/calc/curve_types.h"

namespace workflow {

// table[b] = the sample i (1..4095) of the measured curve nearest to the target
// curve's sample b, for b from 2 on (table[0] = 0, table[1] = 1). Returns the
// average distance over samples 2 to 4095; an answer beyond lastSample counts with
// its distance to the measured sample lastSample.
double NearestMatch(const Lab* target, const Lab* measured, int32_t* table, int32_t lastSample);

}  // namespace workflow
