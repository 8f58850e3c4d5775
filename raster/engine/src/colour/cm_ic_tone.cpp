// The tone steps of the text-configured engine: the tone ramp from the operator's adjustments and
// the level table resampled along it, the colour balance, and the total-ink limit.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/cm_ic.h"
#include "engine/status.h"

namespace {

double Clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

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
            const double y = 1.0 - x;
            f = y * (y * (-2.9941 * y - 0.3343)) + 0.0833 * x + 0.9167;
        }
        return x + (f - x) * s / 25.0;
    }
    const double g = x < 0.000001 ? 0.0 : x > 0.999999 ? 1.0 : 0.5 * x + 0.251;
    double out = x + (g - x) * s / -25.0;
    if (x > 0.000001 && x < 0.2) {
        const double t = 2.0 * std::asin(1.0 - 5.0 * x) / std::numbers::pi;
        out = out * (1.0 - t * t);
    } else if (x > 0.8 && x < 0.999999) {
        const double t = 2.0 * std::asin(5.0 * x - 4.0) / std::numbers::pi;
        out = t * t + out * (1.0 - t * t);
    }
    return out;
}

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

double Density(double x, int32_t s) {
    const double f = x * (x * (0.3291 - 0.0824 * x) + 0.0303) + 0.7232;
    return x + (f - x) * s / -50.0;
}

// The column of a channel code, or -1.
int32_t ColumnOf(const CmIcTable& table, int32_t code) {
    for (int32_t c = 0; c < table.columns; ++c) {
        if (table.channelCodes[c] == code) return c;
    }
    return -1;
}

// Multiplies the columns of codes 1 and 4 by f[0], 2 and 5 by f[1], 3 by f[2]; true when a level changed.
bool ScaleByCodeGroups(CmIcTable* table, const double factors[3]) {
    bool changed = false;
    for (int32_t c = 0; c < table->columns; ++c) {
        const int32_t code = table->channelCodes[c];
        const int32_t group = code == 1 || code == 4 ? 0 : code == 2 || code == 5 ? 1 : code == 3 ? 2 : -1;
        if (group < 0) continue;
        for (int32_t i = 0; i < table->rows; ++i) {
            const double scaled = table->levels[i][c] * factors[group];
            const auto level = static_cast<uint16_t>(std::clamp(scaled, 0.0, 65535.0));
            changed = changed || level != table->levels[i][c];
            table->levels[i][c] = level;
        }
    }
    return changed;
}

// Linear interpolation through the sorted points; a segment of zero width takes its first point.
double Interpolate(const std::array<double, 2>* points, int32_t count, double at) {
    int32_t i = 0;
    while (i + 2 < count && points[i + 1][0] < at) ++i;
    const double x0 = points[i][0];
    const double x1 = points[i + 1][0];
    if (x1 == x0) return points[i][1];
    return points[i][1] + (points[i + 1][1] - points[i][1]) * (at - x0) / (x1 - x0);
}

}  // namespace

bool CmIcMakeToneRamp(const CmAdjustParam& adjust, int32_t baseGamma, double ramp[256]) {
    for (int32_t i = 0; i < 256; ++i) ramp[i] = i / 255.0;
    bool applied = false;
    auto each = [&](auto step) {
        for (int32_t i = 0; i < 256; ++i) ramp[i] = Clamp01(step(ramp[i]));
        applied = true;
    };
    if (adjust.midTone != 0) each([&](double x) { return MidTone(x, adjust.midTone); });
    if (adjust.contrast != 0) each([&](double x) { return Contrast(x, adjust.contrast); });
    if (adjust.lowRange != 0) {
        constexpr double kTop = 60.0 / 255.0;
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
    if (adjust.gamma != baseGamma && baseGamma > 0) {
        const double power = static_cast<double>(adjust.gamma) / baseGamma;
        each([&](double x) { return x > 0.000001 ? std::pow(x, power) : x; });
    }
    return applied;
}

void CmIcResampleLevels(CmIcTable* table, const double ramp[256]) {
    std::copy(&table->levels[0][0], &table->levels[0][0] + 256 * kCmIcColumns, &table->work[0][0]);
    for (int32_t i = 0; i < table->rows; ++i) {
        const double p = ramp[i] * 255.0;
        const int32_t k = std::min(static_cast<int32_t>(std::floor(p)), 255);
        const int32_t next = std::min(k + 1, 255);
        for (int32_t c = 0; c < table->columns; ++c) {
            const double from = table->work[k][c];
            const double level = k == 255 ? from : from + (p - k) * (table->work[next][c] - from);
            table->levels[i][c] = static_cast<uint16_t>(std::clamp(std::trunc(level), 0.0, 65535.0));
        }
    }
}

void CmIcBalanceOffsets(int32_t a, int32_t b, double offsets[3]) {
    const double root3 = std::sqrt(3.0);
    offsets[0] = std::clamp(std::abs(root3 * a + b - 150.0) / 2.0 - 75.0, -75.0, 75.0);
    offsets[1] = std::clamp(std::abs(root3 * a - b + 150.0) / 2.0 - 75.0, -75.0, 75.0);
    offsets[2] = std::clamp(std::abs(b + 75.0) - 75.0, -75.0, 75.0);
}

int32_t CmIcColourBalance(CmIcTable* table, const CmAdjustParam& adjust) {
    if (adjust.balanceA == 0 && adjust.balanceB == 0) return kHtOk;
    const CmIcBalance& balance = table->balance;
    double offsets[3];
    CmIcBalanceOffsets(adjust.balanceA, adjust.balanceB, offsets);
    static constexpr int32_t kCodes[3] = {4, 5, 3};
    double factors[3];
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t maximum = balance.ranges[k][0];
        const int32_t minimum = balance.ranges[k][1];
        if (offsets[k] < minimum || offsets[k] > maximum) return kHtBadArgument;
        int32_t channel = 0;
        while (channel < kCmIcColumns && balance.codes[channel] != kCodes[k]) ++channel;
        if (channel == kCmIcColumns) return kHtBadData;
        const int32_t* b = balance.points[channel];
        const int32_t* c = balance.curves[channel];
        std::array<double, 2> points[6] = {{double(b[2]), double(c[4])},  {double(b[0]), double(c[2])},
                                           {double(b[3]), double(c[5])},  {double(b[1]), double(c[3])},
                                           {double(minimum), double(c[1])}, {double(maximum), double(c[0])}};
        std::stable_sort(std::begin(points), std::end(points), [](const auto& p, const auto& q) { return p[0] < q[0]; });
        const double result = Interpolate(points, 6, offsets[k]);
        if (balance.type == 1)
            factors[k] = 1.0 + result * 0.01;
        else if (balance.type == 2)
            factors[k] = 1.0 + result * 0.001;
        else
            return kHtBadData;
        if (factors[k] < 0) return kHtBadData;
    }
    ScaleByCodeGroups(table, factors);
    return kHtOk;
}

void CmIcInkLimit(CmIcTable* table) {
    const double limit = std::trunc(table->inkd[kCmIcInkLimitIndex] / 255.0 * table->maxLevel);
    // Each round lowers at least one level, so the rounds are bounded; the cap only guards the loop.
    for (int32_t round = 0; round < 65536; ++round) {
        int32_t worst = 0;
        int64_t largest = -1;
        for (int32_t i = 0; i < table->rows; ++i) {
            int64_t sum = 0;
            for (int32_t c = 0; c < table->columns; ++c) sum += table->levels[i][c];
            if (sum > largest) {
                largest = sum;
                worst = i;
            }
        }
        if (largest <= limit) return;
        const double d = static_cast<double>(largest) - limit;
        auto level = [&](int32_t code) {
            const int32_t column = ColumnOf(*table, code);
            return column < 0 ? 0.0 : static_cast<double>(table->levels[worst][column]);
        };
        // A factor whose own level is 0 has nothing to take away and stays 1.
        auto factor = [](double share, double own) { return own == 0 ? 1.0 : std::max(0.0, 1.0 - share / own); };
        const double factors[3] = {factor(3 * d / 7, level(4)), factor(3 * d / 7, level(5)), factor(d / 7, level(3))};
        if (!ScaleByCodeGroups(table, factors)) return;
    }
}
