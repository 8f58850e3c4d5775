#pragma once
// Method-1 band kernels of the four-ink and eight-ink print modes: each takes the method-1 state with the
// band stored in it and writes the band's dots into the output planes. Result 0, 512 (line outside every line
// zone), 768 (band outside the column zones, or the input stage refuses the step mode) or a status of the
// ink-input preparation.

#include <cstdint>

#include "engine/ht1_state.h"
#include "kernels1/ht1_blocks.h"

namespace kernels1 {

// A family's plan of a band kernel: the one band walk of every kernel above, with the family's
// ink count, plane order, choice of diffused planes, diffusion routine and noise.
using Ht1DiffuseFn = void (*)(Ht1State* state, const Ht1PlaneArgs& plane, int32_t p);
struct Ht1BandPlan {
    const Ht1Inks* inks;
    Ht1DiffuseFn diffuse;  // null: nothing is diffused
    bool drawAtEntry;      // the diffusion routine takes a random word at entry
    // The planes in their order; in halftone mode 1 the first `diffused` of them are diffused.
    int32_t diffused;
    int32_t order[8];
    // Eight inks: in halftone mode 1 a plane is diffused when its slot's inkAltFlags word is 1, in
    // place of the first `diffused` planes.
    bool bySlotFlags = false;
    // How the diffusion routine takes its random bits (for the words drawn ahead of parallel planes).
    Ht1Noise noise = Ht1Noise::kWordWhenEmpty;
};
// Runs one band by the plan at one or two bits per dot.
int32_t Ht1RunBand(Ht1State* state, int32_t bits, const Ht1BandPlan& plan);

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
