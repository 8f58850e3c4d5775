// Pipeline B's cell converters on a grid whose entries name their own grid indexes.

#include <gtest/gtest.h>

#include <vector>

#include "fe_engine/pb_cells.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"

namespace familye {
namespace {

class CellsTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        // Four inks: planes 0-2 give 8 x the grid index of channels 0-2, plane 3 is 0x40.
        grid_.grid = EnginePoolNewArray<uint32_t>(pool_, 32 * 32 * 32, &err_);
        for (uint32_t i = 0; i < 32 * 32 * 32; ++i) {
            grid_.grid[i] = (8 * (i / 1024)) << 24 | (8 * (i / 32 % 32)) << 16 | (8 * (i % 32)) << 8 | 0x40;
        }
        for (int32_t v = 0; v < 256; ++v) grid_.tone[v] = 30 * v;
        ASSERT_EQ(StepPatternFor(0, &twoPixels_), kFeOk);
        ASSERT_EQ(StepPatternFor(1, &onePixel_), kFeOk);
    }
    CellBuffer* Cells(int32_t planes) { return CellBufferNew(64, planes, pool_, &err_); }
    uint32_t Word(const CellBuffer* cells, int32_t plane, int32_t x) const {
        return cells->words[plane * cells->wordsPerPlane + x / 2];
    }
    // Runs a converter over two rows of 3-byte pixels.
    uint32_t Run(CellConverter convert, CellBuffer* cells, const std::vector<uint8_t>& row0,
                 const std::vector<uint8_t>& row1, const StepPattern& steps, uint32_t c, int32_t end) {
        LineSet lines{{row0.data(), row1.data()}};
        convert(cells, &c, &lines, &steps, &grid_, 0, end);
        return c;
    }

    int32_t err_ = 0;
    PipelineBToneGrid grid_{};
    StepPattern twoPixels_{}, onePixel_{};
};

TEST_F(CellsTest, RowsDifferingBy25AreFlatAnd26Detail) {
    CellBuffer* cells = Cells(4);
    Run(CellConvert4, cells, {100, 100, 100}, {125, 100, 100}, onePixel_, 0, 2);
    EXPECT_FALSE(CellDetail(*cells, 0));
    Run(CellConvert4, cells, {100, 100, 100}, {100, 100, 126}, onePixel_, 0, 2);
    EXPECT_TRUE(CellDetail(*cells, 0));
}

TEST_F(CellsTest, FlatCellsSmoothOnlyAfterANearFlatCell) {
    // Cell A at column 0, then the flat cell B (100, 100, 100) at column 2.
    auto cellB = [&](const std::vector<uint8_t>& a0, const std::vector<uint8_t>& a1) {
        CellBuffer* cells = Cells(4);
        std::vector<uint8_t> row0 = a0, row1 = a1;
        for (int i = 0; i < 6; ++i) row0.push_back(100), row1.push_back(100);
        Run(CellConvert4, cells, row0, row1, twoPixels_, 0x12345678u, 4);
        return std::pair{Word(cells, 2, 0), Word(cells, 2, 2)};
    };
    const uint32_t reference = cellB({100, 100, 121, 100, 100, 121}, {100, 100, 121, 100, 100, 121}).second;
    const auto [flatA, smoothed] = cellB({100, 100, 80, 100, 100, 80}, {100, 100, 80, 100, 100, 80});
    const uint32_t c1 = 0x12345678u * 17u - 1u;
    EXPECT_NE(flatA, reference);
    EXPECT_EQ(smoothed, (reference + flatA + ((c1 >> 20) & 1)) >> 1);
    // A detail cell whose first pixel equals B's never smooths B.
    EXPECT_EQ(cellB({100, 100, 100, 100, 100, 100}, {100, 100, 200, 100, 100, 100}).second, reference);
}

TEST_F(CellsTest, NoiseBaseAlternatesBetweenNeighbouringCells) {
    for (int32_t v = 0; v < 256; ++v) grid_.tone[v] = 200;
    CellBuffer* cells = Cells(4);
    // Every cell detail; c = 0x10000000 gives b = 16: (16 + 200) >> 8 = 0 at column 0 and
    // (144 + 200) >> 8 = 1 at column 2 (the advanced state would give b = 14 and 0 again).
    const std::vector<uint8_t> row0(12, 0);
    const std::vector<uint8_t> row1 = {200, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0};
    Run(CellConvert4, cells, row0, row1, twoPixels_, 0x10000000u, 4);
    ASSERT_TRUE(CellDetail(*cells, 0) && CellDetail(*cells, 2));
    EXPECT_EQ(Word(cells, 0, 0), 0u);
    EXPECT_EQ(Word(cells, 0, 2), 0x08080808u);
}

TEST_F(CellsTest, HalfwayPositionAveragesTheTwoEntries) {
    for (int32_t v = 0; v < 256; ++v) grid_.tone[v] = 5 * 256 + 128;
    for (uint32_t i = 0; i < 32 * 32 * 32; ++i) {
        const uint32_t g = i / 1024;
        grid_.grid[i] = (g == 5 ? 40u : g == 6 ? 47u : 0u) << 24;
    }
    for (const uint32_t c : {0x00400000u, 0x00000000u}) {  // bit 22 set, clear
        CellBuffer* cells = Cells(4);
        Run(CellConvert4, cells, std::vector<uint8_t>(6, 9), std::vector<uint8_t>(6, 9), twoPixels_, c, 2);
        EXPECT_FALSE(CellDetail(*cells, 0));
        EXPECT_EQ(Word(cells, 0, 0), (40u + 47u + ((c >> 22) & 1)) >> 1);
    }
}

TEST_F(CellsTest, DirectPackers) {
    // One pixel a row: row 0 x 0x01010000 + row 1 x 0x0101, every cell detail.
    CellBuffer* four = Cells(4);
    std::fill(four->detail, four->detail + four->detailWords, 0u);
    const std::vector<uint8_t> row0 = {1, 2, 3, 4, 5, 6, 7, 8}, row1 = {11, 12, 13, 14, 15, 16, 17, 18};
    Run(CellPackDirect, four, row0, row1, onePixel_, 0, 4);
    EXPECT_EQ(Word(four, 0, 0), 1u * 0x01010000u + 11u * 0x0101u);
    EXPECT_EQ(Word(four, 3, 2), 8u * 0x01010000u + 18u * 0x0101u);
    EXPECT_TRUE(CellDetail(*four, 0) && CellDetail(*four, 2));

    // Seven inks read 8-byte pixels (byte 7 ignored), planes in the wide channel order.
    CellBuffer* seven = Cells(7);
    std::vector<uint8_t> wide0, wide1;
    for (int p = 0; p < 2; ++p) {
        for (int b = 0; b < 8; ++b) {
            wide0.push_back(static_cast<uint8_t>(b == 7 ? 0xEE : 10 * p + b));
            wide1.push_back(static_cast<uint8_t>(b == 7 ? 0xEE : 100 + 10 * p + b));
        }
    }
    Run(CellPackDirect, seven, wide0, wide1, twoPixels_, 0, 2);
    const int order[7] = {0, 2, 4, 5, 1, 3, 6};
    for (int k = 0; k < 7; ++k) {
        const uint32_t b = static_cast<uint32_t>(order[k]);
        EXPECT_EQ(Word(seven, k, 0), b << 24 | (10 + b) << 16 | (100 + b) << 8 | (110 + b)) << k;
    }

    // Halving: floor averages of pixel pairs.
    CellBuffer* one = Cells(1);
    Run(CellPackDirectHalf, one, {10, 13, 20, 20}, {0, 255, 7, 8}, twoPixels_, 0, 2);
    EXPECT_EQ(Word(one, 0, 0), 11u << 24 | 20u << 16 | 127u << 8 | 7u);
    uint32_t out[1];
    const std::vector<uint8_t> a = {10, 13}, b = {0, 255};
    const LineSet lines{{a.data(), b.data()}};
    EXPECT_EQ(ColumnPackDirect(out, &lines, -1, 1, nullptr, 0), 2);
    EXPECT_EQ(out[0], 11u * 0x01010000u + 127u * 0x0101u);
}

TEST_F(CellsTest, StepPatterns) {
    StepPattern p{};
    for (int32_t code : {0, 1, 2, 3, 7, 15, 1027, 2051, -1})
        EXPECT_EQ(StepPatternFor(code, &p), kFeOk) << code;
    for (int32_t code : {4, 5, 31, -2}) EXPECT_EQ(StepPatternFor(code, &p), kFeUnsupported) << code;
}

}  // namespace
}  // namespace familye
