// The whole computation on synthetic charts: the identity when the printer prints
// on target, a correction that brings a dot-gain printer back to its targets, and
// the charts it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "delta_e.h"
#include "test_measure_chart.h"
#include "workflow/calc/calculation_road.h"
#include "workflow/calc/compute_correction.h"
#include "workflow/calc/gencal.h"

namespace workflow {
namespace {

inline constexpr double kNoCorrection[4] = {0, 0, 0, 0};

// The colour a printer gives a level (fractions allowed) of a channel.
using Printer = std::function<void(int32_t channel, double level, double out[3])>;

// A ramp chart for the first `rampChannels` of the channels, measured on the printer.
struct Chart {
    int32_t patchCount = 0;
    std::vector<int32_t> device;
    std::vector<double> target;
    std::vector<double> measured;
};

Chart MakeChart(int32_t channels, int32_t rampChannels, int32_t steps, const Printer& printer) {
    const test_measure::RampChart ramps = test_measure::MakeRampChart(rampChannels, steps, 2);
    Chart chart;
    chart.patchCount = ramps.patchCount;
    chart.device.assign(static_cast<size_t>(ramps.patchCount) * channels, 0);
    chart.target.resize(static_cast<size_t>(ramps.patchCount) * 3);
    chart.measured.resize(chart.target.size());
    for (int32_t p = 0; p < ramps.patchCount; ++p) {
        for (int32_t c = 0; c < rampChannels; ++c)
            chart.device[p * channels + c] = ramps.device[p * rampChannels + c];
        const int32_t channel = std::max(ramps.channel[p], 0);
        test_measure::TargetColour(channel, ramps.level[p], &chart.target[p * 3]);
        printer(channel, ramps.level[p], &chart.measured[p * 3]);
    }
    return chart;
}

Chart MakeChart(int32_t channels, int32_t rampChannels, int32_t steps, double dotGain) {
    return MakeChart(channels, rampChannels, steps, [dotGain](int32_t channel, double level, double out[3]) {
        test_measure::PrintedColour(channel, level, dotGain, out);
    });
}

// An over-inked ink: its printed coverage rises to `peak` at 80 % of the levels and
// falls back above, p(c) = peak (1.92 c - c^3) / 1.024.
struct OverInkedInk {
    double peak;
    double Coverage(double level) const {
        const double c = level / 255.0;
        return peak * (1.92 * c - c * c * c) / 1.024;
    }
    // The reachable colour nearest to the target of a level: the colours lie on a
    // curve from the paper white, and the ink gets no further along it than peak.
    void Closest(int32_t channel, double level, double out[3]) const {
        test_measure::ColourAtCoverage(channel, std::min(level / 255.0, peak), out);
    }
    void Printed(int32_t channel, double level, double out[3]) const {
        test_measure::ColourAtCoverage(channel, Coverage(level), out);
    }
};

struct Result {
    int32_t code;
    double matchError;
    double reachShortfall;
    std::vector<uint16_t> tables;
};

Result Calibrate(int32_t inkCountCode, const Chart& chart, const double* thresholds = kNoCorrection) {
    CGencal gencal;
    const int32_t inkCodes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Result result;
    result.code = gencal.Run(inkCountCode, inkCodes, 16, chart.patchCount, chart.device.data(),
                             chart.target.data(), chart.device.data(), chart.measured.data(), thresholds);
    result.matchError = gencal.GetMatchError();
    result.reachShortfall = gencal.GetReachShortfall();
    result.tables.resize(static_cast<size_t>(gencal.GetChannelCount()) * 256);
    if (result.code == kGencalOk) {
        EXPECT_EQ(gencal.ExportTables(result.tables.data(), result.tables.size() * 2), kGencalOk);
    }
    return result;
}

TEST(ComputeCorrectionTest, MeasuredEqualToTargetsGivesTheIdentity) {
    // Four channels, three of them with ramps; the fourth has only the paper white.
    const Chart chart = MakeChart(4, 3, 17, 0.0);
    const Result result = Calibrate(1, chart);
    ASSERT_EQ(result.code, kGencalOk);
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) ASSERT_EQ(result.tables[c * 256 + v], 16 * v) << c << " " << v;
    for (int v = 0; v < 256; ++v) ASSERT_EQ(result.tables[3 * 256 + v], 0);
    // Only the samples past level 255 (4081..4095) add anything: they match
    // themselves but count against level 255.
    EXPECT_LT(result.matchError, 0.01);
    EXPECT_LE(result.matchError, 1.15);  // no quality warning
}

struct Deviation {
    double levels = 0.0;      // table against the exact inverse of the dot gain
    double colourInks = 0.0;  // ΔE*ab of the print through the table against the target
    double blackInks = 0.0;
};

Deviation Worst(const std::vector<uint16_t>& tables, int32_t channels, double dotGain) {
    Deviation worst;
    for (int32_t c = 0; c < channels; ++c) {
        for (int v = 0; v < 256; ++v) {
            const double level = tables[c * 256 + v] / 16.0;
            worst.levels = std::max(worst.levels, std::abs(level - test_measure::CorrectedLevel(v, dotGain)));
            double target[3], printed[3];
            test_measure::TargetColour(c, v, target);
            test_measure::PrintedColour(c, level, dotGain, printed);
            double& colour = test_measure::IsBlackInk(c) ? worst.blackInks : worst.colourInks;
            colour = std::max(
                colour, std::hypot(target[0] - printed[0], target[1] - printed[1], target[2] - printed[2]));
        }
    }
    return worst;
}

TEST(ComputeCorrectionTest, DotGainIsCorrectedToItsExactInverseWithinALevel) {
    static constexpr double kWideThresholds[4] = {10, 10, 100, 100};
    for (double gain : {0.15, 0.35}) {
        for (const double* thresholds : {kNoCorrection, kWideThresholds}) {
            const Chart chart = MakeChart(8, 8, 17, gain);
            const Result result = Calibrate(4, chart, thresholds);
            ASSERT_EQ(result.code, kGencalOk);
            for (int c = 0; c < 8; ++c) {
                const uint16_t* table = &result.tables[c * 256];
                for (int v = 1; v < 256; ++v) ASSERT_GE(table[v], table[v - 1]) << c << " " << v;
                EXPECT_EQ(table[255], 4080);
                EXPECT_LT(table[128], 16 * 128);  // dot gain: less ink than nominal
            }
            // The chart samples each ramp every 16 levels and the correction runs
            // straight in CIELAB between the samples, while the ink model's colours
            // curve between them (reflectance mixes linearly, L* is its cube root).
            // Measured worst at gain 0.35: 0.8 levels, 0.11 ΔE on the colour inks
            // and 0.56 ΔE on the blacks, whose last step (240 to 255) alone spans
            // 18 ΔE; at 0.15 about half of that.
            const Deviation worst = Worst(result.tables, 8, gain);
            EXPECT_LT(worst.levels, 1.0) << gain;
            EXPECT_LT(worst.colourInks, 0.25) << gain;
            EXPECT_LT(worst.blackInks, 0.7) << gain;
            EXPECT_LT(result.matchError, 1.15);
        }
    }
}

TEST(ComputeCorrectionTest, OverInkedRampIsNeverMatchedWhereItTurnsBack) {
    // The ink's darkest patch is level 210 of the 17-step ramp. With a peak at the
    // solid every target is reached (an ink prints no darker than its solid, so a
    // peak past it would only flatten the top); with 0.9 the top targets lie beyond
    // the darkest colour, they get the darkest level and the shortfall is reported.
    for (const double peak : {1.0, 0.9}) {
        const OverInkedInk ink{peak};
        const Chart chart = MakeChart(4, 4, 17, [&ink](int32_t channel, double level, double out[3]) {
            ink.Printed(channel, level, out);
        });
        const Result result = Calibrate(1, chart);
        ASSERT_EQ(result.code, kGencalOk) << peak;
        for (int c = 0; c < 4; ++c) {
            const uint16_t* table = &result.tables[c * 256];
            for (int v = 1; v < 256; ++v) ASSERT_GE(table[v], table[v - 1]) << peak << " " << c << " " << v;
            EXPECT_LE(table[255], 16 * 210) << peak << " " << c;
            double worst = 0.0;
            for (int v = 0; v < 256; ++v) {
                double closest[3], printed[3];
                ink.Closest(c, v, closest);
                ink.Printed(c, table[v] / 16.0, printed);
                worst = std::max(worst, test::DeltaE2000(closest, printed));
            }
            // As with dot gain, the blacks' steep dark end between two samples costs
            // most (measured worst 0.65 on black, 0.18 on the colour inks).
            EXPECT_LT(worst, test_measure::IsBlackInk(c) ? 0.75 : 0.3) << peak << " " << c;
        }
        // The average alone would not warn of the short solid.
        EXPECT_LT(result.matchError, kMatchErrorLimit);
        EXPECT_EQ(result.reachShortfall > kMatchErrorLimit, peak < 1.0) << result.reachShortfall;
    }
}

TEST(ComputeCorrectionTest, RefusesChartsItCannotCalibrate) {
    struct Case {
        const char* what;
        int32_t inkCountCode;
        Chart chart;
        std::vector<double> thresholds;
        int32_t computeResult;
        int32_t gencalResult;
    };
    // Patches 0 and 1 are paper white, then five per channel: channel 1 is 7 to 11.
    Chart noWhite = MakeChart(4, 4, 5, 0.0);
    noWhite.device[0] = noWhite.device[4] = 1;  // the two white patches now belong to channel 0
    Chart whiteOnly = MakeChart(4, 0, 5, 0.0);
    Chart outOfRange = MakeChart(4, 4, 5, 0.0);
    outOfRange.device[2 * 4] = 256;
    Chart nanReading = MakeChart(4, 4, 5, 0.3);
    nanReading.measured[9 * 3 + 1] = std::numeric_limits<double>::quiet_NaN();
    Chart infiniteTarget = MakeChart(4, 4, 5, 0.3);
    infiniteTarget.target[14 * 3] = -std::numeric_limits<double>::infinity();
    Chart overflowing = MakeChart(4, 4, 5, 0.3);
    overflowing.measured[8 * 3] = 1e305;  // finite, but the fit's sums are not
    Chart blackWhite = MakeChart(4, 4, 5, 0.3);
    blackWhite.measured[0] = blackWhite.measured[3] = 0.4;  // the instrument saw no paper
    Chart blackTargetWhite = MakeChart(4, 4, 5, 0.3);
    blackTargetWhite.target[0] = blackTargetWhite.target[3] = 0.0;
    Chart unprinted = MakeChart(4, 4, 5, 0.3);
    for (int p = 7; p <= 11; ++p) std::copy_n(&unprinted.measured[0], 3, &unprinted.measured[p * 3]);
    Chart runsAway = MakeChart(4, 4, 5, 0.3);  // every reading lies opposite its target: a flat table
    for (int p = 2; p <= 6; ++p)
        for (int i = 0; i < 3; ++i)
            runsAway.measured[p * 3 + i] = 2 * runsAway.measured[i] - runsAway.target[p * 3 + i];
    const std::vector<double> none = {0, 0, 0, 0};
    const std::vector<double> corrected = {10, 10, 100, 100};
    const std::vector<Case> cases = {
        {"no paper white", 1, noWhite, none, kCalcNoPaperWhite, kGencalFailed},
        {"no channel has a patch", 1, whiteOnly, none, kCalcNoPaperWhite, kGencalFailed},
        {"device value beyond 255", 1, outOfRange, none, kCalcBadGrouping, kGencalFailed},
        {"t2 above 200", 1, MakeChart(4, 4, 5, 0.0), {0, 0, 201, 10}, kCalcBadThresholds, kGencalFailed},
        {"negative t0", 1, MakeChart(4, 4, 5, 0.0), {-1, 0, 10, 10}, kCalcBadThresholds, kGencalFailed},
        {"ink-count code 6", 6, MakeChart(8, 4, 5, 0.0), none, kCalcSetupRefused, kGencalFailed},
        {"a NaN reading", 1, nanReading, corrected, kCalcNotFinite, kGencalFailed},
        {"an infinite target", 1, infiniteTarget, none, kCalcNotFinite, kGencalFailed},
        {"a reading the fit overflows on", 1, overflowing, none, kCalcNotFinite, kGencalFailed},
        {"measured white of L* 0.4", 1, blackWhite, corrected, kCalcUnusableChart, kGencalUnusableChart},
        {"target white of L* 0", 1, blackTargetWhite, none, kCalcUnusableChart, kGencalUnusableChart},
        {"a ramp that did not print", 1, unprinted, none, kCalcUnusableChart, kGencalUnusableChart},
        {"readings opposite their targets", 1, runsAway, none, kCalcUnusableChart, kGencalUnusableChart},
    };
    for (const Case& c : cases) {
        const int32_t channels = GetChannelCount(c.inkCountCode);
        std::vector<int32_t> tables(static_cast<size_t>(channels) * 4096);
        const PatchRecord target{c.chart.patchCount, c.chart.target.data(), c.chart.device.data()};
        const PatchRecord measured{c.chart.patchCount, c.chart.measured.data(), c.chart.device.data()};
        double matchError = -1.0;
        EXPECT_EQ(ComputeCorrection(tables.data(), c.inkCountCode, 16, channels, 3, target, measured,
                                    c.thresholds.data(), &matchError),
                  c.computeResult)
            << c.what;
        EXPECT_EQ(matchError, -1.0) << c.what;
        // Memory aside, the operator sees an unusable chart for what it is and every
        // other failure as code 3; nothing is exported.
        CGencal gencal;
        EXPECT_EQ(gencal.Run(c.inkCountCode, nullptr, 16, c.chart.patchCount, c.chart.device.data(),
                             c.chart.target.data(), c.chart.device.data(), c.chart.measured.data(),
                             c.thresholds.data()),
                  c.gencalResult)
            << c.what;
        uint16_t buffer[10 * 256];
        EXPECT_EQ(gencal.ExportTables(buffer, sizeof buffer), kGencalRefused) << c.what;
    }
}

TEST(ComputeCorrectionTest, PatchWithTwoChannelsBelongsToTheFirst) {
    // Channel 1 holds one patch that also has channel 0 set: channel 1 gets no curve.
    Chart chart = MakeChart(4, 1, 9, 0.0);
    chart.device[5 * 4 + 1] = 200;
    const Result result = Calibrate(1, chart);
    ASSERT_EQ(result.code, kGencalOk);
    EXPECT_EQ(result.tables[256 + 128], 0);
    EXPECT_EQ(result.tables[128], 16 * 128);
}

TEST(GencalTest, HeaderAndExportRefuseWhatTheyCannotFill) {
    CGencal gencal;
    EXPECT_EQ(gencal.GetMatchError(), -1.0);
    uint16_t buffer[4 * 256];
    EXPECT_EQ(gencal.ExportTables(buffer, sizeof buffer), kGencalRefused);  // no run yet
    const Chart chart = MakeChart(4, 4, 9, 0.0);
    const int32_t inkCodes[16] = {3, 2, 1, 0};
    ASSERT_EQ(gencal.Run(1, inkCodes, 16, chart.patchCount, chart.device.data(), chart.target.data(),
                         chart.device.data(), chart.measured.data(), kNoCorrection),
              kGencalOk);
    EXPECT_EQ(gencal.ExportTables(buffer, sizeof buffer - 1), kGencalRefused);
    EXPECT_EQ(gencal.ExportTables(nullptr, sizeof buffer), kGencalRefused);
    EXPECT_EQ(gencal.GetHeader(nullptr), kGencalRefused);
    CALIB_LUT_HEADER header;
    ASSERT_EQ(gencal.GetHeader(&header), kGencalOk);
    EXPECT_EQ(header.totalSize, CalibFileSize(chart.patchCount, 4));
    EXPECT_EQ(header.channelCount, 4u);
    EXPECT_EQ(header.tables[0].inkId, 3u);
    EXPECT_EQ(header.tables[1].offset, 510u + 24 * chart.patchCount + 512);
}

}  // namespace
}  // namespace workflow
