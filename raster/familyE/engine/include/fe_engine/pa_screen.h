#pragma once
// Pipeline A's threshold-screen plane routines. Each column pair of a row pair meets four thresholds
// of the plane's screen (row 0 left, row 1 left, row 0 right, row 1 right at the screen index); a
// pixel's level records give the dot values it is compared with. 1-bit members set a dot when the
// threshold is below the first value; 2-bit members give code 3, 2 or 1 when the threshold is below
// the third, second or first (cumulative) value. The bits before the band's bit phase in the first
// byte of each row are kept.

#include <cstdint>

#include "fe_engine/pa_kernels.h"
#include "fe_engine/screen_set.h"

namespace familye {

void PipelineAScreenGrey1Bit(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                             const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,
                             RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane);
void PipelineAScreenGrey2Bit(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                             const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,
                             RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane);
void PipelineAScreenPlanar1Bit(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                               const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase,
                               int32_t screenIndex, RandomState* random, PipelineAKernelSet* set,
                               const int32_t* curve, int32_t plane);
void PipelineAScreenPlanar2Bit(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                               const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase,
                               int32_t screenIndex, RandomState* random, PipelineAKernelSet* set,
                               const int32_t* curve, int32_t plane);

// The screen routine of a colour mode and output bit count.
PipelineAPlaneRoutine PipelineAScreenFor(bool planar, int32_t bits);

// The record index of a 16-bit sample through a plane's 256-entry curve copy, within the plane's
// 65535 records whatever the curve holds.
int32_t PipelineAWideRecord(const int32_t* curve, uint32_t sample);

// Where a plane's row pair starts in its screen: the band's column x and row through the plane's
// offsets and the screen's tile shifts.
int32_t PipelineAScreenStart(const ScreenSlot& screen, const int32_t offset[2], int32_t x, int32_t row);

}  // namespace familye
