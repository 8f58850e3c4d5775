#pragma once
// One diffusion layer of the H = 4V two-bit kernels of both kernel libraries: its error reaches from 17
// columns left to 18 columns right of a step. Light blocks (up to 640) place one dot at a random position;
// denser blocks decide dot by dot and count a position holding a larger dot as a dot of the layer. The error
// of a layer passes through twelve empty blocks and is dropped at the thirteenth.

#include <cstdint>

#include "kernels2/ht_blocks.h"
#include "kernels2/ht_diffusion.h"
#include "kernels2/ht_routes_4x1.h"

namespace kernels2 {

// What the layer carries from step to step.
struct HtWideCarry {
    int32_t c = 0;         // into the next step's P0
    int32_t q = 0;         // into the next step's P2
    int32_t x = 0;         // the next step's R[x-2]
    int32_t p = 0;         // the next step's R[x-1]
    int32_t y = 0;         // joins x at the next step, so it reaches R[x+2] two steps on
    uint32_t history = 0;  // dots of the last two dense steps, newest nibble lowest
};

class HtErrorLayer4x1 {
public:
    HtErrorLayer4x1(int32_t* row, bool smallDots) : row_(row), smallDots_(smallDots) {}

    void Empty(int32_t x) {
        int32_t* r = row_ + x;
        if (emptyCount_ == 0) {
            r[-2] = r[-1] = 0;
            c_.c = c_.x = c_.y = 0;
            return;
        }
        --emptyCount_;
        Pass(r, c_.c + r[0] + r[1] + c_.q);
    }

    uint32_t Step(int32_t x, const int32_t a[4], uint32_t occupied, uint32_t random, const int32_t* curve) {
        const int32_t sum = a[0] + a[1] + a[2] + a[3];
        marksPlaced_ = true;
        if (sum <= 0) {
            Empty(x);
            return 0;
        }
        emptyCount_ = kEmptySteps;
        int32_t* r = row_ + x;
        if (sum >= kHtFullGroup) {
            Pass(r, c_.c + r[0] + r[1] + c_.q);
            return 0xF;
        }
        const int32_t threshold = curve[sum >> 6];
        if (sum <= kHtSingleBandEnd4x1[kHtSingleBands4x1 - 1]) {
            int32_t acc = c_.c + r[0] + r[1] + c_.q + sum;
            if (smallDots_ && occupied != 0) acc -= kHtFullDot;
            if (acc <= threshold + HtJitter(random)) {
                Pass(r, acc);
                return 0;
            }
            Single(r, acc - kHtFullDot, sum);
            return 1u << (random & 3);
        }
        marksPlaced_ = false;
        return Dense(r, a, occupied, random, sum, threshold);
    }

    void Finish(int32_t lastEnd) {
        row_[lastEnd - 2] = c_.x;
        row_[lastEnd - 1] = c_.p;
    }

    // Of the positions the last step returned, those that take the layer's code: a single dot and a
    // full block mark whatever the position holds; dense blocks count a larger dot without marking it.
    uint32_t Marks(uint32_t dots, uint32_t occupied) const { return marksPlaced_ ? dots : dots & ~occupied; }

    // What the layer carries to its next step; tests read and seed it.
    HtWideCarry& carry() { return c_; }

private:
    static constexpr int32_t kEmptySteps = 12;

    // No dot: 3/16 of e to R[x-4], R[x-2], R[x+4] and the next step's P0; 1/8 each to R[x] and
    // R[x+2] by way of the next two steps.
    void Pass(int32_t* r, int32_t e) {
        const int32_t s = (e >> 3) + (e >> 4);
        r[-4] += s;
        r[4] += s;
        r[-2] = c_.x + s;
        r[-1] = c_.p;
        c_.c = s;
        c_.x = c_.y + (e >> 3);
        c_.y = e >> 3;
        c_.p = 0;
        c_.q = 0;
    }

    // The tables are walked at compile time, one instance per band, so that every share becomes the
    // few shifts it names.
    template <int32_t kBand>
    [[gnu::always_inline]] void Single(int32_t* r, int32_t e) {
        constexpr const HtSingleRoute4x1& route = kHtSingleRoutes4x1[kBand];
        const HtWideCarry old = c_;
        r[-2] = old.x;
        for (int32_t i = 0; i < kHtSingleRows4x1; ++i) {
            const int32_t share = HtShareOf(route.row[i], e);
            if (share != 0) r[kHtSingleRowOffset4x1[i]] += share;
        }
        r[-1] = old.p + HtShareOf(route.left1, e);
        c_.c = HtShareOf(route.carry, e);
        c_.x = old.y + HtShareOf(route.x, e);
        c_.p = c_.q = HtShareOf(route.pq, e);
        c_.y = HtShareOf(route.y, e);
    }

    void Single(int32_t* r, int32_t e, int32_t sum) {
        int32_t band = 0;
        while (sum > kHtSingleBandEnd4x1[band]) ++band;
        switch (band) {
            case 0:
                return Single<0>(r, e);
            case 1:
                return Single<1>(r, e);
            case 2:
                return Single<2>(r, e);
            case 3:
                return Single<3>(r, e);
            case 4:
                return Single<4>(r, e);
            case 5:
                return Single<5>(r, e);
            default:
                return Single<6>(r, e);
        }
    }

    template <int32_t kRoute, HtDenseTo4x1 kTo>
    [[gnu::always_inline]] static int32_t Shares(const int32_t e[4]) {
        constexpr const auto& to = kHtDenseRoutes4x1[kRoute].to[kTo];
        return HtShareOf(to[0], e[0]) + HtShareOf(to[1], e[1]) + HtShareOf(to[2], e[2]) +
               HtShareOf(to[3], e[3]);
    }

    // Band 4 raises a threshold for a dot at the same place in one of the two previous dense steps;
    // the others keep the plain threshold only where these masks meet no earlier dot.
    template <int32_t kBand>
    static constexpr uint32_t kRaiseMasks[4] = {kBand == 4 ? 0x11u : 0x1Fu, kBand == 4 ? 0x22u : 0x3Fu,
                                                kBand == 4 ? 0x44u : 0x4Fu, kBand == 4 ? 0x88u : 0xCFu};

    // The decisions of one dense step: a position holding a larger dot counts as a dot.
    struct Decider {
        uint32_t history;
        uint32_t occupied;
        int32_t threshold;
        int32_t boost;
        uint32_t nibble = 0;

        template <int32_t kBand>
        [[gnu::always_inline]] int32_t Decide(int32_t k, int32_t input) {
            const uint32_t bit = 1u << k;
            const int32_t raise = (history & kRaiseMasks<kBand>[k]) != 0 ? boost : 0;
            if ((occupied & bit) != 0 || input > threshold + raise) {
                nibble |= bit;
                return input - kHtFullDot;
            }
            return input;
        }
    };

    template <int32_t kBand>
    [[gnu::always_inline]] uint32_t Dense(int32_t* r, const int32_t a[4], uint32_t occupied, uint32_t random,
                                          int32_t threshold) {
        Decider d{c_.history, occupied, threshold, HtBoost(random)};
        int32_t e[4] = {};
        e[0] = d.Decide<kBand>(0, c_.c + a[0] + r[0]);
        e[1] = d.Decide<kBand>(1, a[1] + r[1] + Shares<kBand, kToI1>(e));
        e[2] = d.Decide<kBand>(2, a[2] + c_.q + Shares<kBand, kToI2>(e));
        if constexpr (kBand == kHtDenseBands4x1 - 1) {
            if ((d.nibble & 4u) != 0 && (random & 2u) != 0) return Route<kBand + 1, kBand>(r, a, e, d);
        }
        return Route<kBand, kBand>(r, a, e, d);
    }

    template <int32_t kRoute, int32_t kBand>
    [[gnu::always_inline]] uint32_t Route(int32_t* r, const int32_t a[4], int32_t e[4], Decider& d) {
        e[3] = d.Decide<kBand>(3, a[3] + Shares<kRoute, kToI3>(e));
        const HtWideCarry old = c_;
        r[-2] = old.x + Shares<kRoute, kToLeft2>(e);
        r[-1] = old.p + Shares<kRoute, kToLeft1>(e);
        r[3] += Shares<kRoute, kToPlus3>(e);
        r[4] += Shares<kRoute, kToPlus4>(e);
        c_.c = Shares<kRoute, kToC>(e);
        c_.q = Shares<kRoute, kToQ>(e);
        c_.x = old.y + Shares<kRoute, kToX>(e);
        c_.p = Shares<kRoute, kToP>(e);
        c_.y = Shares<kRoute, kToY>(e);
        c_.history = ((old.history << 4) | d.nibble) & 0xFFu;
        return d.nibble;
    }

    uint32_t Dense(int32_t* r, const int32_t a[4], uint32_t occupied, uint32_t random, int32_t sum,
                   int32_t threshold) {
        int32_t band = 0;
        while (sum > kHtDenseBandEnd4x1[band]) ++band;
        switch (band) {
            case 0:
                return Dense<0>(r, a, occupied, random, threshold);
            case 1:
                return Dense<1>(r, a, occupied, random, threshold);
            case 2:
                return Dense<2>(r, a, occupied, random, threshold);
            case 3:
                return Dense<3>(r, a, occupied, random, threshold);
            case 4:
                return Dense<4>(r, a, occupied, random, threshold);
            default:
                return Dense<5>(r, a, occupied, random, threshold);
        }
    }

    int32_t* row_;
    bool smallDots_;
    bool marksPlaced_ = true;
    int32_t emptyCount_ = kEmptySteps;
    HtWideCarry c_;
};

}  // namespace kernels2
