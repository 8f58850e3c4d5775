// Fuzz entries of the text-configured colour engine's readers.

#include <cstring>
#include <string>
#include <vector>

#include "cm_ic_test_blocks.h"
#include "engine/cm_ic.h"
#include "engine/cm_ic_data.h"
#include "engine/ht2_object.h"
#include "engine/mem.h"
#include "fuzz_targets.h"

// Parses the same bytes for a named and for an empty ink set, and at two resolutions, so that
// different conversion and mode lines can match. The statuses are ignored because refusing an
// input is a normal outcome.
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
        // An empty vector may return a null data pointer, so a real byte's address is passed with
        // size 0.
        const uint8_t empty = 0;
        if (CmIcSetResource(engine, block.empty() ? &empty : block.data(), block.size(), &next) != kHtOk ||
            next == -1) {
            break;
        }
    }
    // Reached after a refusal as well as after a normal finish, so the engine is released on both
    // paths.
    CmIcDelete(engine);
}

std::vector<uint8_t> HeaderBytes() {
    const std::string text = cm_ic_test::HeaderTable({"100 500 600 701"});
    return {text.begin(), text.end()};
}

}  // namespace

// A valid colour table follows the fuzzed header, so a header that is accepted drives the later
// steps too.
int FuzzIcHeaderTable(const uint8_t* data, size_t size) {
    RunEngine({std::vector<uint8_t>(data, data + size), cm_ic_test::ColourTable()});
    return 0;
}

// The header is valid here, so the fuzzed bytes reach the colour table reader.
int FuzzIcColourTable(const uint8_t* data, size_t size) {
    RunEngine({HeaderBytes(), std::vector<uint8_t>(data, data + size)});
    return 0;
}

// The first byte steers the run and the rest replaces one of four valid blocks. With 6, for
// instance, 6 % 4 = 2 selects the calibration header, and 6 & 4 is non-zero for the dot table
// helper.
int FuzzMethod2Resources(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    MemInit();
    const int which = data[0] % 4;
    // The calibration steps run only with ids: six ids of a 2 x 3 x 1 grid.
    CmIcTable table{};
    table.firstResource = 600;
    table.ditherResource = 701;
    const int32_t finished[8] = {2, 1, 0, 3, 5, 4, 11, 7};
    for (int32_t c = 0; c < 8; ++c) table.channelCodes[c] = finished[c];
    for (int32_t n = 0; n < 256; ++n) {
        // The largest product, 255 * 255 = 65025, still fits in 16 bits.
        for (int32_t c = 0; c < 8; ++c) table.levels[n][c] = static_cast<uint16_t>(n * 255);
    }
    // Must run before the writes below, which replace some of these -1 words.
    for (int32_t& word : table.calibration) word = -1;
    for (int32_t i = 0; i < 6; ++i) table.calibration[i] = 20 + i;
    table.calibration[kCalIdCount] = 6;
    table.calibration[kCalAnyId] = 1;
    table.calibration[kCalCurveResource] = 500;
    // The lengths 5 and 7 include the terminating zero, so the names end properly among words
    // filled with -1.
    memcpy(&table.calibration[kCalInkSetName], "Pro8", 5);
    memcpy(&table.calibration[kCalMicroName], "Micro1", 7);

    std::vector<std::vector<uint8_t>> blocks = {
        cm_ic_test::DotTableForm4Kind9(data[0] & 4), cm_ic_test::DitherMatrix(8, 4),
        cm_ic_test::CalibrationHeader(2, 3, 1, {{1, 0, 1}, {0, 1, 0}}), cm_ic_test::CalibrationTables({0, 1, 2}, 140)};
    blocks[which].assign(data + 1, data + size);
    const HalftoneParam param = cm_ic_test::Param();
    const CmIcTable* tables[2] = {&table, nullptr};
    Ht2Object* object = nullptr;
    int32_t next = 0;
    if (Ht2New(&param, tables, &next, &object) != kHtOk) return 0;
    for (const auto& block : blocks) {
        const uint8_t empty = 0;
        if (Ht2SetResource(object, block.empty() ? &empty : block.data(), block.size(), &next) != kHtOk || next == -1) {
            break;
        }
    }
    int32_t length = 0;
    // Runs even if a block was refused, so a partly filled object is exported and rebuilt too. The
    // original is deleted after the copy has been made from its info.
    if (void* info = Ht2GetInfo(object, &length)) {
        Ht2Object* copy = nullptr;
        if (Ht2NewFromInfo(static_cast<const uint8_t*>(info), static_cast<size_t>(length), &copy) == kHtOk) {
            Ht2Delete(copy);
        }
    }
    Ht2Delete(object);
    return 0;
}
