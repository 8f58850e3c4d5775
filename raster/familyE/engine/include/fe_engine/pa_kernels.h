#pragma once
// Pipeline A's plane routines and its ten cell kernels. A plane routine halftones one row pair of one
// ink plane; the kernels do it by error diffusion over 2 x 2 cells, one dot size (1 bit per dot) or
// three (2 bits per dot: large dots from the screen, medium and small ones from two diffusion
// stages), at a horizontal : vertical resolution of 1 : 1, 2 : 1 or 4 : 1, from 8-bit cell words or
// from 16-bit samples through the plane's curve copy.

#include <cstdint>

#include "engine/ht2_object.h"
#include "engine/shift_register.h"
#include "fe_engine/screen_set.h"

namespace familye {

inline constexpr int32_t kPipelineAPlanes = 10;
inline constexpr int32_t kPipelineARecordValues = 6;  // per level record
inline constexpr int32_t kPipelineAGreyRecords = 256;
inline constexpr int32_t kPipelineAWideRecords = 65535;
// Entries of margin on either side of an error row.
inline constexpr int32_t kPipelineAErrorMargin = 30;

struct PipelineAKernelSet;

// The calling interface of every per-plane routine of pipeline A: the plane's two output lines (the
// same line twice in a one-row band), its level records (grey: 256 x 6; planar: 65535 x 6), its
// input cell words, its screen, the first column x, the column count, the bit phase of x in the
// first output byte, the start index in the screen, the random state, the kernel set, the plane's
// 256-entry curve copy (planar modes; null in grey modes) and the plane index.
using PipelineAPlaneRoutine = void (*)(uint8_t* upper, uint8_t* lower, const int32_t* records,
                                       const uint32_t* input, const ScreenSlot* screen, int32_t x, int32_t count,
                                       int32_t phase, int32_t screenIndex, RandomState* random,
                                       PipelineAKernelSet* set, const int32_t* curve, int32_t plane);

// The kernels' share of the pipeline: per plane a work buffer of two error rows of rowSize entries
// (medium-dot row first), the rows' column-0 pointers, the level table of the chosen kernel
// (its threshold curve at 0..255, scaled by 4) and the chosen kernel.
struct PipelineAKernelSet {
    int32_t* buffers[kPipelineAPlanes];
    int32_t* smallRows[kPipelineAPlanes];   // buffer + rowSize + margin
    int32_t* mediumRows[kPipelineAPlanes];  // buffer + margin
    int32_t rowSize;                        // line width + 2 x margin
    int32_t levels[256];
    PipelineAPlaneRoutine kernel;
};

// 8-bit members read one word per cell (UL, UR, LL, LR from the top byte down); the Wide members two
// words per cell (UL << 16 | UR, LL << 16 | LR) and map each sample through the curve copy.
void PipelineAKernel1Bit1to1(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                             const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,
                             RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane);
void PipelineAKernel1Bit1to1Wide(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                                 const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase,
                                 int32_t screenIndex, RandomState* random, PipelineAKernelSet* set,
                                 const int32_t* curve, int32_t plane);
void PipelineAKernel1Bit2to1(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                             const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,
                             RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane);
void PipelineAKernel1Bit2to1Wide(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                                 const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase,
                                 int32_t screenIndex, RandomState* random, PipelineAKernelSet* set,
                                 const int32_t* curve, int32_t plane);
void PipelineAKernel2Bit1to1(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                             const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,
                             RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane);
void PipelineAKernel2Bit1to1Wide(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                                 const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase,
                                 int32_t screenIndex, RandomState* random, PipelineAKernelSet* set,
                                 const int32_t* curve, int32_t plane);
void PipelineAKernel2Bit2to1(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                             const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,
                             RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane);
void PipelineAKernel2Bit2to1Wide(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                                 const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase,
                                 int32_t screenIndex, RandomState* random, PipelineAKernelSet* set,
                                 const int32_t* curve, int32_t plane);
void PipelineAKernel2Bit4to1(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                             const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,
                             RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane);
void PipelineAKernel2Bit4to1Wide(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
                                 const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase,
                                 int32_t screenIndex, RandomState* random, PipelineAKernelSet* set,
                                 const int32_t* curve, int32_t plane);

// The kernel of a resolution ratio, bits per dot and sample width, with its threshold curve: the
// breakpoints of the ratio at those bits, through the core's ratio curve. Null (curve untouched) for
// a combination without a kernel: 1 bit takes 1 : 1 and 2 : 1, 2 bits also 4 : 1.
PipelineAPlaneRoutine PipelineAKernelFor(Ht2RatioCode ratio, int32_t bits, bool wide, int32_t levels[256]);

// The screen index after one cell: four entries on; at the start of a row pair a screen whose
// vertical tile shift is not 2 moves its row by that shift less 2, so that each horizontal
// repetition lies that many rows lower; the index wraps at width x height.
inline int32_t PipelineAScreenAdvance(const ScreenSlot& screen, int32_t index) {
    const int32_t size = screen.width * screen.height;
    index += 4;
    const int32_t inPair = index % (2 * screen.width);
    if (screen.yOffset != 2 && (inPair == 0 || inPair == 2)) index += screen.width * (screen.yOffset - 2);
    index %= size;
    return index < 0 ? index + size : index;
}

}  // namespace familye
