// Error diffusion of one plane over a band. Two bits: large dots come from the threshold matrix,
// then the medium layer and the small layer diffuse on cumulative amounts, so a position already
// holding a larger dot counts as a dot for the smaller layer. One bit: one layer.

#include <cstdint>

#include "kernels1/ht1_error_layer_1x2.h"
#include "error_layer_4x1.h"
#include "kernels1/ht1_error_layers.h"
#include "kernels1/ht1_blocks.h"
#include "plane_walk.h"

namespace kernels1 {

namespace {

template <int32_t kBits, class Layer, bool kDrawAtEntry>
int32_t DiffusePlane(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    constexpr int32_t kLayers = kBits;
    // kBits == 2: layer 0 medium (t1, code 2), layer 1 small (t0, code 1). kBits == 1: t2, code 1.
    Layer layers[2] = {Layer(mediumRow, false), Layer(smallRow, true)};
    Ht1DotWords<kBits> out(plane);
    Ht1StepReader in{plane.stepWords, plane.stepFlags};
    const int16_t* matrix = state->matrix;
    const int32_t mask = Ht1MatrixMask(state);
    const int32_t* curve = state->diffusionThresholds;
    int32_t offset = plane.matrixOffset;
    Ht1WordSource words{state, plane.draws};
    Ht1LayerBits<Ht1WordSource> random(words, kDrawAtEntry);

    const int32_t lastEnd = Ht1WalkZones(state, plane, [&](const Ht1ZoneLookup& zone, int32_t x) {
        offset = (offset + 4) & mask;
        const bool mixed = in.Mixed();
        const uint32_t word = in.Word();
        if (Ht1BlankStep(mixed, word)) {
            // White: no matrix value read and no random bits drawn.
            for (int32_t l = 0; l < kLayers; ++l) layers[l].Empty(x);
        } else {
            Ht1Triple t[4];
            Ht1StepTriples(zone, x, mixed, word, t);
            uint32_t occupied = 0;
            if constexpr (kBits == 2) {
                for (int32_t i = 0; i < 4; ++i) {
                    if (Ht1MatrixValue(matrix, offset, i) < t[i].t2) {
                        out.Set(i, 3);
                        occupied |= 1u << i;
                    }
                }
            }
            for (int32_t l = 0; l < kLayers; ++l) {
                const uint32_t randomBits = random.Next();
                int32_t amounts[4];
                for (int32_t i = 0; i < 4; ++i) {
                    amounts[i] = kBits == 1 ? t[i].t2 : l == 0 ? t[i].t1 : t[i].t0;
                }
                const uint32_t code = kBits == 1 ? 1u : l == 0 ? 2u : 1u;
                const uint32_t dots = layers[l].Step(x, amounts, occupied, randomBits, curve);
                const uint32_t written = layers[l].Marks(dots, occupied);
                for (int32_t i = 0; i < 4; ++i) {
                    if (written & (1u << i)) out.Set(i, code);
                }
                occupied |= written;
            }
        }
        out.EndStep();
        in.Next();
    });
    out.Finish(state->bandWidth, state->bitOffset);
    for (int32_t l = 0; l < kLayers; ++l) layers[l].Finish(lastEnd);
    return lastEnd;
}

}  // namespace

void Ht1DiffusePlane2Bit(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    DiffusePlane<2, Ht1ErrorLayer1x1Ink4, true>(state, plane, mediumRow, smallRow);
}

void Ht1DiffusePlane2Bit8(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    DiffusePlane<2, Ht1ErrorLayer1x1, false>(state, plane, mediumRow, smallRow);
}

void Ht1Diffuse1Bit2x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* row) {
    DiffusePlane<1, Ht1ErrorLayer2x1<575>, false>(state, plane, row, nullptr);
}

void Ht1Diffuse2Bit2x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    DiffusePlane<2, Ht1ErrorLayer2x1<576>, false>(state, plane, mediumRow, smallRow);
}

void Ht1Diffuse2Bit2x1Ink4(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow,
                           int32_t* smallRow) {
    DiffusePlane<2, Ht1ErrorLayer2x1<576, true>, true>(state, plane, mediumRow, smallRow);
}

void Ht1Diffuse2Bit1x2(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    DiffusePlane<2, Ht1ErrorLayer1x2, true>(state, plane, mediumRow, smallRow);
}

int32_t Ht1Diffuse2Bit4x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    return DiffusePlane<2, Ht1ErrorLayer4x1, false>(state, plane, mediumRow, smallRow);
}

int32_t Ht1DrawPlaneWords(Ht1State* state, const Ht1PlaneArgs& plane, int32_t layers, bool drawAtEntry,
                          uint32_t* out) {
    struct Recorder {
        Ht1State* state;
        uint32_t* out;
        int32_t count = 0;
        uint32_t Next() { return out[count++] = Ht1Random(state); }
    } recorder{state, out};
    Ht1LayerBits<Recorder> random(recorder, drawAtEntry);
    Ht1StepReader in{plane.stepWords, plane.stepFlags};
    Ht1WalkZones(state, plane, [&](const Ht1ZoneLookup&, int32_t) {
        if (!Ht1BlankStep(in.Mixed(), in.Word())) {
            for (int32_t l = 0; l < layers; ++l) random.Next();
        }
        in.Next();
    });
    return recorder.count;
}

}  // namespace kernels1
