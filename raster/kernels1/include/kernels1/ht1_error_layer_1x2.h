#pragma once
// One diffusion layer of the V = 2H two-bit kernel. Light blocks (up to 832) place one dot at a
// random position, 833..1280 decide dot by dot behind a block test, denser blocks decide dot by dot
// and count a position holding a larger dot as a dot of the layer. The error of a layer is dropped
// after four empty blocks. Up to 1280 (and for a full block) the layer writes its code without
// looking at what a position holds, so a small dot on a medium one makes a large one.

#include <cstdint>

#include "kernels1/ht1_dot_decisions.h"
#include "kernels1/ht1_blocks.h"

namespace kernels1 {

// The four ways a block decided dot by dot weighs its values and spreads them.
enum class Ht1Kind1x2 { kK1, kK2, kK3, kK4 };

// The values of a block decided dot by dot, after their dots.
struct Ht1Values1x2 {
    int32_t u1, u2, u3;
    uint32_t nibble;
    uint32_t position;  // the random position r & 3
};

// Where a block's errors go. Each function reads the carries before the step and leaves those for
// the next one; R points at the step's first column.
namespace spread1x2 {

// No dot: the whole block value o passes on.
inline void Pass(Ht1ErrorCarry& c, int32_t* r, int32_t o) {
    const Ht1ErrorCarry old = c;
    r[-2] = old.pendingA;
    r[-1] = old.pendingH + (o >> 2);
    c.pendingA = old.pendingG + (o >> 1);
    c.pendingH = 0;
    c.pendingG = o >> 3;
    c.carryE = 0;
    c.carryF = o >> 3;
}

// A block of 833..1280 that failed its block test.
inline void NoDots(Ht1ErrorCarry& c, int32_t* r, int32_t o) {
    const Ht1ErrorCarry old = c;
    r[-2] = old.pendingA;
    r[-1] = old.pendingH + (o >> 2);
    c.pendingA = old.pendingG + (o >> 2);
    c.pendingH = o >> 3;
    c.pendingG = o >> 3;
    c.carryE = 0;
    c.carryF = o >> 2;
    c.history <<= 4;
}

// The error o of a single dot, near: an eighth to R[x-3] and R[x+4] and to every carry.
inline void SingleNear(Ht1ErrorCarry& c, int32_t* r, int32_t o) {
    const Ht1ErrorCarry old = c;
    const int32_t h = o >> 3;
    r[-2] = old.pendingA;
    r[-3] += h;
    r[4] += h;
    r[-1] = old.pendingH + h;
    c.pendingA = old.pendingG + h;
    c.pendingH = c.pendingG = c.carryE = c.carryF = h;
}

// Far: sixteenths to R[x-5], R[x-3], R[x+4] and R[x+6].
inline void SingleFar(Ht1ErrorCarry& c, int32_t* r, int32_t o) {
    const Ht1ErrorCarry old = c;
    const int32_t h = o >> 3;
    const int32_t q = o >> 4;
    r[-2] = old.pendingA;
    r[-5] += q;
    r[-3] += q;
    r[4] += q;
    r[6] += q;
    r[-1] = old.pendingH + h;
    c.pendingA = old.pendingG + h;
    c.pendingH = c.pendingG = c.carryE = c.carryF = h;
}

// A middle block's dot away from P0: the error stays in the block's own columns and the next step.
inline void SingleMiddle(Ht1ErrorCarry& c, int32_t* r, int32_t o) {
    const Ht1ErrorCarry old = c;
    const int32_t h = o >> 3;
    r[-2] = old.pendingA;
    r[-1] = old.pendingH + (o >> 2);
    c.pendingA = old.pendingG + (o >> 2) + h;
    c.pendingH = 0;
    c.pendingG = h;
    c.carryE = 0;
    c.carryF = o >> 2;
}

// The distributions of the blocks decided dot by dot.
inline void Dots(Ht1Kind1x2 kind, Ht1ErrorCarry& c, int32_t* r, const Ht1Values1x2& v) {
    const Ht1ErrorCarry old = c;
    const int32_t u1 = v.u1;
    const int32_t u2 = v.u2;
    const int32_t u3 = v.u3;
    r[-2] = old.pendingA;
    switch (kind) {
        case Ht1Kind1x2::kK1:
            r[-1] = old.pendingH + (u2 >> 2);
            c.pendingA = old.pendingG + (u2 >> 2) + (u3 >> 3);
            c.pendingH = (u2 >> 2) + (u3 >> 2);
            c.pendingG = u3 >> 2;
            c.carryE = (u1 >> 2) + (u3 >> 2);
            c.carryF = (u1 >> 2) + (u3 >> 3);
            break;
        case Ht1Kind1x2::kK2:
            r[-1] = old.pendingH + (u2 >> 2);
            c.pendingA = old.pendingG + (u2 >> 3) + (u2 >> 2) + (u3 >> 3);
            c.pendingH = (u2 >> 3) + (u3 >> 1);
            c.pendingG = u3 >> 3;
            c.carryE = (u1 >> 3) + (u3 >> 3);
            c.carryF = (u1 >> 2) + (u3 >> 3);
            break;
        case Ht1Kind1x2::kK3:
            r[-1] = old.pendingH + (u2 >> 2);
            c.pendingA = old.pendingG + (u2 >> 3) + (u2 >> 2) + (u3 >> 2);
            c.pendingG = u3 >> 3;
            if ((v.nibble & 8u) == 0) {
                c.pendingH = (u2 >> 3) + (u3 >> 1);
                c.carryE = (u1 >> 3) + (u3 >> 3);
                c.carryF = u1 >> 2;
            } else if (v.position != 0) {
                c.pendingH = (u2 >> 3) + (u3 >> 2);
                c.carryE = (u1 >> 3) + (u3 >> 2);
                c.carryF = (u1 >> 2) + (u3 >> 3);
            } else {
                c.pendingH = (u2 >> 3) + (u3 >> 3) + (u3 >> 2);
                c.carryE = (u1 >> 3) + (u3 >> 3);
                c.carryF = (u1 >> 2) + (u3 >> 3);
            }
            break;
        case Ht1Kind1x2::kK4:
            r[-1] = old.pendingH + (u2 >> 2) - (u2 >> 5);
            c.pendingA = old.pendingG + (u2 >> 2) + (u2 >> 5) + (u3 >> 3);
            c.pendingH = (u2 >> 2) - (u2 >> 5) + (u3 >> 2);
            c.pendingG = u3 >> 2;
            c.carryE = (u1 >> 2) + (u3 >> 2);
            c.carryF = (u1 >> 2) + (u3 >> 3);
            break;
    }
}

}  // namespace spread1x2

class Ht1ErrorLayer1x2 {
public:
    Ht1ErrorLayer1x2(int32_t* row, bool smallDots) : row_(row), smallDots_(smallDots) {}

    void Empty(int32_t x) {
        int32_t* r = row_ + x;
        Ht1EmptyBlock(c_, r, emptyCount_, [&](int32_t o) { spread1x2::Pass(c_, r, o); });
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
            spread1x2::Pass(c_, r, r[0] + r[1] + c_.carryE + c_.carryF);
            return 0xF;
        }
        const int32_t threshold = curve[sum >> 6];
        if (sum <= 1280) {
            int32_t o = r[0] + r[1] + sum + c_.carryE + c_.carryF;
            if (sum > 384 && !smallDots_ && occupied != 0) o -= kHt1FullDot;
            if (sum > 832) {
                if (o <= threshold) {
                    spread1x2::NoDots(c_, r, o);
                    return 0;
                }
                return Decide(Ht1Kind1x2::kK1, x, a, occupied, random, sum, threshold);
            }
            if (o <= threshold + Ht1Jitter(random)) {
                spread1x2::Pass(c_, r, o);
                return 0;
            }
            const uint32_t d = random & 3;
            o -= kHt1FullDot;
            if (sum <= 384 && !(sum > 128 && d != 0)) {
                spread1x2::SingleFar(c_, r, o);
            } else if (sum <= 384 || d == 0) {
                spread1x2::SingleNear(c_, r, o);
            } else {
                spread1x2::SingleMiddle(c_, r, o);
            }
            return 1u << d;
        }
        marksPlaced_ = false;
        Ht1Kind1x2 kind = Ht1Kind1x2::kK3;
        if (sum <= 2048) {
            kind = Ht1Kind1x2::kK2;
        } else if (sum >= 6529 && sum <= 11520) {
            kind = Ht1Kind1x2::kK4;
        }
        return Decide(kind, x, a, occupied, random, sum, threshold);
    }

    void Finish(int32_t lastEnd) {
        row_[lastEnd - 2] = c_.pendingA;
        row_[lastEnd - 1] = c_.pendingH;
    }

    // Of the positions the last step returned, those that take the layer's code: up to 1280 and for
    // a full block all of them; denser blocks count a position holding a larger dot without marking it.
    uint32_t Marks(uint32_t dots, uint32_t occupied) const { return marksPlaced_ ? dots : dots & ~occupied; }

    // What the layer carries to its next step; tests read and seed it.
    Ht1ErrorCarry& carry() { return c_; }

private:
    static constexpr int32_t kEmptySteps = 4;

    // The amount a decision's threshold is raised by.
    int32_t Raise(Ht1Kind1x2 kind, int32_t k, uint32_t random, int32_t sum) const {
        const bool threeSteps = (c_.history & (0x111u << k)) != 0;
        const bool twoSteps = (c_.history & (0x11u << k)) != 0;
        bool raised = false;
        switch (kind) {
            case Ht1Kind1x2::kK1:
            case Ht1Kind1x2::kK2:
                raised = threeSteps && (random & 6) != 0;
                break;
            case Ht1Kind1x2::kK3:
                raised = sum > 2688 ? twoSteps : threeSteps && (random & 0xC) != 0;
                break;
            case Ht1Kind1x2::kK4:
                raised = twoSteps;
                break;
        }
        if (!raised) return 0;
        int32_t raise = Ht1Boost(random);
        if (kind == Ht1Kind1x2::kK1 && k < 2 && (random & (1u << k)) != 0) raise += 1920;
        return raise;
    }

    uint32_t Decide(Ht1Kind1x2 kind, int32_t x, const int32_t a[4], uint32_t occupied, uint32_t random,
                    int32_t sum, int32_t threshold) {
        const bool counts = kind != Ht1Kind1x2::kK1;
        uint32_t nibble = 0;
        auto decide = [&](int32_t k, int32_t& u) {
            const uint32_t bit = 1u << k;
            if ((counts && (occupied & bit)) || u > threshold + Raise(kind, k, random, sum)) {
                nibble |= bit;
                u -= kHt1FullDot;
            }
        };
        int32_t* r = row_ + x;
        const bool even = kind == Ht1Kind1x2::kK1 || kind == Ht1Kind1x2::kK4;  // values V1, else V2
        int32_t u0 = r[0] + a[0] + c_.carryF;
        decide(0, u0);
        int32_t u1 = r[1] + a[1] + (even ? (u0 >> 3) + (u0 >> 2) : u0 >> 2);
        decide(1, u1);
        int32_t u2 = c_.carryE + a[2] + (even ? (u0 >> 3) + (u0 >> 2) + (u1 >> 2) : (u0 >> 1) + (u1 >> 3));
        decide(2, u2);
        int32_t u3 = a[3] + (u0 >> 2) + (even ? (u1 >> 2) : u1 >> 1) + (u2 >> 2);
        if (kind == Ht1Kind1x2::kK4) u3 += u2 >> 5;
        decide(3, u3);
        c_.history = (c_.history << 4) | nibble;
        spread1x2::Dots(kind, c_, r, {u1, u2, u3, nibble, random & 3});
        return nibble;
    }

    int32_t* row_;
    bool smallDots_;
    bool marksPlaced_ = true;
    int32_t emptyCount_ = kEmptySteps;
    Ht1ErrorCarry c_;
};

}  // namespace kernels1
