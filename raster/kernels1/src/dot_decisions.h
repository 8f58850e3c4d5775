#pragma once
// The dot-by-dot decisions of a 2 x 2 block in error diffusion and the spread of the remaining
// errors, shared by every diffusion layer. Shifts of negative values round toward minus infinity.
//
// The error row R of the layer: R[x] and R[x+1] hold what the previous line pair passed down to
// this step; R[x-2] and R[x-1] are finished here; the carries go to the next step.

#include <cstdint>

#include "kernels1/ht1_blocks.h"

namespace kernels1 {

inline constexpr int32_t kHt1FullBlock = 4 * kHt1FullDot;

// What a layer carries from step to step.
struct Ht1ErrorCarry {
    int32_t pendingA = 0;  // written to R[x-2] at the next step
    int32_t pendingH = 0;  // written to R[x-1] at the next step
    int32_t pendingG = 0;  // added to pendingA at the next step
    int32_t carryE = 0;    // into the next step's P2
    int32_t carryF = 0;    // into the next step's P0
    uint32_t history = 0;  // dot flags of the blocks decided dot by dot, newest nibble lowest
};

// The value forms with their distributions:
//   kLight: light blocks, threshold with jitter (u3 also takes u1 >> 4; R[x-4] gets error too);
//   kP: middle-light blocks; kQ: middle blocks (a random bit shapes P3's share); kR: dense blocks.
enum class Ht1Form { kLight, kP, kQ, kR };

struct Ht1Decisions {
    int32_t threshold;
    int32_t boost;       // added where the history mask meets an earlier dot
    uint32_t masks[4];   // history masks of P0..P3
    uint32_t occupied;   // positions that already hold a medium or large dot
    bool countOccupied;  // an occupied position counts as a dot without a decision
    uint32_t random;     // the layer's random bits (bit 1 chooses P3's share in kQ)
};

// An empty block: once the layer's run of empty blocks is used up, R[x-2], R[x-1] and the carries
// that still hold error become 0; before that the block passes on what came in through pass(o).
template <class Pass>
inline void Ht1EmptyBlock(Ht1ErrorCarry& c, int32_t* r, int32_t& emptyCount, Pass&& pass) {
    if (emptyCount == 0) {
        r[-2] = r[-1] = 0;
        c.pendingA = c.pendingG = c.carryF = 0;
        return;
    }
    --emptyCount;
    pass(r[0] + r[1] + c.carryE + c.carryF);
}

inline void SetMasks(Ht1Decisions& d, uint32_t m0, uint32_t m1, uint32_t m2, uint32_t m3) {
    d.masks[0] = m0;
    d.masks[1] = m1;
    d.masks[2] = m2;
    d.masks[3] = m3;
}

// Decides P0..P3 on the block's amounts a, spreads the errors and returns the positions that
// were placed or counted.
template <Ht1Form kForm>
inline uint32_t Ht1DecideBlock(Ht1ErrorCarry& c, int32_t* row, int32_t x, const int32_t a[4],
                               const Ht1Decisions& d) {
    uint32_t nibble = 0;
    auto decide = [&](int32_t k, int32_t& u) {
        const uint32_t bit = 1u << k;
        if (d.countOccupied && (d.occupied & bit)) {
            nibble |= bit;
            u -= kHt1FullDot;
            return;
        }
        const int32_t threshold = d.threshold + ((c.history & d.masks[k]) != 0 ? d.boost : 0);
        if (u > threshold) {
            nibble |= bit;
            u -= kHt1FullDot;
        }
    };
    int32_t* r = row + x;
    int32_t u0 = r[0] + a[0] + c.carryF;
    decide(0, u0);
    int32_t u1;
    if constexpr (kForm == Ht1Form::kQ) {
        u1 = r[1] + a[1] + (u0 >> 1);
    } else {
        u1 = r[1] + a[1] + (u0 >> 3) + (u0 >> 2);
    }
    decide(1, u1);
    int32_t u2;
    if constexpr (kForm == Ht1Form::kR) {
        u2 = c.carryE + a[2] + (u0 >> 3) + (u0 >> 2) + (u1 >> 2);
    } else {
        u2 = c.carryE + a[2] + (u0 >> 2) + (u1 >> 2);
    }
    decide(2, u2);
    int32_t u3;
    int32_t w = 0;  // kQ: P2's share for R[x-1]
    if constexpr (kForm == Ht1Form::kLight) {
        u3 = a[3] + (u2 >> 3) + (u2 >> 2) + (u1 >> 4) + (u1 >> 3) + (u0 >> 3) + (u0 >> 2);
    } else if constexpr (kForm == Ht1Form::kP) {
        u3 = a[3] + (u2 >> 3) + (u2 >> 2) + (u1 >> 3) + (u0 >> 3) + (u0 >> 2);
    } else if constexpr (kForm == Ht1Form::kQ) {
        int32_t s;
        if ((nibble & 4u) && (d.random & 2u)) {
            s = w = (u2 >> 3) + (u2 >> 2);
        } else {
            s = u2 >> 1;
            w = u2 >> 2;
        }
        u3 = a[3] + s + (u1 >> 3) + (u0 >> 3);
    } else {
        u3 = a[3] + (u2 >> 2) + (u2 >> 5) + (u1 >> 2) + (u0 >> 2);
    }
    decide(3, u3);
    c.history = (c.history << 4) | nibble;

    const Ht1ErrorCarry old = c;
    if constexpr (kForm == Ht1Form::kLight) {
        r[-4] += u2 >> 3;
        r[3] += u3 >> 3;
        r[-2] = old.pendingA + (u2 >> 3);
        r[-1] = old.pendingH + (u3 >> 3);
        c.pendingA = old.pendingG + (u3 >> 3);
        c.pendingH = (u2 >> 2) + (u3 >> 3);
        c.pendingG = u3 >> 3;
        c.carryE = (u3 >> 2) + (u1 >> 4) + (u1 >> 3);
        c.carryF = (u3 >> 3) + (u2 >> 3) + (u1 >> 3) + (u1 >> 2);
    } else if constexpr (kForm == Ht1Form::kP) {
        r[3] += u3 >> 3;
        r[-2] = old.pendingA + (u2 >> 3);
        r[-1] = old.pendingH + (u3 >> 3);
        c.pendingA = old.pendingG + (u2 >> 3) + (u3 >> 3);
        c.pendingH = (u2 >> 2) + (u3 >> 3);
        c.pendingG = (u3 >> 3) + (u3 >> 4);
        c.carryE = (u3 >> 3) + (u3 >> 4) + (u1 >> 2);
        c.carryF = (u3 >> 3) + (u2 >> 3) + (u1 >> 3) + (u1 >> 2);
    } else if constexpr (kForm == Ht1Form::kQ) {
        r[-2] = old.pendingA;
        r[-1] = old.pendingH + w + (u0 >> 3);
        c.pendingA = old.pendingG + (u3 >> 2) + (u2 >> 3);
        c.pendingH = (u3 >> 3) + (u2 >> 3);
        c.pendingG = u3 >> 3;
        c.carryE = (u1 >> 2) + (u3 >> 2);
        c.carryF = (u3 >> 2) + (u1 >> 3) + (u1 >> 2);
    } else {
        r[-2] = old.pendingA;
        r[-1] = old.pendingH + (u2 >> 2) - (u2 >> 5);
        c.pendingA = old.pendingG + (u3 >> 3) + (u2 >> 2) + (u2 >> 5);
        c.pendingH = (u3 >> 2) + (u2 >> 2) - (u2 >> 5);
        c.pendingG = u3 >> 2;
        c.carryE = (u1 >> 2) + (u3 >> 2);
        c.carryF = (u3 >> 3) + (u1 >> 2);
    }
    return nibble;
}

// Noise of a layer step from its random bits.
inline int32_t Ht1Boost(uint32_t random) {
    return static_cast<int32_t>(random & 31) * 32 + 192;
}
inline int32_t Ht1Jitter(uint32_t random) {
    return static_cast<int32_t>(random & 15) * 4;
}

}  // namespace kernels1
