// The least-squares polynomial behind every response curve.

#include "workflow/calc/curve_types.h"
#include "workflow/calc/response_curve.h"

namespace workflow {
namespace {

inline constexpr int kCoefficients = 8;  // degree 7

}  // namespace

// Fits one polynomial to all points and samples it over the whole curve. A point given several
// times enters the sums each time and so pulls harder, which is how BuildResponseCurve holds the
// ends.
void PolynomialTable(const double* x, const double* y, int32_t count, double* table) {
    // Normal equations: A[i][j] = sum x^(i+j), rhs[i] = sum x^i y.
    double powerSums[2 * kCoefficients - 1] = {};
    double rhs[kCoefficients] = {};
    for (int32_t p = 0; p < count; ++p) {
        double power = 1.0;
        for (int k = 0; k < 2 * kCoefficients - 1; ++k) {
            powerSums[k] += power;
            if (k < kCoefficients) rhs[k] += power * y[p];
            power *= x[p];
        }
    }
    // A cell depends only on i + j, so 15 power sums fill all 64 cells.
    double a[kCoefficients][kCoefficients];
    for (int i = 0; i < kCoefficients; ++i)
        for (int j = 0; j < kCoefficients; ++j) a[i][j] = powerSums[i + j];

    // Gaussian elimination without pivoting, then back substitution.
    for (int k = 0; k < kCoefficients; ++k) {
        for (int i = k + 1; i < kCoefficients; ++i) {
            // Taken before the row changes, because the step j = k clears a[i][k].
            const double factor = a[i][k] / a[k][k];
            for (int j = k; j < kCoefficients; ++j) a[i][j] -= factor * a[k][j];
            rhs[i] -= factor * rhs[k];
        }
    }
    double coefficient[kCoefficients];
    // Starts at the highest power, since each row needs the later coefficients already solved.
    for (int i = kCoefficients - 1; i >= 0; --i) {
        double sum = rhs[i];
        for (int j = i + 1; j < kCoefficients; ++j) sum -= a[i][j] * coefficient[j];
        coefficient[i] = sum / a[i][i];
    }

    for (int32_t s = 0; s < kCurveSamples; ++s) {
        const double at = static_cast<double>(s) / kSamplesPerLevel;
        double value = 0.0;
        // Horner's scheme; sample 24 is evaluated at level 24 / 16 = 1.5.
        for (int i = kCoefficients - 1; i >= 0; --i) value = value * at + coefficient[i];
        table[s] = value;
    }
}

}  // namespace workflow
