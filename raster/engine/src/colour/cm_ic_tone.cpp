// The tone steps of the text-configured engine: the tone ramp from the operator's adjustments and
// the level table resampled along it, the colour balance, and the total-ink limit.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/cm_ic.h"
#include "engine/cm_ic_steps.h"
#include "engine/status.h"

namespace {

// Turns the operator's adjustments into a 256-entry ramp over 0 to 1 and passes the level table on
// to be resampled, balanced and limited. CmIcMakeToneRamp starts from the identity and sends the
// entries through one curve after another, so each step works on the result of the one before. The
// curve functions blend between the input and a full-strength curve according to the setting.
double Clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// The two signs mirror each other about the identity. For x = 0.5, strength 25 gives about 0.850,
// -25 about 0.150 and 10 about 0.640.
double MidTone(double x, int32_t s) {
    double f;
    if (x <= 0.502) {
        f = s > 0 ? x * (x * (0.3422 - 1.5101 * x) + 1.9059) : x * (x * (1.5101 * x - 0.3422) + 0.0941);
    } else {
        f = s > 0 ? x * (x * (1.3267 * x - 3.7487) + 3.6008) - 0.1787
                  : x * (x * (3.7487 - 1.3267 * x) - 1.6008) + 0.1787;
    }
    return x + (f - x) * std::abs(s) / 25.0;
}

double Contrast(double x, int32_t s) {
    if (s > 0) {
        double f;
        if (x <= 0.5) {
            f = x * (x * (2.9941 * x + 0.3343) + 0.0833);
        } else {
            // The upper half is the lower curve turned about the midpoint, 1 - f(1 - x).
            const double y = 1.0 - x;
            f = y * (y * (-2.9941 * y - 0.3343)) + 0.0833 * x + 0.9167;
        }
        return x + (f - x) * s / 25.0;
    }
    const double g = x < 0.000001 ? 0.0 : x > 0.999999 ? 1.0 : 0.5 * x + 0.251;
    double out = x + (g - x) * s / -25.0;
    if (x > 0.000001 && x < 0.2) {
        // The flattened line does not pass through 0, so t, running from 0 at x = 0.2 to 1 at x =
        // 0, fades it out. For x = 0.1, t is 1/3 and the factor 8/9. The branch for x above 0.8
        // does the same towards 1.
        const double t = 2.0 * std::asin(1.0 - 5.0 * x) / std::numbers::pi;
        out = out * (1.0 - t * t);
    } else if (x > 0.8 && x < 0.999999) {
        const double t = 2.0 * std::asin(5.0 * x - 4.0) / std::numbers::pi;
        out = t * t + out * (1.0 - t * t);
    }
    return out;
}

// Here u is the position within the low range, from 0 to 1. Both curves end close to 1, so the
// range joins the untouched entries above it.
double LowRange(double u, int32_t s) {
    if (s > 0) return u + (u * (u * (0.9631 * u - 1.8606) + 1.8977) - u) * s / 25.0;
    return u + (u * (u * (1.8544 - 0.9551 * u) + 0.1006) - u) * s / -25.0;
}

double HighRange(double u, int32_t s) {
    if (s > 0) {
        const double f = u <= 0.6349 ? u * (u * (0.9372 - 1.0175 * u) + 1.1909)
                                     : u * (u * (4.3528 * u - 11.956) + 11.02) - 2.4163;
        return u + (f - u) * s / 25.0;
    }
    const double f = u <= 0.6349 ? u * (u * (0.9806 * u - 0.8906) + 0.8059)
                                 : u * (u * (16.601 - 6.2314 * u) - 12.807) + 3.4372;
    return u + (f - u) * s / -25.0;
}

// Raises the dark end and leaves 1 almost unchanged: x = 0 becomes 0.7232 at -50 and 0.3616 at
// -25.
double Density(double x, int32_t s) {
    const double f = x * (x * (0.3291 - 0.0824 * x) + 0.0303) + 0.7232;
    return x + (f - x) * s / -50.0;
}

}  // namespace

bool CmIcMakeToneRamp(const CmAdjustParam& adjust, int32_t baseGamma, double ramp[256]) {
    for (int32_t i = 0; i < 256; ++i) ramp[i] = i / 255.0;
    bool applied = false;
    auto each = [&](auto step) {
        // Clamped after every step because the next curve expects values from 0 to 1.
        for (int32_t i = 0; i < 256; ++i) ramp[i] = Clamp01(step(ramp[i]));
        applied = true;
    };
    if (adjust.midTone != 0) each([&](double x) { return MidTone(x, adjust.midTone); });
    if (adjust.contrast != 0) each([&](double x) { return Contrast(x, adjust.contrast); });
    if (adjust.lowRange != 0) {
        constexpr double kTop = 60.0 / 255.0;
        // The limit tests the ramp's current value, not its index, so earlier steps change how
        // many entries are touched. On the identity these are entries 0 to 59.
        for (int32_t i = 0; i < 256 && ramp[i] < kTop; ++i) ramp[i] = Clamp01(LowRange(ramp[i] / kTop, adjust.lowRange) * kTop);
        applied = true;
    }
    if (adjust.highRange != 0) {
        constexpr double kBottom = 192.0 / 255.0;
        constexpr double kSpan = 63.0 / 255.0;
        int32_t first = 0;
        while (first < 256 && ramp[first] <= kBottom) ++first;
        if (first < 255) {
            for (int32_t i = first; i < 256; ++i) {
                ramp[i] = Clamp01(HighRange((ramp[i] - kBottom) / kSpan, adjust.highRange) * kSpan + kBottom);
            }
        }
        applied = true;
    }
    if (adjust.density != 0) each([&](double x) { return Density(x, adjust.density); });
    if (adjust.scaleFlag != 0) each([](double x) { return x * 0.9608; });
    // The exponent is the ratio of the two gammas: 200 over a base of 100 gives 2, taking 0.5 to
    // 0.25. A base of zero or less skips the step.
    if (adjust.gamma != baseGamma && baseGamma > 0) {
        const double power = static_cast<double>(adjust.gamma) / baseGamma;
        each([&](double x) { return x > 0.000001 ? std::pow(x, power) : x; });
    }
    return applied;
}

void CmIcResampleLevels(CmIcTable* table, const double ramp[256]) {
    CmIcResampleLevelsOf(table, ramp);
}

// Spreads the pair over three axes. Zero gives three zeros; a = 0, b = 75 gives -37.5, -37.5 and
// 75. Within the accepted circle the offsets sum to zero.
void CmIcBalanceOffsets(int32_t a, int32_t b, double offsets[3]) {
    const double root3 = std::sqrt(3.0);
    offsets[0] = std::clamp(std::abs(root3 * a + b - 150.0) / 2.0 - 75.0, -75.0, 75.0);
    offsets[1] = std::clamp(std::abs(root3 * a - b + 150.0) / 2.0 - 75.0, -75.0, 75.0);
    offsets[2] = std::clamp(std::abs(b + 75.0) - 75.0, -75.0, 75.0);
}

int32_t CmIcColourBalance(CmIcTable* table, const CmAdjustParam& adjust) {
    return CmIcColourBalanceOf(table, table->balance, adjust);
}

// The limit comes from the table's own inkd values, not from the adjustments.
void CmIcInkLimit(CmIcTable* table) {
    CmIcInkLimitOf(table, table->inkd[kCmIcInkLimitIndex]);
}
