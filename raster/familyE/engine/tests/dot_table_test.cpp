// The dot-table reader: the four versions, their limits, and the one-bit reduction.

#include <gtest/gtest.h>

#include "dot_blocks.h"
#include "fe_engine/dot_table.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"

namespace familye {
namespace {

class DotTableTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Black is the last slot, so inks[3] is black and inks[0] is ink 1 in the tests below.
        ASSERT_EQ(InkListBuild(&list_, 1, 0, 0), kFeOk);  // 1 2 3 0
    }
    int32_t Load(const std::vector<uint8_t>& resource, int32_t dotMode = 2) {
        WriteResource(300, resource);
        // Starts at -1 so that a loader that leaves the error unset cannot pass for success. The
        // check on the reader's file runs for refused resources too, so error paths must also
        // close it.
        int32_t err = -1;
        table_ = DotTableLoad(300, &list_, dotMode, pool_, reader_, &err);
        EXPECT_EQ(reader_->file, nullptr);
        return err;
    }
    // A level takes six columns however many sizes are in use: level 7, size 1 is element 43.
    int32_t At(int32_t t, int32_t level, int32_t size) const { return table_->tables[t].levels[6 * level + size]; }

    InkList list_{};
    DotTable* table_ = nullptr;
};

TEST_F(DotTableTest, Version2TakesEveryOtherLevelOf512) {
    ASSERT_EQ(Load(test::DotV2(1, 1, 512)), kFeOk);
    EXPECT_EQ(table_->tableCount, 2);
    // File level 2 l is the one expected at level l, so level 100 comes from file level 200, which
    // holds 100 in table 1 and 1100 in table 0.
    for (int32_t l : {0, 1, 100, 255}) {
        EXPECT_EQ(At(1, l, 0), l) << l;
        EXPECT_EQ(At(0, l, 0), 1000 + l) << l;
    }
    EXPECT_EQ(table_->tables[1].largest, 255);
    EXPECT_EQ(table_->tables[0].largest, 65535);
    // The black ink (id 0) uses table 0, the others table 1.
    EXPECT_EQ(table_->inks[3].table, 0);
    EXPECT_EQ(table_->inks[0].table, 1);
    EXPECT_EQ(table_->inks[0].curve[255], 255 * 256);

    ASSERT_EQ(Load(test::DotV2(3, 2, 256)), kFeOk);
    // With 256 levels none are skipped, so level 4 is file level 4, and size 2 there is 4 / 2 + 2
    // = 4.
    EXPECT_EQ(At(1, 4, 2), 4);  // level-major: level 4 of the file is at 2 x 4 halved
}

TEST_F(DotTableTest, FormatLimits) {
    struct Case {
        const char* what;
        std::vector<uint8_t> resource;
    };
    std::vector<uint8_t> badSignature = test::DotV3(3);
    // Each altered resource differs from a valid one in a single respect, so the refusal can be
    // tied to that field.
    badSignature[5] ^= 1;
    std::vector<uint8_t> version6 = test::DotV3(3);
    version6[8] = 6;
    std::vector<uint8_t> cut = test::DotV3(3);
    cut.resize(cut.size() - 1);
    std::vector<uint8_t> badLevels = test::DotV2(1, 1, 256);
    // This is the high byte of the level count, which turns 256 into 768.
    badLevels[19] = 3;
    const Case cases[] = {
        {"count at 17 above count at 16", test::DotV2(1, 2, 256)},
        {"seven sizes", test::DotV3(7)},
        {"signature", badSignature},
        {"version 6", version6},
        {"size values cut short", cut},
        {"levels neither 256 nor 512", badLevels},
        {"v5 with three sections", test::DotV5({1, 2, 3, 0}, {0, 1, 3})},
        {"v5 with section 2 twice", test::DotV5({1, 2, 3, 0}, {0, 1, 2, 2, 3})},
        {"v4 without a channel for black", test::DotV4({1, 2, 3}, false)},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.resource), kFeBadDotTable) << c.what;
}

TEST_F(DotTableTest, OneOutputBitKeepsOnlyTheThirdSize) {
    ASSERT_EQ(Load(test::DotV3(3), 1), kFeOk);
    const DotLevelTable& level = table_->tables[0];
    EXPECT_EQ(level.sizeCount, 1);
    EXPECT_EQ(level.largest, 4080);
    // Level 7 of the file is 7 107 207. The third value moves to column 0 and the other columns
    // are cleared, and the size values follow in the same way: 30 goes first.
    EXPECT_EQ(At(0, 7, 0), 207);
    EXPECT_EQ(At(0, 7, 1), 0);
    EXPECT_EQ(At(0, 7, 2), 0);
    EXPECT_EQ(level.sizeValues[0], 30);
    EXPECT_EQ(level.sizeValues[2], 0);
    // With two sizes there is no third one to keep, so one-bit output is refused.
    EXPECT_EQ(Load(test::DotV3(2), 1), kFeBadDotTable);
    // Two bits leave three sizes as they are.
    ASSERT_EQ(Load(test::DotV3(3), 2), kFeOk);
    EXPECT_EQ(At(0, 7, 1), 107);
}

TEST_F(DotTableTest, Version4SharesOneTableForChannelsWithTheSameData) {
    ASSERT_EQ(Load(test::DotV4({0, 1, 2, 3}, true)), kFeOk);
    // The channels give the same data offset, so one table serves all four. Without sharing, the
    // same ids give four tables.
    EXPECT_EQ(table_->tableCount, 1);
    EXPECT_EQ(table_->tables[0].sizeValues[1], 30);
    EXPECT_EQ(At(0, 9, 0), 9);  // size-major
    ASSERT_EQ(Load(test::DotV4({0, 1, 2, 3}, false)), kFeOk);
    EXPECT_EQ(table_->tableCount, 4);
    EXPECT_EQ(table_->inks[0].table, 1);  // cyan (id 1) is channel 1
    // Size 1 of each channel holds the channel number, so the 1 shows that table 1 was read from
    // channel 1's data.
    EXPECT_EQ(At(1, 9, 1), 1);
}

TEST_F(DotTableTest, Version5SizeCodesCurvesAndColumnModes) {
    // Ink 1 (cyan) is channel 0 and carries the 12-bit curve; the others keep i x 256.
    ASSERT_EQ(Load(test::DotV5({1, 2, 3, 0})), kFeOk);
    // The file stores 200 x 16 = 3200 here and the reader is expected to give 200. Inks without a
    // curve keep the default, 200 x 256.
    EXPECT_EQ(table_->inks[0].curve[200], 200);
    EXPECT_EQ(table_->inks[1].curve[200], 200 * 256);
    const DotLevelTable& level = table_->tables[0];
    EXPECT_EQ(level.largest, 4080);
    // Column mode 0: size i goes to the column of its size code (2 1 0).
    EXPECT_EQ(At(0, 5, 2), 5);
    // The last size has code 0, so its value 2000 + 5 lands in column 0.
    EXPECT_EQ(At(0, 5, 0), 2005);
    EXPECT_EQ(level.sizeValues[2], 300);
    ASSERT_EQ(Load(test::DotV5({1, 2, 3, 0}, {0, 1, 2, 3, 4, 5}, 1)), kFeOk);
    // Column mode 1 keeps the sizes in file order, so size 0 stays in column 0. Its size value
    // must move with it: 300 is now first, where mode 0 has it in column 2.
    EXPECT_EQ(At(0, 5, 0), 5);
    EXPECT_EQ(table_->tables[0].sizeValues[0], 300);
    EXPECT_EQ(table_->columnMode, 1);
}

}  // namespace
}  // namespace familye
