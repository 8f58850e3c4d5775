#pragma once
// One layer of error diffusion over a band: a dot size's amounts, its error row and its carries.
// A layer step takes the four amounts of a 2 x 2 block, the positions already holding a larger
// dot, and four fresh random bits; it returns the positions placed or counted. The layers take their
// random bits and error row from the caller, so every method-1 family drives them with its own
// noise source, row upkeep and output store.

#include <cstdint>

#include "kernels1/ht1_blocks.h"
#include "kernels1/ht1_dot_decisions.h"
#include "kernels2/ht_diffusion_2x1.h"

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
template <int32_t kMaxSingle, bool kFourInk>
struct Ht1Rules2x1 {
    static constexpr int32_t kSingleDotMax = kMaxSingle;
    static constexpr bool kFartherAtFirst = kFourInk;
    static constexpr bool kJitteredGroupTest = !kFourInk;
    static Ht1Form Shape(Ht1Decisions& decisions, int32_t sum, uint32_t random) {
        if (kFourInk && sum <= 3072 && (random & 6) == 0) decisions.boost = 0;
        if (sum <= 832) {
            if (kFourInk) {
                HtSetMasks(decisions, 0x11111, 0x22222, 0x44444, 0x88888);
            } else {
                HtSetMasks(decisions, 0x333, 0x222, 0x444, 0x888);
            }
            return Ht1Form::kLight;
        }
        if (sum <= 2560) {
            if (sum <= 1600) {
                HtSetMasks(decisions, 0x33333, 0x222, 0x444, 0x88888);
            } else {
                HtSetMasks(decisions, 0x333, 0x222, 0x444, 0x888);
            }
            return Ht1Form::kP;
        }
        if (sum <= 3072) {
            HtSetMasks(decisions, 0x111, 0x222, 0x444, 0x888);
            return Ht1Form::kQ;
        }
        HtSetMasks(decisions, sum >= 6529 && sum <= 11520 ? 0x11 : 0x111, 0x22, 0x44, 0x88);
        return Ht1Form::kR;
    }
};

template <int32_t kSingleDotMax, bool kFourInk = false>
using Ht1ErrorLayer2x1 = kernels2::HtErrorLayer2x1<Ht1Rules2x1<kSingleDotMax, kFourInk>>;

}  // namespace kernels1
