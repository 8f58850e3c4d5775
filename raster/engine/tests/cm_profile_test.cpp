/*
 * Checks how a source profile is read into a grid and looked up, and the dot-gain and regrid curve
 * helpers, which need no profile. Profiles are assembled in memory by the shared block builders,
 * passed through the fixture's Read into its one profile_, and then queried by interpolation or
 * along the neutral axis. The memory manager has to be running before a read, and the profile is
 * freed before the manager stops.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cm_test_blocks.h"
#include "engine/cm_profile.h"
#include "engine/mem.h"
#include "engine/status.h"

namespace {

using namespace cm_test;

class CmProfileTest : public ::testing::Test {
protected:
    void SetUp() override { MemInit(); }
    void TearDown() override {
        CmProfileFree(&profile_);
        MemTerm();
    }
    int32_t Read(const Bytes& p) { return CmLutReadProfileHeader(p.data(), p.size(), &profile_); }
    CmProfile profile_{};
};

TEST_F(CmProfileTest, ReadsTheGridOfTheRenderingIntentsTable) {
    auto swap = [](int i, int j, int k) { return std::array<int, 3>{k, j, i}; };
    // Intent 1 must pick A2B1. A2B0 is the identity, so taking the wrong table would leave full
    // red in out[0] instead of moving it to out[2].
    ASSERT_EQ(Read(Profile({{"A2B0", Mft1(Identity)}, {"A2B1", Mft1(swap)}}, "RGB ", 1)), kHtOk);
    EXPECT_EQ(profile_.space, kCmProfileRgb);
    EXPECT_EQ(profile_.points, 2);
    EXPECT_EQ(profile_.breakpoints[0][1], 65535);
    const uint32_t in[3] = {65535, 0, 0};
    uint32_t out[3];
    CmProfileTrilinear(profile_, in, out);  // the intent-1 table swaps R and B
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[2], 65535u);
    const uint32_t mid[3] = {16384, 32768, 49152};
    CmProfileTrilinear(profile_, mid, out);
    EXPECT_EQ(out[0], 49152u);
    EXPECT_EQ(out[1], 32768u);
    ASSERT_TRUE(CmProfileNeutral(profile_, 30000, out));
    EXPECT_NEAR(out[0], 30000, 1);
}

TEST_F(CmProfileTest, GridTagGivesTheBreakpoints) {
    // Grid values of scale 255 widen to 16 bits by a factor of 257: 128 becomes 32896 and 255
    // becomes 65535.
    ASSERT_EQ(Read(Profile({{"grdi", Grdi(1, 255, {0, 128, 255})}})), kHtOk);
    EXPECT_EQ(profile_.space, kCmProfileGridOnly);
    EXPECT_EQ(profile_.breakpoints[1][0], 0);
    EXPECT_EQ(profile_.breakpoints[1][1], 32896);
    EXPECT_EQ(profile_.breakpoints[1][2], 65535);
}

TEST_F(CmProfileTest, RefusedProfiles) {
    struct Case {
        const char* what;
        Bytes profile;
    };
    Bytes small = Profile({{"A2B0", Mft1(Identity)}});
    // 131 is one byte short of the header and tag count, which end at 132. The tag data itself
    // stays intact.
    PutBe32(&small, 0, 131);
    // The last case gives its table three points too, so the counts agree and the repeated 128 is
    // what remains to refuse.
    const Case cases[] = {
        {"connection space", Profile({{"A2B0", Mft1(Identity)}}, "XYZ ")},
        {"no table and no grid", Profile({{"desc", Bytes(20, 0)}})},
        {"size 131", small},
        {"grid value scale", Profile({{"grdi", Grdi(0, 100, {0, 255})}})},
        {"grid mode 2", Profile({{"grdi", Grdi(2, 255, {0, 255})}})},
        {"grid points differ from the table's",
         Profile({{"A2B0", Mft1(Identity)}, {"grdi", Grdi(0, 255, {0, 9, 255})}})},
        {"rendering intent 10", Profile({{"A2B0", Mft1(Identity)}}, "RGB ", 10)},
        {"grid breakpoints that do not rise",
         Profile({{"A2B0", Mft1(Identity, 3)}, {"grdi", Grdi(0, 255, {0, 128, 128})}})},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.profile), kHtBadData) << c.what;
    EXPECT_EQ(CmLutReadProfileHeader(cases[0].profile.data(), 100, &profile_), kHtBadData);
}

TEST_F(CmProfileTest, LabConnectionCannotGiveANeutralAxis) {
    ASSERT_EQ(Read(Profile({{"A2B0", Mft1(Identity)}}, "Lab ")), kHtOk);
    uint32_t out[3];
    EXPECT_FALSE(CmProfileNeutral(profile_, 100, out));
}

TEST(CmDotGainTest, ModelAndCurves) {
    // 65280 is 255 * 256, the value expected for full tone; the second call scales it by 100 / 120
    // to 54400.
    EXPECT_EQ(CmDotGainModel(100, 100, 8160), 65280u);
    EXPECT_EQ(CmDotGainModel(150, 120, 8160), 65280u * 100 / 120);
    CmDotGainCurves curves;
    ASSERT_TRUE(CmMakeDotGainCurves(100, 100, false, &curves));
    for (uint32_t level : {0u, 1u, 77u, 254u, 255u}) {
        EXPECT_EQ(curves.forward[level], level * 256);
        EXPECT_EQ(CmDotGainInverse(curves, curves.forward[level]), level);
    }
    // A start value above the end value bends the model down in the light tones; its inverse up.
    ASSERT_TRUE(CmMakeDotGainCurves(200, 100, false, &curves));
    EXPECT_LT(curves.forward[128], 128u * 256);
    EXPECT_GT(CmDotGainInverse(curves, 128 * 256), 128);
}

TEST(CmRegridTest, CurveThroughTheKnots) {
    uint8_t breakpoints[17];
    for (int i = 0; i < 17; ++i) breakpoints[i] = static_cast<uint8_t>(i == 16 ? 255 : i * 16);
    int32_t curve[64];
    ASSERT_EQ(CmMakeRegridCurve(breakpoints, 17, 32, curve), kHtOk);
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[29], 247);
    EXPECT_EQ(curve[31], 255);
    // The array starts uninitialised, so this zero just past the 32 points has to be written by
    // the call.
    EXPECT_EQ(curve[32], 0);
    for (int k = 1; k < 32; ++k) EXPECT_GE(curve[k], curve[k - 1]) << k;
    // The first knot would lie below point 3 of the curve.
    uint8_t early[17];
    // Gives 0, 105, 115 and so on up to 255: still rising, but with a first step too wide for the
    // curve.
    for (int i = 0; i < 17; ++i) early[i] = static_cast<uint8_t>(i == 0 ? 0 : 95 + 10 * i);
    EXPECT_EQ(CmMakeRegridCurve(early, 17, 32, curve), kHtBadData);
    EXPECT_EQ(CmMakeRegridCurve(breakpoints, 17, 65, curve), kHtBadArgument);
    const int32_t xs[3] = {0, 5, 10}, ys[3] = {0, 50, 100};
    EXPECT_EQ(CmSplineEval(xs, ys, 3, 7), 70 << 16);  // a straight line stays straight
}

}  // namespace
