#pragma once
// Pipeline A's converters: one band's input columns become packed words per column pair. Grey
// modes read RGB pixels (3 bytes) and pack four grey values per word: row 0 left in byte 3, row 0
// right in byte 2, row 1 left in byte 1, row 1 right in byte 0. Planar modes read 8 or 10 16-bit
// ink channels per pixel and give each plane two words per pair, row 0 then row 1, each
// (left << 16 | right). Output pair k covers the output positions 2k and 2k + 1.

#include <cstdint>

#include "fe_engine/pb_cells.h"

namespace familye {

// The plane each input channel feeds: plane k takes channel kPipelineAChannelOrder[k].
inline constexpr int32_t kPipelineAChannelOrder[10] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};

// Converts pair k from the current input pixels and moves the rows on.
using PipelineAPairConverter = void (*)(uint32_t* const* out, int32_t k, LineSet* lines, StepCursor* cursor,
                                        int32_t channels);
// Converts pair k from one input column (both halves the same); moves the rows on by one pixel only
// without expansion.
using PipelineAOddConverter = void (*)(uint32_t* const* out, int32_t k, LineSet* lines, int32_t scaleCode,
                                       int32_t channels);

struct PipelineAConverter {
    PipelineAPairConverter pair;
    PipelineAOddConverter odd;
    StepPattern steps;
};

void PipelineAGreyPair(uint32_t* const* out, int32_t k, LineSet* lines, StepCursor* cursor, int32_t channels);
void PipelineAGreyOdd(uint32_t* const* out, int32_t k, LineSet* lines, int32_t scaleCode, int32_t channels);
void PipelineAPlanarPair(uint32_t* const* out, int32_t k, LineSet* lines, StepCursor* cursor, int32_t channels);
void PipelineAPlanarOdd(uint32_t* const* out, int32_t k, LineSet* lines, int32_t scaleCode, int32_t channels);

// 0, or 20 for an expansion code other than 0, 1, 3, 7 or 15 (1x to 16x).
int32_t PipelineAConverterFor(int32_t expansionCode, bool planar, PipelineAConverter* out);

// Output positions [phase, phase + count): an odd first column and an odd last column alone, the
// pairs between.
void PipelineAConvert(const PipelineAConverter& converter, uint32_t* const* out, LineSet lines, int32_t phase,
                      int32_t count, int32_t channels);

}  // namespace familye
