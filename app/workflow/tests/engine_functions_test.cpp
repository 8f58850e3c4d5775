// The building blocks of the computation, each on a case small enough to know
// the answer.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "workflow/calc/calc_params.h"
#include "workflow/calc/nearest_match.h"
#include "workflow/calc/paper_white.h"
#include "workflow/calc/response_curve.h"
#include "workflow/calc/spline.h"
#include "workflow/calc/table_finish.h"

namespace workflow {
namespace {

TEST(CalcParamsTest, SizeFollowsChannelsAndSetterRefusesUnknownCodes) {
    EXPECT_EQ(CalcParamsSize(3, 8, 4096), 8'519'768u);
    EXPECT_EQ(CalcParamsSize(3, 3, 4096), 260u * 3 * 4096 + 88);
    CalcWorkspace workspace(3, 3, 4096);
    EXPECT_EQ(CalcSetParam(workspace.params(), kCalcParamLevels, 256), 0);
    EXPECT_EQ(workspace.params().levels, 256);
    EXPECT_NE(CalcSetParam(workspace.params(), 99, 1), 0);
    // The scratch area is handed out until it is used up.
    EXPECT_NE(workspace.Take<double>(1000), nullptr);
    EXPECT_EQ(workspace.Take<double>(260 * 3 * 4096 / 8), nullptr);
}

TEST(SplineTest, NaturalSplineFollowsACubicBetweenKnotsAndALineExactly) {
    const double x[] = {0, 40, 100, 255};
    double line[4], m[4], work[4];
    for (int i = 0; i < 4; ++i) line[i] = 2.0 * x[i] + 1.0;
    SplineSetup(x, line, 4, m, work);
    for (double at : {0.0, 13.5, 70.0, 254.9, 255.5})
        EXPECT_NEAR(SplineValue(x, line, m, 4, at), 2.0 * at + 1.0, 1e-9) << at;

    // Three equally spaced knots: the middle second derivative solves 4h m = slope change.
    const double x3[] = {0, 1, 2}, y3[] = {0, 1, 0};
    double m3[3], work3[3];
    SplineSetup(x3, y3, 3, m3, work3);
    EXPECT_NEAR(m3[1], -0.5, 1e-12);
    EXPECT_NEAR(SplineValue(x3, y3, m3, 3, 0.5), 0.6875, 1e-12);

    std::vector<double> table(kCurveSamples);
    SplineTable(x, line, 4, table.data(), m, work);
    EXPECT_NEAR(table[16 * 100 + 8], 2.0 * 100.5 + 1.0, 1e-9);
    EXPECT_NEAR(table[4095], 2.0 * (4095 / 16.0) + 1.0, 1e-9);
}

TEST(PolynomialTableTest, ReproducesAPolynomialOfDegreeSeven) {
    auto f = [](double x) { return 90.0 - 0.3 * x + 1e-3 * x * x - 2e-6 * x * x * x; };
    std::vector<double> x, y;
    for (int level = 0; level <= 255; level += 15) {
        x.push_back(level);
        y.push_back(f(level));
    }
    std::vector<double> table(kCurveSamples);
    PolynomialTable(x.data(), y.data(), static_cast<int32_t>(x.size()), table.data());
    for (int s : {0, 100, 2048, 4080, 4095}) EXPECT_NEAR(table[s], f(s / 16.0), 1e-4) << s;
}

TEST(CheckMonotonicTest, FlagsOnlySegmentsTurningBackByMoreThanOne) {
    std::vector<double> table(kCurveSamples);
    for (int s = 0; s < kCurveSamples; ++s) table[s] = 100.0 - s * 0.01;  // falling
    const double knots[] = {0, 10, 20, 30};
    table[16 * 15] = table[16 * 15 - 1] + 1.0;  // a rise of exactly 1: allowed
    table[16 * 25] = table[16 * 25 - 1] + 1.5;  // in the segment from 20 to 30
    uint8_t flags[4];
    EXPECT_EQ(CheckMonotonic(table.data(), knots, 4, flags), 1);
    EXPECT_EQ(flags[3], 1);
    EXPECT_EQ(flags[2], 0);

    double y[4];
    GatherKnotValues(table.data(), knots, 4, y);
    EXPECT_DOUBLE_EQ(y[2], table[320]);
    BridgeSegments(table.data(), knots, y, 4, flags);
    EXPECT_DOUBLE_EQ(table[400], (y[2] + y[3]) / 2);
    EXPECT_EQ(CheckMonotonic(table.data(), knots, 4, flags), 0);
}

TEST(ResponseCurveTest, RefitReplacesAFlaggedSegmentBySplineThroughItsNeighbours) {
    std::vector<double> table(kCurveSamples);
    const double knots[] = {0, 20, 40, 60, 80, 100, 120};
    double y[7];
    for (int j = 0; j < 7; ++j) y[j] = 3.0 * knots[j];
    for (int s = 0; s < kCurveSamples; ++s) table[s] = 3.0 * s / 16.0;
    table[16 * 50] += 40.0;  // a spike in the segment ending at knot 3
    uint8_t flags[7];
    ASSERT_EQ(CheckMonotonic(table.data(), knots, 7, flags), 1);
    double m[7], work[7];
    RefitSegments(table.data(), knots, y, 7, flags, m, work);
    for (int s = 16 * 40; s < 16 * 60 + 16; ++s) ASSERT_NEAR(table[s], 3.0 * s / 16.0, 1e-9) << s;
}

TEST(ResponseCurveTest, WildRampsEndWithoutTurningBackInsideASegment) {
    // Knots that jump between two far-apart values: neither the polynomial nor the
    // spline follows them without turning back, so the repair and the bridges take over.
    std::vector<Knot> knots;
    for (int j = 0; j < 7; ++j) knots.push_back({j, {{j % 4 < 2 ? 0.0 : 900.0, j * 5.0, -j * 3.0}}});
    knots.push_back({255, {{10.0, 60.0, -40.0}}});
    const int n = static_cast<int>(knots.size());
    std::vector<double> fit(kCurveSamples), spline(kCurveSamples), pointX(n + 10), pointY(n + 10), knotX(n),
        knotY(n), m(n), work(n);
    std::vector<uint8_t> flags(n), flags2(n);
    const CurveWork curveWork{
        n,        fit.data(),  spline.data(), pointX.data(), pointY.data(), knotX.data(), knotY.data(),
        m.data(), work.data(), flags.data(),  flags2.data()};
    // Neither the polynomial nor the spline through the knots will do.
    for (int j = 0; j < n; ++j) {
        pointX[j] = knotX[j] = knots[j].device;
        pointY[j] = knots[j].lab.v[0];
    }
    PolynomialTable(pointX.data(), pointY.data(), n, fit.data());
    ASSERT_GT(CheckMonotonic(fit.data(), knotX.data(), n, flags.data()), 0);
    GatherKnotValues(fit.data(), knotX.data(), n, knotY.data());
    SplineTable(knotX.data(), knotY.data(), n, spline.data(), m.data(), work.data());
    ASSERT_GT(CheckMonotonic(spline.data(), knotX.data(), n, flags.data()), 0);

    std::vector<Lab> curve(kCurveSamples);
    BuildResponseCurve(knots.data(), n, curve.data(), curveWork);
    for (int c = 0; c < kLabComponents; ++c) {
        std::vector<double> component(kCurveSamples);
        for (int s = 0; s < kCurveSamples; ++s) component[s] = curve[s].v[c];
        EXPECT_EQ(CheckMonotonic(component.data(), knotX.data(), n, flags.data()), 0) << c;
    }
}

TEST(NearestMatchTest, IdenticalCurvesGiveTheIdentityTheTailCountsAgainstLevel255AndACutSearchStopsAtItsEnd) {
    std::vector<Lab> curve(kCurveSamples);
    for (int s = 0; s < kCurveSamples; ++s) curve[s] = Lab{{95.0 - s / 64.0, s / 128.0, 0.0}};
    std::vector<int32_t> table(kCurveSamples);
    const MatchResult same =
        NearestMatch(curve.data(), curve.data(), table.data(), kCurveSamples - 1, kLastLevelSample);
    for (int s = 0; s < kCurveSamples; ++s) ASSERT_EQ(table[s], s);
    // Samples 4081..4095 match themselves but count with their distance to sample 4080.
    double tail = 0.0;
    for (int b = kLastLevelSample + 1; b < kCurveSamples; ++b)
        tail += LabDistance(curve[b], curve[kLastLevelSample]);
    EXPECT_NEAR(same.averageDistance, tail / 4094, 1e-12);
    EXPECT_EQ(same.reachShortfall, 0.0);  // the samples past level 255 are no one's target

    // A measured curve that never gets as dark as the target saturates.
    std::vector<Lab> pale(kCurveSamples);
    for (int s = 0; s < kCurveSamples; ++s) pale[s] = Lab{{95.0 - s / 128.0, s / 256.0, 0.0}};
    const MatchResult paleMatch =
        NearestMatch(curve.data(), pale.data(), table.data(), kCurveSamples - 1, kLastLevelSample);
    EXPECT_EQ(table[4080], 4095);
    EXPECT_DOUBLE_EQ(paleMatch.reachShortfall, LabDistance(curve[4080], pale[4080]));

    // A search cut at sample 3000 never answers past it.
    NearestMatch(curve.data(), curve.data(), table.data(), 3000, 3000);
    EXPECT_EQ(table[2999], 2999);
    EXPECT_EQ(table[3001], 3000);
    EXPECT_EQ(table[4095], 3000);
}

TEST(PaperWhiteCorrectTest, MeasuredWhiteTakesTheTargetWhitesLightness) {
    const Knot target[] = {{0, {{94.0, 0.0, -3.0}}}, {128, {{60.0, 10.0, 5.0}}}};
    Knot measured[] = {{0, {{92.0, 1.0, -2.0}}}, {128, {{58.0, 150.0, 5.0}}}};
    const double t[4] = {100.0, 100.0, 50.0, 50.0};
    PaperWhiteCorrect(measured, target, 2, t);
    EXPECT_DOUBLE_EQ(measured[0].lab.v[0], 94.0);
    // Entry 1: f = 58 / 92; a* beyond t0 stays, b* moves; L* by 60/94 of the shift.
    const double f = 58.0 / 92.0;
    EXPECT_DOUBLE_EQ(measured[1].lab.v[1], 150.0);
    EXPECT_DOUBLE_EQ(measured[1].lab.v[2], 5.0 + f * 95.0 * (-1.0) / 100.0 + f * (5.0 / 50.0) * 2.0);
    EXPECT_DOUBLE_EQ(measured[1].lab.v[0], 58.0 + 60.0 / 94.0 * 2.0);
    // The white's own a* moved by its full share of the difference.
    EXPECT_NEAR(measured[0].lab.v[1], 1.0 + 99.0 * (-1.0) / 100.0 + (1.0 / 50.0) * 2.0, 1e-12);
}

TEST(TableFinishTest, RisingTableStaysAndASingleFallIsRefittedFromTwoBelowIt) {
    std::vector<int32_t> table(kCurveSamples);
    for (int s = 0; s < kCurveSamples; ++s) table[s] = std::min(s, 4080);
    uint16_t out[256];
    FinishTable(table.data(), out);
    for (int v = 0; v < 256; ++v) ASSERT_EQ(out[v], 16 * v);

    int32_t entry[256];
    for (int v = 0; v < 256; ++v) entry[v] = 10 * v + v * v / 40;  // rising, a little curved
    entry[200] = entry[199] - 5;                                   // one fall at k = 200
    int32_t refit[256];
    std::copy(entry, entry + 256, refit);
    EXPECT_EQ(LimitTailSteps(refit), 200);
    for (int v = 0; v <= 197; ++v) ASSERT_EQ(refit[v], entry[v]) << v;
    EXPECT_GT(refit[200], entry[200]);  // the fall is gone
    for (int v = 131; v < 256; ++v) {
        EXPECT_GE(refit[v], refit[v - 1]) << v;
        EXPECT_LE(refit[v], 4080) << v;
    }

    // A jump of 96 is refitted, 95 is not; a fault at 255 itself changes nothing.
    for (int v = 0; v < 256; ++v) entry[v] = 15 * v;
    entry[150] = entry[149] + 95;
    std::copy(entry, entry + 256, refit);
    EXPECT_EQ(LimitTailSteps(refit), 151);  // the step after it falls
    for (int v = 0; v < 256; ++v) entry[v] = 15 * v;
    entry[255] = 0;
    std::copy(entry, entry + 256, refit);
    EXPECT_EQ(LimitTailSteps(refit), 255);
    EXPECT_TRUE(std::equal(entry, entry + 256, refit));
}

TEST(TableFinishTest, LinearRegressionFindsTheLine) {
    const double x[] = {1, 2, 3, 4}, y[] = {5, 7, 9, 11};
    double a = 0, b = 0;
    LinearRegression(x, y, 4, a, b);
    EXPECT_DOUBLE_EQ(a, 3.0);
    EXPECT_DOUBLE_EQ(b, 2.0);
}

}  // namespace
}  // namespace workflow
