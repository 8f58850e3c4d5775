#include "fuzz_targets.h"

#include <map>
#include <memory>
#include <string>

#include "cm_test_blocks.h"
#include "engine/cm_lut.h"
#include "engine/cm_profile.h"
#include "engine/header_table.h"
#include "engine/level_table.h"
#include "engine/mem.h"
#include "engine/rc_unpack.h"

namespace {
// Reads every byte handed out, so that a block pointing outside its buffer is noticed.
uint32_t Touch(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}
volatile uint32_t gSink;

constexpr int kColourTable = 100;
constexpr int kProfile = 300;

// A row of a 720 dpi two-bit diffusion job with colour table 100, level table 610 and, when asked for,
// source profile 300. One resource, or option 560, holds the fuzz input; the built table is read whole.
void BuildLutEngine(int replaced, const uint8_t* data, size_t size, const CmOption* calibration) {
    MemInit();
    const std::string header = cm_test::HeaderTable(200, "Diffusion", replaced == kProfile ? kProfile : -1);
    std::map<int, cm_test::Bytes> resources = {{0, cm_test::Bytes(header.begin(), header.end())},
                                               {kColourTable, cm_test::TaggedTable(cm_test::TableShape{})},
                                               {610, cm_test::LevelTable()}};
    if (replaced >= 0) resources[replaced] = cm_test::Bytes(data, data + size);
    CmOptionList options{1, calibration};
    CmParam cm{};
    if (calibration) cm.optionList = &options;
    HalftoneParam param{};
    param.mode = 1;
    param.inputKind = 1;
    param.inkSetType = 1;
    param.hRes = param.vRes = 720;
    param.outputBits = 2;

    // As the library feeds it: each resource the engine names, until it names -1 or one that is absent.
    CmLutEngine* engine = nullptr;
    int32_t next = -1;
    int32_t status = CmLutNew(&cm, &param, 0, &next, &engine);
    while (status == kHtOk && next != -1) {
        const auto found = resources.find(next);
        if (found == resources.end()) break;
        status = CmLutSetResource(engine, found->second.data(), found->second.size(), &next);
    }
    if (status == kHtOk && next == -1) {
        const CmTable* table = CmLutGetTable(engine);
        gSink = Touch(table->grid, CmGridBytes(*table));
    }
    if (engine) CmLutDelete(engine);
    MemTerm();
}

}  // namespace

int FuzzHeaderTable(const uint8_t* data, size_t size) {
    CmHeaderTable table;
    if (CmLutReadHeaderTable(data, size, &table) && !table.rows.empty()) {
        const CmHeaderRow& first = table.rows.front();
        const CmHeaderRow* row = CmLutSelectRow(table, {first.mode, first.kind, first.media, first.cmSubType,
                                                        first.hRes, first.vRes, first.outBit});
        if (row) gSink = static_cast<uint32_t>(row->rowNumber);
    }
    return 0;
}

int FuzzUnpack(const uint8_t* data, size_t size) {
    MemInit();
    RcUnpacker* unpacker = nullptr;
    if (RcUnpackerNew(&unpacker) != 0) return 0;
    const uint8_t* out = nullptr;
    size_t length = 0;
    if (RcUnpackBlock(unpacker, data, size, &out, &length) == 0) gSink = Touch(out, length);
    RcUnpackerDelete(unpacker);
    return 0;
}

int FuzzLevelTable(const uint8_t* data, size_t size) {
    auto record = std::make_unique<CmLevelTable>();
    if (CmReadTableBlock(record.get(), data, size) != 0) return 0;
    CmTableCheckChannels(record.get(), 1);
    CmTableExpandWildcard(record.get(), size > 0 ? data[size - 1] % 18 : 0);
    for (int32_t ink = 0; ink < 16; ++ink) {
        if (const CmLevelEntry* entry = CmTableFindEntry(record.get(), ink))
            gSink = static_cast<uint32_t>(entry->tableNumber);
    }
    return 0;
}

int FuzzColourTable(const uint8_t* data, size_t size) {
    BuildLutEngine(kColourTable, data, size, nullptr);
    return 0;
}

int FuzzProfile(const uint8_t* data, size_t size) {
    MemInit();
    CmProfile profile{};
    // Only a profile with a lookup table has a grid to interpolate in, as in the engine's profile pass.
    if (CmLutReadProfileHeader(data, size, &profile) == kHtOk && profile.hasA2B) {
        uint32_t out[3];
        for (uint32_t level : {0u, 1u, 0x7FFFu, 0xFFFFu}) {
            const uint32_t in[3] = {level, 0xFFFFu - level, level / 2};
            CmProfileTrilinear(profile, in, out);
            if (CmProfileNeutral(profile, level, out)) gSink = out[0] + out[1] + out[2];
        }
    }
    CmProfileFree(&profile);
    MemTerm();
    BuildLutEngine(kProfile, data, size, nullptr);
    return 0;
}

int FuzzCalibrationFile(const uint8_t* data, size_t size) {
    const CmOption calibration{kCmOptionCalibFile, data, size};
    BuildLutEngine(-1, nullptr, 0, &calibration);
    return 0;
}
