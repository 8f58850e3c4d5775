// The two-bit kernels of the family-B method-1 drivers: one ink's cell words become two rows of
// dots of three sizes. The screen kernel places every size by the threshold matrix alone. The
// diffusion kernels take large dots from the matrix, then run the medium and the small error layers
// shared with the other families on the cumulative amounts, a larger dot counting as a dot of the
// smaller layer; this family's noise is one generator draw a call, refilled by x 17 - 1 before the
// medium layer and x 9 - 1 before the small one.

#include "familyB/ht1_band.h"
#include "ht1_cell_walk.h"
#include "kernels1/ht1_error_layer_1x2.h"
#include "kernels1/ht1_error_layers.h"
#include "kernels2/ht_diffusion_4x1.h"

namespace familyB {
namespace {

// Four fresh bits a layer step from one pool; the layer that empties the pool refills it by its
// own multiplier.
class TwoLayerNoise {
public:
    explicit TwoLayerNoise(uint32_t seed) : seed_(seed) {}
    uint32_t Next(uint32_t multiplier) {
        pool_ >>= 4;
        if (pool_ == 0) {
            seed_ = seed_ * multiplier - 1u;
            pool_ = seed_ >> 16;
        }
        return pool_;
    }

private:
    uint32_t seed_;
    uint32_t pool_ = 0;
};

template <class Layer>
void DiffuseKernel2Bit(const Ht1KernelArgs& g) {
    constexpr uint32_t kMultiplier[2] = {17u, 9u};
    constexpr int32_t Ht1DotLevel::*kAmount[2] = {&Ht1DotLevel::levelMedium, &Ht1DotLevel::levelAny};
    constexpr int32_t kCode[2] = {2, 1};
    Ht1State* state = g.state;
    TwoLayerNoise noise(Ht1NextRandom(state));
    Layer layers[2] = {Layer(g.errorRow, false), Layer(g.smallErrorRow, true)};
    RowWords<2> out(g);
    const int16_t* matrix = state->wideMatrix.values;
    const int32_t mask = MatrixMask(*state);
    int32_t offset = g.matrixOffset;
    const int32_t last =
        WalkCells(g, [&](int32_t x, bool mixed, uint32_t word, const Ht1DotLevel records[4]) {
            offset = (offset + 4) & mask;
            if (Blank(mixed, word)) {
                for (Layer& layer : layers) layer.Empty(x);
                out.EndCell();
                return;
            }
            uint32_t occupied = 0;
            for (int32_t i = 0; i < 4; ++i) {
                if (matrix[offset + kPositionOffset[i]] < records[i].levelLarge) {
                    out.Set(i, 3);
                    occupied |= 1u << i;
                }
            }
            for (int32_t l = 0; l < 2; ++l) {
                const uint32_t r = noise.Next(kMultiplier[l]);
                int32_t amounts[4];
                for (int32_t i = 0; i < 4; ++i) amounts[i] = records[i].*kAmount[l];
                const uint32_t dots = layers[l].Step(x, amounts, occupied, r, state->diffusionThresholds);
                const uint32_t written = layers[l].Marks(dots, occupied);
                for (int32_t i = 0; i < 4; ++i) {
                    if (written & (1u << i)) out.Set(i, kCode[l]);
                }
                occupied |= written;
            }
            out.EndCell();
        });
    out.Finish(RowEnd<2>(*state));
    for (Layer& layer : layers) layer.Finish(last + 2);
}

}  // namespace

void Ht1Screen2Bit(const Ht1KernelArgs& g) {
    ScreenKernel<2>(g, [](const int16_t* samples, const Ht1DotLevel records[4], RowWords<2>& out) {
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t q = samples[kPositionOffset[i]];
            if (q < records[i].levelLarge) {
                out.Set(i, 3);
            } else if (q < records[i].levelMedium) {
                out.Set(i, 2);
            } else if (q < records[i].levelAny) {
                out.Set(i, 1);
            }
        }
    });
}

void Ht1Diffuse2Bit1x1(const Ht1KernelArgs& g) {
    DiffuseKernel2Bit<kernels1::Ht1ErrorLayer1x1>(g);
}

void Ht1Diffuse2Bit1x1Ink4(const Ht1KernelArgs& g) {
    DiffuseKernel2Bit<kernels1::Ht1ErrorLayer1x1Ink4>(g);
}

void Ht1Diffuse2Bit2x1(const Ht1KernelArgs& g) {
    DiffuseKernel2Bit<kernels1::Ht1ErrorLayer2x1<576>>(g);
}

void Ht1Diffuse2Bit2x1Ink4(const Ht1KernelArgs& g) {
    DiffuseKernel2Bit<kernels1::Ht1ErrorLayer2x1<576, true>>(g);
}

void Ht1Diffuse2Bit1x2(const Ht1KernelArgs& g) {
    DiffuseKernel2Bit<kernels1::Ht1ErrorLayer1x2>(g);
}

void Ht1Diffuse2Bit4x1(const Ht1KernelArgs& g) {
    DiffuseKernel2Bit<kernels2::HtErrorLayer4x1>(g);
}

}  // namespace familyB
