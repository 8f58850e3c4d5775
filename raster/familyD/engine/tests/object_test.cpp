// The method-1 object: creation checks, the resource plan, the tone levels and the set-up through to
// the built screens.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/mem.h"
#include "engine/status.h"
#include "engine_resource_source.h"
#include "fd_blocks.h"
#include "fd_engine/ht1_object.h"
#include "fd_engine/screen.h"

namespace familyd {
namespace {

using test::MakeParam;
using test::MakeTable;

// Create fills object_, Feed hands it one resource block at a time, and TearDown deletes whatever
// object_ still points to before it checks that no memory is live. A test that deletes the object
// itself has to null object_ afterwards, or TearDown would delete it a second time.
class ObjectTest : public ::testing::Test {
protected:
    void SetUp() override { MemInit(); }
    void TearDown() override {
        if (object_) {
            EXPECT_EQ(Ht1Delete(object_), kHtOk);
        }
        EXPECT_EQ(MemLiveCount(), 0);
    }
    // With one table the second entry is null, so the callee is handed two slots in either case.
    // On success next_ holds the number of the first resource wanted.
    int32_t Create(const HalftoneParam& param, const CmTable* first, const CmTable* second = nullptr) {
        const CmTable* tables[2] = {first, second};
        return Ht1Create(&param, tables, &next_, &object_);
    }
    // A successful step leaves the number of the next wanted resource in next_, or -1 once the
    // plan is done; the tests feed their blocks in that order.
    int32_t Feed(const std::vector<uint8_t>& block) {
        return Ht1SetResourceStep(object_, block.data(), block.size(), &next_);
    }

    // Owned by the fixture; null means TearDown has nothing to delete.
    Ht1Object* object_ = nullptr;
    int32_t next_ = 0;
};

TEST_F(ObjectTest, CreationChecksTheParameterRecordAndPicksTheKind) {
    struct Case {
        const char* name;
        int32_t inkSet, layout, bits;
        int32_t status, kind;
    };
    // The kind column counts only in rows that expect kHtOk; the 0 in refused rows is not
    // compared. The first two rows differ only in the ink set, which shows that 34 bits is
    // accepted or refused because of it.
    const Case cases[] = {
        {"34 with ink kind 11", 11, 4, 34, kHtOk, kKindMultiLevel},
        {"34 with ink kind 1", 1, 4, 34, kHtBadArgument, 0},
        {"one bit", 1, 4, 1, kHtOk, kKindOneBit},
        {"ink kind 0 needs layout 0", 0, 4, 2, kHtBadArgument, 0},
        {"ink kind 5", 5, 4, 2, kHtBadArgument, 0},
        {"three bits", 1, 4, 3, kHtBadArgument, 0},
    };
    // The same table serves each row, even the one with ink kind 11, so a refusal comes from the
    // parameter record and not from the table.
    auto table = MakeTable(4, 1, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Create(MakeParam(c.inkSet, c.layout, c.bits, 64), table.table.get()), c.status);
        if (c.status == kHtOk) {
            EXPECT_EQ(object_->kind, c.kind);
            EXPECT_EQ(next_, 100);
            EXPECT_EQ(Ht1Delete(object_), kHtOk);
        }
        object_ = nullptr;
        // Checked per row, so memory left behind by a refused creation is reported under its own
        // case name.
        EXPECT_EQ(MemLiveCount(), 0);
    }
}

TEST_F(ObjectTest, PlanComesFromTheTablesNumbers) {
    auto table = MakeTable(4, 1, 3);
    // A -1 here has to stop creation, and the failure may leave neither an object nor live memory.
    table.table->yoskVinfo = -1;
    EXPECT_EQ(Create(MakeParam(1, 4, 2, 64), table.table.get()), kHtBadData);
    EXPECT_EQ(object_, nullptr);
    EXPECT_EQ(MemLiveCount(), 0);

    table.table->yoskVinfo = 101;
    table.table->yoskExtbl = 102;
    ASSERT_EQ(Create(MakeParam(1, 4, 2, 64), table.table.get()), kHtOk);
    // The plan is complete at creation, before any block is fed. An entry of kStepNone with number
    // -1 closes it after the three real steps.
    const PlanEntry* plan = object_->state->plan;
    EXPECT_EQ(plan[0].kind, kStepMain);
    EXPECT_EQ(plan[1].number, 101);
    EXPECT_EQ(plan[2].kind, kStepDotOrder);
    EXPECT_EQ(plan[2].number, 102);
    EXPECT_EQ(plan[3].kind, kStepNone);
    EXPECT_EQ(plan[3].number, -1);
}

TEST_F(ObjectTest, SetUpBuildsGridsLevelsAndScreens) {
    auto table = MakeTable(4, 1, 3);
    ASSERT_EQ(Create(MakeParam(1, 4, 2, 64), table.table.get()), kHtOk);
    ASSERT_EQ(Feed(test::ScreenBlock(8, 2, 100, 500)), kHtOk);
    EXPECT_EQ(next_, 101);
    ASSERT_EQ(Feed(test::PhaseBlock(8)), kHtOk);
    EXPECT_EQ(next_, -1);  // two steps: no dot-order resource planned
    const Ht1State& s = *object_->state;
    // The default 32 tone levels, a 32^3 grid, and the level map over them.
    ASSERT_EQ(s.toneCount, 32);
    // The default levels are not evenly spaced: steps of 255 / 31 would give 16 at index 2 and 230
    // at index 28, not 17 and 244.
    EXPECT_EQ(s.toneLevels[2], 17);
    EXPECT_EQ(s.toneLevels[28], 244);
    EXPECT_EQ(Slot(object_, kSlotGrids).size, 8 * 32 * 32 * 32 + 4);
    // A map entry is the index of the level times 256, which leaves the low eight bits for
    // positions between two levels. Level 17 has index 2, so it maps to 512; level 255 has index
    // 31, so it maps to 7936.
    EXPECT_EQ(s.levelMap[17], 2 * 256);
    EXPECT_EQ(s.levelMap[255], 31 * 256);
    // The flat grid of 128 on every channel unpacks to one word a node.
    EXPECT_EQ(s.grids[0][0], 0x80808080u);
    EXPECT_EQ(s.grids[0][32 * 32 * 32 - 1], 0x80808080u);
    EXPECT_EQ(s.grids[1], s.grids[0]);
    EXPECT_EQ(s.inkCount, 4);
    EXPECT_EQ(s.screen.screenCount, 1);
    EXPECT_EQ(s.screen.screens[0].kind, 0);
    EXPECT_EQ(s.random.initialised, 1);
    EXPECT_EQ(s.noise1, 27428237u);
    EXPECT_EQ(s.counter2, 32);
    // The ink table set is asked for by its own call after the last step, and its count matches
    // the four inks.
    EXPECT_EQ(Ht1MakeInkTableSet(object_, 0, 0), kHtOk);
    EXPECT_EQ(object_->state->inkTables->count, 4);
}

TEST_F(ObjectTest, TableToneLevelsReplaceTheDefault) {
    auto table = MakeTable(4, 1, 3);
    table.table->curvePresent = 1;
    table.table->curveCount = 3;
    table.table->curve[0] = 0, table.table->curve[1] = 100, table.table->curve[2] = 255;
    ASSERT_EQ(Create(MakeParam(1, 4, 2, 64), table.table.get()), kHtOk);
    ASSERT_EQ(Feed(test::ScreenBlock(8, 2, 100, 500)), kHtOk);
    // The first step alone already puts the table's three levels in place of the default 32; no
    // phase block is needed to see it.
    EXPECT_EQ(object_->state->toneCount, 3);
    EXPECT_EQ(object_->state->levelMap[100], 256);
    // The product is -12750 / 100 = -127.5, cut to -127, so the entry is 129. Rounding down would
    // give 128.
    EXPECT_EQ(object_->state->levelMap[50], 129);  // 256 + (50 - 100) x 255 / 100, toward zero

    // Two tables must agree on the list.
    EXPECT_EQ(Ht1Delete(object_), kHtOk);
    object_ = nullptr;
    auto other = MakeTable(4, 1, 3);
    other.table->curvePresent = 1;
    other.table->curveCount = 3;
    other.table->curve[0] = 0, other.table->curve[1] = 101, other.table->curve[2] = 255;
    // Creation accepts the two lists although they differ at index 1, 100 against 101; the
    // disagreement only surfaces in the first resource step. The object survives that failure and
    // is left for TearDown.
    ASSERT_EQ(Create(MakeParam(1, 4, 2, 64), table.table.get(), other.table.get()), kHtOk);
    EXPECT_EQ(Feed(test::ScreenBlock(8, 2, 100, 500)), kHtBadData);
}

TEST_F(ObjectTest, InkSetsRejectedByTheFirstStep) {
    struct Case {
        int32_t inkSet, channels, status;
    };
    // Types 2, 4, 5 and 6 exist in the table but method 1 refuses them; 13 passes creation and fails
    // at the level-table copy.
    const Case cases[] = {{2, 4, kHtBadArgument}, {4, 8, kHtBadArgument}, {6, 8, kHtBadArgument},
                          {13, 6, kHtBadData}, {3, 6, kHtOk}, {9, 8, kHtOk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inkSet);
        auto table = MakeTable(c.channels, c.inkSet, 3);
        // Creation has to succeed in each row, so the status in the table belongs to the first
        // step alone.
        ASSERT_EQ(Create(MakeParam(c.inkSet, 9, 2, 64), table.table.get()), kHtOk);
        EXPECT_EQ(Feed(test::ScreenBlock(8, 2, 100, 500)), c.status);
        // An object whose step failed must still delete without error. Leaks from these rows show
        // up together in TearDown's live count.
        EXPECT_EQ(Ht1Delete(object_), kHtOk);
        object_ = nullptr;
    }
}

TEST_F(ObjectTest, OneInkWithTwoTablesFailsTheFirstStep) {
    auto table = MakeTable(4, 0, 3);
    // The same table is passed twice, so the two cannot disagree and the number of tables is what
    // the first step refuses.
    ASSERT_EQ(Create(MakeParam(0, 0, 2, 64), table.table.get(), table.table.get()), kHtOk);
    EXPECT_EQ(Feed(test::ScreenBlock(8, 2, 100, 500)), kHtBadArgument);
}

TEST_F(ObjectTest, OneInkTakesItsLevelsFromTheGridDiagonal) {
    // The grid has two nodes an axis and four channels a node, so the full corner is node 4 + 2 +
    // 1 = 7 and its channel 0 sits at index 7 x 4 = 28.
    auto table = MakeTable(4, 0, 3, 0);
    // Channel 0 carries ink 0: 0 at the white corner, 200 at the full corner.
    table.grid[7 * 4] = 200;
    ASSERT_EQ(Create(MakeParam(0, 0, 2, 64), table.table.get()), kHtOk);
    ASSERT_EQ(Feed(test::ScreenBlock(8, 2, 100, 500)), kHtOk);
    EXPECT_EQ(object_->state->levelBytes[0][0], 0);
    // Index 31 is the last of the 32 default levels and so the full end of the diagonal.
    EXPECT_EQ(object_->state->levelBytes[0][31], 200);
}

TEST_F(ObjectTest, GridInfoRecordSetsTheToneLevels) {
    Ht1State state{};
    // Words are little-endian: the one at byte 20 holds 24, the position where 'info' begins. Byte
    // 28 is the level count, followed by the levels 0, 128 and 255.
    std::vector<uint8_t> block = {'g', 'r', 'i', 'd', 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                  1, 0, 0, 0, 24, 0, 0, 0, 'i', 'n', 'f', 'o', 3, 0, 128, 255};
    EXPECT_EQ(Ht1ReadGridInfo(&state, block.data(), block.size()), kHtOk);
    EXPECT_EQ(state.toneCount, 3);
    EXPECT_EQ(state.toneLevels[1], 128);
    block[20] = 41;  // beyond the size limit
    EXPECT_EQ(Ht1ReadGridInfo(&state, block.data(), block.size()), kHtBadData);
    // Restored so that the next refusal can only come from the level count.
    block[20] = 24;
    block[28] = 65;  // more levels than a grid holds
    EXPECT_EQ(Ht1ReadGridInfo(&state, block.data(), block.size()), kHtBadData);
}

// EXPECT is used because ASSERT needs a function returning void. A failed conversion is therefore
// reported here with its message, and the caller's ASSERT on Feed decides whether the test goes
// on.
std::vector<uint8_t> Authored(const std::string& name) {
    std::ifstream in(std::string(RESCOMP_EXAMPLES) + "/" + name);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(WriteEngineResourceBlock(text, &block, &error)) << name << ": " << error;
    return block;
}

// The authored screen, phases and dot order go through all three plan steps.
TEST_F(ObjectTest, AuthoredScreenResourcesBuild) {
    auto table = MakeTable(4, 1, 3);
    // Setting this number adds the dot-order step, so next_ reaches 102 after the phases instead
    // of -1.
    table.table->yoskExtbl = 102;
    ASSERT_EQ(Create(MakeParam(1, 4, 2, 64), table.table.get()), kHtOk);
    ASSERT_EQ(Feed(Authored("screen.txt")), kHtOk);
    ASSERT_EQ(Feed(Authored("screen_phases.txt")), kHtOk);
    EXPECT_EQ(next_, 102);
    ASSERT_EQ(Feed(Authored("dot_order.txt")), kHtOk);
    EXPECT_EQ(next_, -1);
    const Screen& screen = object_->state->screen;
    EXPECT_EQ(screen.subcells, 4);
    EXPECT_EQ(screen.extraSum, 2);
    EXPECT_EQ(screen.inks[1].xPhase, 4);  // slot 1: 1 x 8 / 2 + 0
    EXPECT_EQ(screen.inks[1].yPhase, 2);
    // Full level: the pattern of every sub-cell has a dot at each position.
    const ScreenTable& t = screen.screens[0];
    for (int32_t s = 0; s < 4; ++s) {
        // Each sub-cell owns a run of t.capacity patterns and 256 map entries; the map value is an
        // index inside that sub-cell's own run.
        const uint32_t full = t.patterns[s * t.capacity + t.levelToPattern[s * 256 + 255]];
        // Position p takes two bits from the top down: position 0 is shifted by 14 and position 7
        // by 0. A code of 0 means no dot.
        for (int32_t p = 0; p < 8; ++p) EXPECT_NE(full >> (14 - 2 * p) & 3u, 0u) << s << " " << p;
        EXPECT_EQ(t.levelToPattern[s * 256], 0);
    }
}

TEST(InkSets, MethodAndCalibrationTables) {
    int32_t ids[8];
    EXPECT_EQ(HtInkSetChannels(ids, 8, 11), 4);  // four inks in family D
    EXPECT_EQ(HtInkSetChannels(ids, 8, 12), 7);
    EXPECT_EQ(ids[5], 14);
    EXPECT_EQ(HtInkSetChannels(ids, 8, 15), -1);
    EXPECT_EQ(CalibrationInkSet(ids, 8, 15), -1);
    // A count is asserted before the ids are compared, since it tells how many entries of the
    // reused array were written. After the six-ink set below, the last two entries no longer
    // belong to the result.
    ASSERT_EQ(CalibrationInkSet(ids, 8, 14), 8);
    EXPECT_EQ((std::vector<int32_t>(ids, ids + 8)), (std::vector<int32_t>{12, 1, 2, 3, 8, 14, 10, 13}));
    ASSERT_EQ(CalibrationInkSet(ids, 8, 3), 6);
    EXPECT_EQ((std::vector<int32_t>(ids, ids + 6)), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace familyd
