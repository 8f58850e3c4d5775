#pragma once
// Building blocks that every halftone kernel library shares: dot positions and masks, the merge of
// the first output byte, line and column zones, the matrix walk, the step pattern, the plane
// pointers, the three-level compare of a group and the luminance of a colour pixel.
//
// A group is two columns of a band's two lines: A (line 1, x), B (line 1, x+1), C (line 2, x),
// D (line 2, x+1). Levels are on the scale 4080 = one full dot.

#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/ht2_object.h"
#include "engine/ht_support.h"
#include "engine/status.h"

namespace kernels2 {

inline constexpr int32_t kHtFullDot = 4080;
inline constexpr int32_t kHtFullGroup = 4 * kHtFullDot;

// Plane k reads its tables from slot kHtPlaneSlot[k]; no plane reads slot 8.
inline constexpr int32_t kHtPlaneSlot[8] = {1, 2, 3, 0, 4, 5, 6, 7};

// Bit positions of the dots of a 32-bit output word, ended by -1; the first dot in the top bits of
// the word's first (least significant) byte.
extern const int32_t kHtPositions1Bit[33];
extern const int32_t kHtPositions2Bit[17];

using HtTriple = Ht2Triple;
// Levels of a group: per table slot the triples of A, B, C, D.
using HtLevelGroups = HtTriple[9][4];

// Dot masks: mask[n] = 1 << positions[n] (and 2 <<, 3 << for two bits) up to the ending -1.
// The caller clears the arrays first, so the entries after the last position stay 0.
void HtBitMasks1(const int32_t* positions, uint32_t* masks);
void HtBitMasks2(const int32_t* positions, uint32_t* small, uint32_t* medium, uint32_t* large);

// Replaces the first count positions of each plane byte (line j below lines, plane k below planes)
// by those of the byte sources[2k + j] points to; a dot is `bits` bits wide (1 or 2).
void HtMergeBitsOf(int32_t planes, int32_t bits, const int32_t* positions, uint8_t* bytes,
                   uint8_t* const* sources, int32_t count, int32_t lines);
// The most planes a first-group block takes.
inline constexpr int32_t kHtMaxPlanes = 10;
// The low byte of each accumulator takes its first count positions from the plane line's first
// byte; the upper 24 bits become 0. Up to kHtMaxPlanes planes.
void HtMergeLineBitsOf(int32_t planes, int32_t bits, uint32_t* words, uint8_t* const* planeLines,
                       int32_t count, const int32_t* positions, int32_t lines);
void HtMergeBits(const int32_t* positions, uint8_t bytes[16], uint8_t* const sources[16], int32_t count,
                 int32_t lines);
void HtMergeBits2(const int32_t* positions, uint8_t bytes[16], uint8_t* const sources[16], int32_t count,
                  int32_t lines);
void Ht2MergeLineBits(uint32_t words[16], uint8_t* const planeLines[16], int32_t count,
                      const int32_t* positions, int32_t lines);
void Ht2MergeLineBits2(uint32_t words[16], uint8_t* const planeLines[16], int32_t count,
                       const int32_t* positions, int32_t lines);

// Spreads send error past either end of the line into cells no group reads: up to
// kHtErrorRowMargin cells before column 0 and after the line's even width, which every error row
// has room for. Cleared at every band so that the error cannot pile up there.
inline constexpr int32_t kHtErrorRowMargin = 30;
void HtClearOutsideTheLine(int32_t* const* rowsA, int32_t* const* rowsB, int32_t rows, int32_t lineWidth);

// Line kind of line y from bounds 1..5: 0 edge, 2 blend, 1 body, 2 blend, 0 edge, -1 past them.
int32_t HtLineZone(const int32_t bounds[6], int32_t y);

// The planes of a first-group compare: plane p reads the group of table slot slots[p] and the
// matrix from indexes[p], and ORs its dots into words 2p (A, B) and 2p + 1 (C, D). A family with
// more planes or slots than the eight-plane layout hands in its own.
struct HtGroupPlanes {
    int32_t count;
    const int32_t* slots;
    const HtTriple (*groups)[4];
};

// One bit: a dot where the matrix value is below the position's `amount` of its triple; mask0 for
// A and C, mask1 for B and D.
void HtThreshold1BitPlanes(const HtGroupPlanes& planes, int32_t HtTriple::*amount, uint32_t* words,
                           const int32_t* indexes, const int16_t* matrix, uint32_t mask0, uint32_t mask1);
// Two bits: code 3 where the matrix value is below the third level, else 2 below the second, else 1
// below the first; the mask pointers point at the group's first position.
void HtThreshold2BitPlanes(const HtGroupPlanes& planes, uint32_t* words, const uint32_t* large,
                           const uint32_t* medium, const uint32_t* small, const int32_t* indexes,
                           const int16_t* matrix);
// The two-bit compare of the first `planes` planes of the eight-plane layout.
void HtThreshold2BitOf(int32_t planes, uint32_t* words, const HtLevelGroups groups, const uint32_t* large,
                       const uint32_t* medium, const uint32_t* small, const int32_t indexes[8],
                       const int16_t* matrix);
void Ht2Threshold2Bit(uint32_t words[16], const HtLevelGroups groups, const uint32_t* large,
                      const uint32_t* medium, const uint32_t* small, const int32_t indexes[8],
                      const int16_t* matrix);

// Matrix entry of column x + dx on line y + dy (width first), the eight planes' indexes before the
// first group, and the step to the next group.
inline int32_t HtMatrixIndex(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dx, int32_t dy) {
    return Ht1MatrixPos(x, y, width, height, dx, dy);
}
// header: width, height, one unused word, then the x and y shift of planes 0-7.
inline void HtMatrixStarts(int32_t lineNumber, const int32_t header[19], int32_t startX, int32_t out[8]) {
    Ht1SetMatrixOffsets(out, header[0], header[1], header + 3, startX, lineNumber);
}
inline void HtStepMatrixIndex(int32_t indexes[8], int32_t mask) {
    Ht1WrapMatrixOffsets(indexes, mask);
}
// Input pixels each group of a step cycle consumes (2, 1 or 0), ended by -1.
inline void HtStepPattern(int32_t mode, int32_t out[9]) {
    Ht1GetStepCycle(mode, out);
}
// out[2k + j] = outputLines[j] + k x planeBytes for plane k below inkCount (6, 7 or 8).
inline void HtPlaneOffsets(uint8_t* const* outputLines, int32_t planeBytes, int32_t lineCount,
                           uint8_t* out[16], int32_t inkCount) {
    if (inkCount < 6 || inkCount > 8) {
        for (int32_t i = 0; i < 16; ++i) out[i] = nullptr;
        return;
    }
    Ht1SetChannelOffsets(out, outputLines, planeBytes, lineCount, inkCount);
}

// Luminance of a pixel of three colour bytes.
inline uint32_t HtLuminance(const uint8_t* pixel) {
    return (30u * pixel[0] + 59u * pixel[1] + 11u * pixel[2]) / 100u;
}

// Column zones {start, end, width, isFlat} of a line of even width w from the four zone widths.
template <class Zone>
void HtColumnZones(Zone z[5], int32_t w, int32_t left, int32_t leftBlend, int32_t right, int32_t rightBlend) {
    z[0] = {0, left, left, 1};
    z[1] = {left, left + leftBlend, leftBlend, 0};
    z[4] = {w - right, w, right, 1};
    z[3] = {w - right - rightBlend, w - right, rightBlend, 0};
    if (z[3].start < z[1].end) {
        z[2] = {0, 0, 0, 1};
    } else {
        z[2] = {z[1].end, z[3].start, z[3].start - z[1].end, 1};
    }
}

// Lengthens every odd zone by one column, moving the later non-empty zones right; then no zone
// ends past clampEnd.
template <class Zone>
void HtEvenZones(Zone zones[5], int32_t clampEnd = INT32_MAX) {
    for (int32_t i = 0; i < 5; ++i) {
        if (((zones[i].end - zones[i].start) & 1) == 0) continue;
        zones[i].end += 1;
        for (int32_t j = i + 1; j < 5; ++j) {
            if (zones[j].start != zones[j].end) {
                zones[j].start += 1;
                zones[j].end += 1;
            }
        }
    }
    for (int32_t i = 0; i < 5; ++i) {
        if (zones[i].end > clampEnd) zones[i].end = clampEnd;
    }
}

// The line's zones clipped to the columns x .. e of a line of even width w: 0, or 768 when x or e
// lies in no zone. clampEnd as for HtEvenZones.
template <class Zone>
int32_t HtClipZones(const Zone line[5], Zone zones[5], int32_t x, int32_t e, int32_t w,
                    int32_t clampEnd = INT32_MAX) {
    Zone bounds[5];
    memcpy(bounds, line, sizeof bounds);
    if (bounds[3].start < bounds[1].end) {
        // Overlapping transitions meet at their (even) middle.
        int32_t m = (bounds[1].end + bounds[3].start) / 2;
        if (m & 1) m += 1;
        bounds[1].end = m;
        bounds[3].start = m;
    }
    memcpy(zones, bounds, sizeof bounds);

    int32_t first = 0;
    while (first < 5 && !(bounds[first].start <= x && x < bounds[first].end)) ++first;
    if (first < 5) {
        for (int32_t z = 0; z < first; ++z) zones[z].start = zones[z].end = 0;
        zones[first].start = x;
    } else if (x == w) {
        for (int32_t z = 0; z < 5; ++z) zones[z].start = zones[z].end = e;
    } else {
        return kHtBadData;
    }

    int32_t last = 0;
    while (last < 5 && !(bounds[last].start < e && e <= bounds[last].end)) ++last;
    if (last < 5) {
        zones[last].end = e;
        for (int32_t z = last + 1; z < 5; ++z) zones[z].start = zones[z].end = 0;
    } else if (e == 0) {
        for (int32_t z = 0; z < 5; ++z) zones[z].start = zones[z].end = 0;
    } else {
        return kHtBadData;
    }
    HtEvenZones(zones, clampEnd);
    return 0;
}

// Which table a column zone reads: flat zones table A, blend zones from A toward B, by the column's
// distance from the zone's start: A = {0, 0, a, a, 0}, B = {0, a, a, 0, 0} for line table a.
inline int32_t HtZoneTableA(int32_t zone, int32_t lineKind) {
    return zone == 2 || zone == 3 ? lineKind : 0;
}
inline int32_t HtZoneTableB(int32_t zone, int32_t lineKind) {
    return zone == 1 || zone == 2 ? lineKind : 0;
}
// Blend weight out of 32 of a column `offset` columns into a blend zone of the given width.
inline int32_t HtZoneWeight(int32_t offset, int32_t width) {
    return offset * 32 / width;
}
inline int32_t HtMix(int32_t a, int32_t b, int32_t weightB) {
    return (a * (32 - weightB) + b * weightB) / 32;
}

// The line blend of a line y in a transition band: table 2 = HtMix(table from, table to, weight).
// In the upper band the blend goes from the edge table (0) at its first line toward the body
// table (1); in the lower band back from the body table to the edge table.
struct HtLineBlend {
    int32_t from;
    int32_t to;
    int32_t weight;
};
inline HtLineBlend HtLineBlendOf(const int32_t vZoneBounds[6], int32_t y, const int32_t vBlendBounds[6]) {
    const bool upper = y < vZoneBounds[2];
    const int64_t end = upper ? vBlendBounds[2] : vBlendBounds[4];
    const int64_t start = upper ? vBlendBounds[1] : vBlendBounds[3];
    const auto weight = static_cast<int32_t>((end - y) * 32 / (end - start));
    return upper ? HtLineBlend{1, 0, weight} : HtLineBlend{0, 1, weight};
}

}  // namespace kernels2
