// Dot positions, dot masks and the merge of the first output byte.

#include <cstdint>

#include "kernels1/ht1_blocks.h"

namespace kernels1 {

const int32_t kHtPositions1Bit[33] = {7,  6,  5,  4,  3,  2,  1,  0,  15, 14, 13, 12, 11, 10, 9,  8, 23,
                                      22, 21, 20, 19, 18, 17, 16, 31, 30, 29, 28, 27, 26, 25, 24, -1};
const int32_t kHtPositions2Bit[17] = {6, 4, 2, 0, 14, 12, 10, 8, 22, 20, 18, 16, 30, 28, 26, 24, -1};

void HtBitMasks1(const int32_t* positions, uint32_t* masks) {
    for (int32_t n = 0; positions[n] >= 0; ++n) masks[n] = 1u << positions[n];
}

void HtBitMasks2(const int32_t* positions, uint32_t* small, uint32_t* medium, uint32_t* large) {
    for (int32_t n = 0; positions[n] >= 0; ++n) {
        small[n] = 1u << positions[n];
        medium[n] = 2u << positions[n];
        large[n] = 3u << positions[n];
    }
}

namespace {
// bytes and sources: two a plane (line 0, line 1).
void MergeBits(int32_t planes, uint32_t dotMask, const int32_t* positions, uint8_t* bytes,
               uint8_t* const* sources, int32_t count, int32_t lines) {
    uint32_t mask = 0;
    for (int32_t n = 0; n < count; ++n) mask |= dotMask << positions[n];
    for (int32_t j = 0; j < lines; ++j) {
        for (int32_t k = 0; k < planes; ++k) {
            uint8_t& byte = bytes[2 * k + j];
            byte = static_cast<uint8_t>((byte & ~mask) | (*sources[2 * k + j] & mask));
        }
    }
}

void MergeLineBits(int32_t planeCount, uint32_t dotMask, uint32_t* words, uint8_t* const* planes,
                   int32_t count, const int32_t* positions, int32_t lines) {
    uint8_t bytes[16];
    for (int32_t i = 0; i < 2 * planeCount; ++i) bytes[i] = static_cast<uint8_t>(words[i]);
    MergeBits(planeCount, dotMask, positions, bytes, planes, count, lines);
    for (int32_t i = 0; i < 2 * planeCount; ++i) words[i] = bytes[i];
}
}  // namespace

void HtMergeBits(const int32_t* positions, uint8_t bytes[16], uint8_t* const sources[16], int32_t count,
                 int32_t lines) {
    MergeBits(8, 1, positions, bytes, sources, count, lines);
}

void HtMergeBits2(const int32_t* positions, uint8_t bytes[16], uint8_t* const sources[16], int32_t count,
                  int32_t lines) {
    MergeBits(8, 3, positions, bytes, sources, count, lines);
}

void Ht1MergeBits4(const int32_t* positions, uint8_t bytes[8], uint8_t* const sources[8], int32_t count,
                   int32_t lines) {
    MergeBits(4, 1, positions, bytes, sources, count, lines);
}

void Ht1MergeBits2Bit4(const int32_t* positions, uint8_t bytes[8], uint8_t* const sources[8], int32_t count,
                       int32_t lines) {
    MergeBits(4, 3, positions, bytes, sources, count, lines);
}

void Ht1MergeLineBits4(uint32_t words[8], uint8_t* const planes[8], int32_t count, const int32_t* positions,
                       int32_t lines) {
    MergeLineBits(4, 1, words, planes, count, positions, lines);
}

void Ht1MergeLineBits2Bit4(uint32_t words[8], uint8_t* const planes[8], int32_t count,
                           const int32_t* positions, int32_t lines) {
    MergeLineBits(4, 3, words, planes, count, positions, lines);
}

void Ht1MergeLineBits8(uint32_t words[16], uint8_t* const planes[16], int32_t count, const int32_t* positions,
                       int32_t lines) {
    MergeLineBits(8, 1, words, planes, count, positions, lines);
}

void Ht1MergeLineBits2Bit8(uint32_t words[16], uint8_t* const planes[16], int32_t count,
                           const int32_t* positions, int32_t lines) {
    MergeLineBits(8, 3, words, planes, count, positions, lines);
}

uint32_t Ht1Random24(Ht1State* state) {
    uint32_t v = Ht1Random(state);
    while (v < (1u << 24)) v = 17u * v - 1u;
    return v;
}

}  // namespace kernels1
