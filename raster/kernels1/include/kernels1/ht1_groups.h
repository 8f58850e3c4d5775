#pragma once
// Method-1 band kernels of the four-ink and eight-ink print modes: each takes the method-1 state with the
// band stored in it and writes the band's dots into the output planes. Result 0, 512 (line outside every line
// zone), 768 (band outside the column zones, or the input stage refuses the step mode) or a status of the
// ink-input preparation.

#include <cstdint>

#include "engine/ht1_state.h"

namespace kernels1 {

// One bit per dot, equal resolutions: every plane screened (halftone mode 3 only).
int32_t Ht1Band1Bit1x1Ink4(Ht1State* state);
int32_t Ht1Band1Bit1x1Ink8(Ht1State* state);
// Two bits per dot, equal resolutions; planes 0-1 (four inks) or 4-6 diffused in halftone mode 1.
int32_t Ht1Band2Bit1x1Ink4(Ht1State* state);
int32_t Ht1Band2Bit1x1Ink8(Ht1State* state);
// Two bits per dot, V = 2H; planes 0-1 (four inks) or 4-6 diffused in halftone mode 1.
int32_t Ht1Band2Bit1x2Ink4(Ht1State* state);
int32_t Ht1Band2Bit1x2Ink8(Ht1State* state);
// One bit per dot, H = 2V; planes 0-1 (four inks) or 4-6 diffused in halftone mode 1.
int32_t Ht1Band1Bit2x1Ink4(Ht1State* state);
int32_t Ht1Band1Bit2x1Ink8(Ht1State* state);
// Two bits per dot, H = 2V; planes 0-1 (four inks) or 4-6 diffused in halftone mode 1.
int32_t Ht1Band2Bit2x1Ink4(Ht1State* state);
int32_t Ht1Band2Bit2x1Ink8(Ht1State* state);
// Two bits per dot, H = 4V; planes 0-1 (four inks) or 4-6 diffused in halftone mode 1.
int32_t Ht1Band2Bit4x1Ink4(Ht1State* state);
int32_t Ht1Band2Bit4x1Ink8(Ht1State* state);

}  // namespace kernels1
