// Fuzz entries of the text-configured colour engine's readers.

#include <string>
#include <vector>

#include "cm_ic_test_blocks.h"
#include "engine/cm_ic.h"
#include "engine/cm_ic_data.h"
#include "engine/mem.h"
#include "fuzz_targets.h"

int FuzzIcData(const uint8_t* data, size_t size) {
    IcDataRecord record;
    CmIcParseIcData(&record, {9, "Pro8", 720, 720}, data, size);
    CmIcParseIcData(&record, {9, "", 1440, 720}, data, size);
    return 0;
}

namespace {

// Creates the engine for the fixtures' job and runs its steps over the given blocks while it asks for them.
void RunEngine(const std::vector<std::vector<uint8_t>>& blocks) {
    MemInit();
    CmAdjustParam adjust = cm_ic_test::DefaultAdjust();
    adjust.balanceA = 30;  // runs the balance and the tone steps as well
    adjust.gamma = 180;
    CmParam cm{};
    cm.intent = kCmIntentTextConfigured;
    cm.adjustment = &adjust;
    const HalftoneParam param = cm_ic_test::Param();
    CmIcEngine* engine = nullptr;
    int32_t next = 0;
    if (CmIcNew(&cm, &param, 0, &next, &engine) != kHtOk) return;
    for (const auto& block : blocks) {
        const uint8_t empty = 0;
        if (CmIcSetResource(engine, block.empty() ? &empty : block.data(), block.size(), &next) != kHtOk ||
            next == -1) {
            break;
        }
    }
    CmIcDelete(engine);
}

std::vector<uint8_t> HeaderBytes() {
    const std::string text = cm_ic_test::HeaderTable({"100 500 600 701"});
    return {text.begin(), text.end()};
}

}  // namespace

int FuzzIcHeaderTable(const uint8_t* data, size_t size) {
    RunEngine({std::vector<uint8_t>(data, data + size), cm_ic_test::ColourTable()});
    return 0;
}

int FuzzIcColourTable(const uint8_t* data, size_t size) {
    RunEngine({HeaderBytes(), std::vector<uint8_t>(data, data + size)});
    return 0;
}
