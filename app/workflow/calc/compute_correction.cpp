/*
 * Turns two sets of patch readings, target and measured, into one correction table per channel.
 * ComputeCorrection checks its input, sorts each set into ramps with BuildRamps, optionally moves
 * the measured ramps toward the target's paper white, fits a curve to each ramp and lets
 * NearestMatch fill the table. Ramps, curves and fitting buffers are taken from a CalcWorkspace
 * local to the call, so their pointers must not outlive it. The order matters: ramps are paired by
 * position before the correction, and the correction changes the measured knots before reach and
 * curves are derived from them.
 */
#include "workflow/calc/compute_correction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>

#include "workflow/calc/calc_params.h"
#include "workflow/calc/curve_types.h"
#include "workflow/calc/nearest_match.h"
#include "workflow/calc/paper_white.h"
#include "workflow/calc/response_curve.h"

namespace workflow {
namespace {

// Both markers are negative so that they cannot collide with a channel index, which starts at 0.
inline constexpr int32_t kPaperWhite = -1;
inline constexpr int32_t kOutOfRange = -2;
inline constexpr double kDefaultColourThreshold = 100.0;
inline constexpr double kMaxLightnessThreshold = 200.0;
// No paper is this dark: a white below it means the instrument did not see the
// paper, and the white's L* would divide the correction.
inline constexpr double kMinPaperWhiteLightness = 10.0;
// A ramp that moves less than this from its paper white has not printed.
inline constexpr double kMinRampReach = 3.0;

// A count of zero passes without reading through the pointer, so a record with no patches may
// carry null pointers.
bool AllFinite(const double* values, size_t count) {
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// The samples are read as one run of doubles, so Lab must hold nothing but its kLabComponents
// values.
bool CurveFinite(const Lab* curve) {
    return AllFinite(curve[0].v, static_cast<size_t>(kCurveSamples) * kLabComponents);
}

// The knot of a ramp farthest from its paper white (the first of equals).
int32_t FarthestKnot(const Knot* ramp, int32_t n) {
    // Index 0 is the white itself, so 0 comes back for a ramp of one knot or one that never leaves
    // the white.
    int32_t farthest = 0;
    double reach = 0.0;
    for (int32_t j = 1; j < n; ++j) {
        const double distance = LabDistance(ramp[j].lab, ramp[0].lab);
        if (distance > reach) {
            reach = distance;
            farthest = j;
        }
    }
    return farthest;
}

// The knots up to the farthest one and its repeats.
int32_t ReachableKnots(const Knot* ramp, int32_t n, int32_t farthest) {
    // Readings repeated at the farthest knot's device value belong to the same level and stay in.
    // With devices 0, 64, 128, 128, 255 and the farthest knot at index 2, the count goes from 3 to
    // 4 and the knot at 255 is dropped.
    int32_t count = farthest + 1;
    while (count < n && ramp[count].device == ramp[farthest].device) ++count;
    return count;
}

// A table that gives every level from 1 to 255 the same entry corrects nothing.
bool IsFlat(const int32_t* table) {
    // Only the first sample of each level is compared. Level 0 is left out because NearestMatch
    // gives entry 0 a fixed value.
    for (int32_t v = 2; v < kLevels; ++v)
        if (table[v * kSamplesPerLevel] != table[kSamplesPerLevel]) return false;
    return true;
}

// The channel a patch belongs to: the first with a non-zero device value.
int32_t ChannelOf(const PatchRecord& record, int32_t channels, int32_t patch) {
    // Device values are stored patch by patch: with 4 channels, patch 3 starts at index 12.
    const int32_t* device = record.device + static_cast<size_t>(patch) * channels;
    for (int32_t c = 0; c < channels; ++c) {
        if (device[c] == 0) continue;
        // The first non-zero value decides, and values in later channels are not looked at.
        // Negative values and values from kLevels up are refused, which keeps every knot's device
        // usable as a level.
        return device[c] > 0 && device[c] < kLevels ? c : kOutOfRange;
    }
    return kPaperWhite;
}

// One ramp per channel, each beginning with the averaged paper white.
struct Ramps {
    // count[c] is the number of knots in list[c], the white included.
    int32_t* count = nullptr;
    Knot** list = nullptr;
};

// Goes over the patches twice: the first pass sizes each channel's ramp and sums the white, the
// second inserts the knots. Sizing first lets each ramp be taken from the workspace at its exact
// length. After a failure the ramps may be partly filled and must not be used.
int32_t BuildRamps(const PatchRecord& record, int32_t channels, CalcWorkspace& workspace, Ramps& ramps) {
    ramps.count = workspace.Take<int32_t>(channels);
    ramps.list = workspace.Take<Knot*>(channels);
    int32_t* capacity = workspace.Take<int32_t>(channels);
    if (ramps.count == nullptr || ramps.list == nullptr || capacity == nullptr) return kCalcScratchTooSmall;

    // One place in each ramp is reserved for the white at index 0.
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
    // Must come before the averaging, which divides by the number of whites.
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
        // Inserts from the end. Stopping at index 1 keeps the white first, and the strict
        // comparison leaves equal devices in reading order: putting 64 into 0, 32, 64, 128 moves
        // only 128 and lands at index 3.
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

// tables must have room for channelCount runs of kCurveSamples entries. They are filled channel by
// channel, so a late failure can leave some already written, whereas matchError and reach are set
// only on success. reach may be null.
int32_t ComputeCorrection(int32_t* tables, int32_t inkCountCode, int32_t resolution, int32_t channelCount,
                          int32_t components, const PatchRecord& target, const PatchRecord& measured,
                          const double thresholds[4], double* matchError, ReachReport* reach) {
    if (inkCountCode < 0 || inkCountCode > 5 || channelCount != GetChannelCount(inkCountCode) ||
        resolution != kSamplesPerLevel || components != kLabComponents || tables == nullptr ||
        thresholds == nullptr || matchError == nullptr)
        return kCalcSetupRefused;
    if (target.patchCount < 0 || measured.patchCount < 0 ||
        (target.patchCount > 0 && (target.lab == nullptr || target.device == nullptr)) ||
        (measured.patchCount > 0 && (measured.lab == nullptr || measured.device == nullptr)))
        return kCalcSetupRefused;
    if (!AllFinite(target.lab, static_cast<size_t>(target.patchCount) * kLabComponents) ||
        !AllFinite(measured.lab, static_cast<size_t>(measured.patchCount) * kLabComponents))
        return kCalcNotFinite;

    // Held in an optional so that construction can sit inside the try while the workspace lives on
    // to the end of the function.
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
        // Only the number of knots is compared, not their device values. The pairing by index in
        // PaperWhiteCorrect and the shared n below rely on it.
        if (targetRamps.count[c] != measuredRamps.count[c]) return kCalcBadGrouping;
        maxKnots = std::max(maxKnots, targetRamps.count[c]);
    }
    // Every ramp begins with the same averaged white.
    if (targetRamps.list[0][0].lab.v[0] < kMinPaperWhiteLightness ||
        measuredRamps.list[0][0].lab.v[0] < kMinPaperWhiteLightness)
        return kCalcUnusableChart;

    std::optional<std::array<double, 4>> correction;
    if (int32_t result = CheckThresholds(thresholds, correction); result != kCalcOk) return result;
    if (correction) {
        for (int32_t c = 0; c < channelCount; ++c)
            PaperWhiteCorrect(measuredRamps.list[c], targetRamps.list[c], measuredRamps.count[c],
                              correction->data());
    }

    Lab* targetCurve = workspace->Take<Lab>(kCurveSamples);
    Lab* measuredCurve = workspace->Take<Lab>(kCurveSamples);
    // Sized for the longest ramp and reused for every channel. The two point buffers need 10 more
    // places because BuildResponseCurve adds five copies of each end knot: 17 knots give 27
    // points.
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
    ReachReport report;
    int32_t matched = 0;
    for (int32_t c = 0; c < channelCount; ++c) {
        const int32_t n = targetRamps.count[c];
        // Such a channel's table stays as the caller passed it, and the channel does not count in
        // the mean error.
        if (n < 2) continue;  // the paper white alone: no curve
        const Knot* targetRamp = targetRamps.list[c];
        const Knot* measuredRamp = measuredRamps.list[c];
        const int32_t darkest = FarthestKnot(measuredRamp, n);
        const int32_t targetDarkest = FarthestKnot(targetRamp, n);
        // A ramp that passes has its darkest knot at index 1 or later, so the measured fit below
        // gets at least two knots.
        if (LabDistance(measuredRamp[darkest].lab, measuredRamp[0].lab) < kMinRampReach ||
            LabDistance(targetRamp[targetDarkest].lab, targetRamp[0].lab) < kMinRampReach)
            return kCalcUnusableChart;
        const int32_t reachable = ReachableKnots(measuredRamp, n, darkest);

        BuildResponseCurve(targetRamp, n, targetCurve, work);
        BuildResponseCurve(measuredRamp, reachable, measuredCurve, work);
        if (!CurveFinite(targetCurve) || !CurveFinite(measuredCurve)) return kCalcNotFinite;

        // A ramp used whole is searched over all its samples, as level 255 covers
        // 4080 to 4095; a cut ramp no further than its darkest level.
        const bool cut = reachable < n;
        // With the darkest measured knot at level 192 of a ramp that runs to 255, both the search
        // and the entries end at sample 192 * 16 = 3072.
        const int32_t lastSample = cut ? measuredRamp[darkest].device * kSamplesPerLevel : kLastLevelSample;
        int32_t* table = tables + static_cast<size_t>(c) * kCurveSamples;
        const MatchResult match =
            NearestMatch(targetCurve, measuredCurve, table, cut ? lastSample : kCurveSamples - 1, lastSample);
        distanceSum += match.averageDistance;
        report.shortfall = std::max(report.shortfall, match.reachShortfall);
        report.lastEntry[c] = lastSample;
        ++matched;
        // The search over a whole ramp may answer with a sample inside level 255 but past its
        // first; such entries are pulled back to kLastLevelSample.
        for (int32_t s = 0; s < kCurveSamples; ++s) table[s] = std::min(table[s], kLastLevelSample);
        if (IsFlat(table)) return kCalcUnusableChart;
    }
    // Without a single ramp there is nothing to calibrate (and no match error).
    if (matched == 0) return kCalcNoPaperWhite;
    const double error = distanceSum / matched;
    // Tested before either output is written, so the caller never receives a non-finite error or
    // shortfall.
    if (!std::isfinite(error) || !std::isfinite(report.shortfall)) return kCalcNotFinite;
    *matchError = error;
    if (reach != nullptr) *reach = report;
    return kCalcOk;
}

}  // namespace workflow
