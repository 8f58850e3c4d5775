#pragma once
// One diffusion layer of the H = 4V two-bit kernel: its error reaches from 17 columns left to 18
// columns right of a step. Light blocks (up to 640) place one dot at a random position; denser
// blocks decide dot by dot and count a position holding a larger dot as a dot of the layer. The
// error of a layer passes through twelve empty blocks and is dropped at the thirteenth.

#include <cstdint>

#include "dot_decisions.h"
#include "kernels1/ht1_blocks.h"
#include "routing_4x1.h"

namespace kernels1 {

// What the layer carries from step to step.
struct Ht1WideCarry {
    int32_t c = 0;         // into the next step's P0
    int32_t q = 0;         // into the next step's P2
    int32_t x = 0;         // the next step's R[x-2]
    int32_t p = 0;         // the next step's R[x-1]
    int32_t y = 0;         // joins x at the next step, so it reaches R[x+2] two steps on
    uint32_t history = 0;  // dots of the last two dense steps, newest nibble lowest
};

class Ht1ErrorLayer4x1 {
public:
    Ht1ErrorLayer4x1(int32_t* row, bool smallDots) : row_(row), smallDots_(smallDots) {}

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
        if (sum >= kHt1FullBlock) {
            Pass(r, c_.c + r[0] + r[1] + c_.q);
            return 0xF;
        }
        const int32_t threshold = curve[sum >> 6];
        if (sum <= kHt1SingleBandEnd[kHt1SingleBands - 1]) {
            int32_t acc = c_.c + r[0] + r[1] + c_.q + sum;
            if (smallDots_ && occupied != 0) acc -= kHt1FullDot;
            if (acc <= threshold + Ht1Jitter(random)) {
                Pass(r, acc);
                return 0;
            }
            int32_t band = 0;
            while (sum > kHt1SingleBandEnd[band]) ++band;
            Single(r, acc - kHt1FullDot, kHt1SingleRoutes[band]);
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
    Ht1WideCarry& carry() { return c_; }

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

    void Single(int32_t* r, int32_t e, const Ht1SingleRoute& route) {
        const Ht1WideCarry old = c_;
        r[-2] = old.x;
        for (int32_t i = 0; i < kHt1SingleRows; ++i) r[kHt1SingleRowOffset[i]] += Ht1ShareOf(route.row[i], e);
        r[-1] = old.p + Ht1ShareOf(route.left1, e);
        c_.c = Ht1ShareOf(route.carry, e);
        c_.x = old.y + Ht1ShareOf(route.x, e);
        c_.p = c_.q = Ht1ShareOf(route.pq, e);
        c_.y = Ht1ShareOf(route.y, e);
    }

    uint32_t Dense(int32_t* r, const int32_t a[4], uint32_t occupied, uint32_t random, int32_t sum,
                   int32_t threshold) {
        int32_t band = 0;
        while (sum > kHt1DenseBandEnd[band]) ++band;
        // Band 4 raises a threshold for a dot at the same place in one of the two previous dense
        // steps; the others keep the plain threshold only where these masks meet no earlier dot.
        static constexpr uint32_t kPlainMasks[4] = {0x1F, 0x3F, 0x4F, 0xCF};
        const int32_t boost = Ht1Boost(random);
        uint32_t nibble = 0;
        auto decide = [&](int32_t k, int32_t input) {
            const uint32_t bit = 1u << k;
            const uint32_t mask = band == 4 ? 0x11u << k : kPlainMasks[k];
            const int32_t raise = (c_.history & mask) != 0 ? boost : 0;
            if ((occupied & bit) != 0 || input > threshold + raise) {
                nibble |= bit;
                return input - kHt1FullDot;
            }
            return input;
        };
        const Ht1DenseRoute* route = &kHt1DenseRoutes[band];
        int32_t e[4] = {};
        auto shares = [&](Ht1DenseTo to) {
            int32_t v = 0;
            for (int32_t k = 0; k < 4; ++k) v += Ht1ShareOf(route->to[to][k], e[k]);
            return v;
        };
        e[0] = decide(0, c_.c + a[0] + r[0]);
        e[1] = decide(1, a[1] + r[1] + shares(kToI1));
        e[2] = decide(2, a[2] + c_.q + shares(kToI2));
        if (band == kHt1DenseBands - 1 && (nibble & 4u) != 0 && (random & 2u) != 0) {
            route = &kHt1DenseRoutes[band + 1];
        }
        e[3] = decide(3, a[3] + shares(kToI3));

        const Ht1WideCarry old = c_;
        r[-2] = old.x + shares(kToLeft2);
        r[-1] = old.p + shares(kToLeft1);
        r[3] += shares(kToPlus3);
        r[4] += shares(kToPlus4);
        c_.c = shares(kToC);
        c_.q = shares(kToQ);
        c_.x = old.y + shares(kToX);
        c_.p = shares(kToP);
        c_.y = shares(kToY);
        c_.history = ((old.history << 4) | nibble) & 0xFFu;
        return nibble;
    }

    int32_t* row_;
    bool smallDots_;
    bool marksPlaced_ = true;
    int32_t emptyCount_ = kEmptySteps;
    Ht1WideCarry c_;
};

}  // namespace kernels1
