/*
 * Checks the grid interpolation against functions whose exact value is known at each tested input.
 * TestGrid samples a function at its nodes and exposes the samples through a CmGridView, which the
 * tests pass to the three-axis, four-axis, pixel-run and in-place calls. A non-linear function
 * shows that nodes are hit exactly, while linear ones show that the blend between nodes is exact.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/cm_interp.h"

namespace {

// A grid of n nodes per axis on the given levels, each cell holding f(level1, level2, level3).
struct TestGrid {
    std::vector<uint8_t> levels;
    std::vector<uint8_t> cells;
    CmGridView view{};

    template <typename F>
    TestGrid(std::vector<uint8_t> axis, int channels, F f, int fourth = 1) : levels(std::move(axis)) {
        // Axis 1 varies slowest and the fourth axis fastest, with the channels of a cell side by
        // side. The fourth axis reuses the same levels, so fourth must not exceed n, and f must
        // return at least as many values as there are channels.
        const int n = static_cast<int>(levels.size());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k)
                    for (int h = 0; h < fourth; ++h) {
                        const std::vector<uint8_t> cell = f(levels[i], levels[j], levels[k], levels[h]);
                        cells.insert(cells.end(), cell.begin(), cell.begin() + channels);
                    }
        // The view points into levels and cells, so it is set only once both are complete; a
        // copied TestGrid would still view the original's storage.
        view = {cells.data(), {n, n, n, fourth}, {levels.data(), levels.data(), levels.data()}, channels};
    }
};

// Four channels linear in the input: x1, x2, 255 - x3 and 255 - x1.
std::vector<uint8_t> Linear(int a, int b, int c, int) {
    return {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(255 - c),
            static_cast<uint8_t>(255 - a)};
}

TEST(CmInterpTest, CellSearchTakesTheSmallestUpperBreakpoint) {
    const uint8_t levels[] = {0, 10, 20, 255};
    // Index 0 cannot be an upper breakpoint, so input 0 answers 1, the cell between levels 0 and
    // 10.
    EXPECT_EQ(CmFindCell(levels, 4, 0), 1);
    EXPECT_EQ(CmFindCell(levels, 4, 10), 1);
    EXPECT_EQ(CmFindCell(levels, 4, 11), 2);
    EXPECT_EQ(CmFindCell(levels, 4, 255), 3);
}

TEST(CmInterpTest, ReproducesTheGridAtItsNodes) {
    // Values that are not linear, so that only the node itself gives them.
    TestGrid grid({0, 40, 100, 180, 255}, 3, [](int a, int b, int c, int) {
        return std::vector<uint8_t>{static_cast<uint8_t>(a * b % 251), static_cast<uint8_t>(c ^ a),
                                    static_cast<uint8_t>((a + 2 * b + 3 * c) % 256)};
    });
    uint8_t out[3];
    for (int a : grid.levels)
        for (int b : grid.levels)
            for (int c : grid.levels) {
                CmTetraInterpolate(grid.view, a, b, c, out);
                EXPECT_EQ(out[0], a * b % 251);
                EXPECT_EQ(out[1], c ^ a);
                EXPECT_EQ(out[2], (a + 2 * b + 3 * c) % 256);
            }
}

TEST(CmInterpTest, ReproducesALinearFunctionEverywhere) {
    // Evenly spaced nodes, so that the fractions of axes 2 and 3 fall exactly onto the axis-1 scale.
    TestGrid grid({0, 51, 102, 153, 204, 255}, 4, Linear);
    uint8_t out[4];
    // Input 70 lies 19/51 into the cell from 51 to 102, and 51 + 51 x 19 / 51 is 70 again. ASSERT
    // stops at the first mismatch among more than a million points.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; b += 3)
            for (int c = 0; c < 256; c += 5) {
                CmTetraInterpolate(grid.view, a, b, c, out);
                ASSERT_EQ(out[0], a);
                ASSERT_EQ(out[1], b);
                ASSERT_EQ(out[2], 255 - c);
                ASSERT_EQ(out[3], 255 - a);
            }
}

TEST(CmInterpTest, FourAxisGridBlendsTheFourthInput) {
    TestGrid grid(
        {0, 85, 170, 255}, 2,
        [](int a, int, int, int h) {
            return std::vector<uint8_t>{static_cast<uint8_t>(h), static_cast<uint8_t>(a)};
        },
        4);
    uint8_t out[2];
    // Steps of 5 land on the nodes 85, 170 and 255 as well as between them.
    for (int h = 0; h < 256; h += 5) {
        CmTetraInterpolate4(grid.view, 30, 200, 90, h, out);
        EXPECT_EQ(out[0], h);
        EXPECT_EQ(out[1], 30);
    }
}

TEST(CmInterpTest, PixelsAndInputLuts) {
    TestGrid grid({0, 128, 255}, 4, Linear);
    const uint8_t pixels[] = {9, 10, 20, 30, 9, 255, 0, 128};  // x, R, G, B twice
    const int32_t positions[3] = {1, 2, 3};
    uint8_t out[8];
    CmTetraInterpolatePixels(grid.view, 2, pixels, 4, positions, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[2], 225);
    EXPECT_EQ(out[4], 255);
    EXPECT_EQ(out[6], 127);

    // A LUT that swaps R and B.
    TestGrid lut({0, 255}, 3, [](int a, int b, int c, int) {
        return std::vector<uint8_t>{static_cast<uint8_t>(c), static_cast<uint8_t>(b),
                                    static_cast<uint8_t>(a)};
    });
    // The call overwrites the pixel in place at the three given positions; byte 0 lies outside
    // them and must keep its 7.
    uint8_t pixel[4] = {7, 10, 20, 30};
    CmInputLutInterpolate(lut.view, pixel, positions);
    EXPECT_EQ(pixel[0], 7);
    EXPECT_EQ(pixel[1], 30);
    EXPECT_EQ(pixel[2], 20);
    EXPECT_EQ(pixel[3], 10);
}

}  // namespace
