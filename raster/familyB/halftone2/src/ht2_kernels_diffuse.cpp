// Family B's one-bit block diffusion at H = V and H = 2V and its mixed form (screened dots first,
// the diffusion counting them), and its two-bit diffusion at H = V, on the method-2 error layers. The family
// draws one word of its generator per call and four fresh noise bits per block.

#include "familyB/ht2_kernels.h"

#include "engine/shift_register.h"
#include "familyB/ht2_kernel_frame.h"
#include "kernels2/ht2_rules.h"
#include "kernels2/ht_diffusion_4x1.h"

namespace familyB {
namespace {

// Mixed kernels read two levels a pixel: the diffusion level (t0) and the screen level (t1).
struct MixedGreyLevels {
    const int32_t* table;  // diffusion entries 0-255, screen entries 256-511
    Ht2Triple Level(int32_t, uint32_t v) const { return {table[v], table[256 + v], 0}; }
};
struct MixedWideLevels {
    const Ht2LevelTriple* table;  // diffusion the first value, screen the second
    Ht2Triple Level(int32_t, uint32_t v) const { return {table[v].a, table[v].b, 0}; }
};

// H = 2V: the single-dot case of the mixed one-bit kernels and of both two-bit passes takes a
// level sum of 576 too.
struct Rules2x1Through576 : kernels2::Ht2Rules2x1 {
    static constexpr int32_t kSingleDotMax = 576;
};
using Layer2x1Through576 = kernels2::HtErrorLayer2x1<Rules2x1Through576>;

template <bool kMixed, class Layer, class Tables, class Input>
void Diffuse1Bit(const Ht2KernelCall& call, const Tables& tables, const Input& input) {
    Ht2Object& o = *call.object;
    kernels2::HtDotWords<1> out = Ht2OutputWords<1>(call);
    Ht2Noise noise(RandomNext(&o.random));
    Layer layer(call.errorA, true);
    const int16_t* matrix = o.dither.matrix;
    const int32_t mask = o.dither.columns * o.dither.rows - 1;
    int32_t i = call.matrixStart;
    int32_t lastColumn = -1;
    kernels2::HtWalkGroups(Ht2WalkOf(call), tables, input, [&](int32_t x, const auto* levels) {
        uint32_t occupied = 0;
        int32_t amounts[4];
        for (int32_t k = 0; k < 4; ++k) {
            if constexpr (kMixed) {
                amounts[k] = levels[k].t0;
            } else {
                amounts[k] = levels[k];
            }
        }
        if constexpr (kMixed) {
            i = (i + 4) & mask;
            for (int32_t k = 0; k < 4; ++k) {
                if (matrix[i + kernels2::kHtGroupOffset[k]] < levels[k].t1) occupied |= 1u << k;
            }
        }
        const uint32_t dots = occupied | layer.Step(x, amounts, occupied, noise.Next(), o.ratioCurve);
        for (int32_t k = 0; k < 4; ++k) {
            if (dots & (1u << k)) out.Set(k, 1);
        }
        lastColumn = x;
        out.EndStep();
    });
    Ht2FinishBand(o, out);
    if (lastColumn >= 0) layer.Finish(lastColumn + 2);
}

// Two bits: code 3 by the matrix, code 2 by a diffusion pass on error row B, code 1 by a second
// pass on error row A, both with the layer of the ratio; the medium pass refills the noise by
// x17 - 1, the small pass by x9 - 1, on the same state, so every cell draws twice.
template <class Layer, class Tables, class Input>
void Diffuse2Bit(const Ht2KernelCall& call, const Tables& tables, const Input& input) {
    Ht2Object& o = *call.object;
    kernels2::HtDotWords<2> out = Ht2OutputWords<2>(call);
    Ht2Noise noise(RandomNext(&o.random));
    Layer passes[2] = {Layer(call.errorB, false), Layer(call.errorA, true)};
    const int32_t lastColumn = kernels2::HtDiffuseGroups<2>(
        Ht2WalkOf(call), tables, input, o.dither.matrix, o.dither.columns * o.dither.rows - 1,
        call.matrixStart, o.ratioCurve, [&](int32_t pass) { return noise.Next(pass == 0 ? 17 : 9); }, passes,
        out);
    Ht2FinishBand(o, out);
    if (lastColumn >= 0) {
        for (auto& pass : passes) pass.Finish(lastColumn + 2);
    }
}

}  // namespace

void Ht2Diffuse2Bit1x1(const Ht2KernelCall& call) {
    Diffuse2Bit<kernels2::Ht2Layer>(call, Ht2GreyLevels2Bit{static_cast<const Ht2LevelTriple*>(call.levels)},
                                    Ht2GreyInput(call));
}

void Ht2Diffuse2Bit1x1Deep(const Ht2KernelCall& call) {
    Diffuse2Bit<kernels2::Ht2Layer>(call, Ht2WideLevels2Bit{static_cast<const Ht2LevelTriple*>(call.levels)},
                                    Ht2SampleInput(call));
}

void Ht2Diffuse2Bit2x1Grey(const Ht2KernelCall& call) {
    Diffuse2Bit<Layer2x1Through576>(call, Ht2GreyLevels2Bit{static_cast<const Ht2LevelTriple*>(call.levels)},
                                    Ht2GreyInput(call));
}

void Ht2Diffuse2Bit2x1Colour(const Ht2KernelCall& call) {
    Diffuse2Bit<Layer2x1Through576>(call, Ht2WideLevels2Bit{static_cast<const Ht2LevelTriple*>(call.levels)},
                                    Ht2SampleInput(call));
}

void Ht2Diffuse2Bit4x1Grey(const Ht2KernelCall& call) {
    Diffuse2Bit<kernels2::HtErrorLayer4x1>(
        call, Ht2GreyLevels2Bit{static_cast<const Ht2LevelTriple*>(call.levels)}, Ht2GreyInput(call));
}

void Ht2Diffuse2Bit4x1Colour(const Ht2KernelCall& call) {
    Diffuse2Bit<kernels2::HtErrorLayer4x1>(
        call, Ht2WideLevels2Bit{static_cast<const Ht2LevelTriple*>(call.levels)}, Ht2SampleInput(call));
}

void Ht2Diffuse1Bit1x1(const Ht2KernelCall& call) {
    Diffuse1Bit<false, kernels2::Ht2Layer>(call, Ht2GreyLevels1Bit{static_cast<const int32_t*>(call.levels)},
                                           Ht2GreyInput(call));
}

void Ht2Diffuse1Bit1x1Deep(const Ht2KernelCall& call) {
    Diffuse1Bit<false, kernels2::Ht2Layer>(
        call, Ht2WideLevels1Bit{static_cast<const Ht2LevelTriple*>(call.levels)}, Ht2SampleInput(call));
}

void Ht2Mixed1Bit1x1(const Ht2KernelCall& call) {
    Diffuse1Bit<true, kernels2::Ht2Layer>(call, MixedGreyLevels{static_cast<const int32_t*>(call.levels)},
                                          Ht2GreyInput(call));
}

void Ht2Mixed1Bit1x1Deep(const Ht2KernelCall& call) {
    Diffuse1Bit<true, kernels2::Ht2Layer>(
        call, MixedWideLevels{static_cast<const Ht2LevelTriple*>(call.levels)}, Ht2SampleInput(call));
}

void Ht2Diffuse1Bit2x1(const Ht2KernelCall& call) {
    Diffuse1Bit<false, kernels2::Ht2Layer2x1>(
        call, Ht2GreyLevels1Bit{static_cast<const int32_t*>(call.levels)}, Ht2GreyInput(call));
}

void Ht2Diffuse1Bit2x1Deep(const Ht2KernelCall& call) {
    Diffuse1Bit<false, kernels2::Ht2Layer2x1>(
        call, Ht2WideLevels1Bit{static_cast<const Ht2LevelTriple*>(call.levels)}, Ht2SampleInput(call));
}

void Ht2Mixed1Bit2x1(const Ht2KernelCall& call) {
    Diffuse1Bit<true, Layer2x1Through576>(call, MixedGreyLevels{static_cast<const int32_t*>(call.levels)},
                                          Ht2GreyInput(call));
}

void Ht2Mixed1Bit2x1Deep(const Ht2KernelCall& call) {
    Diffuse1Bit<true, Layer2x1Through576>(
        call, MixedWideLevels{static_cast<const Ht2LevelTriple*>(call.levels)}, Ht2SampleInput(call));
}

}  // namespace familyB
