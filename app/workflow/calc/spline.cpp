#include "workflow/calc/spline.h"

#include <algorithm>

#include "workflow/calc/curve_types.h"

namespace workflow {

void SplineSetup(const double* x, const double* y, int32_t n, double* m, double* work) {
    for (int32_t i = 0; i < n; ++i) m[i] = 0.0;
    if (n < 3) return;
    // Tridiagonal system of the inner knots, solved by forward elimination (the
    // upper coefficients go to work) and back substitution.
    for (int32_t i = 1; i <= n - 2; ++i) {
        const double hPrev = x[i] - x[i - 1];
        const double h = x[i + 1] - x[i];
        const double rhs = (y[i + 1] - y[i]) / h - (y[i] - y[i - 1]) / hPrev;
        const double lower = i > 1 ? hPrev : 0.0;
        const double denominator = 2.0 * (hPrev + h) - lower * (i > 1 ? work[i - 1] : 0.0);
        work[i] = (i < n - 2 ? h : 0.0) / denominator;
        m[i] = (rhs - lower * (i > 1 ? m[i - 1] : 0.0)) / denominator;
    }
    for (int32_t i = n - 3; i >= 1; --i) m[i] -= work[i] * m[i + 1];
}

double SplineValue(const double* x, const double* y, const double* m, int32_t n, double at) {
    if (n < 2) return n == 1 ? y[0] : 0.0;
    // The segment ending at the first knot not below the value.
    const int32_t first = static_cast<int32_t>(std::lower_bound(x, x + n, at) - x);
    const int32_t k = std::clamp(first - 1, 0, n - 2);
    const double h = x[k + 1] - x[k];
    const double delta = at - x[k];
    const double slope = (y[k + 1] - y[k]) / h;
    return y[k] + delta * (slope - h * (2.0 * m[k] + m[k + 1]) +
                           delta * (3.0 * m[k] + delta * (m[k + 1] - m[k]) / h));
}

void SplineTable(const double* x, const double* y, int32_t n, double* table, double* m, double* work) {
    if (n < 1) return;
    SplineSetup(x, y, n, m, work);
    // A knot's level covers its sixteen samples, as in the refit of a segment: the
    // last level 255 gives samples 4080 to 4095.
    const int32_t from = std::clamp(static_cast<int32_t>(x[0]) * kSamplesPerLevel, 0, kCurveSamples - 1);
    const int32_t to = std::clamp(static_cast<int32_t>(x[n - 1]) * kSamplesPerLevel + kSamplesPerLevel - 1,
                                  from, kCurveSamples - 1);
    for (int32_t s = from; s <= to; ++s)
        table[s] = SplineValue(x, y, m, n, static_cast<double>(s) / kSamplesPerLevel);
    // Outside the sampled range there is no data: the nearest sampled value goes on.
    for (int32_t s = 0; s < from; ++s) table[s] = table[from];
    for (int32_t s = to + 1; s < kCurveSamples; ++s) table[s] = table[to];
}

}  // namespace workflow
