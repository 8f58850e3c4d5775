#pragma once
// What the method-2 diffusion processes differ in from the other users of the shared error layer.

#include <cstdint>

#include "kernels2/ht_diffusion.h"
#include "kernels2/ht_diffusion_2x1.h"

namespace kernels2 {

// The raise of a group decided dot by dot in method 2: a position's threshold is raised when its
// history holds a dot in the last groups or the random bits are quiet ((R AND 14) = 0), except that
// B (sums up to kPEnd) and C (up to kQEnd) are raised by the history only, and only when random
// bits 1-2 are not both 0.
template <int32_t kPEnd, int32_t kQEnd>
HtForm Ht2ShapeDense(HtDecisions& decisions, int32_t sum, uint32_t random) {
    const bool quiet = (random & 14) == 0;
    const bool gate = (random & 6) != 0;
    if (sum <= kPEnd) {
        HtSetMasks(decisions, 0x111, 0x222, 0x444, 0x888);
        decisions.forced = quiet ? 0xDu : 0u;
        decisions.barred = gate ? 0u : 0x2u;
        return HtForm::kP;
    }
    if (sum <= kQEnd) {
        HtSetMasks(decisions, 0x111, 0x222, 0x444, 0x888);
        decisions.forced = quiet ? 0xBu : 0u;
        decisions.barred = gate ? 0u : 0x4u;
        return HtForm::kQ;
    }
    HtSetMasks(decisions, 0x11, 0x22, 0x44, 0x88);
    decisions.forced = quiet ? 0xFu : 0u;
    return HtForm::kR;
}

// Equal resolutions: a light group's error reaches farther when its dot fell at A.
struct Ht2EqualRules {
    static constexpr bool kFartherAtFirst = true;
    static HtForm Shape(HtDecisions& decisions, int32_t sum, uint32_t random) {
        return Ht2ShapeDense<1536, 3392>(decisions, sum, random);
    }
};
using Ht2Layer = HtErrorLayerEqual<Ht2EqualRules>;

// H = 2V: single dots up to 575, one pattern farther when the dot fell at A; a group of 576 to 832
// that passes the plain threshold is decided dot by dot, raised by the history of the last five
// groups and only when random bits 1-2 are not both 0.
struct Ht2Rules2x1 {
    static constexpr int32_t kSingleDotMax = 575;
    static constexpr bool kFartherAtFirst = true;
    static constexpr bool kJitteredGroupTest = false;
    static HtForm Shape(HtDecisions& decisions, int32_t sum, uint32_t random) {
        if (sum <= 832) {
            HtSetMasks(decisions, 0x11111, 0x22222, 0x44444, 0x88888);
            decisions.barred = (random & 6) != 0 ? 0u : 0xFu;
            return HtForm::kLight;
        }
        return Ht2ShapeDense<2560, 3072>(decisions, sum, random);
    }
};
using Ht2Layer2x1 = HtErrorLayer2x1<Ht2Rules2x1>;

// H = 2V with single dots through a level sum of 576 (the two-bit layers of the family kernel sets).
struct Ht2Rules2x1Through576 : Ht2Rules2x1 {
    static constexpr int32_t kSingleDotMax = 576;
};
using Ht2Layer2x1Through576 = HtErrorLayer2x1<Ht2Rules2x1Through576>;

}  // namespace kernels2
