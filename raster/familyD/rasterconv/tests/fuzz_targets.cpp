#include "fuzz_targets.h"

#include <cstdlib>

#include "rasterconv/model.h"
#include "sv_fixture.h"

namespace {

// Loads the model with resource `number` replaced by the input, for every variant; a load either
// succeeds or fails with a code, and either way leaves no block and no resource behind.
int LoadWith(uint32_t number, const uint8_t* data, size_t size) {
    TestClient client;
    TestPrinter().Install(client);
    client.resources[number].assign(data, data + size);
    for (int32_t variant = 0; variant < kQomaVariantCount; ++variant) {
        const QomaMode mode{kTestMode, variant};
        QomaModel* model = nullptr;
        if (Model_New(&mode, &client.callbacks, kQomaGenerationD, &model) == kQomaOk) Model_Delete(model);
        if (client.LiveBlocks() != 0 || client.LiveResources() != 0) std::abort();
    }
    return 0;
}

}  // namespace

int FuzzSvModelDefinition(const uint8_t* data, size_t size) {
    return LoadWith(256, data, size);
}

int FuzzSvInkTable(const uint8_t* data, size_t size) {
    return LoadWith(kTestInkTable, data, size);
}

int FuzzSvWeave(const uint8_t* data, size_t size) {
    return LoadWith(kTestWeave, data, size);
}
