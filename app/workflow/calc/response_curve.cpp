// A channel's response curve from its ramp, with the spline fall-backs.

#include "workflow/calc/response_curve.h"

#include <algorithm>

#include "workflow/calc/spline.h"

namespace workflow {
namespace {

inline constexpr int32_t kEndCopies = 5;       // copies of each end knot that hold the fit's ends
inline constexpr double kTurnBackLimit = 1.0;  // largest step against a segment's direction

// The fraction of a level is dropped before scaling, so 17.9 gives 17 * 16 = 272, and the clamp
// keeps the result a valid index.
int32_t SampleOf(double level) {
    return std::clamp(static_cast<int32_t>(level) * kSamplesPerLevel, 0, kCurveSamples - 1);
}

}  // namespace

// flags[k] stands for the segment from knot k - 1 to knot k. Its first non-zero step sets the
// direction, and a later step of more than kTurnBackLimit the other way flags it: after a step of
// 0.2, a step of -0.8 passes and one of -1.2 does not. Knots on the same level enclose no samples
// and are never flagged.
int32_t CheckMonotonic(const double* table, const double* knotX, int32_t n, uint8_t* flags) {
    int32_t flagged = 0;
    if (n > 0) flags[0] = 0;
    for (int32_t k = 1; k < n; ++k) {
        flags[k] = 0;
        int direction = 0;
        for (int32_t s = SampleOf(knotX[k - 1]); s < SampleOf(knotX[k]); ++s) {
            const double step = table[s + 1] - table[s];
            if (direction == 0) {
                direction = step > 0.0 ? 1 : step < 0.0 ? -1 : 0;
            } else if ((direction > 0 && step < -kTurnBackLimit) ||
                       (direction < 0 && step > kTurnBackLimit)) {
                flags[k] = 1;
            }
        }
        flagged += flags[k];
    }
    return flagged;
}

// Reads the fitted table rather than the ramp's own values, so knots with the same device value
// get the same y.
void GatherKnotValues(const double* table, const double* knotX, int32_t n, double* y) {
    for (int32_t j = 0; j < n; ++j) y[j] = table[SampleOf(knotX[j])];
}

// Replaces each flagged segment with a local spline: for k = 5 of 10 knots it spans knots 2 to 7.
// m and work are reused for every segment.
void RefitSegments(double* table, const double* knotX, const double* knotY, int32_t n, const uint8_t* flags,
                   double* m, double* work) {
    for (int32_t k = 1; k < n; ++k) {
        if (!flags[k]) continue;
        // Three knots before the segment's end and two after, as far as the ramp goes.
        const int32_t first = k <= 2 ? 0 : k - 3;
        const int32_t last = std::min(k + 2, n - 1);
        const int32_t count = last - first + 1;
        SplineSetup(knotX + first, knotY + first, count, m, work);
        // Runs to the end of the closing knot's level, so a knot at 128 gives 2048 + 15 = 2063.
        const int32_t to = std::min(SampleOf(knotX[k]) + kSamplesPerLevel - 1, kCurveSamples - 1);
        for (int32_t s = SampleOf(knotX[k - 1]); s <= to; ++s)
            table[s] = SplineValue(knotX + first, knotY + first, m, count,
                                   static_cast<double>(s) / kSamplesPerLevel);
    }
}

// Draws a straight line between the knot values and leaves the end samples alone. Values 90 and 80
// at samples 0 and 256 give 87.5 at sample 64.
void BridgeSegments(double* table, const double* knotX, const double* knotY, int32_t n,
                    const uint8_t* flags) {
    for (int32_t k = 1; k < n; ++k) {
        if (!flags[k]) continue;
        const int32_t from = SampleOf(knotX[k - 1]);
        const int32_t to = SampleOf(knotX[k]);
        for (int32_t s = from + 1; s < to; ++s)
            table[s] = knotY[k - 1] + (knotY[k] - knotY[k - 1]) * (s - from) / (to - from);
    }
}

// Each component is fitted on its own: first the polynomial, then a spline through the
// polynomial's knot values if a segment turns back, and if the spline turns back too, repairs to
// the polynomial. The knots must be in ascending device order.
void BuildResponseCurve(const Knot* knots, int32_t n, Lab* curve, const CurveWork& work) {
    for (int32_t j = 0; j < n; ++j) work.knotX[j] = knots[j].device;
    for (int c = 0; c < kLabComponents; ++c) {
        int32_t points = 0;
        for (int32_t j = 0; j < n; ++j, ++points) {
            work.pointX[points] = knots[j].device;
            work.pointY[points] = knots[j].lab.v[c];
        }
        // With its five copies, each end knot counts six times in the fit.
        for (int32_t copy = 0; copy < 2 * kEndCopies; ++copy, ++points) {
            const Knot& end = copy < kEndCopies ? knots[0] : knots[n - 1];
            work.pointX[points] = end.device;
            work.pointY[points] = end.lab.v[c];
        }
        PolynomialTable(work.pointX, work.pointY, points, work.fit);

        const double* result = work.fit;
        if (CheckMonotonic(work.fit, work.knotX, n, work.flags) > 0) {
            GatherKnotValues(work.fit, work.knotX, n, work.knotY);
            SplineTable(work.knotX, work.knotY, n, work.spline, work.m, work.work);
            // flags2 keeps this result apart, as flags must still tell RefitSegments which
            // segments of the polynomial to redo.
            if (CheckMonotonic(work.spline, work.knotX, n, work.flags2) == 0) {
                result = work.spline;
            } else {
                RefitSegments(work.fit, work.knotX, work.knotY, n, work.flags, work.m, work.work);
                if (CheckMonotonic(work.fit, work.knotX, n, work.flags2) > 0)
                    BridgeSegments(work.fit, work.knotX, work.knotY, n, work.flags2);
            }
        }
        for (int32_t s = 0; s < kCurveSamples; ++s) curve[s].v[c] = result[s];
    }
}

}  // namespace workflow
