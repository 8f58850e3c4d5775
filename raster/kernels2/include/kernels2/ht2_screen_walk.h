#pragma once
// The walk of a method-2 plane kernel over a band: two columns of two lines a group, zone by zone,
// with the four pixels' levels (flat zones from one table, transition zones blended toward the
// line's table), and the ordered screening of each group against the tiled threshold matrix. The
// engine core's plane kernels and the family kernels built on them differ only in where the levels,
// zones and input come from, which are parameters here.

#include <cstdint>
#include <type_traits>

#include "engine/ht2_object.h"
#include "kernels2/ht_blocks.h"
#include "kernels2/ht_dot_words.h"
#include "kernels2/ht_screen_block.h"

namespace kernels2 {

// Matrix entries of A, B, C, D from a group's index: rows are stored in interleaved pairs.
inline constexpr int32_t kHtGroupOffset[4] = {0, 2, 1, 3};

// The four values of group g: luminance bytes A = 3, B = 2, C = 1, D = 0 of one word, or the high
// and low halves of the line-1 and line-2 sample words.
struct HtLuminanceInput {
    const uint32_t* words;
    void Values(int32_t g, uint32_t v[4]) const {
        const uint32_t w = words[g];
        v[0] = w >> 24;
        v[1] = (w >> 16) & 0xFF;
        v[2] = (w >> 8) & 0xFF;
        v[3] = w & 0xFF;
    }
};
struct HtSampleInput {
    const uint32_t* words;
    void Values(int32_t g, uint32_t v[4]) const {
        const uint32_t line1 = words[2 * g];
        const uint32_t line2 = words[2 * g + 1];
        v[0] = line1 >> 16;
        v[1] = line1 & 0xFFFF;
        v[2] = line2 >> 16;
        v[3] = line2 & 0xFFFF;
    }
};

inline int32_t HtMixLevel(int32_t a, int32_t b, int32_t w) {
    return HtMix(a, b, w);
}
inline HtTriple HtMixLevel(const HtTriple& a, const HtTriple& b, int32_t w) {
    return {HtMix(a.t0, b.t0, w), HtMix(a.t1, b.t1, w), HtMix(a.t2, b.t2, w)};
}

// Where a walk runs: the band's clipped zones, the line's zones (their starts weigh a transition
// zone's blend) and the line's kind. Zone is any {start, end, width or length, flag} record; the
// accessors below read both forms.
inline int32_t HtZoneSpan(const Ht2Zone& z) {
    return z.width;
}
inline bool HtZoneFlat(const Ht2Zone& z) {
    return z.isFlat != 0;
}
template <class Zone>
struct HtWalk {
    const Zone* clipped;
    const Zone* lineZones;
    int32_t lineKind;
};

// Calls step(x, levels) for every group of the clipped zones; returns the number of groups.
template <class Zone, class Tables, class Input, class Step>
int32_t HtWalkGroups(const HtWalk<Zone>& walk, const Tables& tables, const Input& input, Step&& step) {
    using Level = std::decay_t<decltype(tables.Level(0, 0))>;
    int32_t g = 0;
    for (int32_t z = 0; z < 5; ++z) {
        const Zone& zone = walk.clipped[z];
        if (zone.start >= zone.end) continue;
        const int32_t base = HtZoneTableA(z, walk.lineKind);
        const int32_t target = HtZoneTableB(z, walk.lineKind);
        const int32_t start = walk.lineZones[z].start;
        for (int32_t x = zone.start; x < zone.end; x += 2, ++g) {
            uint32_t v[4];
            input.Values(g, v);
            Level levels[4];
            if (HtZoneFlat(zone)) {
                for (int32_t i = 0; i < 4; ++i) levels[i] = tables.Level(base, v[i]);
            } else {
                const int32_t w = HtZoneWeight(x - start, HtZoneSpan(zone));
                for (int32_t i = 0; i < 4; ++i)
                    levels[i] = HtMixLevel(tables.Level(base, v[i]), tables.Level(target, v[i]), w);
            }
            step(x, levels);
        }
    }
    return g;
}

// Screens every group of the walk into `out`: the matrix index steps by one group (four entries)
// before each group and wraps with `mask` (W x H - 1); a matrix value equal to the level sets no dot.
template <int32_t kBits, class Zone, class Tables, class Input>
void HtScreenGroups(const HtWalk<Zone>& walk, const Tables& tables, const Input& input, const int16_t* matrix,
                    int32_t mask, int32_t matrixIndex, HtDotWords<kBits>& out) {
    int32_t i = matrixIndex;
    HtScreenBlock<kBits> block;
    HtWalkGroups(walk, tables, input, [&](int32_t, const auto* levels) {
        block.PutStep(levels);
        if (block.Full()) block.Flush(matrix, mask, i, out);
    });
    block.Flush(matrix, mask, i, out);
}

// Error diffusion of the walk's groups. Two bits: code 3 where the matrix is below the third level,
// then layer 0 places code 2 on the second levels and layer 1 code 1 on the first, each counting
// the positions that hold a larger dot by its own rule; one bit: layer 0 alone on the levels.
// bits(p) gives layer p's random bits for the group, in the order the layers run. Returns the left
// column of the last group, or -1 for a band without one.
template <int32_t kBits, class Layer, class Zone, class Tables, class Input, class Bits>
int32_t HtDiffuseGroups(const HtWalk<Zone>& walk, const Tables& tables, const Input& input,
                        const int16_t* matrix, int32_t mask, int32_t matrixIndex, const int32_t* curve,
                        Bits&& bits, Layer* passes, HtDotWords<kBits>& out) {
    int32_t i = matrixIndex;
    int32_t lastColumn = -1;
    HtWalkGroups(walk, tables, input, [&](int32_t x, const auto* t) {
        uint32_t occupied = 0;
        if constexpr (kBits == 2) {
            i = (i + 4) & mask;
            for (int32_t k = 0; k < 4; ++k) {
                if (matrix[i + kHtGroupOffset[k]] < t[k].t2) {
                    out.Set(k, 3);
                    occupied |= 1u << k;
                }
            }
        }
        for (int32_t p = 0; p < kBits; ++p) {
            const uint32_t random = bits(p);
            int32_t amounts[4];
            for (int32_t k = 0; k < 4; ++k) {
                if constexpr (kBits == 1) {
                    amounts[k] = t[k];
                } else {
                    amounts[k] = p == 0 ? t[k].t1 : t[k].t0;
                }
            }
            const uint32_t placed =
                passes[p].Marks(passes[p].Step(x, amounts, occupied, random, curve), occupied);
            const uint32_t code = kBits == 1 ? 1u : p == 0 ? 2u : 1u;
            for (int32_t k = 0; k < 4; ++k) {
                if (placed & (1u << k)) out.Set(k, code);
            }
            occupied |= placed;
        }
        lastColumn = x;
        out.EndStep();
    });
    return lastColumn;
}

}  // namespace kernels2
