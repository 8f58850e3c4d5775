#include "fuzz_targets.h"

#include <cstdlib>
#include <vector>

#include "rasterconv/model.h"
#include "rasterconv/pass_plan.h"
#include "sv_fixture.h"

namespace {

// Plans the first passes of a page on a loaded model, so that the planner meets every weave the
// reader accepts.
void PlanPage(TestClient& client, const QomaModel* model) {
    QomaPassPlan* planner = nullptr;
    int16_t correction = 20;
    if (PassPlan_New(&client.callbacks, &correction, model, &planner) != kQomaOk) return;
    const QomaWeaveTable* weave = Model_GetWeaveTable(model);
    uint8_t colours[kQomaMaxPlanes] = {};
    const int32_t planes = weave->planeCount < 4 ? weave->planeCount : 4;
    for (int32_t p = 0; p < planes; ++p) colours[p] = weave->planeList[p];
    int32_t row = 0;
    if (PassPlan_StartPage(planner, 700, planes, colours, 0x0F, &row) == kQomaOk &&
        PassPlan_SelectEntry(planner, 0, &row) == kQomaOk) {
        bool end = false;
        for (int pass = 0; pass < 64 && !end; ++pass) {
            const QomaPass* record = nullptr;
            int32_t count = 0, pitch = 0;
            if (PassPlan_GetPass(planner, 0, &record, &count, &pitch) != kQomaOk) break;
            if (PassPlan_NextPass(planner, &row, &end) != kQomaOk) break;
        }
        int32_t start = 0, length = 0;
        PassPlan_TailWindow(planner, &start, &length);
        bool flag = false;
        PassPlan_TailStart(planner, &row, &flag);
        PassPlan_Restart(planner, 3, 0, &row);
    }
    PassPlan_Delete(planner);
}

// Runs a small page through the job with every table the resources build: shift tables, masks,
// converters and emitters.
void PrintPage(TestClient& client, QomaGeneration generation, int32_t variant) {
    TestJobArguments args;
    args.mode.variant = variant;
    args.geometry.pageRows = 200;
    QomaJob* job = nullptr;
    if (Qoma_StartJobOf(generation, &job, &args.mode, &args.geometry, &args.options, &args.headSize,
                        &client.callbacks) != kQomaOk)
        return;
    const uint8_t inks[] = {1, 2, 3, 4};
    if (QOMA_StartPage(job, 13, inks) == kQomaOk) {
        std::vector<uint8_t> line(static_cast<size_t>(4 * args.geometry.bytesPerRow));
        for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i % 7 == 0 ? i : 0);
        const uint8_t* lines[2] = {line.data(), line.data()};
        for (int32_t row = 0; row < 200; row += 37) {
            const QomaLineBlock block{lines, args.geometry.bytesPerRow, 2, row};
            if (QOMA_DrawData(job, &block) != kQomaOk) break;
        }
        QOMA_EndPage(job);
    }
    QOMA_EndJob(job);
}

// The variant whose page is printed: generation D's variant 2, and generation E's variant 3, which
// keeps colour/monochrome switching on.
int32_t PrintedVariant(QomaGeneration generation) {
    return generation == kQomaGenerationE ? 3 : 2;
}

constexpr uint32_t kFuzzLargestAlloc = 64u << 20;

// Loads the model with resource `number` replaced by the input, for every variant; a load either
// succeeds or fails with a code, and either way leaves no block and no resource behind.
int LoadWith(QomaGeneration generation, uint32_t number, const uint8_t* data, size_t size) {
    TestClient client;
    // A forged head may ask for a line ring of gigabytes: the host hands out what a real page needs
    // and refuses more, and the load must end with its code.
    client.largestAlloc = kFuzzLargestAlloc;
    InstallFuzzPrinter(generation, client);
    client.resources[number].assign(data, data + size);
    for (int32_t variant = 0; variant < kQomaVariantCount; ++variant) {
        const QomaMode mode{kTestMode, variant};
        QomaModel* model = nullptr;
        if (Model_New(&mode, &client.callbacks, generation, &model) == kQomaOk) {
            PlanPage(client, model);
            Model_Delete(model);
            if (variant == PrintedVariant(generation)) PrintPage(client, generation, variant);
        }
        if (client.LiveBlocks() != 0 || client.LiveResources() != 0) std::abort();
    }
    return 0;
}

}  // namespace

void InstallFuzzPrinter(QomaGeneration generation, TestClient& client) {
    if (generation != kQomaGenerationE) {
        TestPrinter().Install(client);
        return;
    }
    TestPrinterE().Install(client);
    // The shipped generation-E head names weave 0x201 for mode 1; the test weave stands in for it.
    client.resources[kShippedModeOneWeave] = client.resources[kTestWeave];
}

int FuzzSvModelDefinition(const uint8_t* data, size_t size) {
    return LoadWith(kQomaGenerationD, kQomaModelDefinitionNumber, data, size);
}

int FuzzSvInkTable(const uint8_t* data, size_t size) {
    return LoadWith(kQomaGenerationD, kTestInkTable, data, size);
}

int FuzzSvWeave(const uint8_t* data, size_t size) {
    return LoadWith(kQomaGenerationD, kTestWeave, data, size);
}

int FuzzSvModelDefinitionE(const uint8_t* data, size_t size) {
    return LoadWith(kQomaGenerationE, kQomaModelDefinitionNumber, data, size);
}

int FuzzSvInkTableE(const uint8_t* data, size_t size) {
    return LoadWith(kQomaGenerationE, kTestInkTable, data, size);
}

int FuzzSvWeaveE(const uint8_t* data, size_t size) {
    return LoadWith(kQomaGenerationE, kTestWeave, data, size);
}
