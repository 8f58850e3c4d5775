/*
 * Shifts the measured knots in place toward the target's paper white, fading the shift as knots
 * darken.
 */
#include "workflow/calc/paper_white.h"

#include <cmath>

namespace workflow {

void PaperWhiteCorrect(Knot* measured, const Knot* target, int32_t n, const double thresholds[4]) {
    if (n < 1) return;
    const double t0 = thresholds[0], t1 = thresholds[1], t2 = thresholds[2], t3 = thresholds[3];
    const Lab white = measured[0].lab;      // W
    const Lab targetWhite = target[0].lab;  // V
    const double shiftL = targetWhite.v[0] - white.v[0];
    for (int32_t i = n - 1; i >= 0; --i) {
        double* lab = measured[i].lab.v;
        // This is 1 at the paper. With t0 = 100, f = 0.5, lab[1] = 25 and whites 2 apart, the
        // first term adds 0.5 * 75 * 2 / 100 = 0.75.
        const double f = lab[0] / white.v[0];
        if (std::fabs(lab[1]) < t0)
            lab[1] += f * (t0 - std::fabs(lab[1])) * (targetWhite.v[1] - white.v[1]) / t0 +
                      f * (lab[1] / t2) * shiftL;
        if (std::fabs(lab[2]) < t1)
            lab[2] += f * (t1 - std::fabs(lab[2])) * (targetWhite.v[2] - white.v[2]) / t1 +
                      f * (lab[2] / t3) * shiftL;
        lab[0] += (target[i].lab.v[0] / targetWhite.v[0]) * shiftL;
    }
}

}  // namespace workflow
