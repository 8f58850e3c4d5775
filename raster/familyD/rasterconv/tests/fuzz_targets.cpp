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
void PrintPage(TestClient& client, int32_t variant) {
    TestJobArguments args;
    args.mode.variant = variant;
    args.geometry.pageRows = 200;
    QomaJob* job = nullptr;
    if (QOMA_StartJob(&job, &args.mode, &args.geometry, &args.options, &args.headSize, &client.callbacks) !=
        kQomaOk)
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

// Loads the model with resource `number` replaced by the input, for every variant; a load either
// succeeds or fails with a code, and either way leaves no block and no resource behind.
int LoadWith(uint32_t number, const uint8_t* data, size_t size) {
    TestClient client;
    TestPrinter().Install(client);
    client.resources[number].assign(data, data + size);
    for (int32_t variant = 0; variant < kQomaVariantCount; ++variant) {
        const QomaMode mode{kTestMode, variant};
        QomaModel* model = nullptr;
        if (Model_New(&mode, &client.callbacks, kQomaGenerationD, &model) == kQomaOk) {
            PlanPage(client, model);
            Model_Delete(model);
            if (variant == 2) PrintPage(client, variant);
        }
        if (client.LiveBlocks() != 0 || client.LiveResources() != 0) std::abort();
    }
    return 0;
}

// The generation-E reader: every variant either loads or fails with a code, leaving nothing behind.
int LoadWeaveEWith(const uint8_t* data, size_t size) {
    TestClient client;
    TestPrinterE().Install(client);
    client.resources[kTestWeave].assign(data, data + size);
    for (int32_t variant = 0; variant < kQomaVariantCount; ++variant) {
        const QomaMode mode{kTestMode, variant};
        QomaModel* model = nullptr;
        if (Model_New(&mode, &client.callbacks, kQomaGenerationE, &model) == kQomaOk) Model_Delete(model);
        if (client.LiveBlocks() != 0 || client.LiveResources() != 0) std::abort();
    }
    return 0;
}

}  // namespace

int FuzzSvWeaveE(const uint8_t* data, size_t size) {
    return LoadWeaveEWith(data, size);
}

int FuzzSvModelDefinition(const uint8_t* data, size_t size) {
    return LoadWith(256, data, size);
}

int FuzzSvInkTable(const uint8_t* data, size_t size) {
    return LoadWith(kTestInkTable, data, size);
}

int FuzzSvWeave(const uint8_t* data, size_t size) {
    return LoadWith(kTestWeave, data, size);
}
