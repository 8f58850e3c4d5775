// The one-bit kernels of the family-B method-1 drivers: one ink's cell words become two rows of
// dots. The screen kernel thresholds every position by the matrix; the diffusion and hybrid kernels
// are the method-1 diffusion core shared with the other families, fed with this family's noise (one
// generator draw a call, stepped by x 17 - 1), its table sets and its output words; the hybrid
// kernels screen first and let the screened dots count in the layer.

#include "familyB/ht1_band.h"
#include "ht1_cell_walk.h"
#include "kernels1/ht1_diffusion_core.h"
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

// The diffusion kernels diffuse the large amount; the hybrid kernels screen the medium amount first
// and diffuse the any-size amount around the screened dots.
constexpr kernels1::Ht1CellPasses kDiffusion{-1, 0, 1, {kernels1::kHt1AmountLarge, 0}, {1, 0}};
constexpr kernels1::Ht1CellPasses kHybrid{
    kernels1::kHt1AmountMedium, 1, 1, {kernels1::kHt1AmountAny, 0}, {1, 0}};

// The shared diffusion core with this family's policies: one generator draw a call stepped by
// x 17 - 1, the output words of RowWords (second row stored last, the row end's pad dot cleared),
// and an error row kept from band to band, only the last carries left behind the last cell.
template <class Layer, bool kScreened>
void DiffuseKernel(const Ht1KernelArgs& g) {
    Ht1State* state = g.state;
    NoiseChain chain{Ht1NextRandom(state)};
    kernels1::Ht1LayerBits<NoiseChain> noise(chain, false);
    Layer layer(g.errorRow, kScreened);
    RowWords<1> out(g);
    kernels1::Ht1DiffusionCore core(kScreened ? kHybrid : kDiffusion, &layer, out, noise,
                                    state->wideMatrix.values, MatrixMask(*state), g.matrixOffset,
                                    state->diffusionThresholds);
    const int32_t last =
        WalkCells(g, [&](int32_t x, bool mixed, uint32_t word, const Ht1DotLevel records[4]) {
            kernels1::Ht1Triple t[4];
            for (int32_t i = 0; i < 4; ++i)
                t[i] = {records[i].levelAny, records[i].levelMedium, records[i].levelLarge};
            core.Cell(x, Blank(mixed, word), t);
            out.EndCell();
        });
    out.Finish(RowEnd<1>(*state));
    layer.Finish(last + 2);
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
