// Dot positions, dot masks, the merge of the first output byte, line zones and the three-level
// compare of a group.

#include <algorithm>
#include <cstdint>

#include "kernels2/ht_blocks.h"

namespace kernels2 {

// Entry n is the bit of dot n in a word stored least significant byte first, with a byte's first
// dot in its top bit: dot 0 is bit 7, dot 8 is bit 15. The closing -1 ends the loops that build
// masks from the table.
const int32_t kHtPositions1Bit[33] = {7,  6,  5,  4,  3,  2,  1,  0,  15, 14, 13, 12, 11, 10, 9,  8, 23,
                                      22, 21, 20, 19, 18, 17, 16, 31, 30, 29, 28, 27, 26, 25, 24, -1};
const int32_t kHtPositions2Bit[17] = {6, 4, 2, 0, 14, 12, 10, 8, 22, 20, 18, 16, 30, 28, 26, 24, -1};

// Stops at the negative entry without writing a mask for it, so that slot keeps what the caller
// put there.
void HtBitMasks1(const int32_t* positions, uint32_t* masks) {
    for (int32_t n = 0; positions[n] >= 0; ++n) masks[n] = 1u << positions[n];
}

// The codes 1, 2 and 3 are shifted to the low bit of each dot's two-bit field: dot 4 at position
// 14 gives 0x4000, 0x8000 and 0xC000.
void HtBitMasks2(const int32_t* positions, uint32_t* small, uint32_t* medium, uint32_t* large) {
    for (int32_t n = 0; positions[n] >= 0; ++n) {
        small[n] = 1u << positions[n];
        medium[n] = 2u << positions[n];
        large[n] = 3u << positions[n];
    }
}

void HtMergeBitsOf(int32_t planes, int32_t bits, const int32_t* positions, uint8_t* bytes,
                   uint8_t* const* sources, int32_t count, int32_t lines) {
    const uint32_t dotMask = (1u << bits) - 1;
    uint32_t mask = 0;
    // Covers the dots to keep from the output: three one-bit dots give 0xE0, three two-bit dots
    // 0xFC. A count of 0 leaves the mask empty and the bytes as they were.
    for (int32_t n = 0; n < count; ++n) mask |= dotMask << positions[n];
    for (int32_t j = 0; j < lines; ++j) {
        for (int32_t k = 0; k < planes; ++k) {
            uint8_t& byte = bytes[2 * k + j];
            byte = static_cast<uint8_t>((byte & ~mask) | (*sources[2 * k + j] & mask));
        }
    }
}

// Must run before dots beyond the first byte are gathered, since the words come back with their
// upper 24 bits cleared. That holds for both lines of a plane, even when only one line is merged.
void HtMergeLineBitsOf(int32_t planes, int32_t bits, uint32_t* words, uint8_t* const* planeLines,
                       int32_t count, const int32_t* positions, int32_t lines) {
    uint8_t bytes[2 * kHtMaxPlanes];
    for (int32_t i = 0; i < 2 * planes; ++i) bytes[i] = static_cast<uint8_t>(words[i]);
    HtMergeBitsOf(planes, bits, positions, bytes, planeLines, count, lines);
    for (int32_t i = 0; i < 2 * planes; ++i) words[i] = bytes[i];
}

void HtMergeBits(const int32_t* positions, uint8_t bytes[16], uint8_t* const sources[16], int32_t count,
                 int32_t lines) {
    HtMergeBitsOf(8, 1, positions, bytes, sources, count, lines);
}

void HtMergeBits2(const int32_t* positions, uint8_t bytes[16], uint8_t* const sources[16], int32_t count,
                  int32_t lines) {
    HtMergeBitsOf(8, 2, positions, bytes, sources, count, lines);
}

// The band root calls this after thresholding a straddling group. At bit offset 3 that group fills
// dots 2 and 3; merging 3 dots puts the output's own dot 2 back and leaves dot 3, the band's
// first.
void Ht2MergeLineBits(uint32_t words[16], uint8_t* const planeLines[16], int32_t count,
                      const int32_t* positions, int32_t lines) {
    HtMergeLineBitsOf(8, 1, words, planeLines, count, positions, lines);
}

void Ht2MergeLineBits2(uint32_t words[16], uint8_t* const planeLines[16], int32_t count,
                       const int32_t* positions, int32_t lines) {
    HtMergeLineBitsOf(8, 2, words, planeLines, count, positions, lines);
}

void HtClearOutsideTheLine(int32_t* const* rowsA, int32_t* const* rowsB, int32_t rows, int32_t lineWidth) {
    // Groups are two columns wide, so an odd width is rounded up: at width 5, column 5 still
    // belongs to the last group and keeps its error, and clearing starts at column 6.
    const int32_t after = lineWidth + (lineWidth & 1);
    for (int32_t k = 0; k < rows; ++k) {
        for (int32_t* row : {rowsA[k], rowsB[k]}) {
            std::fill(row - kHtErrorRowMargin, row, 0);
            std::fill(row + after, row + after + kHtErrorRowMargin, 0);
        }
    }
}

int32_t HtLineZone(const int32_t bounds[6], int32_t y) {
    if (y < bounds[1]) return 0;
    if (y < bounds[2]) return 2;
    if (y < bounds[3]) return 1;
    if (y < bounds[4]) return 2;
    if (y < bounds[5]) return 0;
    return -1;
}

namespace {
// Matrix entries of A, B, C, D from a group's index: rows are stored in interleaved pairs.
constexpr int32_t kGroupOffset[4] = {0, 2, 1, 3};
}  // namespace

void HtThreshold1BitPlanes(const HtGroupPlanes& planes, int32_t HtTriple::*amount, uint32_t* words,
                           const int32_t* indexes, const int16_t* matrix, uint32_t mask0, uint32_t mask1) {
    for (int32_t plane = 0; plane < planes.count; ++plane) {
        const HtTriple* triples = planes.groups[planes.slots[plane]];
        for (int32_t i = 0; i < 4; ++i) {
            // The compare is strict, so a matrix value equal to the level sets no dot.
            if (matrix[indexes[plane] + kGroupOffset[i]] < triples[i].*amount) {
                words[2 * plane + i / 2] |= i % 2 == 0 ? mask0 : mask1;
            }
        }
    }
}

void HtThreshold2BitPlanes(const HtGroupPlanes& planes, uint32_t* words, const uint32_t* large,
                           const uint32_t* medium, const uint32_t* small, const int32_t* indexes,
                           const int16_t* matrix) {
    for (int32_t plane = 0; plane < planes.count; ++plane) {
        const HtTriple* triples = planes.groups[planes.slots[plane]];
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t m = matrix[indexes[plane] + kGroupOffset[i]];
            const int32_t column = i % 2;
            uint32_t& word = words[2 * plane + i / 2];
            // Largest level first, and at most one code per dot: ORing small and medium together
            // would read as large. With t2 = 20, t1 = 60 and t0 = 120, a matrix value of 50 gives
            // a medium dot and 120 gives none.
            if (m < triples[i].t2) {
                word |= large[column];
            } else if (m < triples[i].t1) {
                word |= medium[column];
            } else if (m < triples[i].t0) {
                word |= small[column];
            }
        }
    }
}

void HtThreshold2BitOf(int32_t planes, uint32_t* words, const HtLevelGroups groups, const uint32_t* large,
                       const uint32_t* medium, const uint32_t* small, const int32_t indexes[8],
                       const int16_t* matrix) {
    HtThreshold2BitPlanes({planes, kHtPlaneSlot, groups}, words, large, medium, small, indexes, matrix);
}

// Each mask pointer addresses two neighbouring dots, left column first; the band root passes the
// tables advanced to the dot before the band's start.
void Ht2Threshold2Bit(uint32_t words[16], const HtLevelGroups groups, const uint32_t* large,
                      const uint32_t* medium, const uint32_t* small, const int32_t indexes[8],
                      const int16_t* matrix) {
    HtThreshold2BitOf(8, words, groups, large, medium, small, indexes, matrix);
}

}  // namespace kernels2
