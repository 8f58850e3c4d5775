#pragma once
// The H = 4V diffusion layer is shared with the method-2 kernels; the names the method-1 kernels
// and their tests use for it and its routing tables.

#include "kernels2/ht_diffusion_4x1.h"

namespace kernels1 {

using Ht1Share = kernels2::HtShare;
using Ht1WideCarry = kernels2::HtWideCarry;
using Ht1ErrorLayer4x1 = kernels2::HtErrorLayer4x1;
using Ht1SingleRoute = kernels2::HtSingleRoute4x1;
using Ht1DenseRoute = kernels2::HtDenseRoute4x1;
using Ht1DenseTo = kernels2::HtDenseTo4x1;
using enum kernels2::HtDenseTo4x1;
inline constexpr int32_t kHt1SingleBands = kernels2::kHtSingleBands4x1;
inline constexpr int32_t kHt1DenseBands = kernels2::kHtDenseBands4x1;
inline constexpr int32_t kHt1SingleRows = kernels2::kHtSingleRows4x1;
inline constexpr int32_t kHt1DenseDestinations = kernels2::kHtDenseDestinations4x1;
inline constexpr const auto& kHt1SingleBandEnd = kernels2::kHtSingleBandEnd4x1;
inline constexpr const auto& kHt1DenseBandEnd = kernels2::kHtDenseBandEnd4x1;
inline constexpr const auto& kHt1SingleRowOffset = kernels2::kHtSingleRowOffset4x1;
inline constexpr const auto& kHt1SingleRoutes = kernels2::kHtSingleRoutes4x1;
inline constexpr const auto& kHt1DenseRoutes = kernels2::kHtDenseRoutes4x1;
inline constexpr int32_t Ht1ShareOf(const Ht1Share& s, int32_t e) {
    return kernels2::HtShareOf(s, e);
}

}  // namespace kernels1
