#pragma once
// One layer of error diffusion over a band: a dot size's amounts, its error row and its carries.
// A layer step takes the four amounts of a 2 x 2 block, the positions already holding a larger
// dot, and four fresh random bits; it returns the positions placed or counted. The layers take their
// random bits and error row from the caller, so every method-1 family drives them with its own
// noise source, row upkeep and output store.

#include <cstdint>

#include "kernels1/ht1_blocks.h"
#include "kernels1/ht1_dot_decisions.h"

namespace kernels1 {

// The draw rule of the diffusion routines: a word at entry when the routine draws there, then four
// fresh bits a layer step, a new word whenever the bits left run out.
template <class Source>
class Ht1LayerBits {
public:
    Ht1LayerBits(Source& source, bool drawAtEntry) : source_(source) {
        if (drawAtEntry) bits_ = source_.Next();
    }
    uint32_t Next() {
        bits_ >>= 4;
        if (bits_ == 0) bits_ = source_.Next();
        return bits_;
    }

private:
    Source& source_;
    uint32_t bits_ = 0;
};

// Equal resolutions. The four-ink form differs in three points: a light block's error reaches
// farther when its dot fell at P0, its middle blocks (769..3392) raise a threshold by the history
// only when random bits 1-2 are not both 0, and its 769..1536 masks for P0 and P3 look five steps
// back instead of three.
template <bool kFourInk>
struct Ht1EqualRules {
    static constexpr bool kFartherAtFirst = kFourInk;
    static Ht1Form Shape(Ht1Decisions& decisions, int32_t sum, uint32_t random) {
        if (sum <= 3392 && kFourInk && (random & 6) == 0) decisions.boost = 0;
        if (sum <= 1536) {
            if (kFourInk) {
                HtSetMasks(decisions, 0x33333, 0x222, 0x444, 0x88888);
            } else {
                HtSetMasks(decisions, 0x333, 0x222, 0x444, 0x888);
            }
            return Ht1Form::kP;
        }
        if (sum <= 3392) {
            HtSetMasks(decisions, 0x111, 0x222, 0x444, 0x888);
            return Ht1Form::kQ;
        }
        HtSetMasks(decisions, sum >= 6529 && sum <= 10240 ? 0x11 : 0x111, 0x22, 0x44, 0x88);
        return Ht1Form::kR;
    }
};

using Ht1ErrorLayer1x1 = kernels2::HtErrorLayerEqual<Ht1EqualRules<false>>;
using Ht1ErrorLayer1x1Ink4 = kernels2::HtErrorLayerEqual<Ht1EqualRules<true>>;

// H = 2V: light blocks (sums up to kSingleDotMax) place one dot at a random position; the error of
// a layer is dropped after seven empty blocks. The four-ink two-bit form differs in four points: its
// per-dot light blocks (577..832) test the block and decide without jitter and look five steps back,
// a threshold of the blocks up to 3072 is raised by the history only when random bits 1-2 are not
// both 0, and a single dot at P0 spreads its error one band farther.
template <int32_t kSingleDotMax, bool kFourInk = false>
class Ht1ErrorLayer2x1 {
public:
    Ht1ErrorLayer2x1(int32_t* row, bool smallDots) : row_(row), smallDots_(smallDots) {}

    void Empty(int32_t x) {
        Ht1EmptyBlock(c_, row_ + x, emptyCount_, [&](int32_t o) { Pass(x, o); });
    }

    uint32_t Step(int32_t x, const int32_t a[4], uint32_t occupied, uint32_t random, const int32_t* curve) {
        const int32_t sum = a[0] + a[1] + a[2] + a[3];
        if (sum <= 0) {
            Empty(x);
            return 0;
        }
        emptyCount_ = kEmptySteps;
        int32_t* r = row_ + x;
        if (sum >= kHt1FullBlock) {
            Pass(x, r[0] + r[1] + c_.carryE + c_.carryF);
            return 0xF;
        }
        const int32_t threshold = curve[sum >> 6];
        Ht1Decisions decisions{threshold, Ht1Boost(random), {}, occupied, true, random};
        if (kFourInk && sum <= 3072 && (random & 6) == 0) decisions.boost = 0;
        if (sum <= 832) {
            const bool single = sum <= kSingleDotMax;
            int32_t e = sum + c_.carryF + c_.carryE + r[0] + r[1];
            if (occupied != 0 && (smallDots_ || !single)) e -= kHt1FullDot;
            if (single || !kFourInk) decisions.threshold = threshold + Ht1Jitter(random);
            if (e <= decisions.threshold) {
                Pass(x, e);
                return 0;
            }
            if (single) {
                const int32_t d = static_cast<int32_t>(random & 3);
                // How far the error reaches: 0 farthest (sums 1..64), 3 nearest (321 up).
                int32_t reach = sum <= 64 ? 0 : sum <= 128 ? 1 : sum <= 320 ? 2 : 3;
                if (kFourInk && d == 0 && reach > 0) --reach;
                SpreadSingle(x, e - kHt1FullDot, reach);
                return 1u << d;
            }
            // The threshold alone decides; occupied positions are not written over.
            decisions.countOccupied = false;
            if (kFourInk) {
                HtSetMasks(decisions, 0x11111, 0x22222, 0x44444, 0x88888);
            } else {
                HtSetMasks(decisions, 0x333, 0x222, 0x444, 0x888);
            }
            return Ht1DecideBlock<Ht1Form::kLight>(c_, row_, x, a, decisions);
        }
        if (sum <= 2560) {
            if (sum <= 1600) {
                HtSetMasks(decisions, 0x33333, 0x222, 0x444, 0x88888);
            } else {
                HtSetMasks(decisions, 0x333, 0x222, 0x444, 0x888);
            }
            return Ht1DecideBlock<Ht1Form::kP>(c_, row_, x, a, decisions);
        }
        if (sum <= 3072) {
            HtSetMasks(decisions, 0x111, 0x222, 0x444, 0x888);
            return Ht1DecideBlock<Ht1Form::kQ>(c_, row_, x, a, decisions);
        }
        HtSetMasks(decisions, sum >= 6529 && sum <= 11520 ? 0x11 : 0x111, 0x22, 0x44, 0x88);
        return Ht1DecideBlock<Ht1Form::kR>(c_, row_, x, a, decisions);
    }

    void Finish(int32_t lastEnd) {
        row_[lastEnd - 2] = c_.pendingA;
        row_[lastEnd - 1] = c_.pendingH;
    }

    // Of the positions a step returned, those that take the layer's code: a position holding a
    // larger dot keeps it.
    uint32_t Marks(uint32_t dots, uint32_t occupied) const { return dots & ~occupied; }

    // What the layer carries to its next step; tests read and seed it.
    Ht1ErrorCarry& carry() { return c_; }

private:
    static constexpr int32_t kEmptySteps = 7;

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

    // The error of a single dot: reach 0 goes farthest.
    void SpreadSingle(int32_t x, int32_t e, int32_t reach) {
        int32_t* r = row_ + x;
        const int32_t f = e >> 4;
        const int32_t g = e >> 3;
        const Ht1ErrorCarry old = c_;
        r[-2] = old.pendingA;
        if (reach == 3) {
            r[-5] += f;
            r[-3] += g;
            r[4] += e >> 1;
            r[-1] = old.pendingH + g;
            c_ = {old.pendingG + g, 0, 0, 0, f, old.history};
        } else if (reach == 2) {
            r[-7] += f;
            r[-3] += f;
            r[6] += f;
            r[8] += f;
            r[-5] += g;
            r[4] += g;
            r[-1] = old.pendingH + g;
            c_ = {old.pendingG + f, f, f, f, g, old.history};
        } else {
            static constexpr int32_t kNear[10] = {-11, -9, -7, -5, -3, 4, 6, 8, 10, 12};
            for (int32_t at : kNear) r[at] += f;
            r[-1] = old.pendingH + f;
            if (reach == 1) {
                c_ = {old.pendingG + f, f, f, f, f, old.history};
            } else {
                r[14] += f;
                r[16] += f;
                c_ = {old.pendingG + f, 0, f, 0, f, old.history};
            }
        }
    }

    int32_t* row_;
    bool smallDots_;
    int32_t emptyCount_ = kEmptySteps;
    Ht1ErrorCarry c_;
};

}  // namespace kernels1
