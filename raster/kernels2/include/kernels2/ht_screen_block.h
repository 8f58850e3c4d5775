#pragma once
// Ordered screening of a run of steps at once. The walk hands in each step's levels; the block keeps
// them lane by lane in the order of the step's matrix entries (P0, P2, P1, P3, which lie at matrix
// index + 0..3), so that the compare with the matrix is a plain loop over equal-sized arrays, eight
// steps at a time, that the compiler turns into vector compares; the codes then go into the output
// words a whole word at a time.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "kernels2/ht_blocks.h"
#include "kernels2/ht_dot_words.h"

namespace kernels2 {

// Position (P0..P3) of each lane of a step.
inline constexpr int32_t kHtLanePosition[4] = {0, 2, 1, 3};

template <int32_t kBits>
class HtScreenBlock {
public:
    static constexpr int32_t kSteps = 128;

    bool Full() const { return steps_ == kSteps; }

    // A step's levels of P0..P3: one value each (one bit), or the triples, of which one bit reads t2.
    void PutStep(const int32_t levels[4]) {
        static_assert(kBits == 1, "two-bit screening takes triples");
        for (int32_t j = 0; j < 4; ++j) large_[Lane(j)] = levels[kHtLanePosition[j]];
        EndStep(true);
    }
    void PutStep(const HtTriple levels[4]) {
        for (int32_t j = 0; j < 4; ++j) PutLane(j, levels[kHtLanePosition[j]]);
        EndStep(true);
    }
    // A step whose four positions share one triple.
    void PutUniform(const HtTriple& level) {
        for (int32_t j = 0; j < 4; ++j) PutLane(j, level);
        EndStep(true);
    }
    // A step that sets no dot: no matrix value lies below INT_MIN.
    void PutBlank() {
        for (int32_t j = 0; j < 4; ++j) PutLane(j, HtTriple{INT_MIN, INT_MIN, INT_MIN});
        EndStep(false);
    }

    // Screens the steps put since the last flush into `out`. The matrix index steps by four entries
    // before each step and wraps with `mask`; a matrix value equal to the level sets no dot. Large
    // below t2, else medium below t1, else small below t0, written as selects.
    void Flush(const int16_t* matrix, int32_t mask, int32_t& index, HtDotWords<kBits>& out) {
        for (int32_t g = 0; kGroupSteps * g < steps_; ++g) {
            const int32_t first = kGroupSteps * g;
            const int32_t end = std::min(first + kGroupSteps, steps_);
            if (!live_[g]) {
                // Blank steps only: no dots, and the matrix index moves on as usual.
                for (int32_t s = first; s < end; ++s) index = (index + 4) & mask;
                std::memset(codes_ + 4 * first, 0, 4 * kGroupSteps);
                continue;
            }
            live_[g] = false;
            for (int32_t s = first; s < end; ++s) {
                index = (index + 4) & mask;
                std::memcpy(matrix_ + 4 * s, matrix + index, 4 * sizeof(int16_t));
            }
            Compare(4 * first);
        }
        out.PutSteps(codes_, steps_);
        steps_ = 0;
    }

private:
    static constexpr int32_t kLanes = 4 * kSteps;
    // Steps compared together; a group of blank steps is not compared at all.
    static constexpr int32_t kGroupSteps = 8;

    void EndStep(bool live) {
        live_[steps_ / kGroupSteps] |= live;
        ++steps_;
    }

    // Codes of the group's lanes from `lane` on: all of them, so that the loop has a fixed count; the
    // lanes past the last step hold what an earlier flush or the start left, and their codes are not
    // used.
    void Compare(int32_t lane) {
        for (int32_t k = lane; k < lane + 4 * kGroupSteps; ++k) {
            const int32_t m = matrix_[k];
            uint8_t code;
            if constexpr (kBits == 1) {
                code = large_[k] > m;
            } else {
                code = small_[k] > m;
                code = medium_[k] > m ? 2 : code;
                code = large_[k] > m ? 3 : code;
            }
            codes_[k] = code;
        }
    }

    static constexpr int32_t kLevelLanes = kBits == 2 ? kLanes : 1;  // one bit keeps t2 only

    int32_t Lane(int32_t j) const { return 4 * steps_ + j; }
    void PutLane(int32_t j, const HtTriple& level) {
        const int32_t k = Lane(j);
        large_[k] = level.t2;
        if constexpr (kBits == 2) {
            medium_[k] = level.t1;
            small_[k] = level.t0;
        }
    }

    int32_t steps_ = 0;
    bool live_[kSteps / kGroupSteps] = {};
    int32_t large_[kLanes] = {};
    int32_t medium_[kLevelLanes] = {};
    int32_t small_[kLevelLanes] = {};
    int16_t matrix_[kLanes] = {};
    uint8_t codes_[kLanes] = {};
};

}  // namespace kernels2
