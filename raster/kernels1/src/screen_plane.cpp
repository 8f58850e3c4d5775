// Matrix screening of one plane: every dot whose matrix value lies below its level is set; with
// two bits the level triple chooses the dot size. The walk gathers each step's triples; the compare
// with the matrix and the packing of the dots run on blocks of steps.

#include <cstdint>

#include "kernels1/ht1_blocks.h"
#include "kernels2/ht_screen_block.h"
#include "plane_walk.h"

namespace kernels1 {

namespace {

template <int32_t kBits>
void ScreenPlane(const Ht1State* state, const Ht1PlaneArgs& plane) {
    Ht1DotWords<kBits> out(plane);
    Ht1StepReader in{plane.stepWords, plane.stepFlags};
    kernels2::HtScreenBlock<kBits> block;
    const int32_t mask = Ht1MatrixMask(state);
    int32_t offset = plane.matrixOffset;
    Ht1WalkZones(state, plane, [&](const auto& zone, int32_t x) {
        const bool mixed = in.Mixed();
        const uint32_t word = in.Word();
        // A uniform step of level 0 never prints, whatever the table holds.
        if (Ht1BlankStep(mixed, word)) {
            block.PutBlank();
        } else if (mixed) {
            Ht1Triple t[4];
            Ht1StepTriples(zone, x, true, word, t);
            block.PutStep(t);
        } else {
            block.PutUniform(zone.At(static_cast<int32_t>(word), zone.Weight(x)));
        }
        if (block.Full()) block.Flush(state->matrix, mask, offset, out);
        in.Next();
    });
    block.Flush(state->matrix, mask, offset, out);
    out.Finish(state->bandWidth, state->bitOffset);
}

}  // namespace

void Ht1ScreenPlane1Bit(const Ht1State* state, const Ht1PlaneArgs& plane) {
    ScreenPlane<1>(state, plane);
}

void Ht1ScreenPlane2Bit(const Ht1State* state, const Ht1PlaneArgs& plane) {
    ScreenPlane<2>(state, plane);
}

}  // namespace kernels1
