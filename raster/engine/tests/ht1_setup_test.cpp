/*
 * Checks how a method-1 object is built from its parameters, colour tables and resources. Creation
 * names the first resource, step 0 settles the ratio, threshold curve and grid and names the
 * matrix, and step 1 loads that matrix. Step0 and Step1 drive this sequence on object_, and the
 * tests read the resulting state; others call the curve, grid, dot-table and matrix functions
 * directly on data of their own. A test that builds several objects deletes the previous one
 * first, because Step0 overwrites object_.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ht1_method.h"
#include "ht1_test_tables.h"

namespace {

class Ht1SetupTest : public MemJobTest {
protected:
    void TearDown() override {
        if (object_) {
            EXPECT_EQ(Ht1Delete(object_), kHtOk);
        }
    }

    // Creates the object and runs step 0; the status of the step, and the number it asked for.
    int32_t Step0(int32_t* next, bool twoTables = false) {
        const CmTable* tables[2] = {&colour_.table, twoTables ? &second_.table : nullptr};
        int32_t first = 0;
        EXPECT_EQ(Ht1New(&param_, tables, &first, &object_), kHtOk);
        EXPECT_EQ(first, 200);
        *next = -99;
        // The -99 stored in next is still there if the step writes no number, which tells that
        // case from a returned one.
        return Ht1SetResource(object_, nullptr, 0, next);
    }
    int32_t Step1(const Bytes& block, int32_t* next) {
        return Ht1SetResource(object_, block.data(), block.size(), next);
    }

    HalftoneParam param_ = Ht1TestParam(720);
    TestColourTable colour_{9, 8};
    TestColourTable second_{5, 8};
    Ht1Object* object_ = nullptr;
};

TEST_F(Ht1SetupTest, ResolutionsChooseRatioCurveAndMatrix) {
    struct Case {
        int32_t h, v;
        Ht1RatioMode ratio;
        int32_t matrix;  // -99: no number written
        int32_t firstCurveValue;
    };
    const Case cases[] = {
        {720, 720, kRatioEqual, 701, 356},    {1440, 720, kRatioHDouble, 702, 280},
        {2880, 720, kRatioHQuad, 703, 192},   {720, 1440, kRatioVDouble, 704, 480},
        {2160, 720, kRatioHTriple, -99, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        param_.hRes = c.h;
        param_.vRes = c.v;
        int32_t next = 0;
        ASSERT_EQ(Step0(&next), kHtOk);
        EXPECT_EQ(object_->state->ratioMode, c.ratio);
        EXPECT_EQ(next, c.matrix);
        EXPECT_EQ(object_->state->diffusionThresholds[0], c.firstCurveValue);
        EXPECT_EQ(Ht1Delete(object_), kHtOk);
        object_ = nullptr;
    }
    // A matrix number of the colour table wins over the default; no supported ratio fails.
    colour_.table.yoskDither = 777;
    // param_ still holds 2160 x 720 from the last case, the ratio that otherwise leaves next at
    // -99, so the 777 can only come from the colour table.
    int32_t next = 0;
    ASSERT_EQ(Step0(&next), kHtOk);
    EXPECT_EQ(next, 777);
    Ht1Delete(object_);
    // Ht1New still accepts 1000 x 720, as Step0 expects; it is the resource step that finds no
    // ratio.
    param_.hRes = 1000;
    EXPECT_EQ(Step0(&next), kHtBadData);
}

TEST_F(Ht1SetupTest, RatioCurveFollowsItsBreakpoints) {
    int32_t curve[256];
    Ht1MakeRatioCurve(curve, kRatioEqual, 2);
    EXPECT_EQ(curve[12], 4 * 254);
    EXPECT_EQ(curve[13], 4 * 170);
    // The factor 4 is applied before the division: 59 / 2 in whole numbers is 29 and would give
    // 472.
    EXPECT_EQ(curve[2], 474);  // 4 x (89 + 59 / 2) = 474
    EXPECT_EQ(curve[255], 4 * 642);
    // H = 2V has a breakpoint at 9 for one bit only.
    Ht1MakeRatioCurve(curve, kRatioHDouble, 1);
    EXPECT_EQ(curve[9], 600);
    Ht1MakeRatioCurve(curve, kRatioHDouble, 2);
    EXPECT_EQ(curve[9], 4 * 242 - (4 * 72) / 6);
    Ht1MakeRatioCurve(curve, kRatioOther, 2);
    EXPECT_EQ(curve[100], 0);
}

TEST_F(Ht1SetupTest, InkSetsWithoutMethodOneInksFailAtStepZero) {
    for (int32_t type : {2, 8, 10, 11}) {
        param_.inkSetType = type;
        int32_t next = 0;
        EXPECT_EQ(Step0(&next), kHtBadData) << type;
        // Step 0 fails after the object exists, so the failed object still has to be deleted.
        Ht1Delete(object_);
        object_ = nullptr;
    }
    // Ink id 12 of set 10 has no dot-table slot.
    EXPECT_EQ(Ht1InkSlot(12), -1);
    Ht1State state{};
    EXPECT_EQ(Ht1BuildDotTables(&state, colour_.table.levelTable, 10, 2), kHtBadData);
}

TEST_F(Ht1SetupTest, CreationChecksTheParameterRecord) {
    const CmTable* tables[2] = {&colour_.table, nullptr};
    int32_t first = 0;
    // The unary + turns each lambda into a function pointer; the three closures have different
    // types and could not share one list otherwise.
    for (auto change :
         {+[](HalftoneParam& p) { p.inputKind = 0; }, +[](HalftoneParam& p) { p.inkSetType = 5; },
          +[](HalftoneParam& p) { p.outputBits = 4; }}) {
        // A fresh copy each time, so that each refusal comes from its one change.
        HalftoneParam param = param_;
        change(param);
        EXPECT_EQ(Ht1New(&param, tables, &first, &object_), kHtBadArgument);
        EXPECT_EQ(object_, nullptr);
    }
}

TEST_F(Ht1SetupTest, OneTableGivesOneGridTwoTablesTwo) {
    int32_t next = 0;
    ASSERT_EQ(Step0(&next), kHtOk);
    // With one table both grid pointers name the same grid, yet the second table's sizes are still
    // filled in.
    EXPECT_EQ(object_->state->grids[0], object_->state->grids[1]);
    EXPECT_EQ(object_->tables[1].gridSizes[0], 64);
    Ht1Delete(object_);
    ASSERT_EQ(Step0(&next, true), kHtOk);
    EXPECT_NE(object_->state->grids[0], object_->state->grids[1]);
    EXPECT_EQ(object_->tableCount, 2);
}

TEST_F(Ht1SetupTest, GridNodesHoldCrossedEightInkWords) {
    // A table whose axes already hold the 64 grid levels keeps its nodes (dot gain 100/100).
    TestColourTable exact(64, 8);
    for (int32_t axis = 0; axis < 3; ++axis) std::memcpy(exact.table.breakpoints[axis], kHt1GridLevels, 64);
    colour_ = exact;
    // The assignment copied the pointer to exact's vector; colour_ must use its own, which
    // outlives this test body.
    colour_.table.grid = colour_.grid.data();
    int32_t next = 0;
    ASSERT_EQ(Step0(&next), kHtOk);
    const uint32_t* grid = object_->state->grids[0];
    for (int32_t node : {0, 1, 64 * 64 + 3, 20 * 4096 + 33 * 64 + 63, 64 * 64 * 64 - 1}) {
        const int32_t i = node / 4096, j = node / 64 % 64, k = node % 64;
        uint32_t c[8];
        for (int32_t ch = 0; ch < 8; ++ch) {
            c[ch] = TestColourTable::NodeValue(i, j, k, ch);
            // A value of 1 in channels 0, 2 and 5 is expected as 0 in the grid; a 1 in the other
            // channels stays.
            if ((ch == 0 || ch == 2 || ch == 5) && c[ch] == 1) c[ch] = 0;
        }
        // The lowest channel is in the top byte. The second word starts with channel 5 and then 4,
        // which is the crossing.
        EXPECT_EQ(grid[2 * node], c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3]) << node;
        EXPECT_EQ(grid[2 * node + 1], c[5] << 24 | c[4] << 16 | c[6] << 8 | c[7]) << node;
    }
}

TEST_F(Ht1SetupTest, GridUnpackingByInkCount) {
    // Six-byte nodes grow to two words; the expansion runs in place over the whole grid.
    std::vector<uint8_t> grid(static_cast<size_t>(kHt1GridNodes) * 8 + 4);
    for (int32_t node = 0; node < kHt1GridNodes; ++node) {
        for (int32_t c = 0; c < 6; ++c) grid[6 * node + c] = static_cast<uint8_t>(node + 10 * c);
    }
    // Growth in place has to preserve unread nodes: written first, the two words of node 0 would
    // fill bytes 0 to 7 and destroy the first two bytes of node 1, which starts at 6.
    Ht1UnpackGrid(grid.data(), 6, 6);
    const auto* words = reinterpret_cast<const uint32_t*>(grid.data());
    for (int32_t node : {0, 1, 2, 1000, kHt1GridNodes - 1}) {
        const uint32_t b = static_cast<uint8_t>(node);
        // Sums wrap as the filled bytes do: node 1000 has b = 232, so channel 5 is 282 - 256 = 26.
        auto c = [&](uint32_t k) { return static_cast<uint8_t>(b + 10 * k); };
        EXPECT_EQ(words[2 * node], uint32_t{c(0)} << 24 | uint32_t{c(1)} << 16 | uint32_t{c(2)} << 8 | c(3));
        EXPECT_EQ(words[2 * node + 1], uint32_t{c(5)} << 24 | uint32_t{c(4)} << 16);
    }
    // Four inks: one word a node.
    for (int32_t node = 0; node < kHt1GridNodes; ++node) {
        for (int32_t c = 0; c < 4; ++c) grid[4 * node + c] = static_cast<uint8_t>(c + 1);
    }
    Ht1UnpackGrid(grid.data(), 4, 4);
    EXPECT_EQ(words[kHt1GridNodes - 1], 0x01020304u);
}

TEST_F(Ht1SetupTest, MatrixAndDotTablesAtStepOne) {
    int32_t next = 0;
    ASSERT_EQ(Step0(&next), kHtOk);
    ASSERT_EQ(Step1(MatrixBlock(2, 4, 4, 8), &next), kHtOk);
    EXPECT_EQ(next, kNoResource);
    const Ht1State& s = *object_->state;
    EXPECT_EQ(s.matrixHeader[0], 4);
    EXPECT_EQ(s.matrixHeader[1], 4);
    EXPECT_EQ(s.matrixHeader[2], 9);  // byte 26
    EXPECT_EQ(s.matrixHeader[4], 5);  // byte 24
    EXPECT_EQ(s.matrixHeader[5 + 2 * 7], 22);
    EXPECT_EQ(s.matrixHeader[6 + 2 * 7], 16);
    // Rows in pairs: r0c0, r1c0, r0c1, r1c1, ...; the first two samples repeated at the end.
    const int16_t expected[] = {0, 10, 1, 11, 2, 12, 3, 13, 20, 30, 21, 31, 22, 32, 23, 33, 0, 10};
    // The samples are 10 * row + column, so 20 beside 30 shows row 2 paired with row 3. The two
    // repeated samples bring the length from 16 to 18.
    for (int32_t i = 0; i < 18; ++i) EXPECT_EQ(s.matrix[i], expected[i]) << i;

    // Level j: amounts {j, j / 2, j / 4} of 255, normalised to 4080 and made cumulative.
    const int32_t a = (200 * 4080 + 127) / 255, b = (100 * 4080 + 127) / 255, c = (50 * 4080 + 127) / 255;
    // For level 200 a, b and c are 3200, 1600 and 800, so t0 = 5600, t1 = 2400 and t2 = 800.
    // inkLevelTables keeps the single amount 3200 rather than the sum.
    for (int32_t slot = 0; slot < 8; ++slot) {
        const Ht1LevelRecord& r = s.dotTables[slot][1][200];
        EXPECT_EQ(r.t0, a + b + c);
        EXPECT_EQ(r.t1, b + c);
        EXPECT_EQ(r.t2, c);
        EXPECT_EQ(r.t2Copy, c);
        EXPECT_EQ(s.inkLevelTables[slot][200][0], a);
    }
    EXPECT_EQ(s.vZoneBounds[3], 0x7ffffffe);
    EXPECT_EQ(s.vBlendBounds[5], 0x7ffffffe);
    // A third resource is refused.
    EXPECT_EQ(Step1(MatrixBlock(2, 4, 4, 8), &next), kHtBadData);
}

TEST_F(Ht1SetupTest, DotTablesFollowToneMapsAndBits) {
    CmLevelTable& levels = colour_.table.levelTable;
    levels.tables[0].maxLevel = 4080;
    for (int32_t j = 0; j < 256; ++j) levels.tables[0].amounts[j][0] = 16 * j;
    // Ink 1 (slot 1) reads level j from level j / 2 with fraction 128 when j is odd.
    for (int32_t v = 0; v < 256; ++v) levels.entries[1].toneMap[v] = v * 128;
    Ht1State state{};
    ASSERT_EQ(Ht1BuildDotTables(&state, levels, 9, 1), kHtOk);
    // Level 100 maps to 12800 = 50 * 256, exactly level 50, giving 800. Level 101 maps to 12928,
    // level 50 with fraction 128: 800 + (2175 >> 8) = 808, between 800 and the 816 of level 51.
    EXPECT_EQ(state.dotTables[1][1][100].t0, 16 * 50);
    EXPECT_EQ(state.dotTables[1][1][101].t2, 16 * 50 + ((16 * 128 + 127) >> 8));
    EXPECT_EQ(state.dotTables[0][1][101].t1, 16 * 101);  // ink 0 keeps the identity, {a, a, a}

    levels.entries[3].inkCode = 12;  // ink 3 loses its entry
    EXPECT_EQ(Ht1BuildDotTables(&state, levels, 9, 1), kHtBadData);
    levels.entries[3].inkCode = 3;
    // The maximum level is the divisor when amounts are normalised, so 0 has to be refused.
    levels.tables[0].maxLevel = 0;
    EXPECT_EQ(Ht1BuildDotTables(&state, levels, 9, 1), kHtBadData);
    // maxLevel is still 0 here, so kHtBadArgument rather than kHtBadData shows that the bit count
    // is checked before the table.
    EXPECT_EQ(Ht1BuildDotTables(&state, levels, 9, 3), kHtBadArgument);
}

// Amounts on the table's own scale become (amount x 4080 + m / 2) / m for a maximum level m; a table
// already on 4080 is taken as it is.
TEST_F(Ht1SetupTest, DotTableAmountsAreNormalisedToAFullDotOf4080) {
    const struct {
        int32_t maxLevel, amount, normalised;
    } cases[] = {
        {255, 1, 16},       {255, 128, 2048}, {255, 255, 4080},   {7, 1, 583},  // 582.9 rounds up
        {7, 3, 1749},       {4095, 1, 1},     {4095, 4095, 4080}, {4080, 4079, 4079},
        {4080, 5000, 5000},  // not clipped either
    };
    CmLevelTable& levels = colour_.table.levelTable;
    for (const auto& c : cases) {
        levels.tables[0].maxLevel = c.maxLevel;
        levels.tables[0].amounts[9][0] = c.amount;
        Ht1State state{};
        ASSERT_EQ(Ht1BuildDotTables(&state, levels, 9, 1), kHtOk);
        EXPECT_EQ(state.dotTables[0][1][9].t2, c.normalised) << c.maxLevel << " " << c.amount;
    }
}

TEST_F(Ht1SetupTest, MatrixHeaderFaultsAreRefused) {
    struct Case {
        const char* name;
        Bytes block;
    };
    Bytes badSignature = MatrixBlock(2, 4, 4, 8);
    badSignature[5] = 0;
    Bytes wideSamples = MatrixBlock(2, 4, 4, 8);
    wideSamples[22] = 4;
    Bytes notPowerOfTwo = MatrixBlock(2, 6, 4, 8);
    Bytes shortBlock = MatrixBlock(2, 4, 4, 8);
    shortBlock.resize(shortBlock.size() - 2);
    const Case cases[] = {{"type 1 with eight inks", MatrixBlock(1, 4, 4, 8)},
                          {"signature", badSignature},
                          {"sample width", wideSamples},
                          {"columns not a power of two", notPowerOfTwo},
                          {"samples beyond the block", shortBlock}};
    Ht1State state{};
    // The loader compares the matrix type with this count: type 1 is refused for eight inks and
    // taken for seven.
    state.inkCount = 8;
    for (const Case& c : cases) {
        HtBuffer samples{};
        EXPECT_EQ(Ht1LoadMatrix(&state, &samples, c.block.data(), c.block.size()), kHtBadData) << c.name;
        // A refusal must leave no allocated buffer behind, since this loop frees nothing.
        EXPECT_EQ(samples.handle, MemHandle{}) << c.name;
    }
    // Type 1 serves seven inks; its straight order reads the samples as they stand.
    state.inkCount = 7;
    Bytes straight = MatrixBlock(1, 4, 4, 7);
    straight[25] = 1;
    straight.resize(straight.size() + 4);
    HtBuffer samples{};
    ASSERT_EQ(Ht1LoadMatrix(&state, &samples, straight.data(), straight.size()), kHtOk);
    // Row order puts the first sample of row 1, which is 10, at index 4; the paired order has 2
    // there.
    EXPECT_EQ(state.matrix[4], 10);
    EXPECT_EQ(state.matrixHeader[4], 1);  // byte 25
    // After a successful load the sample buffer is the caller's to free.
    EXPECT_EQ(HtFreeHandle(samples.handle), kHtOk);
}

TEST_F(Ht1SetupTest, ExtraResourceFollowsTheMatrix) {
    param_.extraResource = 1;
    int32_t next = 0;
    ASSERT_EQ(Step0(&next), kHtOk);
    ASSERT_EQ(Step1(MatrixBlock(2, 4, 4, 8), &next), kHtOk);
    // With the extra resource on, the matrix step asks for 650 instead of returning kNoResource; a
    // matrix block handed in for it is refused.
    EXPECT_EQ(next, 650);
    EXPECT_EQ(Step1(MatrixBlock(2, 4, 4, 8), &next), kHtBadData);
    Ht1Delete(object_);

    param_.outputBits = 1;
    param_.hRes = 1440;
    ASSERT_EQ(Step0(&next), kHtOk);
    EXPECT_EQ(Step1(MatrixBlock(2, 4, 4, 8), &next), kHtBadData);
}

TEST_F(Ht1SetupTest, BuffersCountTowardsMemoryAndSurviveUnlocking) {
    int32_t next = 0;
    ASSERT_EQ(Step0(&next), kHtOk);
    ASSERT_EQ(Step1(MatrixBlock(2, 4, 4, 8), &next), kHtOk);
    const int32_t rowEntries = 64 + 60;
    // Apart from state and grid, sixteen rows of 124 four-byte entries are 7936 bytes, 8 + 1 bytes
    // round up to 12, 8 * 128 is 1024, and 18 matrix samples of two bytes are 36; together 9008.
    const int32_t expected = static_cast<int32_t>(sizeof(Ht1State)) + object_->gridStride +
                             16 * rowEntries * 4 + (8 + 1 + 3) / 4 * 4 + 8 * 128 + 2 * (16 + 2);
    EXPECT_EQ(Ht1GetMemorySize(object_), expected);
    // Unlocking drops the buffer addresses, so pointers into the state must be taken again after
    // Ht1Lock.
    EXPECT_EQ(Ht1Unlock(object_), kHtOk);
    EXPECT_EQ(object_->buffers[kHt1BufState].address, nullptr);
    EXPECT_EQ(Ht1Lock(object_), kHtOk);
    EXPECT_EQ(object_->buffers[kHt1BufState].address, object_->state);
}

}  // namespace
