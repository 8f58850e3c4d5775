/*
 * Drives a halftone object through its set-up chain, its refusals and its band gate, and checks
 * how the library layer fails when it cannot create an object. A test builds a colour table in
 * TableFixture, passes it to Create, then hands resource blocks to Feed, which reports the id of
 * the resource wanted next, or kNoResource when the chain ends. Between steps the tests read the
 * object's state directly, so the order create, feed, finish matters. TearDown deletes whatever
 * object is left and requires the count of live memory blocks to return to zero.
 */
#include "familyB/ht1_object.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/halftone_library.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "familyB/library.h"
#include "ht1_test_blocks.h"

namespace {

using familyB::Ht1Object;
using familyB_test::Bytes;
using familyB_test::MatrixBlock;
using familyB_test::PhaseBlock;

constexpr int32_t kFirstResource = 200;
constexpr int32_t kPhaseResource = 720;

// A colour table of a 2 x 2 x 2 grid whose channel c holds 10 c + the node number, and a level table
// whose ink id k splits level j into (j, j / 2, j / 4) of a full 255, its tone map the identity.
struct TableFixture {
    // Nodes are the outer index and channels the inner one: with ten channels, node 3 of channel 2
    // is grid[32] = 23.
    explicit TableFixture(int channels, const std::vector<int>& ids) : grid(8 * channels) {
        for (int n = 0; n < 8; ++n)
            for (int c = 0; c < channels; ++c) grid[n * channels + c] = static_cast<uint8_t>(10 * c + n);
        table.channelCount = channels;
        table.dotGainStart = table.dotGainEnd = 100;
        for (int axis = 0; axis < 3; ++axis) {
            table.gridSizes[axis] = 2;
            table.breakpoints[axis][1] = 255;
        }
        // A single node on the fourth axis keeps the node count at 2 x 2 x 2 x 1 = 8, the number
        // of nodes the grid vector holds.
        table.gridSizes[3] = 1;
        // The table points into this struct's own vector, so a copied fixture would still refer to
        // the storage of the one it was copied from.
        table.grid = grid.data();
        table.htId = kFirstResource;
        // With yoskVinfo at -1 the chain ends after the matrix; a test that wants a channel-phase
        // resource overwrites it before creating the object.
        table.yoskDither = table.yoskExtbl = table.yoskVinfo = -1;
        CmLevelTable& levels = table.levelTable;
        levels.tableCount = 1;
        levels.tables[0].maxLevel = 255;
        levels.tables[0].amountCount = 3;
        for (int j = 0; j < 256; ++j) {
            levels.tables[0].amounts[j][0] = j;
            levels.tables[0].amounts[j][1] = j / 2;
            levels.tables[0].amounts[j][2] = j / 4;
        }
        for (int id : ids) {
            CmLevelEntry& entry = levels.entries[levels.entryCount++];
            entry.inkCode = id;
            // The level goes in the high byte and the id in the low one, so entry 1 of ink 14
            // reads 256 + 14 = 270 wherever its map ends up.
            for (int j = 0; j < 256; ++j) entry.toneMap[j] = j * 256 + id;  // marks the id
        }
    }
    std::vector<uint8_t> grid;
    CmTable table{};
};

// Channel order, not slot order: black (id 0) is channel 3 here but slot 0 in the state.
const std::vector<int> kTenInks = {1, 2, 3, 0, 4, 5, 7, 11, 14, 15};

class Ht1ObjectTest : public testing::Test {
protected:
    void SetUp() override {
        MemInit();
        param_.mode = 1;
        param_.inputKind = 1;
        param_.inkSetType = 16;
        param_.hRes = param_.vRes = 720;
        param_.outputBits = 2;
        param_.lineCapacity = 64;
    }
    // A test that deletes its object early must null object_, or it would be deleted twice here.
    // The TableFixture is a local of the test body and is already destroyed at this point, so
    // deletion cannot depend on the table.
    void TearDown() override {
        if (object_) {
            EXPECT_EQ(familyB::Ht1Delete(object_), kHtOk);
        }
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
    // The second table is null. The first resource id starts at -1 and is checked only on success,
    // so a creation that leaves it unset fails the test.
    int32_t Create(const CmTable& table) {
        const CmTable* tables[2] = {&table, nullptr};
        int32_t first = -1;
        const int32_t status = familyB::Ht1Create(&param_, tables, &first, &object_);
        if (status == kHtOk) {
            EXPECT_EQ(first, kFirstResource);
        }
        return status;
    }
    int32_t Feed(const Bytes& block, int32_t* next) {
        return familyB::Ht1SetResource(object_, block.data(), block.size(), next);
    }

    HalftoneParam param_{};
    Ht1Object* object_ = nullptr;
};

TEST_F(Ht1ObjectTest, TenInkSetUpEndsAfterTheMatrixAndFinishesWithTheInkTables) {
    TableFixture fixture(10, kTenInks);
    ASSERT_EQ(Create(fixture.table), kHtOk);
    int32_t next = 0;
    ASSERT_EQ(Feed(Bytes{0}, &next), kHtOk);  // the first resource's content is not read
    EXPECT_EQ(next, 701);                     // the default matrix of equal resolutions
    const familyB::Ht1State& state = *object_->state;
    EXPECT_EQ(state.shiftRandom.s0, 0x207a4465u);  // seeded after the first step
    EXPECT_EQ(state.channelCount, 10);
    // Ten channel bytes are padded to twelve, three 32-bit words a node.
    EXPECT_EQ(state.gridNodeStride, 12);
    // Node (0, 0, 0) of the resampled cube is node 0 of the table: channels 0-9 hold 0, 10, ... 90.
    EXPECT_EQ(state.grids[0][0], 0x000A141Eu);
    EXPECT_EQ(state.grids[0][1], 0x28323C46u);
    // Channels 8 and 9 hold 80 (0x50) and 90 (0x5A); they take the first and third bytes from the
    // top, with zeros between them.
    EXPECT_EQ(state.grids[0][2], 0x50005A00u);
    // Only one table was given, so both grid pointers are the same.
    EXPECT_EQ(state.grids[1], state.grids[0]);

    // The block writes pairs for slots 0 to 7 only, so the values checked at slots 8 and 9 must
    // come from the loader itself.
    const Bytes matrix = MatrixBlock(2, 4, 2, 10);
    ASSERT_EQ(Feed(matrix, &next), kHtOk);
    EXPECT_EQ(next, kNoResource);  // no channel-phase resource named: the set-up is complete
    EXPECT_EQ(state.wideMatrix.phases[8][0], 100);
    EXPECT_EQ(state.wideMatrix.phases[8][1], 70);
    EXPECT_EQ(state.wideMatrix.phases[9][0], 250);
    EXPECT_EQ(state.wideMatrix.phases[9][1], 110);
    // Two bits: cumulative amounts, 4080 a full dot; the ids 14 and 15 fill slots 8 and 9.
    for (int slot : {0, 3, 8, 9}) {
        const familyB::Ht1DotLevel level = state.compactDotTables[slot][255];
        // Level 255 splits into 255, 127 and 63, and one unit is 4080 / 255 = 16. Large is 63 x 16
        // = 1008, medium adds 127 x 16 = 2032 to give 3040, and any adds 4080 to give 7120.
        EXPECT_EQ(level.levelLarge, (63 * 4080 + 127) / 255) << slot;
        EXPECT_EQ(level.levelMedium, level.levelLarge + (127 * 4080 + 127) / 255) << slot;
        EXPECT_EQ(level.levelAny, level.levelMedium + 4080) << slot;
        EXPECT_EQ(state.valueCounts[slot], 3);
    }
    // The same pattern that the flags test expects for ink set 16 at two bits with dotSizeVariant
    // 2.
    const int32_t flags[10] = {0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(state.outputFlags[i], flags[i]) << i;

    ASSERT_EQ(familyB::Ht1Finish(object_, 5, 6), kHtOk);
    const HtInkTableSet& set = *state.inkTables;
    EXPECT_EQ(set.count, 10);
    EXPECT_EQ(set.value, 5);
    EXPECT_EQ(set.secondValue, 6);
    // Positions by table slot: black (id 0) first, then 1, 2, 3, 4, 5, 7, 11, 14, 15.
    const int positions[10] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(set.ids[p], positions[p]);
        // Position 8 reads index 2049 and expects 256 + 14 = 270, which proves that the tone map
        // moved together with its id.
        EXPECT_EQ(set.tables[p * 256 + 1], 256 + positions[p]);
    }
}

TEST_F(Ht1ObjectTest, ChannelPhaseResourceFollowsTheMatrixWhenTheTableNamesIt) {
    TableFixture fixture(10, kTenInks);
    fixture.table.yoskVinfo = kPhaseResource;
    ASSERT_EQ(Create(fixture.table), kHtOk);
    int32_t next = 0;
    ASSERT_EQ(Feed(Bytes{0}, &next), kHtOk);
    ASSERT_EQ(Feed(MatrixBlock(2, 4, 2, 10), &next), kHtOk);
    EXPECT_EQ(next, kPhaseResource);
    // All ten records are alike, so the check does not depend on which record goes to which slot.
    // On a matrix 4 wide they give x = 5 and y = 9, replacing the fixed pair (250, 110) of slot 9.
    std::vector<std::array<uint8_t, 6>> records(10, {1, 2, 3, 1, 0, 9});
    ASSERT_EQ(Feed(PhaseBlock(records, 10), &next), kHtOk);
    EXPECT_EQ(next, kNoResource);
    EXPECT_EQ(object_->state->wideMatrix.phases[9][0], 3 + 4 * 1 / 2);
    EXPECT_EQ(object_->state->wideMatrix.phases[9][1], 9);  // a4 = 0: y = a5
    // After the last step every further resource is refused.
    EXPECT_EQ(Feed(Bytes{0}, &next), kHtBadData);
}

// The refusals come at different steps: at creation, at the first resource or at the matrix. Each
// scoped block deletes its object and nulls the pointer before the next creation, since
// overwriting a live object would leave its memory counted in TearDown.
TEST_F(Ht1ObjectTest, RefusedSetUps) {
    {
        SCOPED_TRACE("an eight-channel table for the ten-ink set");
        TableFixture fixture(8, kTenInks);
        ASSERT_EQ(Create(fixture.table), kHtOk);
        int32_t next = 0;
        // Creation accepts the table; the channel count is refused only when the first resource
        // arrives.
        EXPECT_EQ(Feed(Bytes{0}, &next), kHtBadData);
        EXPECT_EQ(familyB::Ht1Delete(object_), kHtOk);
        object_ = nullptr;
    }
    {
        SCOPED_TRACE("a one-bit matrix header for ten inks");
        param_.outputBits = 1;
        TableFixture fixture(10, kTenInks);
        ASSERT_EQ(Create(fixture.table), kHtOk);
        int32_t next = 0;
        ASSERT_EQ(Feed(Bytes{0}, &next), kHtOk);
        // The block is well formed for seven channels, so it is the ten-ink object that makes the
        // one-bit header unacceptable.
        EXPECT_EQ(Feed(MatrixBlock(1, 4, 2, 7), &next), kHtBadData);
        EXPECT_EQ(familyB::Ht1Delete(object_), kHtOk);
        object_ = nullptr;
        param_.outputBits = 2;
    }
    {
        SCOPED_TRACE("an ink without a level-table channel");
        // The table still has ten channels but its level table lacks id 15, which comes to light
        // only at the matrix step.
        TableFixture fixture(10, {1, 2, 3, 0, 4, 5, 7, 11, 14});
        ASSERT_EQ(Create(fixture.table), kHtOk);
        int32_t next = 0;
        ASSERT_EQ(Feed(Bytes{0}, &next), kHtOk);
        EXPECT_EQ(Feed(MatrixBlock(2, 4, 2, 10), &next), kHtBadData);
        EXPECT_EQ(familyB::Ht1Delete(object_), kHtOk);
        object_ = nullptr;
    }
    TableFixture fixture(10, kTenInks);
    param_.outputBits = 3;
    // No delete follows this refusal, so a block it left allocated would fail the live count in
    // TearDown.
    EXPECT_EQ(Create(fixture.table), kHtBadArgument);
    param_.outputBits = 2;
    param_.inkSetType = 5;
    ASSERT_EQ(Create(fixture.table), kHtOk);
    int32_t next = 0;
    EXPECT_EQ(Feed(Bytes{0}, &next), kHtBadArgument);  // the method prints ink sets 0, 1, 9 and 16
}

TEST_F(Ht1ObjectTest, BandGateByKind) {
    TableFixture fixture(10, kTenInks);
    ASSERT_EQ(Create(fixture.table), kHtOk);
    uint8_t out[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    uint8_t* lines[1] = {out};
    const HalftoneBand band{nullptr, lines, 8, 0, 8, 0, 1, 0, 0, 0};
    for (int32_t kind : {10, 11}) {
        // The kind is forced on an object that has been created but not set up, so the gate is
        // tested without building a full chain.
        object_->kind = kind;
        EXPECT_EQ(familyB::Ht1Halftone(object_, band), kHtOk);
        // The object of a kind that halftones nothing also takes no resource and ends the chain.
        int32_t next = 5;
        // The id starts at 5, so the check below shows that the call really wrote kNoResource.
        EXPECT_EQ(Feed(Bytes{0}, &next), kHtOk);
        EXPECT_EQ(next, kNoResource);
    }
    // The output was filled with 7 beforehand, so a write by either kind would show here.
    for (uint8_t b : out) EXPECT_EQ(b, 7);
    object_->kind = 7;
    EXPECT_EQ(familyB::Ht1Halftone(object_, band), kHtBadArgument);  // no band call yet
    object_->kind = 3;
    // The feeds above loaded nothing, so kind 3 meets an object without a matrix.
    EXPECT_EQ(familyB::Ht1Halftone(object_, band), kHtBadData);
}

TEST(FamilyBLibraryTest, SwitchLayer) {
    MemInit();
    familyB::InstallLibrary();
    CmParam cm{};
    cm.intent = 7;  // the text-configured engine refuses a missing adjustment record
    HalftoneParam param{};
    param.mode = 1;
    int32_t next = 0;
    // A bogus non-null pointer shows that a failed creation clears the caller's object; it must
    // never be dereferenced.
    CmObject* object = reinterpret_cast<CmObject*>(1);
    EXPECT_EQ(CmNew(&cm, &param, 0, &next, &object), kHtBadArgument);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(MemLiveCount(), 0);
    EXPECT_EQ(HalftoneFinalize(nullptr, 0, 0), kHtOk);
    MemTerm();
}

}  // namespace
