// Pipeline B's screen stage on a one-cell screen and a small in-memory dot table.

#include <gtest/gtest.h>

#include <vector>

#include "fe_engine/pb_screen.h"
#include "fe_engine/random.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"

namespace familye {
namespace {

// Runs pipeline B's screening from level tables to packed dots on a 4 x 2 cell small enough to
// work out by hand. The fixture keeps one screen slot and one dot table in the test pool; Inks()
// fills the dot table and the ink ids, after which Open() can build a screen object from them.
// Band tests add a cell buffer, a curve record and a random state, then compare output bytes.
// Level tables, dither patterns and the edge pass are also tested without a screen object.
class ScreenTest : public test::EngineTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the allocations below use pool_.
        test::EngineTest::SetUp();
        dots_ = EnginePoolNewArray<DotTable>(pool_, 1, &err_);
        ASSERT_EQ(DotTableAllocLevels(dots_, 256, pool_), 0);
        set_ = EnginePoolNewArray<ScreenSet>(pool_, 1, &err_);
        ScreenSlot& slot = set_->slots[0];
        slot = ScreenSlot{EnginePoolNewArray<int32_t>(pool_, 8, &err_), 4, 2, 0, 0,
                          EnginePoolNewArray<int32_t>(pool_, 8, &err_), 1, 1, 4, 2};
        for (int i = 0; i < 8; ++i) {
            // The thresholds run from 0 to 3500 in steps of 500, below the 4080 that a full level
            // reaches, so level 255 puts a dot at all eight positions.
            slot.thresholds[i] = 500 * i;
            slot.ranks[i] = i;
        }
        set_->slotCount = 1;
    }
    // One level table of `sizes` sizes in which size s at level l is l x 16 / sizes.
    void Inks(int32_t inks, int32_t sizes) {
        dots_->inkCount = inks;
        dots_->tableCount = 1;
        dots_->levelCount = 256;
        DotLevelTable& t = dots_->tables[0];
        t.largest = 4080;
        t.sizeCount = sizes;
        for (int l = 0; l < 256; ++l) {
            // Rows are six values wide whatever the size count, and unused sizes are zero.
            // Splitting the ink evenly keeps the full level at 4080: 255 x 16 = 4080 for one size,
            // or 3 x 1360 for three.
            for (int s = 0; s < 6; ++s) t.levels[6 * l + s] = s < sizes ? l * 16 / sizes : 0;
        }
        for (int k = 0; k < inks; ++k) {
            dots_->inks[k] = DotInk{k + 1, 0, {}};
            // Curve values are in 1/256 of a level, so v x 256 maps a level to itself with no
            // fraction for noise to act on.
            for (int v = 0; v < 256; ++v) dots_->inks[k].curve[v] = v * 256;
            ids_[k] = k + 1;
        }
    }
    ScreenObject* Open(int32_t kind, int32_t inks) {
        return ScreenObjectFromSet(*set_, kind, dots_, inks, ids_, pool_, &err_);
    }

    int32_t err_ = 0;
    int32_t ids_[kInkListChannels] = {};
    DotTable* dots_ = nullptr;
    ScreenSet* set_ = nullptr;
};

TEST_F(ScreenTest, RefusedScreensAndKinds) {
    Inks(1, 3);
    EXPECT_EQ(Open(66, 1), nullptr);
    EXPECT_EQ(err_, kFeMissing);
    EXPECT_EQ(Open(3, 1), nullptr);
    EXPECT_EQ(err_, kFeUnsupported);
    ids_[0] = 9;
    EXPECT_EQ(Open(2, 1), nullptr);
    EXPECT_EQ(err_, kFeMissing);
    // The valid id is put back first, so that the next refusal comes from the cell height and not
    // from the unknown ink.
    ids_[0] = 1;
    set_->slots[0].cellHeight = 1;
    EXPECT_EQ(Open(2, 1), nullptr);
    EXPECT_EQ(err_, kFeBadThresholds);
}

TEST_F(ScreenTest, LevelTablesAreRescaledAndCumulative) {
    DotLevelTable source{1000, 3, EnginePoolNewArray<int32_t>(pool_, 256 * 6, &err_), {}};
    source.levels[6 * 7 + 0] = 333;
    source.levels[6 * 7 + 1] = 100;
    source.levels[6 * 7 + 2] = 50;
    LevelTable table;
    ASSERT_EQ(LevelTableBuild(source, 256, 2, &table), kFeOk);
    // Values move from a full scale of 1000 to 4080, with 500 added for rounding: 50 gives 204,
    // 100 gives 408 and 333 gives 1359. Summed from the last size backwards, the row becomes 1971,
    // 612, 204.
    const int32_t c3 = (500 + 50 * 4080) / 1000, c2 = (500 + 100 * 4080) / 1000,
                  c1 = (500 + 333 * 4080) / 1000;
    EXPECT_EQ(table.rows[6 * 7 + 2], c3);
    EXPECT_EQ(table.rows[6 * 7 + 1], c2 + c3);
    EXPECT_EQ(table.rows[6 * 7 + 0], c1 + c2 + c3);
}

TEST_F(ScreenTest, LowestThresholdsTakeTheLargestDots) {
    LevelTable levels{3, {}};
    for (int l = 0; l < 256; ++l) {
        levels.rows[6 * l] = 4080, levels.rows[6 * l + 1] = 1000, levels.rows[6 * l + 2] = 400;
    }
    const int32_t thresholds[8] = {0, 500, 1000, 1500, 2000, 2500, 3000, 3500};
    const int32_t ranks[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint8_t index[256];
    uint32_t patterns[32];
    ASSERT_EQ(DitherPositionBuild(levels, thresholds, ranks, PatternForm::kTwoBits, 32, index, patterns),
              kFeOk);
    // A dot needs a total strictly above the threshold. Threshold 0 is below 400 and gets code 3,
    // 500 is below 1000 and gets 2, but 1000 equals the total and falls to 1, like the rest below
    // 4080. The codes 3, 2, 1, 1, 1, 1, 1, 1 pack to 0xE555.
    EXPECT_EQ(patterns[index[200]], 0xE555u);  // dots 3, 2, 1, 1 / 1, 1, 1, 1
}

TEST_F(ScreenTest, BitPhaseKeepsTheBitsBeforeIt) {
    Inks(1, 1);
    ScreenObject* screen = Open(1, 1);
    ASSERT_NE(screen, nullptr) << err_;
    CellBuffer* cells = CellBufferNew(32, 1, pool_, &err_);
    for (int32_t w = 0; w < cells->wordsPerPlane; ++w) cells->words[w] = 255;  // flat, full
    CurveRecord* curves = CurveRecordNew(dots_, nullptr, pool_, &err_);
    RandomState random;
    RandomSeed(&random);
    std::vector<uint8_t> row0(8, 0xA5), row1(8, 0xA5);
    uint8_t* out[2] = {row0.data(), row1.data()};
    ASSERT_EQ(ScreenObjectBand(out, screen, &random, cells, curves, 5, 11, 2, 5, 0, 0), kFeOk);
    for (const auto& row : {row0, row1}) {
        // Eleven columns from bit 5 cover bits 5 to 15. The top five bits of 0xA5 stay, giving
        // 0xA7, the second byte fills and the third is not touched.
        EXPECT_EQ(row[0], (0xA5 & 0xF8) | 0x07);
        EXPECT_EQ(row[1], 0xFF);
        EXPECT_EQ(row[2], 0xA5);
    }
    EXPECT_EQ(ScreenObjectBand(out, screen, &random, cells, curves, 8, 4, 2, 8, 0, 0), kFeBadBand);
}

TEST_F(ScreenTest, BandsWithTheSameRandomStateGetTheSameNoise) {
    Inks(2, 3);
    for (int k = 0; k < 2; ++k) {
        // Half a level is added so that each curve value lies midway between two levels. Entry 255
        // is left alone because there is no level above it.
        for (int v = 0; v < 255; ++v) dots_->inks[k].curve[v] = v * 256 + 128;  // noise decides the level
    }
    // With three sizes, level 100 totals 3 x 533 = 1599 and level 101 totals 3 x 538 = 1614, so
    // noise that shifts the level by one switches this position on or off.
    set_->slots[0].thresholds[3] = 1600;  // between the totals of levels 100 and 101
    ScreenObject* screen = Open(2, 2);
    ASSERT_NE(screen, nullptr) << err_;
    CellBuffer* cells = CellBufferNew(64, 2, pool_, &err_);
    for (int32_t w = 0; w < 2 * cells->wordsPerPlane; ++w) cells->words[w] = 100 + w % 7;
    CurveRecord* curves = CurveRecordNew(dots_, nullptr, pool_, &err_);
    RandomState random;
    RandomSeed(&random);
    auto band = [&] {
        std::vector<uint8_t> rows(2 * 2 * 16, 0);
        uint8_t* out[2] = {rows.data(), rows.data() + 32};
        EXPECT_EQ(ScreenObjectBand(out, screen, &random, cells, curves, 0, 64, 2, 0, 0, 16), kFeOk);
        return rows;
    };
    const auto first = band();
    EXPECT_EQ(band(), first);
    // The two equal bands above show that a band call leaves the caller's random state as it was;
    // it takes this explicit step to change the noise.
    RandomNext(&random);
    EXPECT_NE(band(), first);
}

TEST_F(ScreenTest, EdgePassPutsAMediumDotBetweenBlackAndWhite) {
    // The same arguments with 0 in place of -1, or 2 in place of 3, give a disabled record, as the
    // next two checks show.
    const EdgeRecord edge = EdgeRecordFor(3, -1, 2, 1, 0);
    ASSERT_TRUE(edge.enabled);
    EXPECT_FALSE(EdgeRecordFor(3, 0, 2, 1, 0).enabled);
    EXPECT_FALSE(EdgeRecordFor(2, -1, 2, 1, 0).enabled);
    const std::vector<uint8_t> input = {0, 255, 10, 10};
    uint8_t row = 0;
    const uint8_t* in[1] = {input.data()};
    uint8_t* out[1] = {&row};
    EdgePass(out, edge, in, 2, 0, 0, 1, 2);
    EXPECT_EQ(row, 0x80);  // column 0: code 2, column 1 untouched
}

}  // namespace
}  // namespace familye
