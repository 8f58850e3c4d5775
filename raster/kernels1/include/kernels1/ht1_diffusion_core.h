#pragma once
// The diffusion core of a method-1 plane kernel, shared by every family that runs the method-1 error
// layers. A family walks its cells its own way and hands each cell to the core, which decides the
// cell's dots: an optional screen pass on the threshold matrix, then each error layer on fresh
// random bits, a position already holding a dot staying as it is.
//
// Three things stay with the family, as types the core is instantiated with: the noise source
// behind the layer bits (Ht1LayerBits<Source>), the output words with their store order (Out, which
// takes Set(position, code); code 0 sets nothing), and the upkeep of the error rows around a band (the
// layers' rows and what the family does with them before and after the walk). What a kernel does per cell is
// data: Ht1CellPasses.

#include <cstdint>

#include "kernels1/ht1_blocks.h"
#include "kernels1/ht1_error_layers.h"

namespace kernels1 {

// The three amounts of a level triple: t0 any dot, t1 medium or larger, t2 large.
enum Ht1AmountKind : int32_t { kHt1AmountAny = 0, kHt1AmountMedium = 1, kHt1AmountLarge = 2 };

inline int32_t Ht1AmountOf(const Ht1Triple& t, int32_t kind) {
    return kind == kHt1AmountAny ? t.t0 : kind == kHt1AmountMedium ? t.t1 : t.t2;
}

// Matrix value of position i (P0..P3) at a cell's offset: rows are stored in interleaved pairs.
inline int32_t Ht1MatrixValue(const int16_t* matrix, int32_t offset, int32_t i) {
    static constexpr int32_t kPositionOffset[4] = {0, 2, 1, 3};
    return matrix[offset + kPositionOffset[i]];
}

// What a kernel does to a cell that is not blank: screen one amount on the matrix (screenAmount
// -1: no screen pass) with screenCode, then run each layer on its amount, writing its code.
struct Ht1CellPasses {
    int32_t screenAmount;
    uint32_t screenCode;
    int32_t layers;  // 1 or 2
    int32_t layerAmount[2];
    uint32_t layerCode[2];
};

// kPasses: the passes known when the kernel is compiled (the constructor's passes must be the same),
// so that the per-cell loops unroll on fixed amounts; null: read at run time.
template <class Layer, class Out, class Bits, const Ht1CellPasses* kPasses = nullptr>
class Ht1DiffusionCore {
public:
    // Layers: passes.layers error layers in pass order. The matrix offset moves by one cell before
    // every cell, blank or not, from `offset`.
    Ht1DiffusionCore(const Ht1CellPasses& passes, Layer* layers, Out& out, Bits& bits, const int16_t* matrix,
                     int32_t matrixMask, int32_t offset, const int32_t* curve)
        : passes_(passes),
          layers_(layers),
          out_(out),
          bits_(bits),
          matrix_(matrix),
          mask_(matrixMask),
          offset_(offset),
          curve_(curve) {}

    // One cell at column x. A blank cell (flat, level 0) reads no matrix value, draws no random
    // bits and only empties the layers. The caller ends the cell in its output words.
    [[gnu::always_inline]] void Cell(int32_t x, bool blank, const Ht1Triple t[4]) {
        offset_ = (offset_ + 4) & mask_;
        if (blank) {
            for (int32_t l = 0; l < Passes().layers; ++l) layers_[l].Empty(x);
            return;
        }
        // The cell's codes are gathered first and set once a position: selects, not branches, as
        // the matrix and the noise make the outcomes unpredictable. Code 0 sets nothing.
        const Ht1CellPasses& passes = Passes();
        uint32_t codes[4] = {};
        uint32_t occupied = 0;
        if (passes.screenAmount >= 0) {
#pragma GCC unroll 4
            for (int32_t i = 0; i < 4; ++i) {
                const uint32_t dot =
                    Ht1MatrixValue(matrix_, offset_, i) < Ht1AmountOf(t[i], passes.screenAmount) ? 1u : 0u;
                codes[i] = dot * passes.screenCode;
                occupied |= dot << i;
            }
        }
        LayerCodes(x, t, occupied, codes);
#pragma GCC unroll 4
        for (int32_t i = 0; i < 4; ++i) out_.Set(i, codes[i]);
    }

    // The error layers of a cell whose positions in `occupied` already hold a larger dot, for a
    // family that screens its cells itself.
    void Layers(int32_t x, const Ht1Triple t[4], uint32_t occupied) {
        uint32_t codes[4] = {};
        LayerCodes(x, t, occupied, codes);
        for (int32_t i = 0; i < 4; ++i) out_.Set(i, codes[i]);
    }

private:
    // ORs each layer's code into the positions it writes.
    [[gnu::always_inline]] void LayerCodes(int32_t x, const Ht1Triple t[4], uint32_t occupied,
                                           uint32_t codes[4]) {
        const Ht1CellPasses& passes = Passes();
#pragma GCC unroll 2
        for (int32_t l = 0; l < passes.layers; ++l) {
            const uint32_t randomBits = bits_.Next();
            int32_t amounts[4];
#pragma GCC unroll 4
            for (int32_t i = 0; i < 4; ++i) amounts[i] = Ht1AmountOf(t[i], passes.layerAmount[l]);
            const uint32_t dots = layers_[l].Step(x, amounts, occupied, randomBits, curve_);
            const uint32_t written = layers_[l].Marks(dots, occupied);
#pragma GCC unroll 4
            for (int32_t i = 0; i < 4; ++i) codes[i] |= ((written >> i) & 1u) * passes.layerCode[l];
            occupied |= written;
        }
    }

    const Ht1CellPasses& Passes() const {
        if constexpr (kPasses != nullptr) {
            return *kPasses;
        } else {
            return passes_;
        }
    }

    const Ht1CellPasses& passes_;
    Layer* layers_;
    Out& out_;
    Bits& bits_;
    const int16_t* matrix_;
    int32_t mask_;
    int32_t offset_;
    const int32_t* curve_;
};

}  // namespace kernels1
