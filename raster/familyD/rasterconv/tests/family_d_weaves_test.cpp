// The SV resources the family-D plug-ins ship, as rescomp built them into the installation folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rasterconv/pass_plan.h"
#include "sv_fixture.h"

namespace {

// The print modes of the family-D plug-ins: 1440 x 720 (115 and 118), 1440 x 1440 and 2880 x 1440.
constexpr int32_t kShippedModes[] = {115, 118, 128, 160};

void InstallShippedResources(TestClient& client) {
    for (uint32_t number : {0x100u, 0x101u, 0x201u, 0x202u, 0x203u}) {
        char name[16];
        snprintf(name, sizeof name, "/%x.bin", number);
        std::ifstream in(std::string(FAMILY_D_SV_RESOURCES) + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        client.resources[number].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
}

// Every shipped weave plans a page on which each row above the bottom row is printed by exactly one
// nozzle of one pass.
TEST(FamilyDWeaves, EveryRowIsPrintedOnce) {
    for (int32_t modeNumber : kShippedModes) {
        for (int32_t bottom : {1000, 4321}) {
            TestClient client;
            InstallShippedResources(client);
            const QomaMode mode{modeNumber, 2};
            QomaModel* model = nullptr;
            ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationD, &model), kQomaOk) << modeNumber;
            QomaPassPlan* planner = nullptr;
            int16_t correction = 0;
            ASSERT_EQ(PassPlan_New(&client.callbacks, &correction, model, &planner), kQomaOk);
            EXPECT_EQ(PassPlan_HeadSpan(planner), static_cast<int32_t>(model->head->ringHeight));
            const uint8_t colours[] = {0, 16};
            int32_t row = 0;
            ASSERT_EQ(PassPlan_StartPage(planner, bottom, 2, colours, 3, &row), kQomaOk);
            ASSERT_EQ(PassPlan_SelectEntry(planner, 0, &row), kQomaOk);
            const std::vector<int> printed = PrintedRowCounts(planner, 1, bottom);
            ASSERT_EQ(printed.size(), static_cast<size_t>(bottom)) << modeNumber;
            for (int32_t r = 0; r < bottom; ++r)
                ASSERT_EQ(printed[static_cast<size_t>(r)], 1) << "mode " << modeNumber << " row " << r;
            PassPlan_Delete(planner);
            Model_Delete(model);
        }
    }
}

// The printer knows its inks by these colour codes: the plug-in's ink ids 1, 2, 3, 0, 4, 5, 7 and 11
// (cyan, magenta, yellow, black, light cyan, light magenta, light black, light-light black) must reach it
// under them. And a raster block's rows are neighbouring nozzles, so the vertical raster resolution the
// printer is told is the row resolution over the nozzle pitch, not the row resolution itself.
TEST(FamilyDWeaves, InksAndRasterResolutionAreThePrintersOwn) {
    const uint8_t inkIds[] = {1, 2, 3, 0, 4, 5, 7, 11};
    const uint8_t printerCodes[] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};
    for (int32_t modeNumber : kShippedModes) {
        TestClient client;
        InstallShippedResources(client);
        const QomaMode mode{modeNumber, 2};
        QomaModel* model = nullptr;
        ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationD, &model), kQomaOk) << modeNumber;
        const QomaHeadTable& head = *model->head;
        for (size_t i = 0; i < std::size(inkIds); ++i) {
            const uint8_t* id = std::find(head.inkIds, head.inkIds + head.inkCount, inkIds[i]);
            ASSERT_NE(id, head.inkIds + head.inkCount) << int{inkIds[i]};
            EXPECT_EQ(head.inkCodes[id - head.inkIds], printerCodes[i])
                << "mode " << modeNumber << " ink " << int{inkIds[i]};
        }
        ASSERT_GT(model->weave->entryCount, 0u);
        EXPECT_EQ(model->command->vResolution * model->weave->entries[0].pitch, model->weave->rowResolution)
            << modeNumber;
        Model_Delete(model);
    }
}

// A job of each shipped mode starts, takes the plug-in's eight ink ids and frees everything at its end.
TEST(FamilyDWeaves, JobsRunOnTheShippedResources) {
    for (int32_t modeNumber : kShippedModes) {
        TestClient client;
        InstallShippedResources(client);
        TestJobArguments args;
        args.mode.modeNumber = modeNumber;
        args.geometry.planeCount = 8;
        QomaJob* job = nullptr;
        ASSERT_EQ(
            QOMA_StartJob(&job, &args.mode, &args.geometry, &args.options, &args.headSize, &client.callbacks),
            kQomaOk)
            << modeNumber;
        const uint8_t inks[] = {1, 2, 3, 0, 4, 5, 7, 11};
        EXPECT_EQ(QOMA_StartPage(job, 0, inks), kQomaOk);
        EXPECT_EQ(QOMA_EndPage(job), kQomaOk);
        QOMA_EndJob(job);
        EXPECT_EQ(client.LiveBlocks(), 0u);
        EXPECT_EQ(client.LiveResources(), 0);
    }
}

}  // namespace
