#include <gtest/gtest.h>

#include <vector>

#include "rasterconv/pass_plan.h"
#include "sv_fixture.h"

namespace {

class PassPlanTest : public testing::Test {
protected:
    // Loads the printer, creates the planner and starts a page whose last printable row is `bottom`.
    int32_t StartPage(int32_t bottom, std::vector<uint8_t> colours = {0, 1, 2, 4}) {
        printer_.Install(client_);
        const QomaMode mode{kTestMode, 0};
        EXPECT_EQ(Model_New(&mode, &client_.callbacks, kQomaGenerationD, &model_), kQomaOk);
        if (model_ == nullptr) return -1;
        EXPECT_EQ(PassPlan_New(&client_.callbacks, &correction_, model_, &planner_), kQomaOk);
        int32_t firstHeadRow = 0;
        EXPECT_EQ(PassPlan_StartPage(planner_, bottom, static_cast<int32_t>(colours.size()), colours.data(),
                                     0x0F, &firstHeadRow),
                  kQomaOk);
        return firstHeadRow;
    }
    void TearDown() override {
        PassPlan_Delete(planner_);
        Model_Delete(model_);
        EXPECT_EQ(client_.LiveBlocks(), 0u);
    }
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
    EXPECT_EQ(Markings(), (std::vector<uint8_t>{0, 0, 0, 1, 1, 0, 0, 0, 0, 0}));
}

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
    EXPECT_EQ(PassPlan_HeadSpan(planner_), 179 + 32 + 1);
}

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
        const int32_t expectedOther = c.correction == 127 && c.position == 0 ? -4 : 0;
        EXPECT_EQ(PassPlan_PlaneOffset(planner, 1), c.expectedOffset) << c.correction << " " << c.position;
        EXPECT_EQ(PassPlan_PlaneOffset(planner, 0), expectedOther) << c.correction << " " << c.position;
        PassPlan_Delete(planner);
        Model_Delete(model);
    }
}

TEST_F(PassPlanTest, SlotWithoutEntryAndMissingPlaneColour) {
    StartPage(1000);
    int32_t row = 0;
    EXPECT_EQ(PassPlan_SelectEntry(planner_, 1, &row), kQomaSlotWithoutEntry);
    const uint8_t colours[] = {0, 9};
    int32_t first = 0;
    EXPECT_EQ(PassPlan_StartPage(planner_, 1000, 2, colours, 3, &first), kQomaPlaneColourMissing);
}

}  // namespace
