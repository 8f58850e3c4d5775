/*
 * Checks the pass planner against small hand-built weave tables and compares its results with
 * numbers worked out by hand. A test fills in the weave of the shared printer fixture first, then
 * StartPage builds a model and a planner from it and opens a page. Tests that look at passes or at
 * a restart next select a weave entry, while the span and plan-end tests query the planner
 * straight after StartPage. Table-driven tests rebuild model and planner for each case, so no
 * planner state leaks from one case to the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rasterconv/pass_plan.h"
#include "sv_fixture.h"

namespace {

class PassPlanETest : public testing::Test {
protected:
    // Five records make 0 to 4 the valid mask-set indices, and the lists below go up to 4; a test
    // naming a higher index needs more records here.
    void SetUp() override {
        printer_.weave.entries[0].pitch = 2;
        // Records for the sections' mask-index lists to name.
        printer_.weave.maskSets.assign(5, SvMaskSet{});
    }
    // Call this after the weave is filled in. The ASSERTs return from this helper only, not from
    // the test, which is why the loops check HasFatalFailure afterwards.
    void StartPage(int32_t bottom = 24) {
        printer_.Install(client_);
        const QomaMode mode{kTestMode, 0};
        ASSERT_EQ(Model_New(&mode, &client_.callbacks, kQomaGenerationE, &model_), kQomaOk);
        ASSERT_EQ(PassPlan_New(&client_.callbacks, &correction_, model_, &planner_), kQomaOk);
        const uint8_t colours[] = {0, 1, 2, 4};
        int32_t firstHeadRow = 0;
        ASSERT_EQ(PassPlan_StartPage(planner_, bottom, 4, colours, 0x0F, &firstHeadRow), kQomaOk);
    }
    // The planner goes first because it was created from the model. The loops also call this by
    // hand, and in their first round both pointers are still null, so both delete functions have
    // to accept null.
    void TearDown() override {
        PassPlan_Delete(planner_);
        Model_Delete(model_);
        EXPECT_EQ(client_.LiveBlocks(), 0u);
    }
    // Moves to pass n of the plan and returns plane 0's markings and mask-set indices.
    void PassAt(int32_t n, std::vector<uint8_t>* markings, std::vector<int16_t>* indices) {
        // With n = 0 nothing advances and the current pass is read. If a step fails, the vectors
        // stay as the caller passed them, here empty, so the comparisons after it fail too.
        int32_t row = 0;
        bool end = false;
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(PassPlan_NextPass(planner_, &row, &end), kQomaOk);
        const QomaPass* pass = nullptr;
        int32_t count = 0, pitch = 0;
        ASSERT_EQ(PassPlan_GetPass(planner_, 0, &pass, &count, &pitch), kQomaOk);
        markings->assign(pass->markings, pass->markings + count);
        indices->assign(pass->maskIndices, pass->maskIndices + count);
    }

    TestClient client_;
    TestPrinterE printer_;
    int16_t correction_ = 0;
    // Both pointers are owned by the fixture, set in StartPage and released in TearDown.
    QomaModel* model_ = nullptr;
    QomaPassPlan* planner_ = nullptr;
};

// A main section with cycle sections of kinds 3 and 4 on a five-nozzle head at pitch 2: the planner
// flags change their markings, and nozzles keep the mask-set index of the section that marked them.
TEST_F(PassPlanETest, CycleMarkingsFollowThePlannerFlags) {
    struct Case {
        const char* name;
        uint16_t flags;
        std::vector<int16_t> mainList;
        int32_t pass;
        std::vector<uint8_t> markings;
        std::vector<int16_t> indices;
    };
    // Nozzle ranges exclude their end: {3, 5} is nozzles 3 and 4, {0, 1} is nozzle 0 alone. The
    // main section marks all five with 1, then kind 4 re-marks nozzle 0 and kind 3 re-marks 3 and
    // 4, which gives {3, 1, 1, 2, 2} in pass 1. The index stays 2 even on re-marked nozzles.
    const Case cases[] = {
        {"below a feed group kind 3 prints plainly", 0, {2}, 0, {3, 1, 1, 1, 1}, {2, 2, 2, 2, 2}},
        {"after a feed group kind 3 marks 2", 0, {2}, 1, {3, 1, 1, 2, 2}, {2, 2, 2, 2, 2}},
        {"flag bit 0: kind 4 marks 1", kQomaPlanCycleWait, {2}, 1, {1, 1, 1, 2, 2}, {2, 2, 2, 2, 2}},
        {"flag bit 1: kind 3 cycle-marks 0", kQomaPlanCycleContinue, {2}, 1, {3, 1, 1, 0, 0}, {2, 2, 2, 2, 2}},
        {"a section without a list keeps -1", 0, {}, 1, {3, 1, 1, 2, 2}, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // Without the reset, the fixture's own TearDown would delete the same objects again if the
        // next StartPage failed early.
        planner_ = nullptr;
        model_ = nullptr;
        SvSection main = Section(1, 0, 0, {5}, {{0, 5}});
        main.maskIndices = c.mainList;
        printer_.weave.entries[0].sections = {main, Section(3, 0, 0, {5}, {{3, 5}}),
                                              Section(4, 0, 0, {5}, {{0, 1}})};
        StartPage();
        ASSERT_FALSE(HasFatalFailure());
        int32_t row = 0;
        ASSERT_EQ(PassPlan_SelectEntry(planner_, 0, &row), kQomaOk);
        PassPlan_SetFlag(planner_, c.flags, true);
        std::vector<uint8_t> markings;
        std::vector<int16_t> indices;
        PassAt(c.pass, &markings, &indices);
        EXPECT_EQ(markings, c.markings);
        EXPECT_EQ(indices, c.indices);
    }
    // These run after the loop and so read the planner of the last case, one pass into its plan.
    EXPECT_EQ(PassPlan_Kind1Length(planner_), 1);
    EXPECT_EQ(PassPlan_Kind3Span(planner_, 7), 2);
    EXPECT_EQ(PassPlan_SectionStartRow(planner_, 0), 3);
    EXPECT_EQ(PassPlan_SectionEndRow(planner_, 0), 0);
}

// The mask-set index of a feed step goes to the nozzles that step prints.
TEST_F(PassPlanETest, EachFeedStepGivesItsOwnIndex) {
    // Pass 1 is the second feed step, so only nozzles 3 and 4 print, with index 1. Nozzles 0 to 2
    // fall back to marking 0 and index -1; index 4 of the first step must not linger.
    SvSection main = Section(1, 0, 0, {3, 2}, {{0, 3}, {3, 5}});
    main.maskIndices = {4, 1};
    printer_.weave.entries[0].sections = {main};
    StartPage();
    int32_t row = 0;
    ASSERT_EQ(PassPlan_SelectEntry(planner_, 0, &row), kQomaOk);
    std::vector<uint8_t> markings;
    std::vector<int16_t> indices;
    PassAt(1, &markings, &indices);
    EXPECT_EQ(markings, (std::vector<uint8_t>{0, 0, 0, 1, 1}));
    EXPECT_EQ(indices, (std::vector<int16_t>{-1, -1, -1, 1, 1}));
}

// Slot 1 restarts move the plan down only; a move up is the first section's alone, and a gap found at
// row 0 puts the first section at the smallest plane offset. Positions counted from the page bottom
// (negative) never move; the main part starts at the kind-1 section's first head position.
TEST_F(PassPlanETest, RestartOfSlotOne) {
    struct Case {
        const char* name;
        int32_t row;
        bool gapAtFirstRow;
        int32_t first0;
        int32_t first1;
    };
    const Case cases[] = {
        {"(1, -4) moves the first section", -4, false, 6 - 4, 11},
        {"(1, 4) moves every non-negative position", 4, false, 6 + 4, 11 + 4},
        {"a gap at row 0", 4, true, -8, 11 + 4},
    };
    printer_.weave.rowOffsets = {0, 8, 8, 0};
    // Slots 0 and 1 both name entry 0, so the restart works on the same sections. Every row gets
    // the same slots, which makes the result independent of the row the mode picks.
    for (auto& slots : printer_.weave.slots) slots = {0, 0, -1, -1};
    printer_.weave.entries[0].sections = {Section(0, 6, 9, {1}, {{0, 5}}), Section(1, 11, 0, {5}, {{0, 5}}),
                                          Section(5, 5, -1, {5}, {{0, 5}}), Section(2, -9, -1, {1}, {{0, 5}})};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        planner_ = nullptr;
        model_ = nullptr;
        StartPage(100);
        ASSERT_FALSE(HasFatalFailure());
        int32_t row = 0;
        ASSERT_EQ(PassPlan_SelectEntry(planner_, 0, &row), kQomaOk);
        EXPECT_EQ(PassPlan_MainStart(planner_), 11);
        PassPlan_SetFlag(planner_, kQomaPlanGapAtFirstRow, c.gapAtFirstRow);
        // With row 4 the first section goes from 6 to 10 and the second from 11 to 15. With row -4
        // only the first moves, to 2. The section given as -9 stays at 91 throughout, although its
        // resolved position is no longer negative.
        ASSERT_EQ(PassPlan_Restart(planner_, 1, c.row, &row), kQomaOk);
        EXPECT_EQ(planner_->plan.sections[0].first, c.first0);
        EXPECT_EQ(planner_->plan.sections[1].first, c.first1);
        EXPECT_EQ(planner_->plan.sections[3].first, 100 - 9);  // the plan resolves it from the bottom
        EXPECT_EQ(PassPlan_MainStart(planner_), c.first1);
        // The restart uses up the gap flag, so it is clear afterwards even in the case that set
        // it.
        EXPECT_EQ(planner_->plan.flags & kQomaPlanGapAtFirstRow, 0);
    }
}

// The head is measured with slot 0's pitch and the colour-split multiplier.
TEST_F(PassPlanETest, HeadAndTailSpansWithTheMultiplier) {
    printer_.weave.rowOffsets = {0, 8, 8, 0};
    printer_.weave.entries[0].pitch = 1;
    SvWeaveEntry second = printer_.weave.entries[0];
    second.pitch = 2;
    printer_.weave.entries.push_back(second);
    // Slot 0 names the entry with pitch 2 and slot 1 the one with pitch 1, so using the wrong slot
    // shows up in the spans.
    for (auto& slots : printer_.weave.slots) slots = {1, 0, -1, -1};
    StartPage(1000);
    int32_t negatedSpread = 0;
    // 359 is 180 * 2 - 1, so the span is 718 + 8 + 1 = 727; pitch 1 would give 368. With
    // multiplier 1 the factor drops to 179 and the span to 367.
    EXPECT_EQ(PassPlan_HeadSpan(planner_, 2, &negatedSpread), 2 * 359 + 8 + 1);
    EXPECT_EQ(negatedSpread, -8);
    EXPECT_EQ(PassPlan_HeadSpan(planner_, 1), 2 * 179 + 8 + 1);
    EXPECT_EQ(PassPlan_TailSpan(planner_, 2), 2 * 359 + 8 + 1);
}

TEST_F(PassPlanETest, PlanEndFromTheClosingSectionsOfSlotThree) {
    struct Case {
        const char* name;
        uint32_t closingOverride;
        bool closingSection;
        int32_t planEnd;
    };
    // The section at -9 resolves to 991 on a page ending at 1000, and one more gives 992. An
    // override of 5 gives 1005 instead, although the closing section is still there.
    const Case cases[] = {
        {"closing sections", 0, true, 1000 - 9 + 1},
        {"override", 5, true, 1005},
        {"no closing section", 0, false, 1000 - 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        planner_ = nullptr;
        model_ = nullptr;
        SvWeaveEntry closing = printer_.weave.entries[0];
        if (c.closingSection) closing.sections.push_back(Section(2, -9, -1, {1}, {{0, 5}}));
        // Drops the closing entry of the previous case, so the new one lands at index 1 again,
        // where slot 3 points. Without this, slot 3 would keep naming the first case's entry.
        printer_.weave.entries.resize(1);
        printer_.weave.entries.push_back(closing);
        for (auto& slots : printer_.weave.slots) slots = {0, -1, -1, 1};
        for (SvVariant& variant : printer_.weave.variants) variant.closingOverride = c.closingOverride;
        StartPage(1000);
        PassPlan_ComputePlanEnd(planner_);
        EXPECT_EQ(PassPlan_PlanEnd(planner_), c.planEnd);
    }
}

}  // namespace
