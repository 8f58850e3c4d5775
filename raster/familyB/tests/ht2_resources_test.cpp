// The family-B method-2 resource readers: what each stores, the checks each makes, and truncated
// copies of every kind refused.

#include "familyB/ht2_resources.h"
#include "familyB/ht2_tagged_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "cal_block_cases.h"
#include "cm_ic_test_blocks.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "fuzz_corpus.h"
#include "ht2_test_blocks.h"

namespace {

using ht2_test::Bytes;

// Borrows the bytes without copying them. A temporary block may be passed, because it lives until
// the end of the full expression, but the view must not be kept beyond that.
HtBytes View(const Bytes& b) {
    return {b.data(), b.size()};
}

class FamilyBHt2ResourcesTest : public testing::Test {
protected:
    void SetUp() override { MemInit(); }
    // Only a loaded dither matrix puts a handle into slot_. The other tests free an empty handle,
    // which must also give kHtOk. levels_ and inkTables_ are still alive when the live count is
    // read, so the 0 concerns engine memory and not them.
    void TearDown() override {
        EXPECT_EQ(HtFreeHandle(slot_.handle), kHtOk);
        EXPECT_EQ(MemLiveCount(), 0);
    }
    std::unique_ptr<familyB::Ht2Levels> levels_ = std::make_unique<familyB::Ht2Levels>();
    familyB::Ht2Dither dither_{};
    HtBuffer slot_{};
    std::unique_ptr<familyB::Ht2InkTables> inkTables_ = std::make_unique<familyB::Ht2InkTables>();
};

TEST_F(FamilyBHt2ResourcesTest, LevelsOfSubFormat3) {
    ASSERT_EQ(familyB::Ht2LoadLevels(View(ht2_test::LevelsSubFormat3()), 2, 16, levels_.get()), kHtOk);
    // Shift 0 with the scale flag: 255 gives 4080, 128 gives 2048, 1 gives 16; every ink the same.
    for (int32_t ink : {0, 9}) {
        EXPECT_EQ(levels_->tables[ink][510].a, 4080);
        EXPECT_EQ(levels_->tables[ink][256].a, 2048);
        EXPECT_EQ(levels_->tables[ink][8].c, 16);
        EXPECT_EQ(levels_->inkTableMode[ink], 3);
        EXPECT_EQ(levels_->inkBase[ink].b, 20);
    }
    // One bit: every triple and the base take their third value.
    ASSERT_EQ(familyB::Ht2LoadLevels(View(ht2_test::LevelsSubFormat3(512, 16)), 1, 16, levels_.get()), kHtOk);
    // Entry 16 has the third value 16 / 8 x 16 = 32. Its own first value would be 128, so equality
    // shows that it was replaced.
    EXPECT_EQ(levels_->tables[4][16].a, levels_->tables[4][16].c);
    EXPECT_EQ(levels_->tables[4][16].c, 32);
    EXPECT_EQ(levels_->inkBase[4].a, 30);
    // The table mode follows the dot depth: 1 for one bit, where the same sub-format gave 3 for
    // two.
    EXPECT_EQ(levels_->inkTableMode[4], 1);

    struct Fault {
        const char* what;
        Bytes block;
        int32_t bits;
        int32_t status;
    };
    Bytes format6 = ht2_test::LevelsSubFormat3();
    // Byte 8 holds the sub-format; the rest of the block stays valid.
    format6[8] = 6;
    // The status tells whose fault it is: a bad block gives kHtBadData, while an impossible depth
    // asked for by the caller gives kHtBadArgument.
    const Fault faults[] = {
        {"511 entries", ht2_test::LevelsSubFormat3(511), 2, kHtBadData},
        {"an 8-bit width of 12", ht2_test::LevelsSubFormat3(512, 12), 2, kHtBadData},
        {"sub-format 6", format6, 2, kHtBadData},
        {"three bits", ht2_test::LevelsSubFormat3(), 3, kHtBadArgument},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(familyB::Ht2LoadLevels(View(f.block), f.bits, 16, levels_.get()), f.status);
    }
    // Without the flag a shift above 4 cannot be taken.
    familyB::Ht2LevelTriple triple{1, 1, 1};
    EXPECT_EQ(familyB::Ht2ScaleTable(5, &triple, 1, false), kHtBadData);
}

TEST_F(FamilyBHt2ResourcesTest, LevelsOfSubFormat4GoToTheSlotsOfTheirCodes) {
    // Entry 0 of ink k's table holds (1000 k, 1000 k + 100, 1000 k + 200); each base is (10, 20, 30).
    std::vector<std::pair<int32_t, bool>> channels;
    // The order matters further down: inks 14 and 15 stand last, so cutting the list to eight
    // removes exactly those two.
    for (const int32_t ink : {0, 1, 2, 3, 4, 5, 7, 11, 14, 15}) channels.emplace_back(ink, true);
    const Bytes tenInks = cm_ic_test::DotTableForm4(channels);
    ASSERT_EQ(familyB::Ht2LoadLevels(View(tenInks), 2, 16, levels_.get()), kHtOk);
    struct Slot {
        int32_t slot;
        int32_t ink;
    };
    // From slot 6 on, the slot and the ink differ: ink 7 lies in slot 6 and ink 15 in slot 9. Slot
    // 6 must therefore hold 7000 and 7200, which would fail if tables were stored by position in a
    // different order.
    for (const Slot s : {Slot{0, 0}, Slot{3, 3}, Slot{6, 7}, Slot{7, 11}, Slot{8, 14}, Slot{9, 15}}) {
        SCOPED_TRACE(s.slot);
        EXPECT_EQ(levels_->tables[s.slot][0].a, 1000 * s.ink);
        EXPECT_EQ(levels_->tables[s.slot][0].c, 1000 * s.ink + 200);
        EXPECT_EQ(levels_->inkBase[s.slot].b, 20);
        EXPECT_EQ(levels_->inkTableMode[s.slot], 3);
    }
    // Without inks 14 and 15 the ten-ink set is refused; the eight-ink set is served.
    channels.resize(8);
    const Bytes eightInks = cm_ic_test::DotTableForm4(channels);
    // The same block is refused or served according to the ink set asked for, so the check is
    // against the set and not against a fixed count.
    EXPECT_EQ(familyB::Ht2LoadLevels(View(eightInks), 2, 16, levels_.get()), kHtBadData);
    EXPECT_EQ(familyB::Ht2LoadLevels(View(eightInks), 1, 9, levels_.get()), kHtOk);
    EXPECT_EQ(levels_->inkTableMode[0], 1);
}

TEST_F(FamilyBHt2ResourcesTest, TaggedLevelsGoToTheSlotsOfTheirCodes) {
    // Ten tables at 65280 a dot scale to 4080; bases are tenths; the mode and curve are the table's.
    ASSERT_EQ(familyB::Ht2LoadLevels(View(ht2_test::LevelsSubFormat5(10, 3, 0, 1)), 2, 16, levels_.get()),
              kHtOk);
    for (int32_t slot : {0, 6, 9}) {
        SCOPED_TRACE(slot);
        // The first value includes the slot number, so a table stored in the wrong slot shows up.
        // The scale from 65280 to 4080 is a division by 16.
        EXPECT_EQ(levels_->tables[slot][100].a, 400 + slot);
        EXPECT_EQ(levels_->tables[slot][100].b, 200);
        EXPECT_EQ(levels_->tables[slot][511].c, 511);
        EXPECT_EQ(levels_->inkBase[slot].c, 30);
        EXPECT_EQ(levels_->inkTableMode[slot], 3);
        EXPECT_EQ(levels_->curves[slot][200], 200);
        EXPECT_EQ(levels_->curveShift[slot], 1);
    }
    EXPECT_EQ(levels_->hasCurves, 1);
    EXPECT_EQ(levels_->levelMode, 0);
    // One bit: mode 2 needs a level mode other than 0, which the levels then carry.
    ASSERT_EQ(familyB::Ht2LoadLevels(View(ht2_test::LevelsSubFormat5(8, 2, 5)), 1, 9, levels_.get()), kHtOk);
    EXPECT_EQ(levels_->levelMode, 5);
    // The load before this one left hasCurves at 1, so a loader that did not reset it would fail
    // here.
    EXPECT_EQ(levels_->hasCurves, 0);

    struct Fault {
        const char* what;
        Bytes block;
        int32_t bits;
        int32_t inkSetType;
    };
    Bytes scale1000 = ht2_test::LevelsSubFormat5(8, 3);
    // The entries of the section list start at byte 24, and the first one holds the offset of its
    // section one byte in. Going through it finds the first table wherever the block builder has
    // placed it.
    const size_t firstLevel = HtReadLe32(scale1000.data() + 20 + 4 + 1) + 16;
    HtWriteLe16(scale1000.data() + firstLevel + 1, 1000);
    Bytes longSize = ht2_test::LevelsSubFormat5(8, 3);
    // The first word is the size that the block declares. One byte more than the block has must be
    // refused, even though all the contents are there.
    HtWriteLe32(longSize.data(), static_cast<uint32_t>(longSize.size() + 1));
    Bytes sectionOrder = ht2_test::LevelsSubFormat5(8, 3);
    // Section entries take eight bytes each, so this is byte 3 of the entry at index 5.
    sectionOrder[20 + 4 + 5 * 8 + 3] = 3;  // the third section says it is the fourth
    Bytes curveValue = ht2_test::LevelsSubFormat5(8, 3, 0, 0);
    // The block ends with its curves, so its last two bytes are the last curve value. At shift 0
    // the limit is 255, and 256 is the first value above it.
    HtWriteLe16(curveValue.data() + curveValue.size() - 2, 256);  // above 255 << 0
    // Every block here is sound in itself or differs in one field. The mode cases tie the table
    // mode to the depth: 3 does not go with one bit, 1 does not go with two, and 2 needs a level
    // mode other than 0.
    const Fault faults[] = {
        {"eight tables for ten inks", ht2_test::LevelsSubFormat5(8, 3), 2, 16},
        {"mode 3 with one bit", ht2_test::LevelsSubFormat5(8, 3), 1, 9},
        {"mode 2 with level mode 0", ht2_test::LevelsSubFormat5(8, 2), 1, 9},
        {"mode 1 with two bits", ht2_test::LevelsSubFormat5(8, 1), 2, 9},
        {"a scale of 1000", scale1000, 2, 9},
        {"a size past the block", longSize, 2, 9},
        {"a section out of order", sectionOrder, 2, 9},
        {"a curve shift of 9", ht2_test::LevelsSubFormat5(8, 3, 0, 9), 2, 9},
        {"a curve value above its shift", curveValue, 2, 9},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(familyB::Ht2LoadLevels(View(f.block), f.bits, f.inkSetType, levels_.get()), kHtBadData);
    }
}

// Settings with option-514 data of `count` (the n of the option): data byte p = 5 p.
struct PrinterSettings {
    // settings.printerData points into option of the same instance, at its count byte. A copied
    // instance would still point into the source's buffer, so tests build one in place and keep it
    // alive through the load.
    explicit PrinterSettings(int32_t inkSetType, int32_t bits, int32_t count = 25) : option(3 + count, 0) {
        option[1] = static_cast<uint8_t>(count);
        // The count is one more than the number of data bytes: 25 fills bytes p = 0 to 23, which
        // is two rows of four cells with three components. The highest value for a count of 33 is
        // 5 x 31 = 155, which still fits a byte.
        for (int32_t p = 0; p + 1 < count; ++p) option[3 + p] = static_cast<uint8_t>(5 * p);
        // -1 and 255 mark entries as not set, so a test can see which slots the loader left alone.
        for (auto& t : settings.triples) t[0] = t[1] = t[2] = -1;
        std::fill(std::begin(settings.tableCodes), std::end(settings.tableCodes), 255);
        settings.printerData = option.data() + 1;
        settings.printerDataCount = count;
        settings.hasPrinterData = 1;
        settings.inkSetType = inkSetType;
        settings.bitsPerDot = bits;
        std::copy_n("Std", 4, settings.inkSetName);
        std::copy_n("Fine", 5, settings.microName);
    }
    Bytes option;
    familyB::IcSettings settings{};
};

TEST_F(FamilyBHt2ResourcesTest, TaggedParamsGiveEachInkTheMeanOfItsCells) {
    // Entry e reads cells e mod 4 and e + 1 mod 4 of row 1; component k of cell c lies at k + 3 c + 12.
    PrinterSettings two(9, 2);
    ASSERT_EQ(familyB::Ht2LoadTaggedParams(View(ht2_test::TaggedParams(9)), &two.settings), kHtOk);
    EXPECT_EQ(two.settings.tableCodes[0], 0);
    EXPECT_EQ(two.settings.tableCodes[7], 11);
    EXPECT_EQ(two.settings.tableCodes[8], 255);
    // Cells 0 and 1 have their component 0 at bytes 12 and 15, with the values 60 and 75. Their
    // mean 67.5 is cut to 67.
    EXPECT_EQ(two.settings.triples[0][0], 67);
    EXPECT_EQ(two.settings.triples[0][2], 77);
    // Entry 5 reads cells 1 and 2, so component 1 comes from bytes 16 and 19: (80 + 95) / 2 gives
    // 87.
    EXPECT_EQ(two.settings.triples[5][1], 87);
    // The eight-ink set has no slot 8, so the mark from the constructor must still be there.
    EXPECT_EQ(two.settings.triples[8][0], -1);
    // With one bit every component takes the last one's value.
    PrinterSettings one(16, 1);
    ASSERT_EQ(familyB::Ht2LoadTaggedParams(View(ht2_test::TaggedParams(16)), &one.settings), kHtOk);
    // 77 is the value component 2 had with two bits; component 0 alone would have given 67.
    EXPECT_EQ(one.settings.triples[0][0], 77);
    EXPECT_EQ(one.settings.tableCodes[9], 15);
    // Without printer data the block is checked and nothing is stored.
    PrinterSettings none(9, 2);
    // The data are still attached, so the flag alone decides whether anything is stored.
    none.settings.hasPrinterData = 0;
    ASSERT_EQ(familyB::Ht2LoadTaggedParams(View(ht2_test::TaggedParams(9)), &none.settings), kHtOk);
    EXPECT_EQ(none.settings.triples[0][0], -1);
    // Version 2: the record that matches names and bits leads to the table; mean of two positions.
    PrinterSettings v2(9, 2, 33);
    ASSERT_EQ(familyB::Ht2LoadTaggedParams(View(ht2_test::TaggedParamsV2()), &v2.settings), kHtOk);
    // Byte p holds 5 p, so the mean of two positions is 5 (p + q) / 2, cut off. 7 means positions
    // that add up to 3, and 117 below means positions that add up to 47.
    EXPECT_EQ(v2.settings.triples[0][1], 7);
    EXPECT_EQ(v2.settings.triples[7][2], 117);
    EXPECT_EQ(v2.settings.tableCodes[6], 7);

    struct Fault {
        const char* what;
        Bytes block;
        int32_t inkSetType;
        int32_t count;
    };
    Bytes version3 = ht2_test::TaggedParams(9);
    version3[8] = 3;
    Bytes afterEnd = ht2_test::TaggedParams(9);
    // Byte 10 goes up by one together with the appended six-byte record, so the refusal comes from
    // its place after the end and not from a count that does not match.
    afterEnd[10] += 1;
    afterEnd.insert(afterEnd.end(), {6, 0, 1, 0, 0, 0});
    // The replacement records each begin with their own length in bytes, so they can be walked and
    // are refused for what they say. The grid case uses the valid block and changes only the data
    // count, from 25 to 26.
    const Fault faults[] = {
        {"version 3", version3, 9, 25},
        {"a record after the end", afterEnd, 9, 25},
        {"a geometry record of eight bytes", ht2_test::TaggedParams(9, {{8, 0, 0, 1, 4, 2, 3, 0}}), 9, 25},
        {"an axis named twice", ht2_test::TaggedParams(9, {{5, 0, 2, 1, 1}}), 9, 25},
        {"row 7", ht2_test::TaggedParams(9, {{10, 0, 4, 1, 'F', 'i', 'n', 'e', 0, 0x07}}), 9, 25},
        {"no row for the second name", ht2_test::TaggedParams(9, {{9, 0, 4, 1, 'F', 'i', 'n', 0, 0}}), 9, 25},
        {"two entries for one slot", ht2_test::TaggedParams(9, {{11, 0, 3, 9, 0, 2, 1, 4, 0, 8, 1}}), 9, 25},
        {"a grid that is not the data's size", ht2_test::TaggedParams(9), 9, 26},
        {"a version-2 name value of 254", ht2_test::TaggedParamsV2(254), 9, 33},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        // Each fault gets new settings, so nothing stored by an earlier load can affect the
        // result.
        PrinterSettings p(f.inkSetType, 2, f.count);
        EXPECT_EQ(familyB::Ht2LoadTaggedParams(View(f.block), &p.settings), kHtBadData);
    }
}

// The index block's framing: the same malformed blocks every reader of it refuses.
TEST_F(FamilyBHt2ResourcesTest, MalformedTaggedParamBlocksAreRefused) {
    PrinterSettings valid(9, 2);
    // The block passes unchanged first, so each refusal below is due to the change made to it.
    ASSERT_EQ(familyB::Ht2LoadTaggedParams(View(ht2_test::TaggedParams(9)), &valid.settings), kHtOk);
    for (const auto& malformed : cal_block_test::MalformedBlocks(ht2_test::TaggedParams(9))) {
        PrinterSettings p(9, 2);
        EXPECT_EQ(familyB::Ht2LoadTaggedParams(View(malformed.block), &p.settings), kHtBadData) << malformed.what;
    }
}

// The matrix must be loaded before the phases, because the phase records are placed relative to
// the column count that the matrix stored.
TEST_F(FamilyBHt2ResourcesTest, DitherMatrixAndPhases) {
    ASSERT_EQ(familyB::Ht2LoadDither(View(ht2_test::Dither(4, 4)), 10, &dither_, &slot_), kHtOk);
    EXPECT_EQ(dither_.columns, 4);
    // Rows in pairs: row 1 column 0 follows row 0 column 0; samples 0 and 1 repeat at the end.
    EXPECT_EQ(dither_.matrix[0], 0);
    // Entry 1 is the first sample of row 1, which is 4 in a 4 x 4 block; entry 2 returns to row 0
    // with column 1.
    EXPECT_EQ(dither_.matrix[1], 4);
    EXPECT_EQ(dither_.matrix[2], 1);
    EXPECT_EQ(dither_.matrix[16], 0);
    EXPECT_EQ(dither_.matrix[17], 4);
    // Pair k goes to slot 1, 2, 3, 0, 4 ...; the ninth and tenth inks take fixed pairs.
    EXPECT_EQ(dither_.phases[1][0], 0);
    // Slot 0 takes pair 3, whose first value is 30. Slot 7 takes pair 7, whose second value is 71.
    EXPECT_EQ(dither_.phases[0][0], 30);
    EXPECT_EQ(dither_.phases[7][1], 71);
    EXPECT_EQ(dither_.phases[8][0], 100);
    EXPECT_EQ(dither_.phases[9][1], 110);
    // A second matrix into the same slot is refused.
    EXPECT_EQ(familyB::Ht2LoadDither(View(ht2_test::Dither(4, 4)), 10, &dither_, &slot_), kHtBadArgument);

    // Records 0 to 3 go to slots 3, 0, 1, 2: x = r + columns / 2, y = r + 1.
    ASSERT_EQ(familyB::Ht2LoadPhases(View(ht2_test::Phases(10)), 10, &dither_), kHtOk);
    // Record 0 goes to slot 3 with x = 0 + 4 / 2 = 2, and record 1 goes to slot 0 with x = 3 and y
    // = 2.
    EXPECT_EQ(dither_.phases[3][0], 2);
    EXPECT_EQ(dither_.phases[0][0], 3);
    EXPECT_EQ(dither_.phases[0][1], 2);
    EXPECT_EQ(dither_.phases[9][1], 10);
    // The number of records must suit the ink count: nine are refused for ten inks, while eight
    // are accepted for eight.
    EXPECT_EQ(familyB::Ht2LoadPhases(View(ht2_test::Phases(9)), 10, &dither_), kHtBadData);
    EXPECT_EQ(familyB::Ht2LoadPhases(View(ht2_test::Phases(8)), 8, &dither_), kHtOk);

    struct Fault {
        const char* what;
        Bytes block;
        int32_t inks;
        int32_t status;
    };
    Bytes samples12 = ht2_test::Dither(4, 4);
    samples12[22] = 1;
    samples12[23] = 4;
    // A matrix without rows is reported as a bad argument, unlike the other faults, so the status
    // is listed for each case.
    const Fault faults[] = {
        {"format 1 with eight inks", ht2_test::Dither(4, 4, 1), 8, kHtBadData},
        {"format 1 with ten inks", ht2_test::Dither(4, 4, 1), 10, kHtBadData},
        {"12-bit samples", samples12, 8, kHtBadData},
        {"no rows", ht2_test::Dither(4, 0), 8, kHtBadArgument},
        {"a size that is not a power of two", ht2_test::Dither(6, 4), 8, kHtBadData},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        // An empty slot for each case, since a filled one would be refused for that reason alone.
        // Freeing it afterwards covers a load that allocated before it failed, and an empty handle
        // must also free with kHtOk.
        HtBuffer slot{};
        familyB::Ht2Dither dither{};
        EXPECT_EQ(familyB::Ht2LoadDither(View(f.block), f.inks, &dither, &slot), f.status);
        EXPECT_EQ(HtFreeHandle(slot.handle), kHtOk);
    }
}

TEST_F(FamilyBHt2ResourcesTest, InkTable) {
    ASSERT_EQ(familyB::Ht2LoadInkTable(View(ht2_test::InkTable(10)), 10, 2, inkTables_.get()), kHtOk);
    // The ids in the test block start at 100, so id 103 is found at index 3 and 99 is not found at
    // all.
    EXPECT_EQ(familyB::Ht2FindTableIndex(*inkTables_, 103), 3);
    EXPECT_EQ(familyB::Ht2FindTableIndex(*inkTables_, 99), -1);
    // Ids behind the last table must be -1, so a search cannot match an unused place.
    EXPECT_EQ(inkTables_->ids[10], -1);
    EXPECT_EQ(inkTables_->outputs[0][1][0], 10);
    EXPECT_EQ(inkTables_->outputs[0][1][255], 245);
    // A row of no width takes its lower output instead of dividing by 0.
    ASSERT_EQ(familyB::Ht2LoadInkTable(View(ht2_test::InkTable(10, 40)), 10, 2, inkTables_.get()), kHtOk);
    EXPECT_EQ(inkTables_->outputs[5][2][200], 20);

    // 33 tables are too many to store, and 9 are too few for ten inks; both are faults of the
    // block.
    EXPECT_EQ(familyB::Ht2LoadInkTable(View(ht2_test::InkTable(33)), 10, 2, inkTables_.get()), kHtBadData);
    EXPECT_EQ(familyB::Ht2LoadInkTable(View(ht2_test::InkTable(9)), 10, 2, inkTables_.get()), kHtBadData);
}

// Cuts each block at every length from 0 to one byte short and expects a refusal each time.
// Loading the whole block at the end shows that the cuts alone caused it.
TEST_F(FamilyBHt2ResourcesTest, TruncatedCopiesOfEveryKindAreRefused) {
    struct Kind {
        const char* what;
        Bytes block;
        // The readers differ in their arguments, so each is wrapped to take a view and a slot. The
        // slot is used by the dither alone, which is the reader that needs a handle.
        std::function<int32_t(const HtBytes&, HtBuffer*)> read;
    };
    // The dither stands before the phases because both work on dither_: the phase reader then
    // finds the 8 x 8 size stored by the matrix load.
    const Kind kinds[] = {
        {"levels of sub-format 4", cm_ic_test::DotTableForm4Kind9(),
         [&](const HtBytes& b, HtBuffer*) { return familyB::Ht2LoadLevels(b, 2, 9, levels_.get()); }},
        {"levels", ht2_test::LevelsSubFormat3(),
         [&](const HtBytes& b, HtBuffer*) { return familyB::Ht2LoadLevels(b, 2, 16, levels_.get()); }},
        {"dither", ht2_test::Dither(8, 8),
         [&](const HtBytes& b, HtBuffer* slot) { return familyB::Ht2LoadDither(b, 10, &dither_, slot); }},
        {"phases", ht2_test::Phases(10),
         [&](const HtBytes& b, HtBuffer*) { return familyB::Ht2LoadPhases(b, 10, &dither_); }},
        {"ink table", ht2_test::InkTable(10),
         [&](const HtBytes& b, HtBuffer*) { return familyB::Ht2LoadInkTable(b, 10, 2, inkTables_.get()); }},
        {"tagged levels", ht2_test::LevelsSubFormat5(8, 3, 0, 2),
         [&](const HtBytes& b, HtBuffer*) { return familyB::Ht2LoadLevels(b, 2, 9, levels_.get()); }},
        {"tagged parameters", ht2_test::TaggedParams(9),
         [&](const HtBytes& b, HtBuffer*) {
             PrinterSettings p(9, 2);
             return familyB::Ht2LoadTaggedParams(b, &p.settings);
         }},
        {"tagged parameters of version 2", ht2_test::TaggedParamsV2(),
         [&](const HtBytes& b, HtBuffer*) {
             // The count of 33 belongs to the version-2 block; with 25 even the whole block would
             // meet data of another size.
             PrinterSettings p(9, 2, 33);
             return familyB::Ht2LoadTaggedParams(b, &p.settings);
         }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        for (size_t size = 0; size < k.block.size(); ++size) {
            // A new slot for each length keeps one load from affecting the next, and freeing it
            // inside the loop lets TearDown still find no live blocks.
            HtBuffer slot{};
            ASSERT_EQ(k.read({k.block.data(), size}, &slot), kHtBadData) << size;
            EXPECT_EQ(HtFreeHandle(slot.handle), kHtOk);
        }
        HtBuffer slot{};
        EXPECT_EQ(k.read(View(k.block), &slot), kHtOk);
        EXPECT_EQ(HtFreeHandle(slot.handle), kHtOk);
    }
}

// Has the shape of a libFuzzer entry point and gives each input to all readers. The statuses are
// ignored: a refusal is a normal result, and the aim is that no input makes a reader crash or
// touch memory outside the block.
int FuzzHt2Resources(const uint8_t* data, size_t size) {
    MemInit();
    const HtBytes bytes{data, size};
    auto levels = std::make_unique<familyB::Ht2Levels>();
    auto tables = std::make_unique<familyB::Ht2InkTables>();
    for (const int32_t inks : {8, 10}) {
        for (const int32_t bits : {1, 2}) {
            familyB::Ht2LoadLevels(bytes, bits, inks == 10 ? 16 : 9, levels.get());
            familyB::Ht2LoadInkTable(bytes, inks, bits, tables.get());
            // The count is 33 for both ink sets, which suits the version-2 blocks.
            PrinterSettings p(inks == 10 ? 16 : 9, bits, 33);
            familyB::Ht2LoadTaggedParams(bytes, &p.settings);
        }
        familyB::Ht2Dither dither{};
        // The phase reader needs a matrix size, so one is set by hand. It runs before the dither
        // reader, which would replace these values with its own.
        dither.columns = 64;
        dither.rows = 32;
        familyB::Ht2LoadPhases(bytes, inks, &dither);
        // The slot is new for each ink count and freed at once, because a second matrix in a
        // filled slot would be refused before its bytes were read.
        HtBuffer slot{};
        familyB::Ht2LoadDither(bytes, inks, &dither, &slot);
        HtFreeHandle(slot.handle);
    }
    return 0;
}

TEST(FamilyBFuzz, Ht2Resources) {
    // Values placed at the edges of the fields: 512 is the entry count a level table must have,
    // and the largest words are where an offset plus a length would wrap.
    const platform::test_support::Mutator mutator({.bytes = {0, 1, 2, 3, 0x7F, 0x80, 0xFF},
                                                   .shorts = {0, 1, 512, 0x7FFF, 0xFFFF},
                                                   .words = {0, 1, 3, 0x7FFFFFFF, 0xFFFFFFFF}});
    // The corpus directory supplies the starting blocks, and every mutated copy goes through
    // FuzzHt2Resources.
    platform::test_support::RunMutations(
        platform::test_support::LoadCorpus(std::string(FAMILYB_CORPUS) + "/ht2_resources"), 1500, 20261217,
        mutator, FuzzHt2Resources);
    MemInit();
}

}  // namespace
