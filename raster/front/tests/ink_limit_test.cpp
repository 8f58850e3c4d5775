// Ink limits and the CMYK to RGB converter, on pixels worked out by hand.

#include "input/ink_limit.h"

#include <gtest/gtest.h>

#include <array>

namespace front_test {
namespace {

using Pixel = std::array<int, 4>;

Pixel Limit(CmykLimitCL& limit, Pixel p) {
    limit.LimitPixel(p[0], p[1], p[2], p[3]);
    return p;
}

TEST(InkLimitTest, CurveChoiceFromTheLimit) {
    EXPECT_EQ(CurveForLimit(70), std::make_pair(500, 143));
    EXPECT_EQ(CurveForLimit(71), std::make_pair(350, 117));
    EXPECT_EQ(CurveForLimit(85), std::make_pair(350, 117));
    EXPECT_EQ(CurveForLimit(86), std::make_pair(250, 100));

    std::pair<int, int> pair;
    InkLimitCL limit(71, 400, 1, &pair);
    EXPECT_EQ(pair, std::make_pair(350, 117));
    // D[0] = 2.55 a and D[255] = 2.55 b, the ends of the density curve.
    EXPECT_EQ(CurrentDensityCurve().density[0], 892);
    EXPECT_EQ(CurrentDensityCurve().density[255], 298);
}

TEST(InkLimitTest, SingleLimiter) {
    std::pair<int, int> pair;
    InkLimitCL generous(100, 400, 1, &pair);
    EXPECT_EQ(pair, std::make_pair(250, 100));
    // The point lies inside the total limit: every ink only passes through the curve.
    EXPECT_EQ(Limit(generous, {100, 100, 100, 0}), (Pixel{134, 134, 134, 0}));
    EXPECT_EQ(Limit(generous, {0, 0, 0, 200}), (Pixel{0, 0, 0, 209}));
    EXPECT_EQ(Limit(generous, {255, 255, 255, 255}).at(3), 255);

    // Total 200 %: full C, M and Y are scaled by 2/3 (T 294.4, S 441.7, knee 235.6)
    // to 170 each before the curve.
    InkLimitCL total(100, 200, 1, nullptr);
    EXPECT_EQ(Limit(total, {255, 255, 255, 0}), (Pixel{188, 188, 188, 0}));
}

TEST(InkLimitTest, BlackFoldForHalftoneType2) {
    InkLimitCL fold(100, 400, 2, nullptr);
    EXPECT_EQ(Limit(fold, {200, 10, 0, 100}), (Pixel{255, 110, 100, 100}));
}

TEST(InkLimitTest, FiveValueLimiterPairShareLimitsFullCyanAndMagenta) {
    // The cyan-plus-magenta share (127.5) is the smallest; f = 0.5 gives 127 each.
    std::pair<int, int> pair;
    InkLimit5CL limit({{100, 100, 100, 100}, {100, 100, 100}, 400}, &pair);
    EXPECT_EQ(pair, std::make_pair(250, 100));
    EXPECT_EQ(Limit(limit, {255, 255, 0, 0}), (Pixel{156, 156, 0, 0}));
}

TEST(InkLimitTest, ZeroDivisorsGiveDefinedResults) {
    // A leading ink scaled to nothing: no point to scale, the inks only pass the curve.
    InkLimit5CL noCyan({{0, 100, 100, 100}, {100, 100, 100}, 400}, nullptr);
    EXPECT_EQ(Limit(noCyan, {255, 100, 0, 0}), (Pixel{0, 134, 0, 0}));

    // A variable-dot pair of zeros gives a density of 0 everywhere: every level counts as
    // the largest amount, so the inverse curve reaches any amount with no ink.
    InkLimitVdCL flat(0, 0, 100, 400);
    EXPECT_EQ(Limit(flat, {0, 10, 255, 1}), (Pixel{0, 0, 0, 0}));

    // A budget below the black (total 10 %): the amounts stay on the scale.
    InkLimitCL tight(100, 10, 1, nullptr);
    const Pixel p = Limit(tight, {255, 255, 255, 255});
    for (int v : p) EXPECT_TRUE(v >= 0 && v <= 255) << v;
}

TEST(InkLimitTest, CmykToRgb) {
    InputChainCL chain;
    struct Source : InSrcCL {
        Source() {
            inputType_ = kInputCmyk;
            bytesPerPixel_ = 4;
            width_ = 3;
            lines_ = remaining_ = 1;
        }
        bool ReadLine(uint8_t* line) override {
            const uint8_t pixels[12] = {255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0};
            std::copy(pixels, pixels + 12, line);
            return true;
        }
    };
    chain.SetSource(std::make_unique<Source>());
    chain.AddConverter(std::make_unique<CmykExtRgb>());
    EXPECT_EQ(chain.bytesPerPixel(), 3);
    ASSERT_TRUE(chain.AllocBuffer());
    ASSERT_TRUE(chain.NextLine());
    const std::vector<uint8_t> rgb(chain.buffer(), chain.buffer() + 9);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 255, 255, 0, 0, 0, 255, 255, 255}));
}

}  // namespace
}  // namespace front_test
