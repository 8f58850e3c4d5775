/*
 * Checks how matrix and channel-phase resources are decoded, and how ink ids and print settings
 * map to slots and output flags. Blocks come from the shared builders and are then cut or altered
 * to provoke refusals. The matrix tests reuse one matrix_, so a later load replaces what an
 * earlier one left. A phase resource is read only after a matrix is loaded, because its fractions
 * scale with that matrix's width and height.
 */
#include "familyB/ht1_resources.h"

#include <gtest/gtest.h>

#include "engine/mem.h"
#include "engine/status.h"
#include "ht1_test_blocks.h"

namespace {

using familyB::Ht1Matrix;
using familyB_test::Bytes;
using familyB_test::MatrixBlock;
using familyB_test::PhaseBlock;

class Ht1ResourcesTest : public testing::Test {
protected:
    void SetUp() override { MemInit(); }
    // The matrix owns its samples through a handle, so the last load's samples have to be released
    // here.
    void TearDown() override { HtFreeHandle(matrix_.samples.handle); }
    Ht1Matrix matrix_{};
};

TEST_F(Ht1ResourcesTest, HeaderTypeAndChannelCount) {
    struct Case {
        int type;
        int channels;
        int32_t status;
    };
    const Case cases[] = {
        {1, 4, kHtOk},  {1, 7, kHtOk},      {2, 1, kHtOk},       {2, 8, kHtOk},
        {2, 10, kHtOk}, {1, 8, kHtBadData}, {1, 10, kHtBadData}, {2, 5, kHtBadData},
    };
    for (const Case& c : cases) {
        // The block is built for the same channel count that the loader is given, so a refusal
        // comes from the pairing of type and count and not from a misplaced phase list.
        const Bytes block = MatrixBlock(c.type, 4, 2, c.channels);
        EXPECT_EQ(familyB::Ht1LoadMatrix(&matrix_, c.channels, block.data(), block.size()), c.status)
            << c.type << " " << c.channels;
    }
    Bytes twoBitInterleaved = MatrixBlock(2, 4, 2, 8);
    twoBitInterleaved[25] = 1;  // a two-bit header needs byte 25 = 0
    EXPECT_EQ(familyB::Ht1LoadMatrix(&matrix_, 8, twoBitInterleaved.data(), twoBitInterleaved.size()),
              kHtBadData);
    // Interleaved rows come in pairs: a third row would be stored past the samples; the straight
    // order reads rows as they stand.
    const Bytes oddInterleaved = MatrixBlock(2, 8, 3, 8);
    EXPECT_EQ(familyB::Ht1LoadMatrix(&matrix_, 8, oddInterleaved.data(), oddInterleaved.size()), kHtBadData);
    const Bytes oddStraight = MatrixBlock(1, 8, 3, 4, 1);
    EXPECT_EQ(familyB::Ht1LoadMatrix(&matrix_, 4, oddStraight.data(), oddStraight.size()), kHtOk);
    // The block is 180 bytes: a 160-byte head, eight samples ending at byte 176 and two extra
    // ones. The phase list runs from byte 100 to 132, so a cut at 120 leaves five of its eight
    // pairs, and a cut at 175 halves the last sample.
    const Bytes whole = MatrixBlock(2, 4, 2, 8);
    // Cut in the header, in the phase list and in the last sample (4 x 2 samples from byte 160).
    for (const size_t cut : {size_t{20}, size_t{120}, size_t{175}}) {
        EXPECT_EQ(familyB::Ht1LoadMatrix(&matrix_, 8, whole.data(), cut), kHtBadData) << cut;
    }
}

TEST_F(Ht1ResourcesTest, PhasesSamplesAndKeptBytes) {
    const Bytes block = MatrixBlock(2, 4, 2, 10);
    ASSERT_EQ(familyB::Ht1LoadMatrix(&matrix_, 10, block.data(), block.size()), kHtOk);
    EXPECT_EQ(matrix_.width, 4);
    EXPECT_EQ(matrix_.height, 2);
    // These are bytes 24 and 26 of the header; byte 25 between them selects the row layout.
    EXPECT_EQ(matrix_.keptBytes[0], 0x24);
    EXPECT_EQ(matrix_.keptBytes[1], 0x26);
    EXPECT_EQ(matrix_.phases[7][0], 17);
    EXPECT_EQ(matrix_.phases[7][1], 27);
    // The header lists eight pairs; the ninth and tenth inks take fixed ones.
    EXPECT_EQ(matrix_.phases[8][0], 100);
    EXPECT_EQ(matrix_.phases[8][1], 70);
    EXPECT_EQ(matrix_.phases[9][0], 250);
    EXPECT_EQ(matrix_.phases[9][1], 110);
    // Rows 0 and 1 (0 1 2 3 / 4 5 6 7) interleaved, the first two repeated.
    const int16_t interleaved[] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 4};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(matrix_.values[i], interleaved[i]) << i;

    const Bytes straight = MatrixBlock(1, 4, 2, 4, 1);
    ASSERT_EQ(familyB::Ht1LoadMatrix(&matrix_, 4, straight.data(), straight.size()), kHtOk);
    // In the straight order the last two values are 8 and 9, read from the two extra samples
    // behind the 4 x 2 block, whereas the interleaved order repeats its own first two.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(matrix_.values[i], i);
    EXPECT_EQ(matrix_.phases[3][0], 13);
    EXPECT_EQ(MemLiveCount(), 1);  // the first matrix's samples went with the reload
}

TEST_F(Ht1ResourcesTest, PhaseResourceOverridesTheHeader) {
    const Bytes block = MatrixBlock(2, 64, 32, 10);
    ASSERT_EQ(familyB::Ht1LoadMatrix(&matrix_, 10, block.data(), block.size()), kHtOk);
    std::vector<std::array<uint8_t, 6>> records(10, {1, 2, 3, 1, 4, 5});  // x = 3 + 64/2, y = 5 + 32/4
    records[0] = {7, 0, 9, 7, 0, 11};  // a1 = a4 = 0: x = a2, y = a5 whatever the size
    const Bytes phases = PhaseBlock(records, 10);
    ASSERT_EQ(familyB::Ht1ReadPhases(&matrix_, 10, phases.data(), phases.size()), kHtOk);
    EXPECT_EQ(matrix_.phases[3][0], 9);  // record 0 goes to slot 3
    EXPECT_EQ(matrix_.phases[3][1], 11);
    // Slot 0 takes one of the common records: x = 3 + 64 x 1 / 2 = 35 and y = 5 + 32 x 1 / 4 = 13.
    EXPECT_EQ(matrix_.phases[0][0], 35);
    EXPECT_EQ(matrix_.phases[0][1], 13);
    EXPECT_EQ(matrix_.phases[9][0], 35);  // no longer the fixed pair

    struct Case {
        const char* name;
        Bytes block;
        int channels;
        int32_t status;
    };
    Bytes version2 = PhaseBlock(records, 10);
    // Byte 8 is the low byte of the version field, which the builder sets to 1.
    version2[8] = 2;
    // The second case announces ten records but holds one, so the count has to be checked against
    // the block size. With seven inks even a block without records succeeds.
    const Case cases[] = {
        {"too few records", PhaseBlock(records, 9), 10, kHtBadData},
        {"records outside the block", PhaseBlock({{1, 1, 1, 1, 1, 1}}, 10), 10, kHtBadData},
        {"version 2", version2, 10, kHtBadData},
        {"seven inks read nothing", PhaseBlock({}, 7), 7, kHtOk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(familyB::Ht1ReadPhases(&matrix_, c.channels, c.block.data(), c.block.size()), c.status)
            << c.name;
    }
}

TEST(Ht1SlotsTest, InkAndTableSlots) {
    // Indexed by ink id, with -1 for no slot. Several ids share a slot: 6, 7 and 10 all give slot
    // 6, while 11 and 13 give slot 7.
    const int32_t ink[] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 5, 6, 7, -1, 7, 8, 9, -1};
    for (int32_t id = 0; id <= 16; ++id) {
        EXPECT_EQ(familyB::Ht1InkSlot(id), ink[id]) << id;
        // Id 12 is the one difference: it has no ink slot but uses table slot 0.
        EXPECT_EQ(familyB::Ht1TableSlot(id), id == 12 ? 0 : ink[id]) << id;
    }
}

TEST(Ht1FlagsTest, FlagsByInkSetModeAndForm) {
    int32_t flags[familyB::kHt1Slots];
    // Value counts are indexed by slot, while the flags follow their own order, in which flag 3
    // belongs to slot 0.
    const int32_t values[familyB::kHt1Slots] = {2, 1, 2, 1, 1, 1, 1, 1, 2, 1};
    // The fields in order are ink set, mode, dot-size variant, bits, form, channel count and the
    // value counts.
    familyB::Ht1FlagInputs in{16, 1, 1, 2, 0, 10, values};
    ASSERT_EQ(familyB::Ht1SetFlags(flags, in), kHtOk);
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 10), (std::vector<int32_t>{0, 0, 1, 0, 1, 1, 0, 1, 1, 1}));
    in.dotSizeVariant = 2;
    ASSERT_EQ(familyB::Ht1SetFlags(flags, in), kHtOk);
    // Against variant 1, flags 1 and 3 turn on and flags 4 and 5 turn off; the rest stay.
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 10), (std::vector<int32_t>{0, 1, 1, 1, 0, 0, 0, 1, 1, 1}));
    in.mode = 3;
    ASSERT_EQ(familyB::Ht1SetFlags(flags, in), kHtOk);
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 10), std::vector<int32_t>(10, 1));
    // One bit, form 5: flag i is 2 where slot (1, 2, 3, 0, 4 ...)[i] has two values a level.
    in = {16, 1, 1, 1, 5, 10, values};
    ASSERT_EQ(familyB::Ht1SetFlags(flags, in), kHtOk);
    // Slots 0, 2 and 8 have two values, so flags 3, 1 and 8 become 2.
    EXPECT_EQ(std::vector<int32_t>(flags, flags + 10), (std::vector<int32_t>{1, 2, 1, 2, 1, 1, 1, 1, 2, 1}));
    in = {0, 1, 1, 1, 5, 1, values};
    ASSERT_EQ(familyB::Ht1SetFlags(flags, in), kHtOk);
    // A single ink still lands at flag 3, the position of slot 0, and not at flag 0.
    EXPECT_EQ(flags[3], 2);
    // Ink set 3 is refused here, and mode 2 in the next check, although modes 1 and 3 were
    // accepted above.
    EXPECT_EQ(familyB::Ht1SetFlags(flags, {3, 1, 1, 2, 0, 6, values}), kHtBadArgument);
    EXPECT_EQ(familyB::Ht1SetFlags(flags, {16, 2, 1, 2, 0, 10, values}), kHtBadArgument);
}

}  // namespace
