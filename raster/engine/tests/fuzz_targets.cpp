#include "fuzz_targets.h"

#include <memory>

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
