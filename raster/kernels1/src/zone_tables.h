#pragma once
// Which dot table a column zone reads and how a blend zone mixes two tables.

#include <cstdint>

#include "kernels1/ht1_blocks.h"

namespace kernels1 {

using kernels2::HtMix;
using kernels2::HtZoneTableA;
using kernels2::HtZoneTableB;
using kernels2::HtZoneWeight;

inline Ht1Triple Ht1MixTriple(const Ht1LevelRecord& a, const Ht1LevelRecord& b, int32_t weightB) {
    return {HtMix(a.t0, b.t0, weightB), HtMix(a.t1, b.t1, weightB), HtMix(a.t2, b.t2, weightB)};
}

inline Ht1Triple Ht1TripleOf(const Ht1LevelRecord& a) {
    return {a.t0, a.t1, a.t2};
}

}  // namespace kernels1
