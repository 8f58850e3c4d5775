#include "workflow/calc/compute_correction.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include "workflow/calc/calc_params.h"
#include "workflow/calc/curve_types.h"
#include "workflow/calc/nearest_match.h"
#include "workflow/calc/paper_white.h"
#include "workflow/calc/response_curve.h"

namespace workflow {
namespace {

inline constexpr int32_t kPaperWhite = -1;
inline constexpr int32_t kOutOfRange = -2;
inline constexpr double kDefaultColourThreshold = 100.0;
inline constexpr double kMaxLightnessThreshold = 200.0;

// The channel a patch belongs to: the first with a non-zero device value.
int32_t ChannelOf(const PatchRecord& record, int32_t channels, int32_t patch) {
    const int32_t* device = record.device + static_cast<size_t>(patch) * channels;
    for (int32_t c = 0; c < channels; ++c) {
        if (device[c] == 0) continue;
        return device[c] > 0 && device[c] < kLevels ? c : kOutOfRange;
    }
    return kPaperWhite;
}

// One ramp per channel, each beginning with the averaged paper white.
struct Ramps {
    int32_t* count = nullptr;
    Knot** list = nullptr;
};

int32_t BuildRamps(const PatchRecord& record, int32_t channels, CalcWorkspace& workspace, Ramps& ramps) {
    ramps.count = workspace.Take<int32_t>(channels);
    ramps.list = workspace.Take<Knot*>(channels);
    int32_t* capacity = workspace.Take<int32_t>(channels);
    if (ramps.count == nullptr || ramps.list == nullptr || capacity == nullptr) return kCalcScratchTooSmall;

    std::fill(capacity, capacity + channels, 1);
    Lab white{};
    int32_t whites = 0;
    for (int32_t p = 0; p < record.patchCount; ++p) {
        const int32_t channel = ChannelOf(record, channels, p);
        if (channel == kOutOfRange) return kCalcBadGrouping;
        if (channel != kPaperWhite) {
            ++capacity[channel];
            continue;
        }
        for (int c = 0; c < kLabComponents; ++c) white.v[c] += record.lab[p * kLabComponents + c];
        ++whites;
    }
    if (whites == 0) return kCalcNoPaperWhite;
    for (double& component : white.v) component /= whites;

    for (int32_t channel = 0; channel < channels; ++channel) {
        ramps.list[channel] = workspace.Take<Knot>(capacity[channel]);
        if (ramps.list[channel] == nullptr) return kCalcScratchTooSmall;
        ramps.list[channel][0] = Knot{0, white};
        ramps.count[channel] = 1;
    }
    // Each patch goes into its channel's ramp in ascending device order, after any
    // patch of the same device value.
    for (int32_t p = 0; p < record.patchCount; ++p) {
        const int32_t channel = ChannelOf(record, channels, p);
        if (channel == kPaperWhite) continue;
        Knot* list = ramps.list[channel];
        int32_t& count = ramps.count[channel];
        if (count >= capacity[channel]) return kCalcBadGrouping;
        Knot knot{record.device[static_cast<size_t>(p) * channels + channel], {}};
        for (int c = 0; c < kLabComponents; ++c) knot.lab.v[c] = record.lab[p * kLabComponents + c];
        int32_t at = count;
        while (at > 1 && list[at - 1].device > knot.device) {
            list[at] = list[at - 1];
            --at;
        }
        list[at] = knot;
        ++count;
    }
    return kCalcOk;
}

// The thresholds of the paper-white correction; none when it does not apply.
int32_t CheckThresholds(const double given[4], std::optional<std::array<double, 4>>& out) {
    if (given[2] == 0.0 || given[3] == 0.0) return kCalcOk;
    if (given[0] < 0.0 || given[1] < 0.0) return kCalcBadThresholds;
    for (int i = 2; i < 4; ++i)
        if (given[i] < 0.0 || given[i] > kMaxLightnessThreshold) return kCalcBadThresholds;
    out = std::array<double, 4>{given[0] == 0.0 ? kDefaultColourThreshold : given[0],
                                given[1] == 0.0 ? kDefaultColourThreshold : given[1], given[2], given[3]};
    return kCalcOk;
}

}  // namespace

int32_t ComputeCorrection(int32_t* tables, int32_t inkCountCode, int32_t resolution, int32_t channelCount,
                          int32_t components, const PatchRecord& target, const PatchRecord& measured,
                          const double thresholds[4], double* matchError) {
    if (inkCountCode < 0 || inkCountCode > 5 || channelCount != GetChannelCount(inkCountCode) ||
        resolution != kSamplesPerLevel || components != kLabComponents || tables == nullptr ||
        thresholds == nullptr || matchError == nullptr)
        return kCalcSetupRefused;
    if (target.patchCount < 0 || measured.patchCount < 0 ||
        (target.patchCount > 0 && (target.lab == nullptr || target.device == nullptr)) ||
        (measured.patchCount > 0 && (measured.lab == nullptr || measured.device == nullptr)))
        return kCalcSetupRefused;

    std::optional<CalcWorkspace> workspace;
    try {
        workspace.emplace(components, channelCount, kCurveSamples);
    } catch (const std::bad_alloc&) {
        return kCalcOutOfMemory;
    }
    CALC_PARAMS& params = workspace->params();
    if (CalcSetParam(params, kCalcParamTargetCount, target.patchCount) != 0 ||
        CalcSetParam(params, kCalcParamMeasuredCount, measured.patchCount) != 0 ||
        CalcSetParam(params, kCalcParamComponents, components) != 0 ||
        CalcSetParam(params, kCalcParamLevels, kLevels) != 0 ||
        CalcSetParam(params, kCalcParamResolution, resolution) != 0)
        return kCalcSetupRefused;

    Ramps targetRamps, measuredRamps;
    if (int32_t result = BuildRamps(target, channelCount, *workspace, targetRamps); result != kCalcOk)
        return result;
    if (int32_t result = BuildRamps(measured, channelCount, *workspace, measuredRamps); result != kCalcOk)
        return result;
    // Each measured knot is corrected and matched with the target knot of its place.
    int32_t maxKnots = 0;
    for (int32_t c = 0; c < channelCount; ++c) {
        if (targetRamps.count[c] != measuredRamps.count[c]) return kCalcBadGrouping;
        maxKnots = std::max(maxKnots, targetRamps.count[c]);
    }

    std::optional<std::array<double, 4>> correction;
    if (int32_t result = CheckThresholds(thresholds, correction); result != kCalcOk) return result;
    if (correction) {
        for (int32_t c = 0; c < channelCount; ++c)
            PaperWhiteCorrect(measuredRamps.list[c], targetRamps.list[c], measuredRamps.count[c],
                              correction->data());
    }

    Lab* targetCurve = workspace->Take<Lab>(kCurveSamples);
    Lab* measuredCurve = workspace->Take<Lab>(kCurveSamples);
    CurveWork work{maxKnots,
                   workspace->Take<double>(kCurveSamples),
                   workspace->Take<double>(kCurveSamples),
                   workspace->Take<double>(maxKnots + 10),
                   workspace->Take<double>(maxKnots + 10),
                   workspace->Take<double>(maxKnots),
                   workspace->Take<double>(maxKnots),
                   workspace->Take<double>(maxKnots),
                   workspace->Take<double>(maxKnots),
                   workspace->Take<uint8_t>(maxKnots),
                   workspace->Take<uint8_t>(maxKnots)};
    if (targetCurve == nullptr || measuredCurve == nullptr || work.fit == nullptr || work.spline == nullptr ||
        work.pointX == nullptr || work.pointY == nullptr || work.knotX == nullptr || work.knotY == nullptr ||
        work.m == nullptr || work.work == nullptr || work.flags == nullptr || work.flags2 == nullptr)
        return kCalcScratchTooSmall;

    double distanceSum = 0.0;
    int32_t matched = 0;
    for (int32_t c = 0; c < channelCount; ++c) {
        if (targetRamps.count[c] < 2) continue;  // the paper white alone: no curve
        BuildResponseCurve(targetRamps.list[c], targetRamps.count[c], targetCurve, work);
        BuildResponseCurve(measuredRamps.list[c], measuredRamps.count[c], measuredCurve, work);
        int32_t* table = tables + static_cast<size_t>(c) * kCurveSamples;
        distanceSum += NearestMatch(targetCurve, measuredCurve, table, kLastLevelSample);
        ++matched;
        for (int32_t s = 0; s < kCurveSamples; ++s) table[s] = std::min(table[s], kLastLevelSample);
    }
    // Without a single ramp there is nothing to calibrate (and no match error).
    if (matched == 0) return kCalcNoPaperWhite;
    *matchError = distanceSum / matched;
    return kCalcOk;
}

}  // namespace workflow
