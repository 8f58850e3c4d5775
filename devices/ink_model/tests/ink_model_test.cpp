/*
 * Checks the model's fixed points, where paper and solids must come back unchanged, and then its
 * mixing, dot gain and seeded noise. Media 15 falls to the default paper.
 */
#include "devices/ink_model/ink_model.h"

#include <gtest/gtest.h>

namespace devices::ink_model {
namespace {

TEST(InkModel, PaperSolidsAndMixing) {
    const InkModel model({0, 1, 2, 3}, 15, 0.0);
    const int32_t white[4] = {0, 0, 0, 0};
    EXPECT_LT(DeltaE(model.PatchColour(white, false), model.Paper().noFilter), 1e-6);
    EXPECT_LT(DeltaE(model.PatchColour(white, true), model.Paper().uvCut), 1e-6);
    const int32_t cyan[4] = {0, 255, 0, 0};
    EXPECT_LT(DeltaE(model.PatchColour(cyan, false), SolidOf(1)), 1e-6);
    // More ink is darker, and two inks over each other darker than either.
    const int32_t half[4] = {0, 128, 0, 0};
    const int32_t both[4] = {0, 255, 255, 0};
    EXPECT_GT(model.PatchColour(half, false).L, model.PatchColour(cyan, false).L);
    // Magenta's solid, at L* 48, is darker than cyan's 55, so falling below it covers both.
    EXPECT_LT(model.PatchColour(both, false).L, SolidOf(2).L);
}

TEST(InkModel, DotGainDarkensTheMidTonesOnly) {
    const InkModel model({1}, 15);
    const int32_t mid[1] = {128}, full[1] = {255};
    // 128 is a coverage of about 0.502 and prints as about 0.589 with the default gain.
    EXPECT_GT(DeltaE(model.PatchColour(mid, false), model.PatchColour(mid, false, true)), 3.0);
    EXPECT_LT(DeltaE(model.PatchColour(full, false), model.PatchColour(full, false, true)), 1e-9);
    InkModel own({1}, 15);
    own.SetDotGain(0, 0.0);
    EXPECT_LT(DeltaE(own.PatchColour(mid, false), model.PatchColour(mid, false, true)), 1e-9);
}

TEST(InkModel, NoiseRepeatsForASeed) {
    const Lab colour{50, 0, 0};
    const Lab first = WithNoise(colour, 0.5, 7);
    const Lab again = WithNoise(colour, 0.5, 7);
    EXPECT_EQ(first.L, again.L);
    EXPECT_EQ(first.b, again.b);
    EXPECT_NE(WithNoise(colour, 0.5, 8).L, first.L);
    // The limit is six times sigma, and the fixed seed gives the same deviation on each run.
    EXPECT_LT(DeltaE(first, colour), 3.0);
}

}  // namespace
}  // namespace devices::ink_model
