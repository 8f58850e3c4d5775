/*
 * Registers the plug-in's kernels in the engine's dispatch, keyed by output bits and resolution
 * ratio, with the ink count as a further key for method 1.
 */
#include "kernel_groups.h"

#include "engine/dispatch.h"
#include "engine/ht_support.h"
#include "kernels1/ht1_groups.h"
#include "kernels2/ht2_kernels.h"

void InstallHalftoneKernels() {
    // The first three arguments must agree with the kernel's name: Ht1Band2Bit1x2Ink8 goes under 2
    // bits, kRatioVDouble and 8 inks. The vertical double and horizontal quad ratios are
    // registered for two bits only.
    Ht1SetBandGroup(1, kRatioEqual, 4, kernels1::Ht1Band1Bit1x1Ink4);
    Ht1SetBandGroup(2, kRatioEqual, 4, kernels1::Ht1Band2Bit1x1Ink4);
    Ht1SetBandGroup(1, kRatioEqual, 8, kernels1::Ht1Band1Bit1x1Ink8);
    Ht1SetBandGroup(2, kRatioEqual, 8, kernels1::Ht1Band2Bit1x1Ink8);
    Ht1SetBandGroup(2, kRatioVDouble, 4, kernels1::Ht1Band2Bit1x2Ink4);
    Ht1SetBandGroup(2, kRatioVDouble, 8, kernels1::Ht1Band2Bit1x2Ink8);
    Ht1SetBandGroup(1, kRatioHDouble, 4, kernels1::Ht1Band1Bit2x1Ink4);
    Ht1SetBandGroup(1, kRatioHDouble, 8, kernels1::Ht1Band1Bit2x1Ink8);
    Ht1SetBandGroup(2, kRatioHDouble, 4, kernels1::Ht1Band2Bit2x1Ink4);
    Ht1SetBandGroup(2, kRatioHDouble, 8, kernels1::Ht1Band2Bit2x1Ink8);
    Ht1SetBandGroup(2, kRatioHQuad, 4, kernels1::Ht1Band2Bit4x1Ink4);
    Ht1SetBandGroup(2, kRatioHQuad, 8, kernels1::Ht1Band2Bit4x1Ink8);
    // Method 2 takes no ink count, so one set serves each pair of bits and ratio.
    Ht2SetBandSet(1, kHt2RatioEqual, kernels2::Ht2Band1Bit1x1);
    Ht2SetBandSet(2, kHt2RatioEqual, kernels2::Ht2Band2Bit1x1);
    Ht2SetBandSet(1, kHt2RatioHDouble, kernels2::Ht2Band1Bit2x1);
    Ht2SetBandSet(2, kHt2RatioHDouble, kernels2::Ht2Band2Bit2x1);
    Ht2SetBandSet(2, kHt2RatioHQuad, kernels2::Ht2Band2Bit4x1);
}
