// The first-byte merge of the four-ink and eight-ink planes and the generator's 24-bit draw.

#include <cstdint>

#include "kernels1/ht1_blocks.h"

namespace kernels1 {

using kernels2::HtMergeBitsOf;
using kernels2::HtMergeLineBitsOf;

void Ht1MergeBits4(const int32_t* positions, uint8_t bytes[8], uint8_t* const sources[8], int32_t count,
                   int32_t lines) {
    HtMergeBitsOf(4, 1, positions, bytes, sources, count, lines);
}

void Ht1MergeBits2Bit4(const int32_t* positions, uint8_t bytes[8], uint8_t* const sources[8], int32_t count,
                       int32_t lines) {
    HtMergeBitsOf(4, 2, positions, bytes, sources, count, lines);
}

void Ht1MergeLineBits4(uint32_t words[8], uint8_t* const planes[8], int32_t count, const int32_t* positions,
                       int32_t lines) {
    HtMergeLineBitsOf(4, 1, words, planes, count, positions, lines);
}

void Ht1MergeLineBits2Bit4(uint32_t words[8], uint8_t* const planes[8], int32_t count,
                           const int32_t* positions, int32_t lines) {
    HtMergeLineBitsOf(4, 2, words, planes, count, positions, lines);
}

void Ht1MergeLineBits8(uint32_t words[16], uint8_t* const planes[16], int32_t count, const int32_t* positions,
                       int32_t lines) {
    HtMergeLineBitsOf(8, 1, words, planes, count, positions, lines);
}

void Ht1MergeLineBits2Bit8(uint32_t words[16], uint8_t* const planes[16], int32_t count,
                           const int32_t* positions, int32_t lines) {
    HtMergeLineBitsOf(8, 2, words, planes, count, positions, lines);
}

// The result is at least 2^24, so its top byte is never zero. A draw of 1 climbs 16, 271, 4606,
// 78301, 1331116 and stops at 22628971; a draw of 0 wraps to 0xFFFFFFFF at once.
uint32_t Ht1Random24Of(uint32_t drawn) {
    uint32_t v = drawn;
    while (v < (1u << 24)) v = 17u * v - 1u;
    return v;
}

// Takes one generator word however often the loop runs, so later draws keep their place in the
// sequence.
uint32_t Ht1Random24(Ht1State* state) {
    return Ht1Random24Of(Ht1Random(state));
}

}  // namespace kernels1
