/*
 * Reduces a finely sampled curve to a table of one entry per level and straightens its upper end.
 * The entries are searched upward from kTailSearchStart for the first step that falls or is too
 * large, and the tail from there is replaced by a line with a least-squares slope. Clamping comes
 * last, so it also covers what the refit wrote.
 */
#include "workflow/calc/table_finish.h"

#include <algorithm>
#include <new>
#include <vector>

#include "common/calib_file.h"
#include "workflow/calc/curve_types.h"

namespace workflow {

void LinearRegression(const double* x, const double* y, int32_t n, double& a, double& b) {
    double sumX = 0.0, sumY = 0.0, sumXY = 0.0, sumXX = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        sumX += x[i];
        sumY += y[i];
        sumXY += x[i] * y[i];
        sumXX += x[i] * x[i];
    }
    b = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    a = (sumY - b * sumX) / n;
}

bool TailRefit(int32_t entry[256], int32_t k) {
    // The fit window is centred on k and ends at the last level: k = 250 gives levels 245 to 255,
    // 11 points. At k = 255 a single point would be left and the slope would be zero divided by
    // zero, so LimitTailSteps does not refit there.
    const int32_t first = 2 * k - (kLevels - 1);
    const int32_t count = kLevels - first;
    std::vector<double> x, y;
    try {
        x.resize(count);
        y.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        x[i] = first + i;
        y[i] = entry[first + i];
    }
    double a = 0.0, b = 0.0;
    LinearRegression(x.data(), y.data(), count, a, b);

    // Both are read before the joint loop overwrites them. The weights are 0, 0.25, 0.5 and 0.75
    // over k - 3 to k, and the line at k + 1 gives e + 2b, the blend's full target.
    const double e = entry[k - 1];
    const double base = entry[k - 3];
    // The joint blends from entry k - 3 toward the line shifted through (k - 1, e).
    for (int32_t at = k - 3; at <= k; ++at)
        entry[at] = static_cast<int32_t>(base + ((e + 2.0 * b) - base) * (at - k + 3) * 0.25);
    for (int32_t at = k + 1; at < kLevels; ++at)
        entry[at] =
            std::min(static_cast<int32_t>(e + b * (at - k + 1)), static_cast<int32_t>(kCalibMaxEntry));
    return true;
}

int32_t LimitTailSteps(int32_t entry[256]) {
    for (int32_t v = kTailSearchStart; v < kLevels; ++v) {
        const int32_t step = entry[v] - entry[v - 1];
        if (step < 0 || step >= kTailStepLimit) {
            if (v != kLevels - 1) TailRefit(entry, v);
            return v;
        }
    }
    return 0;
}

void FinishTable(const int32_t* table, uint16_t out[256], int32_t lastEntry) {
    int32_t entry[kLevels];
    for (int32_t v = 0; v < kLevels; ++v) entry[v] = table[v * kSamplesPerLevel];
    LimitTailSteps(entry);
    // The blend of the refit can leave the range a little; the file holds 0..4080.
    const int32_t last = std::clamp<int32_t>(lastEntry, 0, kCalibMaxEntry);
    for (int32_t v = 0; v < kLevels; ++v)
        out[v] = static_cast<uint16_t>(std::clamp<int32_t>(entry[v], 0, last));
}

}  // namespace workflow
