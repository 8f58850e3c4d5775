#pragma once
// The family-C method-1 band drivers and diffusion kernels: the shared band walk of kernels1 with
// this family's plane choice (four inks: slots 1 and 2 in mode 1; eight inks: the slots flagged in
// inkAltFlags), its noise (the shift-register generator; each diffusion call draws one word and
// steps it itself) and its kernels. Results as the shared band kernels': 0, 512 or 768.

#include <cstdint>

#include "engine/ht1_state.h"
#include "kernels1/ht1_blocks.h"

namespace familyC {

// Diffusion of one plane over the band at H = 2V: one bit on the plane's small-dot row, two bits on
// its medium and small rows. One generator word a call.
void Ht1Kernel1Bit2x1(Ht1State* state, const kernels1::Ht1PlaneArgs& plane, int32_t* errorRow);
void Ht1Kernel2Bit2x1Ink4(Ht1State* state, const kernels1::Ht1PlaneArgs& plane, int32_t* mediumRow,
                          int32_t* smallRow);
void Ht1Kernel2Bit2x1Ink8(Ht1State* state, const kernels1::Ht1PlaneArgs& plane, int32_t* mediumRow,
                          int32_t* smallRow);
// Two bits at H = V (four and eight inks), V = 2H and H = 4V: the large dots from the matrix, the
// medium and small dots diffused in blocks. One generator word a call.
void Ht1Kernel2Bit1x1Ink4(Ht1State* state, const kernels1::Ht1PlaneArgs& plane, int32_t* mediumRow,
                          int32_t* smallRow);
void Ht1Kernel2Bit1x1Ink8(Ht1State* state, const kernels1::Ht1PlaneArgs& plane, int32_t* mediumRow,
                          int32_t* smallRow);
void Ht1Kernel2Bit1x2(Ht1State* state, const kernels1::Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow);
void Ht1Kernel2Bit4x1(Ht1State* state, const kernels1::Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow);

int32_t Ht1Band1Bit1x1Ink4(Ht1State* state);
int32_t Ht1Band1Bit1x1Ink8(Ht1State* state);
int32_t Ht1Band1Bit2x1Ink4(Ht1State* state);
int32_t Ht1Band1Bit2x1Ink8(Ht1State* state);
int32_t Ht1Band2Bit1x1Ink4(Ht1State* state);
int32_t Ht1Band2Bit1x1Ink8(Ht1State* state);
int32_t Ht1Band2Bit1x2Ink4(Ht1State* state);
int32_t Ht1Band2Bit1x2Ink8(Ht1State* state);
int32_t Ht1Band2Bit2x1Ink4(Ht1State* state);
int32_t Ht1Band2Bit2x1Ink8(Ht1State* state);
int32_t Ht1Band2Bit4x1Ink4(Ht1State* state);
int32_t Ht1Band2Bit4x1Ink8(Ht1State* state);

// Makes the twelve drivers the engine's method-1 band groups.
void Ht1InstallBandDrivers();

}  // namespace familyC
