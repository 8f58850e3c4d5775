/*
 * Feeds hand-built level table blocks to CmReadTableBlock and checks the dot tables and ink
 * entries it leaves in a CmLevelTable record. Blocks come without a header or in the numbered
 * kinds 0, 2, 3, 4 and 5, and each form is tested with its limits and refusals. An unknown form
 * gives kHtBadLevelTableForm, while a known form with wrong contents or too few bytes gives
 * kHtBadData. The last tests work on a record already read: reducing its amounts for one-bit
 * output, expanding the wildcard ink and looking up entries.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "engine/level_table.h"
#include "engine/status.h"
#include "engine_test_support.h"
#include "fuzz_corpus.h"

namespace {

class LevelTableTest : public testing::Test {
protected:
    // Several tests read again into the same record, so a read must replace whatever the previous
    // one left there.
    int32_t Read(const Bytes& block) { return CmReadTableBlock(record_.get(), block.data(), block.size()); }
    const CmDotTable& Table(int t) const { return record_->tables[t]; }

    std::unique_ptr<CmLevelTable> record_ = std::make_unique<CmLevelTable>();
};

// Three bytes per level, 256 levels. Byte i holds level plus amount number, so byte 302 is level
// 100, amount 2 and holds 102; byte 3 is level 1, amount 0.
Bytes Headerless(uint8_t byte3) {
    Bytes block(768);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i / 3 + i % 3);
    block[0] = block[1] = block[2] = 0;
    block[3] = byte3;
    return block;
}

TEST_F(LevelTableTest, HeaderlessFormUpToByte3Of20) {
    ASSERT_EQ(Read(Headerless(20)), kHtOk);
    EXPECT_EQ(record_->tableCount, 1);
    EXPECT_EQ(record_->entryCount, 1);
    EXPECT_EQ(record_->entries[0].inkCode, kCmInkEveryOther);
    EXPECT_EQ(Table(0).amountCount, 3);
    EXPECT_EQ(Table(0).maxLevel, 255);
    EXPECT_EQ(Table(0).amounts[1][0], 20);
    EXPECT_EQ(Table(0).amounts[100][2], 102);
    EXPECT_EQ(record_->entries[0].toneMap[77], 77 * 256);
    EXPECT_EQ(Read(Headerless(21)), kHtBadLevelTableForm);
    // The form has no length field, so being a single byte short of 768 is enough for a refusal.
    Bytes cut = Headerless(20);
    cut.resize(767);
    EXPECT_EQ(Read(cut), kHtBadData);
}

TEST_F(LevelTableTest, Kind0TakesEvenLevelsOf512) {
    ASSERT_EQ(Read(LevelKind0(512, 3)), kHtOk);
    // With 512 stored levels, record level j comes from stored level 2 * j: level 100 reads 200
    // and, for amount 2, 202. The mask is needed because the stored bytes wrap, as at level 255,
    // where 510 becomes 254.
    for (int j : {0, 1, 100, 255}) {
        EXPECT_EQ(Table(0).amounts[j][0], (2 * j) & 0xFF) << j;
        EXPECT_EQ(Table(0).amounts[j][2], (2 * j + 2) & 0xFF) << j;
    }
    EXPECT_EQ(Table(0).totals[1], 1001);
    // With 256 stored levels nothing is skipped, so level 200 reads 200.
    ASSERT_EQ(Read(LevelKind0(256, 1)), kHtOk);
    EXPECT_EQ(Table(0).amounts[200][0], 200);
}

TEST_F(LevelTableTest, Kind2HasBlackAndEveryOtherInk) {
    Bytes block = LevelBlock(2, 32 + 256 * 3 * 2 + 256 * 1);
    block[16] = 3;  // table 1: three amounts of words
    block[17] = 1;  // table 0: one amount of bytes
    Put16(block, 18, 256);
    // Bytes 20 and 21 give the item size in bytes for table 1 and table 0. Table 1 also comes
    // first in the data, taking 256 * 3 * 2 = 1536 bytes, and table 0 follows it.
    block[20] = 2;
    block[21] = 1;
    for (int j = 0; j < 256; ++j) {
        for (int k = 0; k < 3; ++k) Put16(block, 32 + 2 * (3 * j + k), 1000 + j + k);
        block[32 + 1536 + j] = static_cast<uint8_t>(255 - j);
    }
    ASSERT_EQ(Read(block), kHtOk);
    EXPECT_EQ(record_->entries[0].inkCode, 0);
    EXPECT_EQ(record_->entries[0].tableNumber, 0);
    EXPECT_EQ(record_->entries[1].inkCode, kCmInkEveryOther);
    EXPECT_EQ(record_->entries[1].tableNumber, 1);
    EXPECT_EQ(Table(1).maxLevel, 65535);
    EXPECT_EQ(Table(1).amounts[10][2], 1012);
    EXPECT_EQ(Table(0).amounts[10][0], 245);
    // An item is one or two bytes wide; three is refused. The byte is put back before the next
    // check so that only one thing is wrong at a time.
    block[21] = 3;
    EXPECT_EQ(Read(block), kHtBadData);
    block[21] = 1;
    block[17] = 4;  // table 0 with more amounts than table 1
    EXPECT_EQ(Read(block), kHtBadData);
}

// The word at 22 is a shift and the word at 24 a form. Form 1 gives (256 << 4) - 1 = 4095, form 0
// gives 255 << 4 = 4080, and other forms are refused.
TEST_F(LevelTableTest, Kind3MaximumFromShiftAndForm) {
    Bytes block = LevelBlock(3, 32 + 256 * 2 * 2 + 4 + 4);
    Put16(block, 16, 2);
    Put16(block, 18, 256);
    Put16(block, 20, 16);
    Put16(block, 22, 4);
    Put16(block, 24, 1);
    Put16(block, 32 + 1024, 0xAAAA);  // the 4 bytes before the totals are not read
    Put16(block, 32 + 1024 + 4, 4080);
    Put16(block, 32 + 1024 + 6, 2040);
    ASSERT_EQ(Read(block), kHtOk);
    EXPECT_EQ(Table(0).maxLevel, 4095);
    EXPECT_EQ(Table(0).totals[0], 4080);
    EXPECT_EQ(Table(0).totals[1], 2040);
    Put16(block, 24, 0);
    ASSERT_EQ(Read(block), kHtOk);
    EXPECT_EQ(Table(0).maxLevel, 255 * 16);
    for (uint32_t bad : {2u, 0xFFFFu}) {
        Put16(block, 24, bad);
        EXPECT_EQ(Read(block), kHtBadData);
    }
    Put16(block, 24, 0);
    Put16(block, 22, 40);  // a shift past 32 bits
    EXPECT_EQ(Read(block), kHtBadData);
}

// The largest shift: form 1 gives 2^31 - 1, which only fits when worked out wider than int.
TEST_F(LevelTableTest, Shift23OfKinds3And4FillsInt32) {
    for (const char* name : {"kind3_shift23_form1.bin", "kind4_shift23_form1.bin"}) {
        SCOPED_TRACE(name);
        const Bytes block = platform::test_support::LoadCorpusFile(
            std::string(ENGINE_FUZZ_CORPUS) + "/level_table/" + name);
        ASSERT_EQ(Read(block), kHtOk);
        EXPECT_EQ(Table(0).maxLevel, INT32_MAX);
        // Form 0 stays below the limit at the same shift: 255 << 23 is 2139095040.
        Bytes form0 = block;
        Put16(form0, 24, 0);
        ASSERT_EQ(Read(form0), kHtOk);
        EXPECT_EQ(Table(0).maxLevel, 255 << 23);
    }
}

// Entries name their table by the offset of its area, and equal offsets share one table. Here
// entries 0 and 2 both point at kArea0 and get table 0, while entry 1 gets table 1.
TEST_F(LevelTableTest, Kind4SharesTablesByOffset) {
    // An area is a 96-byte head followed by 256 bytes for each amount, so the first area, with one
    // amount, ends where the second begins.
    constexpr size_t kArea0 = 80, kArea1 = kArea0 + 96 + 256;
    Bytes block = LevelBlock(4, kArea1 + 96 + 2 * 256);
    Put16(block, 18, 256);
    Put16(block, 20, 8);
    Put16(block, 32, 2);  // two tables
    Put16(block, 34, 3);  // three entries
    const struct {
        uint8_t ink;
        uint32_t area;
    } entries[] = {{1, kArea0}, {20, kArea1}, {3, kArea0}};
    for (int i = 0; i < 3; ++i) {
        block[48 + 8 * i] = entries[i].ink;
        Put32(block, 48 + 8 * i + 4, entries[i].area);
    }
    Put16(block, kArea0 + 8, 1);
    Put16(block, kArea0 + 32, 500);
    for (int j = 0; j < 256; ++j) block[kArea0 + 96 + j] = static_cast<uint8_t>(j);
    Put16(block, kArea1 + 8, 2);
    // Totals stand four bytes apart from offset 32 of the area.
    Put16(block, kArea1 + 32, 700);
    Put16(block, kArea1 + 36, 800);
    // Amounts are stored one whole plane after another here, not interleaved by level, so amount 1
    // starts 256 bytes into the data: level 5 holds 255 - 5 = 250.
    for (int j = 0; j < 256; ++j) block[kArea1 + 96 + 256 + j] = static_cast<uint8_t>(255 - j);  // amount 1
    ASSERT_EQ(Read(block), kHtOk);
    EXPECT_EQ(record_->tableCount, 2);
    EXPECT_EQ(record_->entryCount, 3);
    EXPECT_EQ(record_->entries[2].tableNumber, 0);
    EXPECT_EQ(record_->entries[1].inkCode, kCmInkEveryOther);  // 20 is no ink code
    EXPECT_EQ(record_->entries[1].tableNumber, 1);
    EXPECT_EQ(record_->entries[3].inkCode, kCmInkEveryOther);  // behind the count
    EXPECT_EQ(Table(1).totals[1], 800);
    EXPECT_EQ(Table(1).amounts[5][1], 250);
    EXPECT_EQ(Table(0).amounts[5][0], 5);

    // The announced table count must match the number of different offsets the entries use.
    Put16(block, 32, 3);  // three tables announced, two offsets
    EXPECT_EQ(Read(block), kHtBadData);
    Put16(block, 32, 2);
    Put32(block, 48 + 4, static_cast<uint32_t>(block.size()) - 10);  // table area beyond the block
    EXPECT_EQ(Read(block), kHtBadData);
}

TEST_F(LevelTableTest, Kind5SectionedSlotsByBlockKind) {
    ASSERT_EQ(Read(LevelKind5(0)), kHtOk);
    EXPECT_EQ(record_->blockKind, 0);
    EXPECT_EQ(record_->entries[0].inkCode, 1);
    EXPECT_EQ(record_->entries[0].toneMap[100], 300);
    EXPECT_EQ(Table(0).maxLevel, 4080);
    // The slot of an amount depends on the block kind. Kind 0 puts the curve starting 7 at slot 2
    // and the other at slot 0; kind 1 puts the same two at slots 0 and 1. The totals move along
    // with their amounts.
    EXPECT_EQ(Table(0).amounts[7][2], 7);  // amount number 2
    EXPECT_EQ(Table(0).amounts[7][0], 17);
    EXPECT_EQ(Table(0).totals[2], 300);
    EXPECT_EQ(Table(0).totals[0], 100);

    ASSERT_EQ(Read(LevelKind5(1)), kHtOk);
    EXPECT_EQ(Table(0).amounts[7][0], 7);
    EXPECT_EQ(Table(0).amounts[7][1], 17);
    EXPECT_EQ(Table(0).totals[1], 100);
}

TEST_F(LevelTableTest, Kind5ChecksFailAsBadData) {
    struct Case {
        const char* name;
        size_t byte;
        uint8_t value;
    };
    const Case cases[] = {
        {"level count not 256", 17, 2},
        {"block kind above 5", 18, 6},
        {"three sections", 32, 3},
        {"section 1 item size", 43, 5},
        {"marker not 1", 136, 0},
        {"tone format not 16-bit", 128 + 3, 9},
        {"entry table number", 80, 1},
        {"amount count above 7", 660 + 3, 8},
        {"amount number over limit", 660 + 6 + 1024, 3},
    };
    // Each case spoils one byte of a fresh good block, so a refusal can only come from the field
    // named in that case.
    for (const Case& c : cases) {
        Bytes block = LevelKind5(0);
        block[c.byte] = c.value;
        EXPECT_EQ(Read(block), kHtBadData) << c.name;
    }
    Bytes block = LevelKind5(0);
    Put32(block, 12, 0xFFFFFF00u);  // directory beyond the block
    EXPECT_EQ(Read(block), kHtBadData);
}

TEST_F(LevelTableTest, UnknownFormsAndShortBlocks) {
    // The kind is judged before the length: kinds 1 and 6 are unknown at 64 bytes, whereas known
    // kinds cut to 20 bytes are bad data.
    EXPECT_EQ(Read(LevelBlock(1, 64)), kHtBadLevelTableForm);
    EXPECT_EQ(Read(LevelBlock(6, 64)), kHtBadLevelTableForm);
    EXPECT_EQ(Read(TextBytes("OX random")), kHtBadLevelTableForm);
    for (int kind : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(Read(LevelBlock(kind, 20)), kHtBadData) << kind;
    }
    Bytes levels = LevelKind0(256, 3);
    // Of the level counts tried for kind 0, 256 and 512 are read and 300 is refused.
    Put16(levels, 18, 300);
    EXPECT_EQ(Read(levels), kHtBadData);
    Bytes cut = LevelKind0(256, 3);
    cut.resize(cut.size() - 1);  // last total cut
    EXPECT_EQ(Read(cut), kHtBadData);
}

TEST_F(LevelTableTest, OneBitOutputKeepsTheLargestDot) {
    ASSERT_EQ(Read(Headerless(20)), kHtOk);
    ASSERT_TRUE(CmTableCheckChannels(record_.get(), 2));
    EXPECT_EQ(Table(0).amountCount, 3);
    // Level 100 holds 100, 101 and 102. Reducing to one amount moves the largest, 102, into slot 0
    // and clears the others, so the record is changed in place and must be read again to get the
    // three back.
    ASSERT_TRUE(CmTableCheckChannels(record_.get(), 1));
    EXPECT_EQ(Table(0).amountCount, 1);
    EXPECT_EQ(Table(0).amounts[100][0], 102);
    EXPECT_EQ(Table(0).amounts[100][2], 0);
    // A table with two amounts cannot be reduced to one bit and the call returns false.
    ASSERT_EQ(Read(LevelKind0(256, 2)), kHtOk);
    EXPECT_FALSE(CmTableCheckChannels(record_.get(), 1));
}

TEST_F(LevelTableTest, WildcardExpandsIntoTheInkSet) {
    ASSERT_EQ(Read(Headerless(0)), kHtOk);
    // The wildcard entry is replaced by one entry for each ink of ink kind 1, and each keeps the
    // table number of the wildcard.
    ASSERT_TRUE(CmTableExpandWildcard(record_.get(), 1));
    ASSERT_EQ(record_->entryCount, 4);
    const int32_t codes[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(record_->entries[i].inkCode, codes[i]);
        EXPECT_EQ(record_->entries[i].tableNumber, 0);
    }

    // Kind 2 holds black already: ink kind 16 fills ten inks with one entry to spare.
    Bytes block = LevelBlock(2, 32 + 256 * 2);
    block[16] = block[17] = 1;
    Put16(block, 18, 256);
    block[20] = block[21] = 1;
    ASSERT_EQ(Read(block), kHtOk);
    ASSERT_TRUE(CmTableExpandWildcard(record_.get(), 16));
    EXPECT_EQ(record_->entryCount, 10);
    // Black keeps entry 0 and is not added a second time; the other nine inks follow from entry 1,
    // where the wildcard stood.
    EXPECT_EQ(record_->entries[1].inkCode, 1);
    EXPECT_EQ(record_->entries[9].inkCode, 15);
    EXPECT_FALSE(CmTableExpandWildcard(record_.get(), 17));
}

TEST_F(LevelTableTest, EntryLookupPrefersBlackForInks12And13) {
    Bytes block = LevelBlock(2, 32 + 256 * 2);
    block[16] = block[17] = 1;
    Put16(block, 18, 256);
    block[20] = block[21] = 1;
    ASSERT_EQ(Read(block), kHtOk);
    EXPECT_EQ(CmTableFindEntry(record_.get(), 0)->tableNumber, 0);
    // Ink 12 has no entry of its own and falls back to black before the wildcard is considered,
    // whereas ink 5 goes to the wildcard.
    EXPECT_EQ(CmTableFindEntry(record_.get(), 12)->inkCode, 0);
    EXPECT_EQ(CmTableFindEntry(record_.get(), 5)->inkCode, kCmInkEveryOther);
    ASSERT_EQ(Read(LevelKind5(0)), kHtOk);
    // This record has neither an entry for ink 2 nor a wildcard, so the result is null and callers
    // must check for it.
    EXPECT_EQ(CmTableFindEntry(record_.get(), 2), nullptr);
}

}  // namespace
