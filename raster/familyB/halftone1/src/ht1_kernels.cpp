// The one-bit kernels of the family-B method-1 drivers: one ink's cell words become two rows of
// dots. The screen kernel thresholds every position by the matrix; the diffusion and hybrid kernels
// run the method-1 error layers shared with the other families, fed with this family's noise (one
// generator draw a call, stepped by x 17 - 1) and its table sets; the hybrid kernels screen first
// and let the screened dots count in the layer.

#include "familyB/ht1_band.h"
#include "ht1_cell_walk.h"
#include "kernels1/ht1_error_layers.h"

namespace familyB {
namespace {

// Screens the cell's positions whose matrix sample lies below the field's level.
template <int32_t Ht1DotLevel::*kField>
void ScreenCell(const int16_t* matrix, int32_t offset, const Ht1DotLevel records[4], RowWords<1>& out) {
    for (int32_t i = 0; i < 4; ++i) {
        if (matrix[offset + kPositionOffset[i]] < records[i].*kField) out.Set(i);
    }
}

// The diffusion (kScreened false: amounts levelLarge) and hybrid kernels (screen on levelMedium,
// amounts levelAny, screened positions occupied).
template <class Layer, bool kScreened>
void DiffuseKernel(const Ht1KernelArgs& g) {
    Ht1State* state = g.state;
    NoiseChain chain{Ht1NextRandom(state)};
    kernels1::Ht1LayerBits<NoiseChain> noise(chain, false);
    Layer layer(g.errorRow, kScreened);
    RowWords<1> out(g);
    const int16_t* matrix = state->wideMatrix.values;
    const int32_t mask = MatrixMask(*state);
    int32_t offset = g.matrixOffset;
    const int32_t last =
        WalkCells(g, [&](int32_t x, bool mixed, uint32_t word, const Ht1DotLevel records[4]) {
            if (kScreened) offset = (offset + 4) & mask;
            if (Blank(mixed, word)) {
                layer.Empty(x);
                out.EndCell();
                return;
            }
            if (kScreened) ScreenCell<&Ht1DotLevel::levelMedium>(matrix, offset, records, out);
            const uint32_t r = noise.Next();
            int32_t amounts[4];
            for (int32_t i = 0; i < 4; ++i)
                amounts[i] = kScreened ? records[i].levelAny : records[i].levelLarge;
            const uint32_t occupied = kScreened ? out.Occupied() : 0u;
            const uint32_t dots = layer.Step(x, amounts, occupied, r, state->diffusionThresholds) & ~occupied;
            for (int32_t i = 0; i < 4; ++i) {
                if (dots & (1u << i)) out.Set(i);
            }
            out.EndCell();
        });
    out.Finish(RowEnd<1>(*state));
    g.errorRow[last] = layer.carry().pendingA;
    g.errorRow[last + 1] = layer.carry().pendingH;
}

}  // namespace

void Ht1Screen1Bit(const Ht1KernelArgs& g) {
    ScreenKernel<1>(g, [](const int16_t* samples, const Ht1DotLevel records[4], RowWords<1>& out) {
        ScreenCell<&Ht1DotLevel::levelLarge>(samples, 0, records, out);
    });
}

void Ht1Diffuse1Bit1x1(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer1x1Ink4, false>(g);
}

void Ht1Hybrid1Bit1x1(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer1x1, true>(g);
}

void Ht1Hybrid1Bit1x1Ink4(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer1x1Ink4, true>(g);
}

void Ht1Diffuse1Bit2x1(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer2x1<575>, false>(g);
}

void Ht1Hybrid1Bit2x1(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer2x1<576>, true>(g);
}

void Ht1Hybrid1Bit2x1Ink4(const Ht1KernelArgs& g) {
    DiffuseKernel<kernels1::Ht1ErrorLayer2x1<576, true>, true>(g);
}

}  // namespace familyB
