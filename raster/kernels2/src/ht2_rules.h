#pragma once
// What the method-2 diffusion processes differ in from the other users of the shared error layer.

#include <cstdint>

#include "kernels2/ht_diffusion.h"

namespace kernels2 {

// The method-2 rules of the equal-resolution error layer: a light group's error reaches farther
// when its dot fell at A; in a group decided dot by dot a position's threshold is raised when its
// history holds a dot in the last groups or the random bits are quiet ((R AND 14) = 0), except
// that B (sums up to 1536) and C (up to 3392) are raised by the history only, and only when
// random bits 1-2 are not both 0.
struct Ht2EqualRules {
    static constexpr bool kFartherAtFirst = true;
    static HtForm Shape(HtDecisions& decisions, int32_t sum, uint32_t random) {
        const bool quiet = (random & 14) == 0;
        const bool gate = (random & 6) != 0;
        if (sum <= 1536) {
            HtSetMasks(decisions, 0x111, 0x222, 0x444, 0x888);
            decisions.forced = quiet ? 0xDu : 0u;
            decisions.barred = gate ? 0u : 0x2u;
            return HtForm::kP;
        }
        if (sum <= 3392) {
            HtSetMasks(decisions, 0x111, 0x222, 0x444, 0x888);
            decisions.forced = quiet ? 0xBu : 0u;
            decisions.barred = gate ? 0u : 0x4u;
            return HtForm::kQ;
        }
        HtSetMasks(decisions, 0x11, 0x22, 0x44, 0x88);
        decisions.forced = quiet ? 0xFu : 0u;
        return HtForm::kR;
    }
};
using Ht2Layer = HtErrorLayerEqual<Ht2EqualRules>;

}  // namespace kernels2
