// Error diffusion of one plane over a band on the shared diffusion core. Two bits: large dots come
// from the threshold matrix, then the medium layer and the small layer diffuse on cumulative amounts,
// so a position already holding a larger dot counts as a dot for the smaller layer. One bit: one
// layer.

#include <cstdint>

#include "error_layer_4x1.h"
#include "kernels1/ht1_blocks.h"
#include "kernels1/ht1_call_noise.h"
#include "kernels1/ht1_diffusion_core.h"
#include "kernels1/ht1_error_layer_1x2.h"
#include "kernels1/ht1_error_layers.h"
#include "plane_walk.h"

namespace kernels1 {

namespace {

// Four fresh bits a layer step from generator words (Ht1Noise::kWordWhenEmpty).
template <bool kDrawAtEntry>
class WordWhenEmpty {
public:
    WordWhenEmpty(Ht1WordSource words, int32_t) : words_(words), bits_(words_, kDrawAtEntry) {}
    uint32_t Next() { return bits_.Next(); }

private:
    Ht1WordSource words_;
    Ht1LayerBits<Ht1WordSource> bits_;
};

// One generator word a call (Ht1Noise::kWordPerCall), drawn from the plane's list or the generator.
class WordPerCall : public Ht1WordPerCall {
public:
    WordPerCall(Ht1WordSource words, int32_t layers) : Ht1WordPerCall(words.Next(), layers) {}
};

// Two bits: the large dots screened, then the medium layer (code 2) and the small layer (code 1).
// One bit: the large amount in one layer; the hybrid form screens the medium amount first and
// diffuses the any-size amount around the screened dots.
constexpr Ht1CellPasses kPasses2Bit{kHt1AmountLarge, 3, 2, {kHt1AmountMedium, kHt1AmountAny}, {2, 1}};
constexpr Ht1CellPasses kPasses1Bit{-1, 0, 1, {kHt1AmountLarge, 0}, {1, 0}};
constexpr Ht1CellPasses kPassesHybrid{kHt1AmountMedium, 1, 1, {kHt1AmountAny, 0}, {1, 0}};

// Where the families differ around the walk. Shared rows: full words stored line 1 first, the last
// carries left at the largest zone end. Row pairs: line 0 first (line 1's word stays where both lines
// are one row), the last carries left behind the last step (column 2 without a step).
struct SharedRows {
    static constexpr bool kLineOneLast = false;
    static int32_t FinishColumn(int32_t lastZoneEnd, int32_t) { return lastZoneEnd; }
};
struct RowPairs {
    static constexpr bool kLineOneLast = true;
    static int32_t FinishColumn(int32_t, int32_t lastStep) { return lastStep + 2; }
};

// The walk around the shared core; the family's policies are the noise (random words from the
// plane's pre-drawn list or the generator), the cell passes, the first layer's kind and the rows.
// The passes are a template argument, so that the core's per-cell loops unroll on known amounts.
template <int32_t kBits, class Layer, class Noise, class Rows = SharedRows,
          const Ht1CellPasses& passes = kBits == 2 ? kPasses2Bit : kPasses1Bit>
int32_t DiffusePlane(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    // A hybrid's one layer counts the screened dots as a small-dot layer does.
    Layer layers[2] = {Layer(mediumRow, passes.screenAmount >= 0 && passes.layers == 1),
                       Layer(smallRow, true)};
    Ht1DotWords<kBits> out(plane);
    out.lineOneLast = Rows::kLineOneLast;
    Ht1StepReader in{plane.stepWords, plane.stepFlags};
    Noise random(Ht1WordSource{state, plane.draws}, kBits);
    Ht1DiffusionCore<Layer, Ht1DotWords<kBits>, Noise, &passes> core(
        passes, layers, out, random, state->matrix, Ht1MatrixMask(state), plane.matrixOffset,
        state->diffusionThresholds);

    int32_t lastStep = 0;
    const int32_t lastEnd = Ht1WalkZones(state, plane, [&](const auto& zone, int32_t x) {
        const bool mixed = in.Mixed();
        const uint32_t word = in.Word();
        Ht1Triple t[4];
        // A mixed step of level 0 is still no blank step: it runs the layers.
        const bool blank = Ht1BlankStep(mixed, word);
        if (!blank) Ht1StepTriples(zone, x, mixed, word, t);
        core.Cell(x, blank, t);
        out.EndStep();
        in.Next();
        lastStep = x;
    });
    out.Finish(state->bandWidth, state->bitOffset);
    const int32_t finish = Rows::FinishColumn(lastEnd, lastStep);
    for (int32_t l = 0; l < passes.layers; ++l) layers[l].Finish(finish);
    return lastEnd;
}

template <int32_t kBits, class Layer, bool kDrawAtEntry>
int32_t DiffuseWith(Ht1Noise noise, Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow,
                    int32_t* smallRow) {
    if (noise == Ht1Noise::kWordPerCall) {
        return DiffusePlane<kBits, Layer, WordPerCall>(state, plane, mediumRow, smallRow);
    }
    return DiffusePlane<kBits, Layer, WordWhenEmpty<kDrawAtEntry>>(state, plane, mediumRow, smallRow);
}

// A row-pair plane: one generator word a call, the passes by dot depth and hybrid choice.
template <class Layer>
void DiffuseRowPair(Ht1State* state, const Ht1PlaneArgs& plane, const Ht1RowPairPlane& rules) {
    if (rules.bits == 2) {
        DiffusePlane<2, Layer, WordPerCall, RowPairs>(state, plane, rules.mediumRow, rules.smallRow);
    } else {
        if (rules.hybrid) {
            DiffusePlane<1, Layer, WordPerCall, RowPairs, kPassesHybrid>(state, plane, rules.mediumRow,
                                                                         nullptr);
        } else {
            DiffusePlane<1, Layer, WordPerCall, RowPairs>(state, plane, rules.mediumRow, nullptr);
        }
    }
}

}  // namespace

void Ht1DiffusePlane2Bit(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                         Ht1Noise noise) {
    DiffuseWith<2, Ht1ErrorLayer1x1Ink4, true>(noise, state, plane, mediumRow, smallRow);
}

void Ht1DiffusePlane2Bit8(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                          Ht1Noise noise) {
    DiffuseWith<2, Ht1ErrorLayer1x1, false>(noise, state, plane, mediumRow, smallRow);
}

void Ht1Diffuse1Bit2x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* row, Ht1Noise noise) {
    DiffuseWith<1, Ht1ErrorLayer2x1<575>, false>(noise, state, plane, row, nullptr);
}

void Ht1Diffuse2Bit2x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                       Ht1Noise noise) {
    DiffuseWith<2, Ht1ErrorLayer2x1<576>, false>(noise, state, plane, mediumRow, smallRow);
}

void Ht1Diffuse2Bit2x1Ink4(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                           Ht1Noise noise) {
    DiffuseWith<2, Ht1ErrorLayer2x1<576, true>, true>(noise, state, plane, mediumRow, smallRow);
}

void Ht1Diffuse2Bit1x2(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                       Ht1Noise noise) {
    DiffuseWith<2, Ht1ErrorLayer1x2, true>(noise, state, plane, mediumRow, smallRow);
}

int32_t Ht1Diffuse2Bit4x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                          Ht1Noise noise) {
    return DiffuseWith<2, Ht1ErrorLayer4x1, false>(noise, state, plane, mediumRow, smallRow);
}

void Ht1DiffuseRowPairPlane(Ht1State* state, const Ht1PlaneArgs& plane, const Ht1RowPairPlane& rules) {
    switch (rules.layer) {
        case Ht1LayerKind::kEqual:
            return DiffuseRowPair<Ht1ErrorLayer1x1>(state, plane, rules);
        case Ht1LayerKind::kEqualInk4:
            return DiffuseRowPair<Ht1ErrorLayer1x1Ink4>(state, plane, rules);
        case Ht1LayerKind::kWide575:
            return DiffuseRowPair<Ht1ErrorLayer2x1<575>>(state, plane, rules);
        case Ht1LayerKind::kWide576:
            return DiffuseRowPair<Ht1ErrorLayer2x1<576>>(state, plane, rules);
        case Ht1LayerKind::kWide576Ink4:
            return DiffuseRowPair<Ht1ErrorLayer2x1<576, true>>(state, plane, rules);
        case Ht1LayerKind::kTall:
            return DiffuseRowPair<Ht1ErrorLayer1x2>(state, plane, rules);
        case Ht1LayerKind::kWidest:
            return DiffuseRowPair<Ht1ErrorLayer4x1>(state, plane, rules);
    }
}

int32_t Ht1CountPlaneDraws(const Ht1State* state, const Ht1PlaneArgs& plane, int32_t layers) {
    int32_t draws = 0;
    Ht1StepReader in{plane.stepWords, plane.stepFlags};
    Ht1WalkZones(state, plane, [&](const auto&, int32_t) {
        if (!Ht1BlankStep(in.Mixed(), in.Word())) draws += layers;
        in.Next();
    });
    return draws;
}

int32_t Ht1DrawWords(Ht1State* state, int32_t draws, bool drawAtEntry, uint32_t* out) {
    // As Ht1LayerBits: a call shifts the bits on by four and draws a word when they come to 0, so a
    // word answers the call that drew it and then as many calls as shifts by four leave it non-zero.
    int32_t count = 0;
    uint32_t bits = drawAtEntry ? (out[count++] = Ht1Random(state)) : 0u;
    for (int32_t left = draws;;) {
        const int32_t shifts = bits == 0 ? 0 : (31 - __builtin_clz(bits)) / 4;
        if (left <= shifts) return count;
        left -= shifts + 1;
        bits = out[count++] = Ht1Random(state);
    }
}

}  // namespace kernels1
