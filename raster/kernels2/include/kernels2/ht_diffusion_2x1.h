#pragma once
// Error diffusion of one dot size over 2 x 2 groups when the horizontal resolution is twice the
// vertical one, shared by the kernel libraries: light groups place one dot at a random position and
// spread its error up to 16 columns along the line; denser groups decide dot by dot (the forms of
// ht_diffusion.h); the error of a layer is dropped after seven empty groups.

#include <cstdint>

#include "kernels2/ht_blocks.h"
#include "kernels2/ht_diffusion.h"
#include "kernels2/ht_shares.h"

namespace kernels2 {

// Where a single dot's error goes: a share of the group error e (HtShareOf) at each column of
// kHtSpreadColumns2x1 relative to x, and into the two carries. Columns x - 1 to x + 2 reach the
// row through the pending values.
inline constexpr int32_t kHtSpreadColumnCount2x1 = 16;
inline constexpr int32_t kHtSpreadColumns2x1[kHtSpreadColumnCount2x1] = {-11, -9, -7, -5, -3, -1, 0,  1,
                                                                         2,   4,  6,  8,  10, 12, 14, 16};
struct HtSpread2x1 {
    HtShare column[kHtSpreadColumnCount2x1];
    HtShare upper;  // into the next group's A
    HtShare lower;  // into the next group's C
};

// The spreads W1 (farthest) to W4 (nearest). Each passes the whole error on.
// clang-format off
inline constexpr HtSpread2x1 kHtSpreads2x1[4] = {
    {{{{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {},     {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}},
     {{4}}, {}},
    {{{{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {{4}}, {},     {}},
     {{4}}, {{4}}},
    {{{},    {},    {{4}}, {{3}}, {{4}}, {{3}}, {{4}}, {{4}}, {{4}}, {{3}}, {{4}}, {{4}}, {},    {},    {},    {}},
     {{3}}, {{4}}},
    {{{},    {},    {},    {{4}}, {{3}}, {{3}}, {{3}}, {},    {},    {{1}}, {},    {},    {},    {},    {},    {}},
     {{4}}, {}},
};
// clang-format on

// The spread a single dot of a group of level sum `sum` uses: 0 (W1) for sums up to 64, then 1 up
// to 128, 2 up to 320 and 3 above; one nearer to W1 when the rules say so and the dot fell at A.
template <bool kFartherAtFirst>
constexpr int32_t HtSpreadFor2x1(int32_t sum, int32_t position) {
    int32_t spread = sum <= 64 ? 0 : sum <= 128 ? 1 : sum <= 320 ? 2 : 3;
    if (kFartherAtFirst && position == 0 && spread > 0) --spread;
    return spread;
}

// What the kernel families differ in comes from Rules:
//   kSingleDotMax: the largest level sum that places a single dot;
//   kFartherAtFirst: a single dot at A spreads its error one pattern farther;
//   kJitteredGroupTest: the group test of the sums above kSingleDotMax up to 832 adds the jitter;
//   Shape(decisions, sum, random): for a group decided dot by dot, the history masks and the
//   positions whose threshold may or must be raised; returns the value form.
template <class Rules>
class HtErrorLayer2x1 {
public:
    HtErrorLayer2x1(int32_t* row, bool smallDots) : row_(row), smallDots_(smallDots) {}

    void Empty(int32_t x) {
        HtEmptyBlock(c_, row_ + x, emptyCount_, [&](int32_t e) { Pass(x, e); });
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
        HtDecisions decisions{threshold, HtBoost(random), {}, occupied, true, random};
        if (sum <= 832) {
            const bool single = sum <= Rules::kSingleDotMax;
            int32_t e = sum + c_.carryF + c_.carryE + r[0] + r[1];
            if (occupied != 0 && (smallDots_ || !single)) e -= kHtFullDot;
            if (single || Rules::kJitteredGroupTest) decisions.threshold += HtJitter(random);
            if (e <= decisions.threshold) {
                Pass(x, e);
                return 0;
            }
            if (single) {
                const int32_t d = static_cast<int32_t>(random & 3);
                Spread(x, e - kHtFullDot, HtSpreadFor2x1<Rules::kFartherAtFirst>(sum, d));
                return 1u << d;
            }
            // The threshold alone decides; occupied positions are not written over.
            decisions.countOccupied = false;
        }
        switch (Rules::Shape(decisions, sum, random)) {
            case HtForm::kLight:
                return HtDecideBlock<HtForm::kLight>(c_, row_, x, a, decisions);
            case HtForm::kP:
                return HtDecideBlock<HtForm::kP>(c_, row_, x, a, decisions);
            case HtForm::kQ:
                return HtDecideBlock<HtForm::kQ>(c_, row_, x, a, decisions);
            default:
                return HtDecideBlock<HtForm::kR>(c_, row_, x, a, decisions);
        }
    }

    // Leaves the last group's two pending values in the row at columns lastEnd - 2 and lastEnd - 1.
    void Finish(int32_t lastEnd) {
        row_[lastEnd - 2] = c_.pendingA;
        row_[lastEnd - 1] = c_.pendingH;
    }

    // Of the positions a step returned, those that take the layer's code: a position holding a
    // larger dot keeps it.
    uint32_t Marks(uint32_t dots, uint32_t occupied) const { return dots & ~occupied; }

    // What the layer carries to its next step; tests read and seed it.
    HtErrorCarry& carry() { return c_; }

private:
    static constexpr int32_t kEmptySteps = 7;

    // The quiet spread of a group error e at column x: a group without a dot passes it on whole.
    void Pass(int32_t x, int32_t e) {
        int32_t* r = row_ + x;
        r[-2] = c_.pendingA;
        r[-1] = c_.pendingH + (e >> 2) + (e >> 3);
        c_.pendingA = c_.pendingG + (e >> 3);
        c_.pendingH = 0;
        c_.pendingG = e >> 3;
        c_.carryF = (e >> 2) + (e >> 3);
        c_.carryE = 0;
    }

    // A single dot's error e at column x by spread pattern w (0 = W1 .. 3 = W4).
    void Spread(int32_t x, int32_t e, int32_t w) {
        switch (w) {
            case 0:
                return Spread<0>(x, e);
            case 1:
                return Spread<1>(x, e);
            case 2:
                return Spread<2>(x, e);
            default:
                return Spread<3>(x, e);
        }
    }

    // The table is walked at compile time, one instance per pattern, so that every share becomes
    // the shift it names.
    template <int32_t kPattern>
    [[gnu::always_inline]] void Spread(int32_t x, int32_t e) {
        constexpr const HtSpread2x1& w = kHtSpreads2x1[kPattern];
        int32_t* r = row_ + x;
        int32_t near[4] = {};  // columns x - 1 .. x + 2
        for (int32_t i = 0; i < kHtSpreadColumnCount2x1; ++i) {
            const int32_t at = kHtSpreadColumns2x1[i];
            const int32_t share = HtShareOf(w.column[i], e);
            if (at >= -1 && at <= 2) {
                near[at + 1] = share;
            } else if (share != 0) {
                r[at] += share;
            }
        }
        r[-2] = c_.pendingA;
        r[-1] = c_.pendingH + near[0];
        c_.pendingA = c_.pendingG + near[1];
        c_.pendingH = near[2];
        c_.pendingG = near[3];
        c_.carryF = HtShareOf(w.upper, e);
        c_.carryE = HtShareOf(w.lower, e);
    }

    int32_t* row_;
    bool smallDots_;
    int32_t emptyCount_ = kEmptySteps;
    HtErrorCarry c_;
};

}  // namespace kernels2
