#pragma once
// Which dot table a column zone reads and how a blend zone mixes two tables.

#include <cstdint>

#include "kernels1/ht1_blocks.h"

namespace kernels1 {

// Zone z reads table A (flat zones) or blends from table A toward table B: A = {0, 0, M, M, 0},
// B = {0, M, M, 0, 0} for line kind M.
inline int32_t Ht1ZoneTableA(int32_t zone, int32_t lineKind) {
    return zone == 2 || zone == 3 ? lineKind : 0;
}
inline int32_t Ht1ZoneTableB(int32_t zone, int32_t lineKind) {
    return zone == 1 || zone == 2 ? lineKind : 0;
}

// Blend weight out of 32 of a column `offset` pixels into a blend zone (a non-empty blend zone
// always has its width).
inline int32_t Ht1ZoneWeight(int32_t offset, int32_t width) {
    return offset * 32 / width;
}

inline int32_t Ht1Mix(int32_t a, int32_t b, int32_t weightB) {
    return (a * (32 - weightB) + b * weightB) / 32;
}

inline Ht1Triple Ht1MixTriple(const Ht1LevelRecord& a, const Ht1LevelRecord& b, int32_t weightB) {
    return {Ht1Mix(a.t0, b.t0, weightB), Ht1Mix(a.t1, b.t1, weightB), Ht1Mix(a.t2, b.t2, weightB)};
}

inline Ht1Triple Ht1TripleOf(const Ht1LevelRecord& a) {
    return {a.t0, a.t1, a.t2};
}

}  // namespace kernels1
