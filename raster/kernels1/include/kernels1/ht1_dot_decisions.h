#pragma once
// The dot-by-dot decisions of a 2 x 2 block and the spread of its errors, shared with the method-2
// kernels; the names the method-1 layers use for them.

#include "kernels1/ht1_blocks.h"
#include "kernels2/ht_diffusion.h"

namespace kernels1 {

inline constexpr int32_t kHt1FullBlock = kernels2::kHtFullGroup;
using Ht1ErrorCarry = kernels2::HtErrorCarry;
using Ht1Form = kernels2::HtForm;
using Ht1Decisions = kernels2::HtDecisions;
using kernels2::HtSetMasks;
template <Ht1Form kForm>
inline uint32_t Ht1DecideBlock(Ht1ErrorCarry& c, int32_t* row, int32_t x, const int32_t a[4],
                               const Ht1Decisions& d) {
    return kernels2::HtDecideBlock<kForm>(c, row, x, a, d);
}
template <class Pass>
inline void Ht1EmptyBlock(Ht1ErrorCarry& c, int32_t* r, int32_t& emptyCount, Pass&& pass) {
    kernels2::HtEmptyBlock(c, r, emptyCount, pass);
}
inline int32_t Ht1Boost(uint32_t random) {
    return kernels2::HtBoost(random);
}
inline int32_t Ht1Jitter(uint32_t random) {
    return kernels2::HtJitter(random);
}

}  // namespace kernels1
