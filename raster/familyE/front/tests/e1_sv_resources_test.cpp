// The interleave resources HalftoneE1 ships, as rescomp built them into its resource folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rasterconv/pass_plan.h"
#include "sv_fixture.h"

namespace {

// The mode numbers of PrintSettings.ini: 720 x 720, 1440 x 720, 720 x 1440, 1440 x 1440, 2880 x 1440.
constexpr int32_t kShippedModes[] = {1, 2, 3, 4, 5};

void InstallShippedResources(TestClient& client) {
    for (uint32_t number : {0x100u, 0x101u, 0x201u, 0x202u, 0x203u, 0x204u, 0x205u}) {
        char name[24];
        snprintf(name, sizeof name, "/SV/Brn%x.bin", number);
        std::ifstream in(std::string(E1_RESOURCES) + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        client.resources[number].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
}

// Every shipped mode starts a generation-E job, and its weave plans a page on which each row above the
// bottom row is printed by exactly one nozzle of one pass.
TEST(E1SvResources, EveryModeStartsAJobAndPrintsEveryRowOnce) {
    for (int32_t modeNumber : kShippedModes) {
        SCOPED_TRACE(modeNumber);
        TestClient client;
        InstallShippedResources(client);
        const QomaMode mode{modeNumber, 2};
        const QomaGeometry geometry{100, 2000, 8, 0};
        int8_t perPlane[16] = {};
        const QomaOptions options{0, 0, perPlane, 0};
        QomaHeadSize headSize{};
        QomaJob* job = nullptr;
        ASSERT_EQ(Qoma_StartJobOf(kQomaGenerationE, &job, &mode, &geometry, &options, &headSize, &client.callbacks),
                  kQomaOk);
        QOMA_EndJob(job);

        QomaModel* model = nullptr;
        ASSERT_EQ(Model_New(&mode, &client.callbacks, kQomaGenerationE, &model), kQomaOk);
        QomaPassPlan* planner = nullptr;
        int16_t correction = 0;
        ASSERT_EQ(PassPlan_New(&client.callbacks, &correction, model, &planner), kQomaOk);
        EXPECT_EQ(PassPlan_HeadSpan(planner), static_cast<int32_t>(model->head->ringHeight));
        const int32_t bottom = 1000;
        const uint8_t colours[] = {0, 16};
        int32_t row = 0;
        ASSERT_EQ(PassPlan_StartPage(planner, bottom, 2, colours, 3, &row), kQomaOk);
        ASSERT_EQ(PassPlan_SelectEntry(planner, 0, &row), kQomaOk);
        const std::vector<int> printed = PrintedRowCounts(planner, 1, bottom);
        ASSERT_EQ(printed.size(), static_cast<size_t>(bottom));
        for (int32_t r = 0; r < bottom; ++r) ASSERT_EQ(printed[static_cast<size_t>(r)], 1) << r;
        PassPlan_Delete(planner);
        Model_Delete(model);
        EXPECT_EQ(client.LiveBlocks(), 0u);
    }
}

}  // namespace
