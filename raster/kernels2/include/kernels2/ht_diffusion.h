#pragma once
// Error diffusion of one dot size over 2 x 2 groups at equal resolutions, shared by the kernel
// libraries: the dot-by-dot decisions of a group and the spread of the remaining errors, and the
// layer that chooses the regime by the group's level sum. Shifts of negative values round toward
// minus infinity.
//
// The error row R of the layer: R[x] and R[x+1] hold what the previous line pair passed down to
// this group; R[x-2] and R[x-1] are finished here; the carries go to the next group.

#include <cstdint>

#include "kernels2/ht_blocks.h"

namespace kernels2 {

// What a layer carries from step to step.
struct HtErrorCarry {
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
enum class HtForm { kLight, kP, kQ, kR };

struct HtDecisions {
    int32_t threshold;
    int32_t boost;        // added where the history mask meets an earlier dot
    uint32_t masks[4];    // history masks of P0..P3
    uint32_t occupied;    // positions that already hold a medium or large dot
    bool countOccupied;   // an occupied position counts as a dot without a decision
    uint32_t random;      // the layer's random bits (bit 1 chooses P3's share in kQ)
    uint32_t forced = 0;  // positions whose threshold is raised whatever the history
    uint32_t barred = 0;  // positions whose threshold is never raised
};

// An empty block: once the layer's run of empty blocks is used up, R[x-2], R[x-1] and the carries
// that still hold error become 0; before that the block passes on what came in through pass(o).
template <class Pass>
inline void HtEmptyBlock(HtErrorCarry& c, int32_t* r, int32_t& emptyCount, Pass&& pass) {
    if (emptyCount == 0) {
        r[-2] = r[-1] = 0;
        c.pendingA = c.pendingG = c.carryF = 0;
        return;
    }
    --emptyCount;
    pass(r[0] + r[1] + c.carryE + c.carryF);
}

inline void HtSetMasks(HtDecisions& d, uint32_t m0, uint32_t m1, uint32_t m2, uint32_t m3) {
    d.masks[0] = m0;
    d.masks[1] = m1;
    d.masks[2] = m2;
    d.masks[3] = m3;
}

// Decides P0..P3 on the block's amounts a, spreads the errors and returns the positions that
// were placed or counted. The decisions are selects, not branches: the error and the noise make
// their outcomes unpredictable.
template <HtForm kForm>
[[gnu::always_inline]] inline uint32_t HtDecideBlock(HtErrorCarry& c, int32_t* row, int32_t x,
                                                     const int32_t a[4], const HtDecisions& d) {
    uint32_t nibble = 0;
    auto decide = [&](int32_t k, int32_t & u) __attribute__((always_inline)) {
        const uint32_t bit = 1u << k;
        const bool counted = d.countOccupied && (d.occupied & bit) != 0;
        const bool raise = (d.barred & bit) == 0 && ((c.history & d.masks[k]) != 0 || (d.forced & bit) != 0);
        const int32_t threshold = d.threshold + d.boost * static_cast<int32_t>(raise);
        const uint32_t dot = static_cast<uint32_t>(counted | (u > threshold));
        nibble |= dot << k;
        u -= kHtFullDot * static_cast<int32_t>(dot);
    };
    int32_t* r = row + x;
    int32_t u0 = r[0] + a[0] + c.carryF;
    decide(0, u0);
    int32_t u1;
    if constexpr (kForm == HtForm::kQ) {
        u1 = r[1] + a[1] + (u0 >> 1);
    } else {
        u1 = r[1] + a[1] + (u0 >> 3) + (u0 >> 2);
    }
    decide(1, u1);
    int32_t u2;
    if constexpr (kForm == HtForm::kR) {
        u2 = c.carryE + a[2] + (u0 >> 3) + (u0 >> 2) + (u1 >> 2);
    } else {
        u2 = c.carryE + a[2] + (u0 >> 2) + (u1 >> 2);
    }
    decide(2, u2);
    int32_t u3;
    int32_t w = 0;  // kQ: P2's share for R[x-1]
    if constexpr (kForm == HtForm::kLight) {
        u3 = a[3] + (u2 >> 3) + (u2 >> 2) + (u1 >> 4) + (u1 >> 3) + (u0 >> 3) + (u0 >> 2);
    } else if constexpr (kForm == HtForm::kP) {
        u3 = a[3] + (u2 >> 3) + (u2 >> 2) + (u1 >> 3) + (u0 >> 3) + (u0 >> 2);
    } else if constexpr (kForm == HtForm::kQ) {
        const bool nearer = (nibble & 4u) != 0 && (d.random & 2u) != 0;
        const int32_t s = nearer ? (u2 >> 3) + (u2 >> 2) : u2 >> 1;
        w = nearer ? s : u2 >> 2;
        u3 = a[3] + s + (u1 >> 3) + (u0 >> 3);
    } else {
        u3 = a[3] + (u2 >> 2) + (u2 >> 5) + (u1 >> 2) + (u0 >> 2);
    }
    decide(3, u3);
    c.history = (c.history << 4) | nibble;

    const HtErrorCarry old = c;
    if constexpr (kForm == HtForm::kLight) {
        r[-4] += u2 >> 3;
        r[3] += u3 >> 3;
        r[-2] = old.pendingA + (u2 >> 3);
        r[-1] = old.pendingH + (u3 >> 3);
        c.pendingA = old.pendingG + (u3 >> 3);
        c.pendingH = (u2 >> 2) + (u3 >> 3);
        c.pendingG = u3 >> 3;
        c.carryE = (u3 >> 2) + (u1 >> 4) + (u1 >> 3);
        c.carryF = (u3 >> 3) + (u2 >> 3) + (u1 >> 3) + (u1 >> 2);
    } else if constexpr (kForm == HtForm::kP) {
        r[3] += u3 >> 3;
        r[-2] = old.pendingA + (u2 >> 3);
        r[-1] = old.pendingH + (u3 >> 3);
        c.pendingA = old.pendingG + (u2 >> 3) + (u3 >> 3);
        c.pendingH = (u2 >> 2) + (u3 >> 3);
        c.pendingG = (u3 >> 3) + (u3 >> 4);
        c.carryE = (u3 >> 3) + (u3 >> 4) + (u1 >> 2);
        c.carryF = (u3 >> 3) + (u2 >> 3) + (u1 >> 3) + (u1 >> 2);
    } else if constexpr (kForm == HtForm::kQ) {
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
inline int32_t HtBoost(uint32_t random) {
    return static_cast<int32_t>(random & 31) * 32 + 192;
}
inline int32_t HtJitter(uint32_t random) {
    return static_cast<int32_t>(random & 15) * 4;
}

// Equal resolutions: light groups (sums up to 768) place one dot at a random position and spread
// its error by fixed shares; denser groups decide dot by dot; a full group takes every position;
// the error of a layer is dropped after five empty groups. What the kernel families differ in
// comes from Rules:
//   kFartherAtFirst: a light group's error reaches one band farther when its dot fell at A;
//   Shape(decisions, sum, random): the history masks and which positions may have their
//   threshold raised, for a group decided dot by dot; returns the value form.
template <class Rules>
class HtErrorLayerEqual {
public:
    HtErrorLayerEqual(int32_t* row, bool smallDots) : row_(row), smallDots_(smallDots) {}

    void Empty(int32_t x) {
        HtEmptyBlock(c_, row_ + x, emptyCount_, [&](int32_t o) { Pass(x, o); });
    }

    // Inlined into the plane walk, which runs it once a layer and cell.
    [[gnu::always_inline]] uint32_t Step(int32_t x, const int32_t a[4], uint32_t occupied, uint32_t random,
                                         const int32_t* curve) {
        const int32_t sum = a[0] + a[1] + a[2] + a[3];
        if (sum <= 0) {
            Empty(x);
            return 0;
        }
        emptyCount_ = kEmptySteps;
        int32_t* r = row_ + x;
        if (sum >= kHtFullGroup) {
            Pass(x, r[0] + r[1] + c_.carryE + c_.carryF);
            return 0xF;
        }
        const int32_t threshold = curve[sum >> 6];
        if (sum <= 768) {
            int32_t o = r[0] + r[1] + c_.carryE + c_.carryF + sum;
            if (occupied != 0 && (smallDots_ || sum > 384)) o -= kHtFullDot;
            if (o <= threshold + HtJitter(random)) {
                Pass(x, o);
                return 0;
            }
            const int32_t d = static_cast<int32_t>(random & 3);
            o -= kHtFullDot;
            if (sum <= 384) {
                // How far the error reaches: 0 farthest (sums 1..64), 2 nearest (129..384).
                int32_t reach = sum <= 64 ? 0 : sum <= 128 ? 1 : 2;
                if (Rules::kFartherAtFirst && d == 0 && reach > 0) --reach;
                SpreadLight(x, o, reach);
            } else {
                SpreadMiddle(x, o, sum, d);
            }
            return 1u << d;
        }
        HtDecisions decisions{threshold, HtBoost(random), {}, occupied, true, random};
        switch (Rules::Shape(decisions, sum, random)) {
            case HtForm::kP:
                return HtDecideBlock<HtForm::kP>(c_, row_, x, a, decisions);
            case HtForm::kQ:
                return HtDecideBlock<HtForm::kQ>(c_, row_, x, a, decisions);
            default:
                return HtDecideBlock<HtForm::kR>(c_, row_, x, a, decisions);
        }
    }

    // Leaves the last two carries in the row at columns end - 2 and end - 1.
    void Finish(int32_t end) {
        row_[end - 2] = c_.pendingA;
        row_[end - 1] = c_.pendingH;
    }

    // Of the positions a step returned, those that take the layer's code: a position holding a
    // larger dot keeps it.
    uint32_t Marks(uint32_t dots, uint32_t occupied) const { return dots & ~occupied; }

    // What the layer carries to its next step; tests read and seed it.
    HtErrorCarry& carry() { return c_; }

private:
    static constexpr int32_t kEmptySteps = 5;

    // Passes the block's whole error on.
    void Pass(int32_t x, int32_t o) {
        int32_t* r = row_ + x;
        r[-2] = c_.pendingA;
        r[-1] = c_.pendingH + (o >> 2);
        c_.pendingA = c_.pendingG + (o >> 2);
        c_.pendingH = 0;
        c_.pendingG = o >> 2;
        c_.carryE = 0;
        c_.carryF = o >> 2;
    }

    // Block sums 1..384: the lighter the block, the farther its error goes.
    void SpreadLight(int32_t x, int32_t o, int32_t reach) {
        int32_t* r = row_ + x;
        const int32_t h = o >> 3;
        const int32_t q = o >> 4;
        const int32_t e = o >> 5;
        r[-2] = c_.pendingA;
        r[-3] += h;
        r[-5] += q;
        r[4] += q;
        r[6] += q;
        r[-1] = c_.pendingH + h;
        c_.pendingA = c_.pendingG + h;
        c_.pendingG = h;
        c_.carryF = h;
        if (reach == 0) {
            r[-7] += q;
            r[8] += q;
            r[-9] += e;
            r[10] += e;
            c_.pendingH = 0;
            c_.carryE = 0;
        } else if (reach == 1) {
            r[-7] += q;
            r[8] += q;
            c_.pendingH = q;
            c_.carryE = 0;
        } else {
            c_.pendingH = h;
            c_.carryE = q;
        }
    }

    // Block sums 385..768.
    void SpreadMiddle(int32_t x, int32_t o, int32_t sum, int32_t d) {
        int32_t* r = row_ + x;
        const int32_t f = o >> 2;
        const int32_t h = o >> 3;
        const int32_t q = o >> 4;
        r[-2] = c_.pendingA;
        r[4] += h;
        r[-3] += q;
        r[-1] = c_.pendingH + h;
        const int32_t pendingG = c_.pendingG;
        c_.pendingH = 0;
        c_.pendingG = h;
        c_.carryE = 0;
        c_.carryF = f;
        if (sum <= 576 || d == 0) {
            r[6] += q;
            c_.pendingA = pendingG + f;
        } else {
            c_.pendingA = pendingG + f + q;
        }
    }

    int32_t* row_;
    bool smallDots_;
    int32_t emptyCount_ = kEmptySteps;
    HtErrorCarry c_;
};

}  // namespace kernels2
