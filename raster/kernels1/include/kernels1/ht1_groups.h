#pragma once
// Method-1 band kernels of the eight-ink print modes: each takes the method-1 state with the band
// stored in it and writes the band's dots into the output planes. Result 0, 512 (line outside every
// line zone), 768 (band outside the column zones, or the input stage refuses the step mode) or a
// status of the ink-input preparation.

#include <cstdint>

#include "engine/ht1_state.h"

namespace kernels1 {

// Two bits per dot, equal resolutions; planes 4-6 diffused in halftone mode 1.
int32_t Ht1Band2Bit1x1Ink8(Ht1State* state);
// One bit per dot, H = 2V; planes 4-6 diffused in halftone mode 1.
int32_t Ht1Band1Bit2x1Ink8(Ht1State* state);
// Two bits per dot, H = 2V; planes 4-6 diffused in halftone mode 1.
int32_t Ht1Band2Bit2x1Ink8(Ht1State* state);

}  // namespace kernels1
