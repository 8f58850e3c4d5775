// Pipeline A's cell kernels on the shared diffusion core. One call halftones one row pair of one
// plane: an odd leading column is screened alone, then every 2 x 2 cell runs the member's error
// layers (two-bit members: large dots from the screen first, then a medium and a small layer on
// the records' medium and any-size amounts). The noise is one generator word a call.

#include <algorithm>
#include <cstdint>

#include "engine/ht2_object.h"
#include "fe_engine/pa_kernels.h"
#include "kernels1/ht1_call_noise.h"
#include "kernels1/ht1_diffusion_core.h"
#include "kernels2/ht_diffusion.h"
#include "kernels2/ht_diffusion_2x1.h"
#include "kernels2/ht_diffusion_4x1.h"
#include "kernels2/ht_dot_words.h"

namespace familye {

namespace {

using kernels1::Ht1Triple;
using kernels2::HtDecisions;
using kernels2::HtForm;

// Bumped thresholds of a cell decided dot by dot: a position is bumped when the hit history meets its
// mask; positions in `orRare` also whenever the nibble is rare (one value in eight), positions in
// `andOften` only when the nibble is often (bits 1-2 not both 0).
HtForm Bumps(HtDecisions& d, HtForm form, const uint32_t (&masks)[4], uint32_t orRare, uint32_t andOften,
             uint32_t nibble) {
    const bool rare = (nibble & 14u) == 0;
    const bool often = (nibble & 6u) != 0;
    kernels2::HtSetMasks(d, masks[0], masks[1], masks[2], masks[3]);
    d.forced = rare ? orRare : 0;
    d.barred = often ? 0 : andOften;
    return form;
}

// The three dot-by-dot tiers of the 1 : 1 rule (UL, UR, LL, LR as bits 0-3), which the 2 : 1 rule
// also runs at its own boundaries.
HtForm DotByDot(HtDecisions& d, HtForm form, uint32_t nibble) {
    static constexpr uint32_t kP[4] = {0x111, 0x222, 0x444, 0x888};
    static constexpr uint32_t kR[4] = {0x11, 0x22, 0x44, 0x88};
    switch (form) {
        case HtForm::kP:
            return Bumps(d, form, kP, 0b1101, 0b0010, nibble);
        case HtForm::kQ:
            return Bumps(d, form, kP, 0b1011, 0b0100, nibble);
        default:
            return Bumps(d, form, kR, 0b1111, 0, nibble);
    }
}

// 1 : 1. A light cell's dot at UL spreads its error one reach farther.
struct Rules1to1 {
    static constexpr bool kFartherAtFirst = true;
    static HtForm Shape(HtDecisions& d, int32_t sum, uint32_t nibble) {
        return DotByDot(d, sum <= 1536 ? HtForm::kP : sum <= 3392 ? HtForm::kQ : HtForm::kR, nibble);
    }
};

// 2 : 1. Light cells up to kLight place one dot; the middle tier up to 832 tests the cell against the
// bare threshold and then each dot, bumped by five cells of history only when the nibble is often.
template <int32_t kLight>
struct Rules2to1 {
    static constexpr int32_t kSingleDotMax = kLight;
    static constexpr bool kFartherAtFirst = true;
    static constexpr bool kJitteredGroupTest = false;
    static HtForm Shape(HtDecisions& d, int32_t sum, uint32_t nibble) {
        if (sum <= 832) {
            static constexpr uint32_t kMiddle[4] = {0x11111, 0x22222, 0x44444, 0x88888};
            return Bumps(d, HtForm::kLight, kMiddle, 0, 0b1111, nibble);
        }
        return DotByDot(d, sum <= 2560 ? HtForm::kP : sum <= 3072 ? HtForm::kQ : HtForm::kR, nibble);
    }
};

using Layer1to1 = kernels2::HtErrorLayerEqual<Rules1to1>;
template <int32_t kLight>
using Layer2to1 = kernels2::HtErrorLayer2x1<Rules2to1<kLight>>;
using Layer4to1 = kernels2::HtErrorLayer4x1;

// One bit: the any-size amount in one layer. Two bits: medium (code 2), then small (code 1).
constexpr kernels1::Ht1CellPasses kPasses1Bit{-1, 0, 1, {kernels1::kHt1AmountAny, 0}, {1, 0}};
constexpr kernels1::Ht1CellPasses kPasses2Bit{
    -1, 0, 2, {kernels1::kHt1AmountMedium, kernels1::kHt1AmountAny}, {2, 1}};

// The output words of a call; dots past the call's last column stay clear.
template <int32_t kBits>
struct CallWords : kernels2::HtDotWords<kBits> {
    using Words = kernels2::HtDotWords<kBits>;
    int32_t dot;    // output position of the cell's left column
    int32_t limit;  // first position past the call

    CallWords(const uint32_t start[2], uint8_t* const lines[2], int32_t firstDot, int32_t end)
        : Words(start, lines, firstDot), dot(firstDot), limit(end) {}
    void Set(int32_t i, uint32_t code) {
        if (dot + (i & 1) < limit) Words::Set(i, code);
    }
    void EndStep() {
        Words::EndStep();
        dot += 2;
    }
};

// The first `phase` dots of a line's first byte, where the words keep them.
template <int32_t kBits>
uint32_t KeptDots(const uint8_t* line, int32_t phase) {
    return phase == 0 ? 0u : line[0] & (0xFFu << (8 - kBits * phase)) & 0xFFu;
}

// The four level records of cell k, UL, UR, LL, LR.
template <bool kWide>
void CellTriples(const int32_t* records, const uint32_t* input, const int32_t* curve, int32_t k, Ht1Triple t[4]) {
    int32_t index[4];
    if constexpr (kWide) {
        const uint32_t samples[4] = {input[2 * k] >> 16, input[2 * k] & 0xFFFFu, input[2 * k + 1] >> 16,
                                     input[2 * k + 1] & 0xFFFFu};
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t hi = static_cast<int32_t>(samples[i] >> 8);
            const int32_t lo = static_cast<int32_t>(samples[i] & 255u);
            const int32_t v = hi == 255 ? curve[255] : curve[hi] + (curve[hi + 1] - curve[hi]) * lo / 256;
            index[i] = std::clamp(v, 0, kPipelineAWideRecords - 1);
        }
    } else {
        for (int32_t i = 0; i < 4; ++i) index[i] = static_cast<int32_t>((input[k] >> (24 - 8 * i)) & 255u);
    }
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t* r = records + static_cast<ptrdiff_t>(index[i]) * kPipelineARecordValues;
        t[i] = Ht1Triple{r[0], r[1], r[2]};
    }
}

// Screen entries of a cell: UL, LL, UR, LR at index + 0..3.
constexpr int32_t kScreenEntry[4] = {0, 2, 1, 3};

// The dot a screen gives position i: 1 bit, any size; 2 bits, large, medium or small by the amount
// its threshold lies below.
template <int32_t kBits>
uint32_t ScreenCode(const ScreenSlot& screen, int32_t index, int32_t i, const Ht1Triple& t) {
    const auto threshold = static_cast<uint32_t>(screen.thresholds[index + kScreenEntry[i]]);
    if constexpr (kBits == 1) {
        return threshold < static_cast<uint32_t>(t.t0) ? 1u : 0u;
    } else {
        if (threshold < static_cast<uint32_t>(t.t2)) return 3;
        if (threshold < static_cast<uint32_t>(t.t1)) return 2;
        return threshold < static_cast<uint32_t>(t.t0) ? 1u : 0u;
    }
}

template <class Layer, int32_t kBits, bool kWide>
void RunKernel(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,
               const ScreenSlot* screen, int32_t xStart, int32_t count, int32_t phase, int32_t screenIndex,
               RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane) {
    int32_t* smallRow = set->smallRows[plane];
    Layer layers[2] = {Layer(kBits == 2 ? set->mediumRows[plane] : smallRow, kBits == 1), Layer(smallRow, true)};
    kernels1::Ht1WordPerCall noise(RandomNext(random), kBits);

    uint8_t* const lines[2] = {upper, lower};
    const uint32_t start[2] = {KeptDots<kBits>(upper, phase), KeptDots<kBits>(lower, phase)};
    const int32_t firstDot = phase & ~1;
    CallWords<kBits> out(start, lines, firstDot, phase + count);
    kernels1::Ht1DiffusionCore core(kBits == 2 ? kPasses2Bit : kPasses1Bit, layers, out, noise, nullptr, 0, 0,
                                    set->levels);

    int32_t cell = firstDot / 2;
    int32_t index = screenIndex;
    Ht1Triple t[4];
    if ((phase & 1) != 0) {
        // The leading column is the right half of its cell and takes the screen alone.
        if (count > 0 && screen) {
            CellTriples<kWide>(records, input, curve, cell, t);
            out.Set(1, ScreenCode<kBits>(*screen, index, 1, t[1]));
            out.Set(3, ScreenCode<kBits>(*screen, index, 3, t[3]));
            index = PipelineAScreenAdvance(*screen, index);
        }
        out.EndStep();
        ++cell;
    }

    const int32_t end = xStart + count;
    int32_t finished = 2;  // where the last carries go when no cell runs: entries 0 and 1
    for (int32_t x = xStart + (phase & 1); x < end; x += 2, ++cell) {
        CellTriples<kWide>(records, input, curve, cell, t);
        uint32_t large = 0;
        if (kBits == 2 && screen) {
            for (int32_t i = 0; i < 4; ++i) {
                if (ScreenCode<kBits>(*screen, index, i, t[i]) == 3) {
                    out.Set(i, 3);
                    large |= 1u << i;
                }
            }
            index = PipelineAScreenAdvance(*screen, index);
        }
        core.Layers(x, t, large);
        out.EndStep();
        finished = x + 2;
    }
    for (int32_t l = 0; l < kBits; ++l) layers[l].Finish(finished);
    out.Finish(count, phase);
}

}  // namespace

#define FAMILYE_PA_KERNEL(name, Layer, bits, wide)                                                              \
    void name(uint8_t* upper, uint8_t* lower, const int32_t* records, const uint32_t* input,                   \
              const ScreenSlot* screen, int32_t x, int32_t count, int32_t phase, int32_t screenIndex,           \
              RandomState* random, PipelineAKernelSet* set, const int32_t* curve, int32_t plane) {             \
        RunKernel<Layer, bits, wide>(upper, lower, records, input, screen, x, count, phase, screenIndex, random, \
                                     set, curve, plane);                                                       \
    }

FAMILYE_PA_KERNEL(PipelineAKernel1Bit1to1, Layer1to1, 1, false)
FAMILYE_PA_KERNEL(PipelineAKernel1Bit1to1Wide, Layer1to1, 1, true)
FAMILYE_PA_KERNEL(PipelineAKernel1Bit2to1, Layer2to1<575>, 1, false)
FAMILYE_PA_KERNEL(PipelineAKernel1Bit2to1Wide, Layer2to1<575>, 1, true)
FAMILYE_PA_KERNEL(PipelineAKernel2Bit1to1, Layer1to1, 2, false)
FAMILYE_PA_KERNEL(PipelineAKernel2Bit1to1Wide, Layer1to1, 2, true)
FAMILYE_PA_KERNEL(PipelineAKernel2Bit2to1, Layer2to1<576>, 2, false)
FAMILYE_PA_KERNEL(PipelineAKernel2Bit2to1Wide, Layer2to1<576>, 2, true)
FAMILYE_PA_KERNEL(PipelineAKernel2Bit4to1, Layer4to1, 2, false)
FAMILYE_PA_KERNEL(PipelineAKernel2Bit4to1Wide, Layer4to1, 2, true)

#undef FAMILYE_PA_KERNEL

PipelineAPlaneRoutine PipelineAKernelFor(Ht2RatioCode ratio, int32_t bits, bool wide, int32_t levels[256]) {
    PipelineAPlaneRoutine kernel = nullptr;
    if (bits == 1 && ratio == kHt2RatioEqual) {
        kernel = wide ? PipelineAKernel1Bit1to1Wide : PipelineAKernel1Bit1to1;
    } else if (bits == 1 && ratio == kHt2RatioHDouble) {
        kernel = wide ? PipelineAKernel1Bit2to1Wide : PipelineAKernel1Bit2to1;
    } else if (bits == 2 && ratio == kHt2RatioEqual) {
        kernel = wide ? PipelineAKernel2Bit1to1Wide : PipelineAKernel2Bit1to1;
    } else if (bits == 2 && ratio == kHt2RatioHDouble) {
        kernel = wide ? PipelineAKernel2Bit2to1Wide : PipelineAKernel2Bit2to1;
    } else if (bits == 2 && ratio == kHt2RatioHQuad) {
        kernel = wide ? PipelineAKernel2Bit4to1Wide : PipelineAKernel2Bit4to1;
    }
    if (kernel) Ht2MakeRatioCurve(ratio, bits, levels);
    return kernel;
}

}  // namespace familye
