#include "drv_ctrl_fuzz.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine_core/drv_ctrl.h"
#include "qel_link_fake.h"

namespace {

// Layout of an input: the printing code field, a flags byte (bit 0: the driver's table offers the range
// function), the range header's count, then range entries; the whole input is also the driver's text.
constexpr size_t kCountAt = kQelDriverCodeSize + 1;
constexpr size_t kEntriesAt = kCountAt + sizeof(int32_t);

// The driver's own entries live in a buffer of exactly the size it reports, so reading one more shows.
std::vector<QEL_RANGEENTRY> tableEntries;
bool offersRange = false;

int32_t Query(int32_t, int32_t function, int32_t, int32_t, int32_t, void*, void*) {
    return offersRange && function == engine_drv::kQelRangeFunctionId ? 0 : 1;
}

int32_t Range(int32_t, void* header, void** entries, void*) {
    static_cast<QEL_RANGEHEADER*>(header)->count = static_cast<int32_t>(tableEntries.size());
    *entries = tableEntries.empty() ? nullptr : tableEntries.data();
    return 0;
}

}  // namespace

int FuzzDriverAnswers(const uint8_t* data, size_t size) {
    qel_fake::Reset();
    qel_fake::LinkScript& link = qel_fake::Link();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    link.driverCode = bytes.substr(0, kQelDriverCodeSize);
    offersRange = size > kQelDriverCodeSize && (data[kQelDriverCodeSize] & 1) != 0;
    if (size >= kEntriesAt) std::memcpy(&link.rangeCount, data + kCountAt, sizeof link.rangeCount);
    tableEntries.clear();
    for (size_t at = kEntriesAt; at + sizeof(QEL_RANGEENTRY) <= size; at += sizeof(QEL_RANGEENTRY)) {
        QEL_RANGEENTRY entry;
        std::memcpy(&entry, data + at, sizeof entry);
        tableEntries.push_back(entry);
    }
    link.rangeEntries = tableEntries;
    link.strings[{kQelTextMedia, 1}] = bytes.substr(0, kQelTextBufferSize);

    static int context = 0;
    QEL_FUNCTIONTABLE table{};
    table.entries[kQelFunctionContext] = &context;
    table.entries[kQelFunctionRange] = reinterpret_cast<void*>(&Range);
    table.entries[kQelFunctionQuery] = reinterpret_cast<void*>(&Query);
    link.functionTable = &table;

    engine_drv::CDrvCtrl control;
    if (control.Initialize("Fuzz") == kTrue) {
        uint16_t count = 0;
        uint16_t* values = nullptr;
        if (control.GetItemValueList(1, &count, &values) == kTrue && count > 0) {
            volatile uint16_t sum = 0;
            for (uint16_t n = 0; n < count; ++n) sum = static_cast<uint16_t>(sum + values[n]);
        }
        control.IsDriverCode11();
        uint16_t length = 0;
        char* text = nullptr;
        if (control.GetItemString(1, 1, &length, &text) == kTrue && length > 0 && text[length - 1] != '\0')
            __builtin_trap();
    }
    control.Terminate();
    qel_fake::Reset();
    return 0;
}
