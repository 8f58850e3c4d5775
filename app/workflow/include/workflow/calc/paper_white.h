#pragma once
// Moves a channel's measured ramp so that its paper white meets the target's.

#include <cstdint>

#include "workflow/calc/curve_types.h"

namespace workflow {

// Thresholds t0..t3 of the media (t0 and t1 already 100 when they were 0).
// Entry 0 of both lists is the paper white; it is corrected last.
void PaperWhiteCorrect(Knot* measured, const Knot* target, int32_t n, const double thresholds[4]);

}  // namespace workflow
