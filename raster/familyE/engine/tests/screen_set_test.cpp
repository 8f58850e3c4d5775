// Screen sets: threshold and packed matrices in both layouts, set resources and per-ink offsets.

#include <gtest/gtest.h>

#include <vector>

#include "fe_engine/screen_set.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"
#include "screen_blocks.h"

namespace familye {
namespace {

using test::OffsetsResource;
using test::PackedMatrix;
using test::ScreenSetResource;
using test::ThresholdMatrix;

class ScreenSetTest : public test::EngineTest {
protected:
    int32_t Load(int32_t number, int32_t inks, int32_t mode) {
        int32_t err = -1;
        set_ = ScreenSetLoad(number, inks, mode, pool_, reader_, &err);
        // The loader has to close the resource file on failure as well as on success, so this is
        // checked for each load.
        EXPECT_EQ(reader_->file, nullptr);
        return err;
    }
    std::vector<int32_t> Values(int32_t slot, int32_t count) const {
        const int32_t* t = set_->slots[slot].thresholds;
        return std::vector<int32_t>(t, t + count);
    }
    ScreenSet* set_ = nullptr;
};

TEST_F(ScreenSetTest, ThresholdMatrixInRowPairsAndAsStored) {
    // Row pairs go down each column before moving right, so the first cell's entries are visited
    // as 0, 4, 1, 5, 2, 6, 3, 7. Their ranks 0, 1, 2, 3, 6, 7, 4, 5 select thresholds 10, 20, 30,
    // 40, 70, 80, 50, 60. The last two of the 18 values repeat the first column after the 16 of
    // the matrix.
    WriteResource(500, ThresholdMatrix(1, 8, 2, 4, 2, {0, 2, 6, 4, 1, 3, 7, 5}));
    ASSERT_EQ(Load(500, 4, kScreenRowPairs), kFeOk);
    EXPECT_EQ(set_->slotCount, 1);
    const ScreenSlot& slot = set_->slots[0];
    EXPECT_EQ(slot.width, 8);
    EXPECT_EQ(slot.cellsAcross, 2);
    // In this mode the ranks are already worked into the threshold order, so none are kept; the
    // as-stored load below keeps both lists apart.
    EXPECT_EQ(slot.ranks, nullptr);
    // Position i of a cell takes the cell's threshold numbered by entry i's rank; the second cell
    // starts at x = 4.
    EXPECT_EQ(Values(0, 18), (std::vector<int32_t>{10, 20, 30, 40, 70, 80, 50, 60, 90, 100, 110, 120, 150, 160,
                                                   130, 140, 10, 20}));

    ASSERT_EQ(Load(500, 4, kScreenAsStored), kFeOk);
    EXPECT_EQ(Values(0, 4), (std::vector<int32_t>{10, 20, 30, 40}));
    EXPECT_EQ(set_->slots[0].ranks[2], 6);
}

TEST_F(ScreenSetTest, MatrixFormatErrors) {
    std::vector<uint8_t> badRank = ThresholdMatrix(1, 4, 2, 4, 2, {0, 1, 2, 3, 4, 5, 6, 9});
    std::vector<uint8_t> version3 = ThresholdMatrix(1, 4, 2, 4, 2);
    // The version byte is patched afterwards because the builder would give version 3 the longer
    // 72-byte header.
    version3[8] = 3;
    std::vector<uint8_t> unknown = ThresholdMatrix(1, 4, 2, 4, 2);
    unknown[4] ^= 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> resource;
        int32_t status;
    } cases[] = {
        {"largest threshold 4095", ThresholdMatrix(2, 4, 2, 4, 2, {}, 0, 0, 4095), kFeBadThresholds},
        {"two offsets", ThresholdMatrix(2, 4, 2, 4, 2, {}, 2, 2), kFeBadThresholds},
        {"odd offset", ThresholdMatrix(2, 4, 2, 4, 2, {}, 1, 0), kFeBadMatrix},
        {"odd height", ThresholdMatrix(1, 4, 1, 4, 1), kFeBadMatrix},
        {"version 3", version3, kFeBadThresholds},
        {"rank past the cell", badRank, kFeBadMatrix},
        {"unknown signature", unknown, kFeBadMatrix},
        {"33 bits a value", PackedMatrix(4, 2, 4, 1), kFeBadMatrix},
    };
    for (const Case& c : cases) {
        WriteResource(501, c.resource);
        EXPECT_EQ(Load(501, 1, kScreenRowPairs), c.status) << c.what;
    }
    // A single even offset is accepted, whereas the cases above refuse an odd one and a pair of
    // them.
    WriteResource(502, ThresholdMatrix(2, 4, 2, 4, 2, {}, 2, 0));
    ASSERT_EQ(Load(502, 1, kScreenRowPairs), kFeOk);
    EXPECT_EQ(set_->slots[0].xOffset, 2);
}

TEST_F(ScreenSetTest, PackedMatrixBitStream) {
    WriteResource(510, PackedMatrix(4, 2, 1, 4, true));  // 12-bit values 1 .. 8
    ASSERT_EQ(Load(510, 4, kScreenRowPairs), kFeOk);
    EXPECT_EQ(Values(0, 10), (std::vector<int32_t>{1, 5, 2, 6, 3, 7, 4, 8, 1, 5}));
    EXPECT_EQ(set_->slots[0].yOffset, 4);
    // The builder gives ink k the offsets 2k and 4k, hence 6 and 12 for ink 3.
    EXPECT_EQ(set_->offsets[3][0], 6);
    EXPECT_EQ(set_->offsets[3][1], 12);
    // Any other mode reads the whole stream in row-major order.
    ASSERT_EQ(Load(510, 4, kScreenAsStored), kFeOk);
    EXPECT_EQ(Values(0, 8), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Four whole bytes are the widest value accepted here; the 33-bit matrix in the error cases is
    // refused.
    WriteResource(511, PackedMatrix(4, 2, 4, 0));  // 32-bit values
    ASSERT_EQ(Load(511, 1, kScreenAsStored), kFeOk);
    EXPECT_EQ(Values(0, 8)[7], 8);
    // A per-ink table for a count it has no table for.
    EXPECT_EQ(Load(510, 3, kScreenRowPairs), kFeBadMatrix);
}

TEST_F(ScreenSetTest, SetResourceGivesOneSlotPerDistinctMatrix) {
    WriteResource(520, ThresholdMatrix(1, 4, 2, 4, 2));
    WriteResource(521, ThresholdMatrix(1, 8, 2, 4, 2));
    WriteResource(600, ScreenSetResource({520, 521, 521, 520, 521, 520, 520, 521}, 8));
    ASSERT_EQ(Load(600, 8, kScreenRowPairs), kFeOk);
    EXPECT_EQ(set_->slotCount, 2);
    // List entry 0 belongs to ink 3, entries 1-3 to inks 0-2; slots follow the inks' order, so 521
    // (ink 0's) is slot 0.
    const int32_t slots[8] = {0, 0, 1, 1, 0, 1, 1, 0};
    // Entries 1 to 3 give inks 0 to 2 the matrices 521, 521, 520, entry 0 gives ink 3 matrix 520,
    // and entries 4 to 7 stay with inks 4 to 7. Numbering 521 as 0 and 520 as 1 yields the list
    // above.
    for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(set_->inkSlot[k], slots[k]) << k;
    EXPECT_EQ(set_->slots[0].width, 8);
    EXPECT_EQ(set_->slots[1].width, 4);

    // The list is the same, but room 7 is too small for eight inks.
    WriteResource(601, ScreenSetResource({520, 521, 521, 520, 521, 520, 520, 521}, 7));
    EXPECT_EQ(Load(601, 8, kScreenRowPairs), kFeBadScreenSet);
    WriteResource(602, ScreenSetResource({520, 599}, 2));
    EXPECT_EQ(Load(602, 2, kScreenRowPairs), kFeResourceMissing);
}

TEST_F(ScreenSetTest, OffsetsAreFractionsOfTheInksMatrix) {
    WriteResource(530, ThresholdMatrix(2, 8, 4, 4, 2, {}, 0, 2));
    ASSERT_EQ(Load(530, 4, kScreenRowPairs), kFeOk);
    EXPECT_EQ(set_->slots[0].yOffset, 2);
    WriteResource(700, OffsetsResource({{1, 2, 1, 1, 4, 0}, {0, 0, 6, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 4, 0, 3, 4, 1}}));
    ASSERT_EQ(ScreenOffsetsLoad(set_, 700, 4, reader_), kFeOk);
    EXPECT_EQ(reader_->file, nullptr);
    EXPECT_EQ(set_->offsets[3][0], 5);  // entry 0: 1 + 8 x 1 / 2
    EXPECT_EQ(set_->offsets[3][1], 1);  // 0 + 4 x 1 / 4
    // Entry 1 has zero denominators, which leave just the constant 6 and cause no division.
    EXPECT_EQ(set_->offsets[0][0], 6);
    // Ink 2 takes entry 3: x is 0 + 8 x 1 / 4 = 2 and y is 1 + 4 x 3 / 4 = 4.
    EXPECT_EQ(set_->offsets[2][0], 2);
    EXPECT_EQ(set_->offsets[2][1], 4);
    // The matrix keeps its own offset; the resource sets the inks'.
    EXPECT_EQ(set_->slots[0].yOffset, 2);

    // One record cannot serve four inks.
    WriteResource(701, OffsetsResource({{0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(ScreenOffsetsLoad(set_, 701, 4, reader_), kFeBadOffsets);
    EXPECT_EQ(ScreenOffsetsLoad(nullptr, 701, 4, reader_), kFeMissing);
}

}  // namespace
}  // namespace familye

#include <fstream>
#include <sstream>

#include "engine_resource_source.h"

namespace familye {
namespace {

// Compiles one of the example texts into a resource block. A text that the writer refuses fails
// the test with the writer's own message, but the block is still returned and the test goes on.
std::vector<uint8_t> Example(const char* name) {
    std::ifstream in(std::string(RESCOMP_EXAMPLES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(WriteEngineResourceBlock(text.str(), &block, &error)) << error;
    return block;
}

TEST_F(ScreenSetTest, ReadsTheSetAndPackedMatrixThatRescompWrites) {
    WriteResource(600, Example("fe_screen_set.txt"));
    WriteResource(400, Example("fe_packed_matrix.txt"));
    // The example set names 401 beside 400, so this matrix must exist too, or the load would end
    // in kFeResourceMissing as with 599 above.
    WriteResource(401, ThresholdMatrix(1, 4, 2, 4, 2));
    ASSERT_EQ(Load(600, 8, kScreenAsStored), kFeOk);
    EXPECT_EQ(set_->slotCount, 2);
    EXPECT_EQ(set_->inkSlot[0], 0);  // the first ink's matrix, 400, takes slot 0
    EXPECT_EQ(set_->inkSlot[3], 1);  // entry 0, black, names 401
    const ScreenSlot& packed = set_->slots[0];
    EXPECT_EQ(packed.xOffset, 2);
    // The expected values are 255 times 1, 5, 9, 13, 11, 15, 3 and 7, in stored order.
    EXPECT_EQ(Values(0, 8), (std::vector<int32_t>{255, 1275, 2295, 3315, 2805, 3825, 765, 1785}));
}

}  // namespace
}  // namespace familye
