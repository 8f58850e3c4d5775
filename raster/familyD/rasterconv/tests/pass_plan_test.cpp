/*
 * Exercises the pass planner in its order of use: a client is loaded with printer resources, a
 * model is built from them, a planner from the model, then a page is started, an entry selected
 * and the passes walked. The expected head rows and nozzle markings follow from feed, pitch,
 * nozzle ranges and page bottom. Tests on the shared fixture must alter its printer description
 * before StartPage, since that call turns the description into resources. The table-driven tests
 * build a new client, printer and planner for each case.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "rasterconv/pass_plan.h"
#include "sv_fixture.h"

namespace {

class PassPlanTest : public testing::Test {
protected:
    // Loads the printer, creates the planner and starts a page whose last printable row is `bottom`.
    int32_t StartPage(int32_t bottom, std::vector<uint8_t> colours = {0, 1, 2, 4}) {
        // Install writes the description into the client's resources before the model is built
        // from them, so a later change to printer_ does not reach this planner.
        printer_.Install(client_);
        const QomaMode mode{kTestMode, 0};
        EXPECT_EQ(Model_New(&mode, &client_.callbacks, kQomaGenerationD, &model_), kQomaOk);
        // EXPECT records a failure and carries on, because gtest's ASSERT macros need a function
        // returning void. This check then keeps a null model from reaching PassPlan_New.
        if (model_ == nullptr) return -1;
        EXPECT_EQ(PassPlan_New(&client_.callbacks, &correction_, model_, &planner_), kQomaOk);
        int32_t firstHeadRow = 0;
        EXPECT_EQ(PassPlan_StartPage(planner_, bottom, static_cast<int32_t>(colours.size()), colours.data(),
                                     0x0F, &firstHeadRow),
                  kQomaOk);
        return firstHeadRow;
    }
    // The planner goes before the model it was created from, and live blocks are counted after
    // both, so anything either delete leaves allocated fails the test.
    void TearDown() override {
        PassPlan_Delete(planner_);
        Model_Delete(model_);
        EXPECT_EQ(client_.LiveBlocks(), 0u);
    }
    // Copies plane 0 of the current pass, so the result stays valid once the planner moves on.
    // Without a pass it returns an empty vector, which fails the caller's comparison instead of
    // dereferencing null.
    std::vector<uint8_t> Markings() {
        const QomaPass* pass = nullptr;
        int32_t count = 0, pitch = 0;
        EXPECT_EQ(PassPlan_GetPass(planner_, 0, &pass, &count, &pitch), kQomaOk);
        if (pass == nullptr) return {};
        return std::vector<uint8_t>(pass->markings, pass->markings + count);
    }

    TestClient client_;
    TestPrinter printer_;
    int16_t correction_ = 0;
    QomaModel* model_ = nullptr;
    QomaPassPlan* planner_ = nullptr;
};

// Feeds of 100 from row 0 to a bottom of 1000 give ten passes, at 0 to 900. Nine calls move the
// head; the tenth finds no further pass, sets the flag and leaves the row at 900.
TEST_F(PassPlanTest, EndFlagAtTheLastPassKeepsTheHeadRow) {
    printer_.weave.entries[0].sections = {MainSection({100}, {{0, 100}})};
    StartPage(1000);
    int32_t row = -1;
    ASSERT_EQ(PassPlan_SelectEntry(planner_, 0, &row), kQomaOk);
    EXPECT_EQ(row, 0);
    bool end = false;
    for (int call = 1; call <= 9; ++call) {
        ASSERT_EQ(PassPlan_NextPass(planner_, &row, &end), kQomaOk);
        ASSERT_FALSE(end) << call;
        EXPECT_EQ(row, 100 * call);
    }
    ASSERT_EQ(PassPlan_NextPass(planner_, &row, &end), kQomaOk);
    EXPECT_TRUE(end);
    EXPECT_EQ(row, 900);
    EXPECT_EQ(PassPlan_CurrentRow(planner_), 900);
}

// With the head at row 90 and pitch 4, nozzle k prints row 90 + 4k: 90, 94, 98, 102 and so on. A
// top limit of 100 therefore clears the first three nozzles and keeps the one on row 102.
TEST_F(PassPlanTest, TopLimitClearsNozzlesAboveIt) {
    SvSection main = MainSection({40}, {{0, 10}});
    main.first = 90;
    printer_.weave.entries[0].pitch = 4;
    printer_.weave.entries[0].sections = {main};
    StartPage(1000);
    int32_t row = 0;
    ASSERT_EQ(PassPlan_SelectEntry(planner_, 0, &row), kQomaOk);
    EXPECT_EQ(row, 90);
    PassPlan_SetLimits(planner_, 100, -1);
    EXPECT_EQ(Markings(), (std::vector<uint8_t>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
    // The bottom limit clears nozzles at and below it.
    PassPlan_SetLimits(planner_, -1, 110);
    // Nozzle 5 sits on row 90 + 5 x 4 = 110, the limit itself, and is cleared. The first three
    // stay cleared although this call passes -1 for the top.
    EXPECT_EQ(Markings(), (std::vector<uint8_t>{0, 0, 0, 1, 1, 0, 0, 0, 0, 0}));
}

// A plane's offset is the negated row offset of the weave, and planes with equal offsets share a
// group. All first head rows are 7, so the expected start row does not depend on which of them is
// picked.
TEST_F(PassPlanTest, PlaneOffsetsAndGroups) {
    printer_.weave.rowOffsets = {0, 32, 32, 0};
    printer_.weave.firstHeadRow = {7, 7, 7, 7, 7};
    const int32_t first = StartPage(1000);
    EXPECT_EQ(first, 7);
    const int32_t expectedOffsets[] = {0, -32, -32, 0};
    const int32_t expectedGroups[] = {0, 1, 1, 0};
    for (int32_t plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(PassPlan_PlaneOffset(planner_, plane), expectedOffsets[plane]) << plane;
        EXPECT_EQ(PassPlan_PlaneGroup(planner_, plane), expectedGroups[plane]) << plane;
    }
    EXPECT_EQ(PassPlan_MinOffset(planner_), -32);
    EXPECT_EQ(PassPlan_InkRowOffset(planner_, 1), 32);
    // The last of 180 nozzles is 179 rows below the first at pitch 1; the 32 rows between the
    // planes are added, and one more turns the distance into a row count.
    EXPECT_EQ(PassPlan_HeadSpan(planner_), 179 + 32 + 1);
}

// Plane 0 stays at position 1000 while plane 1 takes the position of the case, so the correction
// scales with the difference between the two. Rounding is half away from zero in tenths of a row,
// hence +5 or -5 before the division by 10.
TEST(PassPlanCorrection, CorrectsOffsetsByPlanePosition) {
    struct Case {
        int16_t correction;
        uint16_t position;
        int32_t expectedOffset;  // of the plane whose position differs, the other at 1000
    };
    const Case cases[] = {
        {20, 500, 0},    // ((5000 x 20 / 1000) x 720 / 25400 + 5) / 10 = 0
        {127, 0, 0},     // (1270 x 720 / 25400 + 5) / 10 = 4 rows, the largest offset
        {-128, 0, -4},   // (-1280 x 720 / 25400 - 5) / 10 = -4
        {127, 1000, 0},  // no spread, no correction
    };
    for (const Case& c : cases) {
        TestClient client;
        TestPrinter printer;
        printer.weave.correctionEnabled = 1;
        printer.model.planePositions = {1000, c.position, 1000, 1000};
        printer.Install(client);
        const QomaMode mode{kTestMode, 0};
        QomaModel* model = nullptr;
        ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationD, &model), kQomaOk);
        QomaPassPlan* planner = nullptr;
        int16_t correction = c.correction;
        ASSERT_EQ(PassPlan_New(&client.callbacks, &correction, model, &planner), kQomaOk);
        const uint8_t colours[] = {0, 1};
        int32_t first = 0;
        ASSERT_EQ(PassPlan_StartPage(planner, 1000, 2, colours, 3, &first), kQomaOk);
        // Offsets are expressed relative to the largest, which stays 0. A correction of +4 rows on
        // plane 1 thus appears as -4 on plane 0, while a negative one appears on plane 1 itself.
        const int32_t expectedOther = c.correction == 127 && c.position == 0 ? -4 : 0;
        EXPECT_EQ(PassPlan_PlaneOffset(planner, 1), c.expectedOffset) << c.correction << " " << c.position;
        EXPECT_EQ(PassPlan_PlaneOffset(planner, 0), expectedOther) << c.correction << " " << c.position;
        PassPlan_Delete(planner);
        Model_Delete(model);
    }
}

// The fixture fills slot 0 only and marks the others -1, so slot 1 has no entry. Colour 9 is not
// in its plane list of 0, 1, 2 and 4, which makes the second page start fail.
TEST_F(PassPlanTest, SlotWithoutEntryAndMissingPlaneColour) {
    StartPage(1000);
    int32_t row = 0;
    EXPECT_EQ(PassPlan_SelectEntry(planner_, 1, &row), kQomaSlotWithoutEntry);
    const uint8_t colours[] = {0, 9};
    int32_t first = 0;
    EXPECT_EQ(PassPlan_StartPage(planner_, 1000, 2, colours, 3, &first), kQomaPlaneColourMissing);
}

}  // namespace

namespace {

// One weave entry with the plan it must produce. Only the passes named in `markings` are compared
// nozzle by nozzle, whereas `headRows` must match the complete walk.
struct PlanCase {
    const char* name;
    std::vector<SvSection> sections;
    std::array<std::vector<uint16_t>, 3> cycleC;
    int32_t bottom;
    // Pass counts in the order start, main, run-in, closing. They add up to the size of
    // `headRows`: 2 + 6 + 0 + 1 = 9 in the second case.
    std::array<int32_t, 4> lengths;
    std::vector<int32_t> headRows;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> markings;  // pass, markings of plane 0
};

// Plans of a five-nozzle head at pitch 2 (interleaved rows, a feed of 5 prints every row once).
TEST(PassPlanPlans, AuthoredEntries) {
    // Nozzle k prints head row + 2k, and the bottom row itself is not printed. In the first case
    // pass 4 stands at row 20 and reaches 20, 22, 24, 26 and 28; with the bottom at 24 only two
    // nozzles stay marked. In the second, the closing pass at row 31 drops 31 and 33, which the
    // main pass at row 25 already prints, and keeps 35, 37 and 39.
    const std::vector<PlanCase> cases = {
        {"single section",
         {Section(1, 0, 0, {5}, {{0, 5}})},
         {},
         24,
         {0, 5, 0, 0},
         {0, 5, 10, 15, 20},
         {{0, {1, 1, 1, 1, 1}}, {4, {1, 1, 0, 0, 0}}}},
        {"start, main and closing",
         {Section(0, 0, 1, {1}, {{0, 5}}), Section(1, 5, -10, {5}, {{0, 5}}),
          Section(5, 5, -1, {5}, {{0, 5}}), Section(2, -9, -1, {1}, {{0, 5}})},
         {},
         40,
         {2, 6, 0, 1},
         {0, 1, 5, 10, 15, 20, 25, 30, 31},
         // The second start pass leaves the rows of the first main pass to it; the closing pass prints
         // the rows the main passes no longer reach.
         {{0, {1, 1, 1, 1, 1}}, {1, {1, 1, 0, 0, 0}}, {2, {1, 1, 1, 1, 1}}, {8, {0, 0, 1, 1, 1}}}},
        {"cycle sections mark dot-phase rows",
         {Section(1, 0, 0, {5}, {{0, 5}}), Section(3, 0, 0, {5}, {{3, 5}}), Section(4, 0, 0, {5}, {{0, 1}})},
         {},
         24,
         {0, 5, 0, 0},
         {0, 5, 10, 15, 20},
         {{0, {3, 1, 1, 2, 2}}}},
        {"mask overlap with a pass of another phase B",
         [] {
             // The head row decides whether the mask applies: pass 2 at row 10 is marked 7
             // throughout, even for its rows 16 and 18, while pass 1 at row 5 keeps 1 although it
             // reaches row 13. The lambda is there because phaseB is set after Section has built
             // the record.
             SvSection mask = Section(7, 10, 14, {5}, {{0, 5}});
             mask.phaseB = {2};
             return std::vector<SvSection>{Section(1, 0, 0, {5}, {{0, 5}}), mask};
         }(),
         {},
         24,
         {0, 5, 0, 0},
         {0, 5, 10, 15, 20},
         {{1, {1, 1, 1, 1, 1}}, {2, {7, 7, 7, 7, 7}}}},
        {"run-in",
         {Section(1, 5, -10, {5}, {{0, 5}}), Section(6, -9, 0, {1}, {{0, 5}})},
         {{{1}, {1}, {0}}},
         40,
         {0, 6, 8, 0},
         {5, 10, 15, 20, 25, 30, 32, 33, 34, 35, 36, 37, 38, 39},
         // Run-in passes give up the rows the main passes print.
         {{6, {0, 0, 0, 0, 0}}, {7, {0, 1, 1, 1, 0}}, {9, {1, 1, 1, 0, 0}}}},
    };
    for (const PlanCase& c : cases) {
        TestClient client;
        TestPrinter printer;
        printer.model.nozzlesPerPlane = 5;
        printer.weave.entries[0].pitch = 2;
        printer.weave.entries[0].sections = c.sections;
        printer.weave.entries[0].cycleC = c.cycleC;
        printer.Install(client);
        const QomaMode mode{kTestMode, 0};
        QomaModel* model = nullptr;
        ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationD, &model), kQomaOk) << c.name;
        QomaPassPlan* planner = nullptr;
        int16_t correction = 0;
        ASSERT_EQ(PassPlan_New(&client.callbacks, &correction, model, &planner), kQomaOk);
        const uint8_t colours[] = {0};
        int32_t row = 0;
        ASSERT_EQ(PassPlan_StartPage(planner, c.bottom, 1, colours, 1, &row), kQomaOk);
        ASSERT_EQ(PassPlan_SelectEntry(planner, 0, &row), kQomaOk) << c.name;
        EXPECT_EQ(std::vector<int32_t>(planner->plan.lengths, planner->plan.lengths + 4),
                  std::vector<int32_t>(c.lengths.begin(), c.lengths.end()))
            << c.name;
        std::vector<int32_t> headRows;
        std::vector<std::vector<uint8_t>> markings;
        // Each pass is recorded before the planner is asked to move. NextPass raises the flag
        // without moving, so the last pass is already in the lists when the loop ends.
        for (bool end = false; !end;) {
            const QomaPass* pass = nullptr;
            int32_t count = 0, pitch = 0;
            ASSERT_EQ(PassPlan_GetPass(planner, 0, &pass, &count, &pitch), kQomaOk) << c.name;
            headRows.push_back(pass->headRow);
            markings.emplace_back(pass->markings, pass->markings + count);
            ASSERT_EQ(PassPlan_NextPass(planner, &row, &end), kQomaOk) << c.name;
            // Bounds the walk, so a planner that never raises the end flag fails here instead of
            // looping forever.
            ASSERT_LE(headRows.size(), 100u);
        }
        EXPECT_EQ(headRows, c.headRows) << c.name;
        for (const auto& [pass, expected] : c.markings) {
            ASSERT_LT(static_cast<size_t>(pass), markings.size()) << c.name;
            EXPECT_EQ(markings[static_cast<size_t>(pass)], expected) << c.name << " pass " << pass;
        }
        PassPlan_Delete(planner);
        Model_Delete(model);
        EXPECT_EQ(client.LiveBlocks(), 0u) << c.name;
    }
}

}  // namespace

namespace {

// SetUp runs before the test body and so before StartPage installs the printer. Five nozzles at
// pitch 2 with a feed of 5 keep the expected rows small.
class SingleSectionPlan : public PassPlanTest {
protected:
    void SetUp() override {
        printer_.model.nozzlesPerPlane = 5;
        printer_.weave.entries[0].pitch = 2;
        printer_.weave.entries[0].sections = {MainSection({5}, {{0, 5}})};
    }
};

// The meaning of Restart's row depends on the slot: with -1 it is the new page bottom and the
// current pass is kept, with a slot number it is the row where the plan begins again.
TEST_F(SingleSectionPlan, RestartsMoveThePlan) {
    StartPage(24);
    int32_t row = 0;
    bool end = false;
    ASSERT_EQ(PassPlan_SelectEntry(planner_, 0, &row), kQomaOk);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(PassPlan_NextPass(planner_, &row, &end), kQomaOk);
    EXPECT_EQ(row, 15);
    // The page grew: the plan reaches further down and the pass stays.
    ASSERT_EQ(PassPlan_Restart(planner_, -1, 60, &row), kQomaOk);
    EXPECT_EQ(row, 15);
    // Feeds of 5 give passes at 0, 5, ... 55 above a bottom of 60, twelve in all.
    EXPECT_EQ(planner_->plan.lengths[1], 12);
    // After blank rows the plan starts again at the given row.
    ASSERT_EQ(PassPlan_Restart(planner_, 0, 20, &row), kQomaOk);
    EXPECT_EQ(row, 20);
    ASSERT_EQ(PassPlan_NextPass(planner_, &row, &end), kQomaOk);
    EXPECT_EQ(row, 25);
    // A slot without an entry.
    EXPECT_EQ(PassPlan_Restart(planner_, 2, 30, &row), kQomaSlotWithoutEntry);
}

TEST_F(SingleSectionPlan, TailStartAndWindow) {
    StartPage(24);
    int32_t row = 0;
    ASSERT_EQ(PassPlan_SelectEntry(planner_, 0, &row), kQomaOk);
    // Starts as true so that the false expected below must have been written by the call.
    bool flag = true;
    ASSERT_EQ(PassPlan_TailStart(planner_, &row, &flag), kQomaOk);
    EXPECT_FALSE(flag);
    int32_t start = 0, length = 0;
    // Closing row 24; the window starts at the first pass at or below 24 - 2 x 4.
    ASSERT_EQ(PassPlan_TailWindow(planner_, &start, &length), kQomaOk);
    // The five nozzles span 2 x 4 = 8 rows, so the search begins at 24 - 8 = 16. The pass at 15 is
    // too high and the one at 20 is taken, leaving 24 - 20 = 4 rows.
    EXPECT_EQ(start, 20);
    EXPECT_EQ(length, 4);
}

// With planFlags at 2 the window begins at the first row of the only section, 0, and not at pass
// row 20 as in the test above, so it covers all 24 rows.
TEST_F(SingleSectionPlan, TailWindowFromTheLastSectionRow) {
    printer_.weave.planFlags = 2;
    StartPage(24);
    int32_t row = 0;
    ASSERT_EQ(PassPlan_SelectEntry(planner_, 0, &row), kQomaOk);
    int32_t start = 0, length = 0;
    ASSERT_EQ(PassPlan_TailWindow(planner_, &start, &length), kQomaOk);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 24);
}

}  // namespace
