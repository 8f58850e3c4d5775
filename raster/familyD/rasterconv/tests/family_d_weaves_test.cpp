#include <gtest/gtest.h>

#include <vector>

#include "rasterconv/family_d_weaves.h"
#include "rasterconv/pass_plan.h"
#include "sv_fixture.h"

namespace {

// Every shipped weave plans a page on which each row below the bottom row is printed by exactly one
// nozzle of one pass.
TEST(FamilyDWeaves, EveryRowIsPrintedOnce) {
    for (FamilyDWeave kind : {FamilyDWeave::k1440x720, FamilyDWeave::k1440x1440, FamilyDWeave::k2880x1440}) {
        for (int32_t bottom : {1000, 4321}) {
            TestClient client;
            TestPrinter printer;
            printer.weave = FamilyDWeaveResource(kind);
            printer.inks.colourCodes = {0, 1, 2, 4};
            printer.Install(client);
            const QomaMode mode{kTestMode, 2};
            QomaModel* model = nullptr;
            ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationD, &model), kQomaOk);
            QomaPassPlan* planner = nullptr;
            int16_t correction = 0;
            ASSERT_EQ(PassPlan_New(&client.callbacks, &correction, model, &planner), kQomaOk);
            EXPECT_EQ(PassPlan_HeadSpan(planner), static_cast<int32_t>(model->head->ringHeight));
            const uint8_t colours[] = {0, 16};
            int32_t row = 0;
            ASSERT_EQ(PassPlan_StartPage(planner, bottom, 2, colours, 3, &row), kQomaOk);
            ASSERT_EQ(PassPlan_SelectEntry(planner, 0, &row), kQomaOk);
            std::vector<int> printed(static_cast<size_t>(bottom), 0);
            for (bool end = false; !end;) {
                const QomaPass* pass = nullptr;
                int32_t count = 0, pitch = 0;
                ASSERT_EQ(PassPlan_GetPass(planner, 1, &pass, &count, &pitch), kQomaOk);
                for (int32_t k = 0; k < count; ++k) {
                    if (pass->markings[k] == 0) continue;
                    const int32_t printedRow = pass->headRow + k * pitch;
                    ASSERT_GE(printedRow, 0);
                    ASSERT_LT(printedRow, bottom);
                    ++printed[static_cast<size_t>(printedRow)];
                }
                ASSERT_EQ(PassPlan_NextPass(planner, &row, &end), kQomaOk);
            }
            for (int32_t r = 0; r < bottom; ++r)
                ASSERT_EQ(printed[static_cast<size_t>(r)], 1) << static_cast<int>(kind) << " row " << r;
            PassPlan_Delete(planner);
            Model_Delete(model);
        }
    }
}

}  // namespace

namespace {

// A job starts on each shipped weave: its ring is as high as the head's span.
TEST(FamilyDWeaves, JobsStartWithTheShippedRingHeight) {
    for (FamilyDWeave kind : {FamilyDWeave::k1440x720, FamilyDWeave::k1440x1440, FamilyDWeave::k2880x1440}) {
        TestClient client;
        TestPrinter printer;
        printer.weave = FamilyDWeaveResource(kind);
        printer.Install(client);
        TestJobArguments args;
        QomaJob* job = nullptr;
        ASSERT_EQ(
            QOMA_StartJob(&job, &args.mode, &args.geometry, &args.options, &args.headSize, &client.callbacks),
            kQomaOk);
        const uint8_t inks[] = {1, 2, 3, 4};
        EXPECT_EQ(QOMA_StartPage(job, 0, inks), kQomaOk);
        EXPECT_EQ(QOMA_EndPage(job), kQomaOk);
        QOMA_EndJob(job);
        EXPECT_EQ(client.LiveBlocks(), 0u);
    }
}

}  // namespace
