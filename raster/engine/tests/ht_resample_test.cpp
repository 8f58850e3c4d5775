#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ht_resample.h"
#include "engine/ht_support.h"
#include "engine/status.h"
#include "ht1_test_tables.h"

namespace {

class ResampleTest : public MemJobTest {
protected:
    int32_t Resample(const TestColourTable& colour) {
        HtMakeToneIndex(&index_, colour.table);
        grid_.assign(static_cast<size_t>(64 * 64 * 64) * colour.table.channelCount, 0xEE);
        return HtResampleGrid(grid_.data(), colour.table, index_, kHt1GridLevels);
    }
    uint8_t Node(int32_t i, int32_t j, int32_t k, int32_t c, int32_t channels) const {
        return grid_[(static_cast<size_t>(i * 64 + j) * 64 + k) * channels + c];
    }

    HtToneIndex index_{};
    std::vector<uint8_t> grid_;
};

TEST_F(ResampleTest, ToneIndexGivesSegmentAndFraction) {
    TestColourTable colour(3, 4);  // levels 0, 127, 255
    HtMakeToneIndex(&index_, colour.table);
    EXPECT_EQ(index_.segment[126], 0);
    EXPECT_EQ(index_.fraction[126], (126 * 128 + 63) / 127);
    EXPECT_EQ(index_.segment[127], 1);
    EXPECT_EQ(index_.fraction[127], 0);
    EXPECT_EQ(index_.fraction[200], ((200 - 127) * 128 + 64) / 128);
    EXPECT_EQ(index_.segment[255], 1);
    EXPECT_EQ(index_.fraction[255], 128);
}

TEST_F(ResampleTest, LinearCurveIsItsOwnInverse) {
    int32_t forward[256];
    HtInverseEntry inverse[256];
    ASSERT_TRUE(HtMakeToneCurve(100, 100, forward, inverse));
    for (int32_t v : {0, 1, 77, 128, 254, 255}) {
        EXPECT_EQ(forward[v], 256 * v);
        EXPECT_EQ(HtCurveValueFixed(128 * forward[v], inverse), v);
    }
    // A dot-gain pair bends the curve below the line and keeps its ends.
    ASSERT_TRUE(HtMakeToneCurve(250, 100, forward, inverse));
    EXPECT_LT(forward[128], 256 * 128);
    EXPECT_EQ(forward[255], 65280);
    EXPECT_EQ(HtCurveValueFixed(128 * 65280, inverse), 255);
    EXPECT_FALSE(HtMakeToneCurve(100, 0, forward, inverse));
}

// (((f x step) >> 8) + value + 16) >> 5 with f the position's bits 7-14: halves round up.
TEST(CurveValueFixed, RoundsToTheNearestByte) {
    HtInverseEntry inverse[256] = {};
    inverse[3] = {80, 40};
    inverse[4] = {79, 0};
    inverse[5] = {192, 32};
    const struct {
        int32_t position, expected;
    } cases[] = {
        {3 << 15, 3},                       // 96 >> 5
        {4 << 15, 2},                       // 95 >> 5
        {(4 << 15) | (255 << 7) | 127, 2},  // no step: the fraction adds nothing
        {(3 << 15) | (255 << 7), 4},        // 39 + 96 = 135
        {(3 << 15) | (204 << 7), 3},        // 31 + 96 = 127
        {(3 << 15) | (205 << 7), 4},        // 32 + 96 = 128
        {(5 << 15) | (127 << 7), 6},        // 15 + 208 = 223
        {(5 << 15) | (128 << 7), 7},        // 16 + 208 = 224
    };
    for (const auto& c : cases) EXPECT_EQ(HtCurveValueFixed(c.position, inverse), c.expected) << c.position;
}

TEST_F(ResampleTest, GridAtTheGridLevelsIsKept) {
    TestColourTable colour(64, 3);
    for (int32_t axis = 0; axis < 3; ++axis) std::memcpy(colour.table.breakpoints[axis], kHt1GridLevels, 64);
    ASSERT_EQ(Resample(colour), kHtOk);
    EXPECT_EQ(std::memcmp(grid_.data(), colour.grid.data(), grid_.size()), 0);
}

TEST_F(ResampleTest, NodesBetweenOldNodesAreInterpolatedTetrahedrally) {
    // Two nodes per axis: every new node lies in the one cell. Channel values are linear in the
    // levels along each axis, so the tetrahedral result is that linear function rounded.
    TestColourTable colour(2, 1);
    const uint8_t corner[8] = {0, 40, 80, 120, 100, 140, 180, 220};  // 100 i + 80 j + 40 k
    std::memcpy(colour.grid.data(), corner, 8);
    ASSERT_EQ(Resample(colour), kHtOk);
    // Node (10, 30, 63) = levels (45, 130, 255): fractions u 23, v 65, w 128 of 128. Weights 0, 63, 42
    // and 23 on the corners 000, 001, 011 and 111: (63 x 40 + 42 x 120 + 23 x 220) / 128 = 98.6.
    EXPECT_EQ(Node(10, 30, 63, 0, 1), 99);
    EXPECT_EQ(Node(63, 63, 63, 0, 1), 220);
}

TEST_F(ResampleTest, RefusesBadDotGainAndChannelCount) {
    TestColourTable colour(3, 4);
    colour.table.dotGainEnd = 120;  // e > s
    EXPECT_EQ(Resample(colour), kHtBadData);
    colour.table.dotGainEnd = 100;
    HtMakeToneIndex(&index_, colour.table);
    colour.table.channelCount = 5;
    grid_.assign(64 * 64 * 64 * 5, 0);
    EXPECT_EQ(HtResampleGrid(grid_.data(), colour.table, index_, kHt1GridLevels), kHtBadData);
}

TEST_F(ResampleTest, LevelOneInChannelsZeroTwoAndFiveBecomesZero) {
    TestColourTable colour(3, 6);
    std::fill(colour.grid.begin(), colour.grid.end(), 1);
    ASSERT_EQ(Resample(colour), kHtOk);
    for (int32_t c = 0; c < 6; ++c) {
        const int32_t expected = c == 0 || c == 2 || c == 5 ? 0 : 1;
        EXPECT_EQ(Node(17, 40, 63, c, 6), expected) << c;
    }
    // Four channels keep every value.
    TestColourTable four(3, 4);
    std::fill(four.grid.begin(), four.grid.end(), 1);
    ASSERT_EQ(Resample(four), kHtOk);
    EXPECT_EQ(Node(17, 40, 63, 0, 4), 1);
}

TEST_F(ResampleTest, SecondaryTableReplacesTheGreyAxis) {
    TestColourTable colour(3, 2);
    std::fill(colour.grid.begin(), colour.grid.end(), 0);
    CmSecondaryTable secondary{};
    secondary.kind = 8;
    secondary.entryCount = 3;
    secondary.columnCount = 2;
    const uint8_t keys[3] = {5, 100, 255};
    std::memcpy(secondary.keys, keys, 3);
    uint16_t values[6] = {0x1010, 20, 100, 120, 250, 255};  // the first cell's low byte is 0x10
    secondary.values = values;
    colour.table.secondary = &secondary;
    ASSERT_EQ(Resample(colour), kHtOk);
    EXPECT_EQ(Node(0, 0, 0, 0, 2), 0);     // level 0 lies below the first key: kept
    EXPECT_EQ(Node(1, 1, 1, 0, 2), 0x10);  // level 5 = key 0: row 0's low bytes
    EXPECT_EQ(Node(1, 1, 1, 1, 2), 20);
    EXPECT_EQ(Node(63, 63, 63, 1, 2), 255);
    // Level 130 (node 30) between keys 100 and 255: (125 x F[100] + 30 x F[250]) / 155 on the line.
    EXPECT_EQ(Node(30, 30, 30, 0, 2), 129);
    EXPECT_EQ(Node(30, 31, 30, 0, 2), 0);  // off the diagonal: the resampled grid

    secondary.kind = 9;
    EXPECT_EQ(Resample(colour), kHtBadData);
    secondary.kind = 8;
    secondary.keys[2] = 250;  // the list must reach 255
    EXPECT_EQ(Resample(colour), kHtBadData);
}

}  // namespace
