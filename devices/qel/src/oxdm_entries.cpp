// The driver-settings library's eight OXDM_ entry points (OXSET32.so only). A handle is an instance
// opened for one printer; items 40 (paper source), 60 (the media it allows), 213 (a text) and 217 (the
// printing code) are served.

#include <algorithm>
#include <cstring>

#include "driver_instance.h"
#include "entry_guard.h"

using qel::DriverInstance;
using qel::kQelBadValue;
using qel::kQelMoreData;
using qel::WithInstance;

namespace {

constexpr uint16_t kRangeElementSize = sizeof(uint16_t);

int32_t GetDriverCode(const DriverInstance& self, OXDM_DRIVERCODE& record) {
    if (record.request != 1) return kQelBadValue;
    record.code = self.DriverCodeValue();
    return kQelSuccess;
}

// Two calls: without a buffer the size of the text with its zero is filled; with one of at least that
// size the text is copied.
int32_t GetString(const DriverInstance& self, OXDM_STRING& record) {
    int32_t kind = 0;
    if (record.kind == kOxdmTextMedia) kind = kQelTextMedia;
    if (record.kind == kOxdmTextPaperSource) kind = kQelTextPaperSource;
    const std::string* text = self.FindText(kind, record.id);
    if (text == nullptr) return kQelBadValue;
    const auto needed = static_cast<int32_t>(text->size() + 1);
    if (record.text != nullptr && record.size < needed) {
        record.size = needed;
        return kQelMoreData;
    }
    if (record.text != nullptr) std::memcpy(record.text, text->c_str(), static_cast<size_t>(needed));
    record.size = needed;
    return kQelSuccess;
}

// Two calls: without a buffer the count is filled; with one, at most the count it was given is written.
int32_t GetMediaRange(const DriverInstance& self, OXDM_RANGE& record) {
    if (record.elementSize != kRangeElementSize) return kQelBadValue;
    const std::vector<uint16_t>& allowed = self.AllowedMedia();
    const auto count = static_cast<uint16_t>(allowed.size());
    if (record.values == nullptr) {
        record.count = count;
        return kQelSuccess;
    }
    const uint16_t room = record.count;
    std::memcpy(record.values, allowed.data(), std::min(room, count) * sizeof(uint16_t));
    record.count = count;
    return room < count ? kQelMoreData : kQelSuccess;
}

}  // namespace

QEL_EXPORT int32_t OXDM_Open(const char* printerName, const char*, int32_t, int32_t, OxdmHandle* handle) {
    if (handle == nullptr) return kQelBadValue;
    *handle = nullptr;
    DriverInstance* instance = qel::NewInstance(kQelDefaultVersion, QEL_LIBRARY_NAME);
    if (instance == nullptr) return kQelNoMemory;
    const int32_t result = qel::Guarded([&] { return instance->Open(printerName); });
    if (result != kQelSuccess) {
        qel::DeleteInstance(instance);
        return result;
    }
    *handle = instance;
    return kQelSuccess;
}

QEL_EXPORT int32_t OXDM_Close(OxdmHandle handle) {
    if (qel::LiveInstance(handle) == nullptr) return kQelNoEntry;
    qel::DeleteInstance(handle);
    return kQelSuccess;
}

QEL_EXPORT int32_t OXDM_SetData(OxdmHandle handle, int32_t item, int32_t value) {
    return WithInstance(handle, [&](DriverInstance& self) {
        return item == kOxdmItemPaperSource ? self.SelectPaperSource(value) : kQelBadValue;
    });
}

QEL_EXPORT int32_t OXDM_GetData(OxdmHandle handle, int32_t item, void* record) {
    return WithInstance(handle, [&](DriverInstance& self) {
        if (record == nullptr) return kQelBadValue;
        if (item == kOxdmItemDriverCode) return GetDriverCode(self, *static_cast<OXDM_DRIVERCODE*>(record));
        if (item == kOxdmItemString) return GetString(self, *static_cast<OXDM_STRING*>(record));
        return kQelBadValue;
    });
}

QEL_EXPORT int32_t OXDM_GetRange(OxdmHandle handle, int32_t item, void* record) {
    return WithInstance(handle, [&](DriverInstance& self) {
        if (record == nullptr || item != kOxdmItemMediaRange) return kQelBadValue;
        return GetMediaRange(self, *static_cast<OXDM_RANGE*>(record));
    });
}

QEL_EXPORT int32_t OXDM_GetDevMode(OxdmHandle handle, DEVMODEA* devMode, int32_t* size) {
    return WithInstance(handle, [&](DriverInstance& self) { return self.GetDevMode(devMode, size); });
}

// There are no device contexts on this system.
QEL_EXPORT void* OXDM_CreateDC(OxdmHandle) {
    return nullptr;
}

QEL_EXPORT int32_t OXDM_DeleteDC(OxdmHandle handle, void* dc) {
    return WithInstance(handle, [&](DriverInstance&) { return dc == nullptr ? kQelSuccess : kQelBadValue; });
}
