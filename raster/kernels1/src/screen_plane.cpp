// Matrix screening of one plane: every dot whose matrix value lies below its level is set; with
// two bits the level triple chooses the dot size.

#include <cstdint>

#include "kernels1/ht1_blocks.h"
#include "plane_walk.h"

namespace kernels1 {

namespace {

template <int32_t kBits>
uint32_t DotCode(const Ht1Triple& t, int32_t m) {
    if constexpr (kBits == 1) {
        return static_cast<uint32_t>(t.t2 > m);
    } else {
        // Large below t2, else medium below t1, else small below t0; written as selects because the
        // matrix makes the outcome unpredictable.
        uint32_t code = static_cast<uint32_t>(t.t0 > m);
        code = t.t1 > m ? 2u : code;
        code = t.t2 > m ? 3u : code;
        return code;
    }
}

template <int32_t kBits>
void ScreenPlane(const Ht1State* state, const Ht1PlaneArgs& plane) {
    Ht1DotWords<kBits> out(plane);
    Ht1StepReader in{plane.stepWords, plane.stepFlags};
    const int16_t* matrix = state->matrix;
    const int32_t mask = Ht1MatrixMask(state);
    int32_t offset = plane.matrixOffset;
    Ht1WalkZones(state, plane, [&](const Ht1ZoneLookup& zone, int32_t x) {
        offset = (offset + 4) & mask;
        const bool mixed = in.Mixed();
        const uint32_t word = in.Word();
        // A uniform step of level 0 never prints, whatever the table holds.
        if (mixed || word != 0) {
            Ht1Triple t[4];
            Ht1StepTriples(zone, x, mixed, word, t);
            for (int32_t i = 0; i < 4; ++i)
                out.Set(i, DotCode<kBits>(t[i], Ht1MatrixValue(matrix, offset, i)));
        }
        out.EndStep();
        in.Next();
    });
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
