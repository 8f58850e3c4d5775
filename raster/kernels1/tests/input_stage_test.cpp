// The colour input stage: grid bytes per plane, uniform and detailed steps, smoothing, tags,
// step modes and the last column of an odd band.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernels1/ht1_blocks.h"
#include "test_state.h"

namespace kernels1_test {
namespace {

using namespace kernels1;

// Grids whose node (i, j, k) holds channel ch = 2i + ch + base: a colour whose red lies on grid
// level i reads exactly that node whatever the noise (grid levels are 0, 5, 10, 15, ...).
// Run with four inks (one node word: planes 0-3 read channels 0-3) and eight inks.
class InputStage : public ::testing::TestWithParam<int32_t> {
protected:
    TestState t{64, kRatioEqual, 2, 3, GetParam()};
    Ht1State* s = t.state();
    const int32_t inks = GetParam();
    std::vector<uint32_t> grids[2];

    void SetUp() override {
        const int32_t words = inks / 4;
        for (int32_t g = 0; g < 2; ++g) {
            grids[g].resize(static_cast<size_t>(words) * 64 * 64 * 64);
            for (int32_t i = 0; i < 64; ++i) {
                uint8_t c[8];
                for (int32_t ch = 0; ch < 8; ++ch) c[ch] = static_cast<uint8_t>(2 * i + ch + 100 * g);
                const uint32_t w0 = uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | c[3];
                const uint32_t w1 = uint32_t{c[5]} << 24 | uint32_t{c[4]} << 16 | uint32_t{c[6]} << 8 | c[7];
                for (int32_t jk = 0; jk < 64 * 64; ++jk) {
                    grids[g][words * (i * 4096 + jk)] = w0;
                    if (words == 2) grids[g][2 * (i * 4096 + jk) + 1] = w1;
                }
            }
            s->grids[g] = grids[g].data();
        }
        t.InjectRandom({0x80000000u});  // the stage's one draw; the steps' values follow by 17v - 1
    }
    // Level of plane p for grid level i of grid g.
    uint32_t Level(int32_t i, int32_t p, int32_t g = 0) const {
        return 2 * i + (inks == 4 ? p : kPlaneChannel[p]) + 100 * g;
    }

    int32_t Convert(BandInput& in, int32_t width, bool twoBit = true) {
        s->startX = 0;
        s->bandWidth = width;
        const uint8_t* lines[4] = {in.colour[0].data(), in.colour[1].data(), in.tags[0].data(),
                                   in.tags[1].data()};
        if (inks == 4)
            return twoBit ? Ht1ConvertInput2Bit4(s, 0, 0, lines) : Ht1ConvertInput4(s, 0, 0, lines);
        return twoBit ? Ht1ConvertInput2Bit8(s, 0, 0, lines) : Ht1ConvertInput8(s, 0, 0, lines);
    }
    uint32_t Word(int32_t p, int32_t step) { return s->prepBuffers[1 + p][step]; }
    bool Mixed(int32_t step) { return (s->prepBuffers[0][step / 32] >> (step % 32)) & 1; }
    static void SetPixel(BandInput& in, int32_t line, int32_t x, uint8_t r, uint8_t g, uint8_t b,
                         uint8_t tag = 85) {
        in.colour[line][3 * x] = r;
        in.colour[line][3 * x + 1] = g;
        in.colour[line][3 * x + 2] = b;
        in.tags[line][x] = tag;
    }
};

TEST_P(InputStage, EachPlaneTakesItsByteOfTheNode) {
    BandInput in = BandInput::Flat(2, 10, 0, 0);  // grid level 2
    ASSERT_EQ(Convert(in, 2), 0);
    EXPECT_FALSE(Mixed(0));
    // Four inks: planes 0-3 read node bytes 3-0; eight: planes 0-7 read channels 0, 2, 4, 5, 1, 3, 6, 7.
    const uint32_t expected[2][8] = {{4, 5, 6, 7}, {4, 6, 8, 9, 5, 7, 10, 11}};
    for (int32_t p = 0; p < inks; ++p) EXPECT_EQ(Word(p, 0), expected[inks / 8][p]) << p;
}

TEST_P(InputStage, NearUniformStepsAreSmoothedExceptPlaneTwo) {
    // Steps: level 2, then level 1 (red 5, within 8 of 10): averaged with the previous step plus
    // the step's rounding bit ((17 x 0x80000000 - 1) >> 1 AND 1 = 1); then a detailed step; then a
    // uniform step again, which after a detailed one is not smoothed.
    BandInput in = BandInput::Flat(8, 10, 0, 0);
    for (int32_t l = 0; l < 2; ++l) {
        SetPixel(in, l, 2, 5, 0, 0);
        SetPixel(in, l, 3, 5, 0, 0);
        SetPixel(in, l, 6, 5, 0, 0);
        SetPixel(in, l, 7, 5, 0, 0);
    }
    SetPixel(in, 0, 5, 200, 0, 0);
    ASSERT_EQ(Convert(in, 8), 0);
    for (int32_t p = 0; p < inks; ++p) {
        EXPECT_EQ(Word(p, 0), Level(2, p));
        EXPECT_EQ(Word(p, 1), p == 2 ? Level(1, p) : (Level(2, p) + Level(1, p) + 1) >> 1) << p;
        EXPECT_EQ(Word(p, 3), Level(1, p));
    }
    EXPECT_FALSE(Mixed(1));
    EXPECT_TRUE(Mixed(2));
    EXPECT_FALSE(Mixed(3));
}

// A uniform step is smoothed with the one before when its P0 lies within 8 (red, green) and 20 (blue)
// of that step's P0.
TEST_P(InputStage, SmoothingGateIs8And8And20) {
    const struct {
        uint8_t r0, r1;
        int32_t dg, db;
        bool smoothed;
    } cases[] = {
        {10, 5, 8, 20, true},   {10, 5, 9, 0, false},  {10, 5, 0, 21, false}, {10, 5, -8, -20, true},
        {10, 5, 0, -21, false}, {10, 5, -9, 0, false}, {20, 28, 0, 0, true},  {15, 24, 0, 0, false},
        {28, 20, 0, 0, true},   {24, 15, 0, 0, false},
    };
    auto gridLevel = [](uint8_t red) {  // the grid levels these reds lie on
        return red == 5 ? 1 : red == 10 ? 2 : red == 15 ? 3 : red == 20 ? 4 : red == 24 ? 5 : 6;
    };
    for (const auto& c : cases) {
        BandInput in = BandInput::Flat(4, c.r0, 100, 100);
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t x = 2; x < 4; ++x) {
                SetPixel(in, l, x, c.r1, static_cast<uint8_t>(100 + c.dg), static_cast<uint8_t>(100 + c.db));
            }
        }
        t.InjectRandom({0x80000000u});
        ASSERT_EQ(Convert(in, 4), 0);
        const uint32_t previous = Level(gridLevel(c.r0), 0);
        const uint32_t own = Level(gridLevel(c.r1), 0);
        EXPECT_EQ(Word(0, 1), c.smoothed ? (previous + own + 1) >> 1 : own)
            << int{c.r0} << " " << int{c.r1} << " " << c.dg << " " << c.db;
    }
}

TEST_P(InputStage, UniformMeansThreePairsWithin25) {
    // P0-P3, P1-P0 and P1-P2 within 25 in every channel: uniform, converted once from the average
    // ((10 + 30 + 45 + 20) >> 2 = 26, between grid levels 24 and 28: 1409 + noise 128 gives level 6).
    // P2 may differ from P0 by more than 25.
    BandInput in = BandInput::Flat(6, 10, 0, 0);
    SetPixel(in, 0, 1, 30, 0, 0);
    SetPixel(in, 1, 0, 45, 0, 0);
    SetPixel(in, 1, 1, 20, 0, 0);
    // Second step: P1 differs from P0 by 26.
    SetPixel(in, 0, 3, 36, 0, 0);
    // Third step: P0, P1 and P3 equal, P2 26 from P1.
    SetPixel(in, 1, 4, 36, 0, 0);
    ASSERT_EQ(Convert(in, 6), 0);
    EXPECT_FALSE(Mixed(0));
    EXPECT_EQ(Word(0, 0), Level(6, 0));
    EXPECT_TRUE(Mixed(1));
    EXPECT_TRUE(Mixed(2));

    // Reds 100, 125, 150, 75 (each pair 25 apart) step as one colour of red 112.
    BandInput spread = BandInput::Flat(2, 100, 60, 60);
    SetPixel(spread, 0, 1, 125, 60, 60);
    SetPixel(spread, 1, 0, 150, 60, 60);
    SetPixel(spread, 1, 1, 75, 60, 60);
    t.InjectRandom({0x80000000u});
    ASSERT_EQ(Convert(spread, 2), 0);
    const uint32_t spreadWord = Word(0, 0);
    BandInput mean = BandInput::Flat(2, 112, 60, 60);
    t.InjectRandom({0x80000000u});
    ASSERT_EQ(Convert(mean, 2), 0);
    EXPECT_FALSE(Mixed(0));
    EXPECT_EQ(spreadWord, Word(0, 0));
}

TEST_P(InputStage, DetailedStepsPackEachPositionFromTheGridItsTagChooses) {
    BandInput in = BandInput::Flat(2, 0, 0, 0);
    SetPixel(in, 0, 0, 0, 0, 0, 85);    // level 0, grid 0
    SetPixel(in, 0, 1, 255, 0, 0, 85);  // level 63, grid 0
    SetPixel(in, 1, 0, 5, 0, 0, 0);     // level 1, grid 1
    SetPixel(in, 1, 1, 250, 0, 0, 84);  // level 61 (map 15872 + noise), grid 1
    ASSERT_EQ(Convert(in, 2), 0);
    EXPECT_TRUE(Mixed(0));
    for (int32_t p = 0; p < inks; ++p) {
        const uint32_t expected =
            Level(0, p) << 24 | Level(63, p) << 16 | Level(1, p, 1) << 8 | Level(61, p, 1);
        EXPECT_EQ(Word(p, 0), expected) << p;
    }
}

TEST_P(InputStage, OddWidthUsesTheLastPixelForBothColumns) {
    BandInput in = BandInput::Flat(3, 10, 0, 0);
    SetPixel(in, 0, 2, 100, 0, 0);
    SetPixel(in, 1, 2, 100, 0, 0);
    ASSERT_EQ(Convert(in, 3), 0);
    EXPECT_FALSE(Mixed(1));
    EXPECT_EQ(Word(0, 1), Level(23, 0));  // red 100 is grid level 23
}

TEST_P(InputStage, StepModeOneRepeatsEachPixelOverTwoColumns) {
    s->stepCycleMode = 1;
    BandInput in = BandInput::Flat(2, 10, 0, 0);
    SetPixel(in, 0, 1, 100, 0, 0);
    SetPixel(in, 1, 1, 100, 0, 0);
    ASSERT_EQ(Convert(in, 4), 0);
    EXPECT_EQ(Word(0, 0), Level(2, 0));
    EXPECT_EQ(Word(0, 1), Level(23, 0));
}

TEST_P(InputStage, StepModeMinusOneKeepsTheDarkerPixelOrIsRefused) {
    s->stepCycleMode = -1;
    // Per column the darker of two neighbours by 4R + 8G + B; the first on a tie. Width 3: the last
    // step has one pair left and a white second column.
    BandInput in = BandInput::Flat(6, 10, 0, 0);
    for (int32_t l = 0; l < 2; ++l) {
        SetPixel(in, l, 0, 100, 0, 0);  // key 400, grid level 23
        SetPixel(in, l, 1, 0, 50, 0);   // key 400: a tie, the first wins
        SetPixel(in, l, 2, 202, 0, 0);
        SetPixel(in, l, 3, 147, 0, 0);  // darker: grid level 34
        SetPixel(in, l, 4, 58, 0, 0);   // darker: grid level 13
        SetPixel(in, l, 5, 88, 0, 0);
    }
    ASSERT_EQ(Convert(in, 3), 0);
    EXPECT_EQ(Word(0, 0), Level(23, 0) << 24 | Level(34, 0) << 16 | Level(23, 0) << 8 | Level(34, 0));
    EXPECT_EQ(Word(0, 1), Level(13, 0) << 24 | Level(63, 0) << 16 | Level(13, 0) << 8 | Level(63, 0));
    EXPECT_EQ(Convert(in, 3, false), 768);
}

INSTANTIATE_TEST_SUITE_P(Inks, InputStage, ::testing::Values(4, 8),
                         [](const auto& info) { return std::to_string(info.param) + "Inks"; });

TEST(GridLookup, DoublesEachPlanesByte) {
    TestState t(16, kRatioEqual, 2, 3);
    const uint8_t levels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    t.SetFlatGridPlanes(levels);
    const Ht1Pixel pixels[4] = {{0, 0, 0, 85}, {9, 9, 9, 85}, {99, 0, 0, 0}, {255, 255, 255, 1}};
    Ht1DoubledLevels doubled;
    Ht1GridLookup8(254, t.state()->gridLevelMap, pixels, t.state()->grids, doubled);
    for (int32_t i = 0; i < 4; ++i) {
        for (int32_t p = 0; p < 8; ++p) EXPECT_EQ(doubled[i][p], 2 * levels[p]);
    }
    // Four inks: one node word, planes 4-7 at level 0.
    TestState four(16, kRatioEqual, 2, 3, 4);
    four.SetFlatGridPlanes(levels);
    Ht1GridLookup4(254, four.state()->gridLevelMap, pixels, four.state()->grids, doubled);
    for (int32_t i = 0; i < 4; ++i) {
        for (int32_t p = 0; p < 8; ++p) EXPECT_EQ(doubled[i][p], p < 4 ? 2 * levels[p] : 0);
    }
}

}  // namespace
}  // namespace kernels1_test
