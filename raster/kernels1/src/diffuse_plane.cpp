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

// Four fresh bits a layer step from generator words (Ht1Noise::kWordWhenEmpty).
template <bool kDrawAtEntry>
class WordWhenEmpty {
public:
    explicit WordWhenEmpty(Ht1WordSource words) : words_(words), bits_(words_, kDrawAtEntry) {}
    uint32_t Next(int32_t) { return bits_.Next(); }

private:
    Ht1WordSource words_;
    Ht1LayerBits<Ht1WordSource> bits_;
};

// One generator word a call, stepped by the layer that empties the pool (Ht1Noise::kWordPerCall).
class WordPerCall {
public:
    explicit WordPerCall(Ht1WordSource words) : lcg_(words.Next()) {}
    uint32_t Next(int32_t layer) {
        static constexpr uint32_t kMultiplier[2] = {17u, 9u};
        pool_ >>= 4;
        if (pool_ == 0) {
            lcg_ = lcg_ * kMultiplier[layer] - 1u;
            pool_ = lcg_ >> 16;
        }
        return pool_;
    }

private:
    uint32_t lcg_;
    uint32_t pool_ = 0;
};

template <int32_t kBits, class Layer, class Noise>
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
    Noise random(Ht1WordSource{state, plane.draws});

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
                const uint32_t randomBits = random.Next(l);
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

template <int32_t kBits, class Layer, bool kDrawAtEntry>
int32_t DiffuseWith(Ht1Noise noise, Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow,
                    int32_t* smallRow) {
    if (noise == Ht1Noise::kWordPerCall) {
        return DiffusePlane<kBits, Layer, WordPerCall>(state, plane, mediumRow, smallRow);
    }
    return DiffusePlane<kBits, Layer, WordWhenEmpty<kDrawAtEntry>>(state, plane, mediumRow, smallRow);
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
