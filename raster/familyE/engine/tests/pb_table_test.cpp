// Pipeline B's colour grid and tone table.

#include <gtest/gtest.h>

#include <cstdlib>

#include "colour_blocks.h"
#include "engine/tone_grid.h"
#include "fe_engine/pb_table.h"
#include "fe_engine/status.h"
#include "fe_test_support.h"

namespace familye {
namespace {

// Checks the resampling of a colour object onto a 32 x 32 x 32 grid of packed ink words, and the
// tone table that places 8-bit inputs on that grid. The fixture fills colour objects by hand in
// the test pool instead of loading them, so a test can give them any axis, table or dot gain.
// Build() writes into the shared grid_, which Node() then reads, so results must be read before
// the next build.
class TableTest : public test::EngineTest {
protected:
    // A colour object over one node list for all axes with a table of `outputs` channels.
    PipelineBColour* Colour(const std::vector<uint8_t>& axis, int outputs, const std::vector<uint8_t>& table,
                            int p1 = 100, int p2 = 100) {
        int32_t err = 0;
        auto* colour = EnginePoolNewArray<PipelineBColour>(pool_, 1, &err);
        colour->inputs = 3;
        colour->outputs = outputs;
        colour->dotGain[0] = p1;
        colour->dotGain[1] = p2;
        // A single position on the fourth axis makes this a three-input table, so `table` needs
        // outputs x axis size cubed bytes.
        colour->grid4 = 1;
        for (int a = 0; a < 3; ++a) {
            // All three axes get the same positions. RefusedInputs shows that changing one
            // position on one axis is enough for the build to fail.
            colour->grid[a] = static_cast<int32_t>(axis.size());
            std::copy(axis.begin(), axis.end(), colour->axes[a]);
        }
        colour->table = EnginePoolNewArray<uint8_t>(pool_, static_cast<int32_t>(table.size()), &err);
        std::copy(table.begin(), table.end(), colour->table);
        return colour;
    }
    int32_t Build(const PipelineBColour* colour, int32_t inks) {
        return ColourTableBuild(&grid_, colour, inks, ids_, kToneGridSize, pool_);
    }
    uint32_t Node(int i, int j, int k, int words, int word = 0) const {
        // The first index varies slowest. A word packs four channels with the first in the top
        // byte, so five to eight channels need two words per node, and `words` must match that.
        return grid_.grid[((i * 32 + j) * 32 + k) * words + word];
    }

    PipelineBToneGrid grid_{};
    int32_t ids_[10] = {1, 2, 3, 0, 8, 14, 10, 13, 16, 17};
};

TEST_F(TableTest, LinearDotGainInterpolatesInInputUnits) {
    const std::vector<uint8_t> axis = {0, 128, 255};
    ASSERT_EQ(Build(Colour(axis, 4, test::IdentityTable(4, axis)), 4), kFeOk);
    for (int i = 0; i < 32; i += 3) {
        for (int j = 0; j < 32; j += 5) {
            for (int k = 0; k < 32; k += 7) {
                const uint32_t node = Node(i, j, k, 1);
                // One step of tolerance allows for rounding in the interpolation. The fourth
                // channel of the identity table falls as the first input rises, hence the 255
                // minus below.
                EXPECT_NEAR(static_cast<int>(node >> 24), kToneGrid32[i], 1);
                EXPECT_NEAR(static_cast<int>((node >> 16) & 255), kToneGrid32[j], 1);
                EXPECT_NEAR(static_cast<int>((node >> 8) & 255), kToneGrid32[k], 1);
                EXPECT_NEAR(static_cast<int>(node & 255), 255 - kToneGrid32[i], 1);
            }
        }
    }
}

TEST_F(TableTest, NodesOnTheGridPositionsAreReproduced) {
    // With the grid's own positions as the axis, each output node coincides with a source node, so
    // the bytes must match exactly, even where the two dot gain values differ.
    const std::vector<uint8_t> axis(kToneGrid32, kToneGrid32 + 32);
    std::vector<uint8_t> table(32 * 32 * 32 * 4);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>((i * 37) >> 2);
    for (const auto& [p1, p2] : {std::pair{100, 100}, std::pair{100, 140}}) {
        SCOPED_TRACE(p2);
        ASSERT_EQ(Build(Colour(axis, 4, table, p1, p2), 4), kFeOk);
        // Since 97 is one more than 3 x 32, successive samples step through all values of the last
        // index as well as moving along the other two.
        for (int n = 0; n < 32 * 32 * 32; n += 97) {
            const uint32_t node = grid_.grid[n];
            for (int c = 0; c < 4; ++c) EXPECT_EQ((node >> (24 - 8 * c)) & 255, table[4 * n + c]) << n;
        }
    }
}

TEST_F(TableTest, ToneTablePlacesInputsOnTheGrid) {
    const std::vector<uint8_t> axis = {0, 255};
    ASSERT_EQ(Build(Colour(axis, 1, std::vector<uint8_t>(8, 0)), 1), kFeOk);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(grid_.tone[kToneGrid32[i]], i * 256);  // zero fraction
    // Entries hold the node number times 256 plus a fraction towards the next node. Input 4 lies
    // halfway between nodes 0 and 1, giving 128; input 250 is 2 short of node 30 in an interval 4
    // wide, giving 7680 - 128 = 7552.
    EXPECT_EQ(grid_.tone[4], 256 - (4 * 256) / 8);
    EXPECT_EQ(grid_.tone[250], 30 * 256 - (2 * 256) / 4);
    EXPECT_EQ(grid_.tone[255], 31 * 256);
}

TEST_F(TableTest, InkCountMustFitTheChannels) {
    const std::vector<uint8_t> axis = {0, 255};
    std::vector<uint8_t> table(8 * 8);
    // All eight nodes carry the channels 10, 20, ... 80, so each byte in a packed word tells which
    // channel it came from.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(10 * (i % 8) + 10);
    const PipelineBColour* eight = Colour(axis, 8, table);
    ASSERT_EQ(Build(eight, 7), kFeOk);
    // Seven inks: c4, c6, c5 in word 1, the eighth channel dropped.
    EXPECT_EQ(Node(0, 0, 0, 2, 0), 0x0A141E28u);
    EXPECT_EQ(Node(0, 0, 0, 2, 1), 0x32463C00u);
    EXPECT_EQ(Build(eight, 6), kFeBadColourChannels);
    EXPECT_EQ(Build(eight, 8), kFeOk);
    // The order of c4, c6, c5 remains with eight inks, and the last byte now carries the eighth
    // channel, 80 or 0x50.
    EXPECT_EQ(Node(0, 0, 0, 2, 1), 0x32463C50u);
}

TEST_F(TableTest, RefusedInputs) {
    const std::vector<uint8_t> axis = {0, 255};
    EXPECT_EQ(Build(Colour(axis, 4, std::vector<uint8_t>(32), 120, 100), 4), kFeMissing);  // P2 below P1
    EXPECT_EQ(ColourTableBuild(&grid_, Colour(axis, 4, std::vector<uint8_t>(32)), 4, ids_, 16, pool_),
              kFeMissing);
    PipelineBColour* notCubic = Colour(axis, 4, std::vector<uint8_t>(32));
    // The third axis now starts at 1 while the other two start at 0.
    notCubic->axes[2][0] = 1;
    EXPECT_EQ(Build(notCubic, 4), kFeMissing);
}

TEST_F(TableTest, NeutralAxisReplacesTheDiagonal) {
    const std::vector<uint8_t> axis = {0, 255};
    int32_t err = 0;
    PipelineBColour* colour = Colour(axis, 4, test::IdentityTable(4, axis));
    auto* grey = EnginePoolNewArray<PipelineBGreyTable>(pool_, 1, &err);
    *grey = PipelineBGreyTable{8, 2, 4, 150, 1, {0, 255}, EnginePoolNewArray<int32_t>(pool_, 8, &err)};
    const int32_t rows[8] = {0, 0, 0, 0, 40, 80, 120, 200};
    std::copy(rows, rows + 8, grey->values);
    colour->grey = grey;
    ASSERT_EQ(Build(colour, 4), kFeOk);
    // The identity table alone would give 255, 255, 255, 0 at this corner. The grey row 40, 80,
    // 120, 200 packs to 0x285078C8, so it has replaced the diagonal node.
    EXPECT_EQ(Node(31, 31, 31, 1), 0x285078C8u);  // the last row as it stands
    const uint32_t mid = Node(16, 16, 16, 1);     // position 143: 143/255 of the last row
    EXPECT_NEAR(static_cast<int>(mid >> 24), 40 * 143 / 255, 1);
    EXPECT_NEAR(static_cast<int>(mid & 255), 200 * 143 / 255, 1);
    grey->kind = 7;
    EXPECT_EQ(Build(colour, 4), kFeMissing);
}

}  // namespace
}  // namespace familye
