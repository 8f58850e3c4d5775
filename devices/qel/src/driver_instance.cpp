/*
 * Answers a printer driver's calls from the saved settings of one queue. Identify opens the queue
 * and hands out the function table; SelectPaperSource then sets the choice that GetData and the
 * media ranges depend on. The table's static functions receive the instance as a raw context
 * pointer, so they look it up in a process-wide set of live instances before using it. NewInstance
 * and DeleteInstance keep that set under one mutex. Failures are reported as kQel result codes.
 */
#include "driver_instance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/folders.h"

namespace qel {
namespace {

// Function ids of the driver's function table.
constexpr int32_t kFunctionPathText = 1;    // a text of the driver: (what 1, form 3) the XBAPI32 path
constexpr int32_t kFunctionMediaRange = 7;  // the media the chosen paper source allows
constexpr int32_t kQueryOffered = 1;        // query: whether a function is offered
constexpr int32_t kPathWhatLibrary = 1;
constexpr int32_t kPathFormFull = 3;

// A local static is built on first use, so it is ready even for a call made during another file's
// static initialization.
std::mutex& LiveMutex() {
    static std::mutex mutex;
    return mutex;
}
// Read or change the set only while holding LiveMutex().
std::unordered_set<void*>& Live() {
    static std::unordered_set<void*> live;
    return live;
}

// Copies text with its zero into a field of `size` bytes, cut to fit.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
    // One byte is kept for the zero: a 300-byte text in a 256-byte field is cut to 255.
    const size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace

// The table stores this object's own address as the context, so an instance must stay where it was
// built; a copy's table would still point to the original.
DriverInstance::DriverInstance(int32_t version, const char* libraryName)
    : version_(version), libraryName_(libraryName) {
    table_.entries[kQelFunctionContext] = this;
    table_.entries[kQelFunctionPath] = reinterpret_cast<void*>(&DriverInstance::TablePath);
    table_.entries[kQelFunctionRange] = reinterpret_cast<void*>(&DriverInstance::TableRange);
    table_.entries[kQelFunctionQuery] = reinterpret_cast<void*>(&DriverInstance::TableQuery);
}

// Drops the earlier name and selection before anything can fail, so a paper source chosen on one
// queue never carries over to the next.
int32_t DriverInstance::Open(const char* printerName) {
    opened_ = false;
    selected_ = -1;
    printerName_.clear();
    if (printerName == nullptr) return kQelNotSupported;
    // The callers' printer-name buffers hold 512 bytes; never read beyond them.
    printerName_.assign(printerName, strnlen(printerName, kQelPrinterNameSize - 1));
    const int32_t result = ReadDriverSettings(printerName_, settings_);
    opened_ = result == kQelSuccess;
    return result;
}

// A null type is refused before Open, which leaves a queue opened earlier untouched.
int32_t DriverInstance::Identify(QEL_PRINTERTYPE* type, const char* printerName, bool preset) {
    if (type == nullptr) return kQelBadValue;
    if (const int32_t result = Open(printerName); result != kQelSuccess) return result;
    // Kept in a member because TablePath hands out a pointer into it.
    xbapiPath_ = (platform::SystemFolder() / "XBAPI32.so").string();
    std::memset(type, 0, sizeof *type);
    // Who serves the printer, in which mode, for which interface version.
    char identity[sizeof type->identity];
    std::snprintf(identity, sizeof identity, "%s %s %d", libraryName_.c_str(), preset ? "preset" : "link",
                  static_cast<int>(version_));
    std::memcpy(type->identity, identity, sizeof identity);
    // The table belongs to the instance, so the caller's pointer ends with DeleteInstance.
    type->functionTable = &table_;
    return kQelSuccess;
}

// Works in two steps: a call without a buffer reports the size needed, and a second call fills the
// buffer. A buffer that is too small also gets the size, with kQelMoreData and nothing written to
// it. A larger one is accepted, and the size is set to what was written.
int32_t DriverInstance::GetDevMode(DEVMODEA* devMode, int32_t* size) const {
    if (size == nullptr) return kQelBadValue;
    constexpr int32_t kSize = sizeof(DEVMODEA);
    if (devMode == nullptr) {
        *size = kSize;
        return kQelSuccess;
    }
    if (*size < kSize) {
        *size = kSize;
        return kQelMoreData;
    }
    std::memset(devMode, 0, sizeof *devMode);
    CopyText(devMode->dmDeviceName, printerName_);
    devMode->dmSize = kSize;
    *size = kSize;
    return kQelSuccess;
}

// No dialog is shown; the answer is fixed.
int32_t DriverInstance::PrintDialog(int* answer) const {
    if (answer == nullptr) return kQelBadValue;
    *answer = 2;
    return kQelSuccess;
}

// Needs a selected paper source; a selection of -1 means none.
int32_t DriverInstance::GetData(QEL_DATAINF* item) const {
    if (item == nullptr || selected_ < 0) return kQelBadValue;
    item->value = selected_;
    item->count = 1;
    return kQelSuccess;
}

int32_t DriverInstance::GetString(char* text, int32_t kind, int32_t id) const {
    if (text == nullptr) return kQelBadValue;
    // Emptied first, so a caller that ignores the result after a failed lookup still reads a
    // terminated string.
    text[0] = '\0';
    const std::string* found = FindText(kind, id);
    if (found == nullptr) return kQelBadValue;
    // Names are at most kMaxTextLength bytes, so the text and its zero fit the buffer.
    std::memcpy(text, found->c_str(), found->size() + 1);
    return kQelSuccess;
}

int32_t DriverInstance::GetPrintingInfo(QEL_PRINTINGINF* info) const {
    if (info == nullptr) return kQelBadValue;
    std::memset(info, 0, sizeof *info);
    // A queue without a printing code gives an empty text and still succeeds.
    CopyText(info->driverCode, settings_.driverCode);
    return kQelSuccess;
}

int32_t DriverInstance::SelectPaperSource(int32_t id) {
    // The range is checked before the cast: 65551 cut to 16 bits would be 15 and could match a
    // real source. A refused id leaves the earlier selection in place.
    if (id < 0 || id > 0xFFFF || settings_.FindPaperSource(static_cast<uint16_t>(id)) == nullptr)
        return kQelBadValue;
    selected_ = id;
    return kQelSuccess;
}

// The reference points into the settings, so it must not be kept across another Open. Without a
// selection it refers to a shared empty list.
const std::vector<uint16_t>& DriverInstance::AllowedMedia() const {
    static const std::vector<uint16_t> kNone;
    const PaperSource* source =
        selected_ < 0 ? nullptr : settings_.FindPaperSource(static_cast<uint16_t>(selected_));
    return source == nullptr ? kNone : source->media;
}

// Lists the named media in the queue's order, flagged 1 if the chosen source allows them and 0 if
// not, then the allowed ids that have no name. With names for 15 and 25 and a source allowing 15
// and 26, the entries are 15 with 1, 25 with 0 and 26 with 1, and the count is 3.
void DriverInstance::BuildRange(QEL_RANGEHEADER& header, QEL_RANGEENTRY (&entries)[kQelRangeEntries]) const {
    std::memset(&header, 0, sizeof header);
    std::memset(entries, 0, sizeof entries);
    const std::vector<uint16_t>& allowed = AllowedMedia();
    size_t count = 0;
    auto add = [&](uint16_t id, bool isAllowed) {
        // Ids beyond the record's capacity are dropped, so the count never exceeds the array.
        if (count == kQelRangeEntries) return;
        entries[count].id = id;
        entries[count].flag = isAllowed ? 1 : 0;
        ++count;
    };
    for (const MediaName& media : settings_.media)
        add(media.id, std::find(allowed.begin(), allowed.end(), media.id) != allowed.end());
    for (const uint16_t id : allowed)
        if (settings_.FindMedia(id) == nullptr) add(id, true);
    header.item = kFunctionMediaRange;
    header.count = static_cast<int32_t>(count);
}

// Without a selected source this still succeeds, with each named medium flagged 0.
int32_t DriverInstance::GetRange(QEL_RANGEINF* range) {
    if (range == nullptr) return kQelBadValue;
    std::memset(range, 0, sizeof *range);
    BuildRange(range->header, range->entries);
    return kQelSuccess;
}

// The result points into the settings and lasts only until they are read again; null means no such
// text.
const std::string* DriverInstance::FindText(int32_t kind, int32_t id) const {
    if (id < 0 || id > 0xFFFF) return nullptr;
    const auto key = static_cast<uint16_t>(id);
    if (kind == kQelTextMedia) {
        const MediaName* media = settings_.FindMedia(key);
        return media == nullptr ? nullptr : &media->name;
    }
    if (kind == kQelTextPaperSource) {
        const PaperSource* source = settings_.FindPaperSource(key);
        // A source can be known by its media list alone; its empty name counts as no text.
        return source == nullptr || source->name.empty() ? nullptr : &source->name;
    }
    return nullptr;
}

int32_t DriverInstance::TablePath(char** text, void* context, int32_t what, int32_t form) {
    DriverInstance* self = LiveInstance(context);
    if (self == nullptr) return kQelNoEntry;
    // The path is empty until an identification has succeeded, so asking earlier is a bad value.
    if (text == nullptr || what != kPathWhatLibrary || form != kPathFormFull || self->xbapiPath_.empty())
        return kQelBadValue;
    // The text stays the instance's: valid until the next identification or the instance's end.
    *text = self->xbapiPath_.data();
    return kQelSuccess;
}

// The header is copied to the caller, but the entries stay in the instance's own array, which the
// next call on the same instance overwrites.
int32_t DriverInstance::TableRange(int32_t function, void* header, void** entries, void* context) {
    DriverInstance* self = LiveInstance(context);
    if (self == nullptr) return kQelNoEntry;
    if (function != kFunctionMediaRange || header == nullptr || entries == nullptr) return kQelBadValue;
    self->BuildRange(self->tableHeader_, self->tableEntries_);
    std::memcpy(header, &self->tableHeader_, sizeof self->tableHeader_);
    *entries = self->tableEntries_;
    return kQelSuccess;
}

int32_t DriverInstance::TableQuery(int32_t what, int32_t function, int32_t, int32_t, int32_t valueSize,
                                   void* value, void* context) {
    if (LiveInstance(context) == nullptr) return kQelNoEntry;
    if (what != kQueryOffered || (function != kFunctionPathText && function != kFunctionMediaRange))
        return kQelBadValue;
    // The result code already carries the answer. The value is written only if the caller gave
    // room for it, and by memcpy because the pointer's alignment is unknown.
    if (value != nullptr && valueSize >= static_cast<int32_t>(sizeof(int32_t))) {
        const int32_t offered = 1;
        std::memcpy(value, &offered, sizeof offered);
    }
    return kQelSuccess;
}

DriverInstance* NewInstance(int32_t version, const char* libraryName) {
    DriverInstance* instance = nullptr;
    try {
        instance = new DriverInstance(version, libraryName);
        const std::lock_guard lock(LiveMutex());
        Live().insert(instance);
    } catch (const std::bad_alloc&) {
        // If the insert fails, the new instance is not registered and must be freed here; if the
        // allocation itself failed, the pointer is still null and delete does nothing.
        delete instance;
        return nullptr;
    }
    return instance;
}

// Erasing decides who deletes: of two calls with the same handle only one finds it in the set, and
// an unknown handle is ignored. The entry goes before the object, so a later lookup no longer
// finds it.
void DeleteInstance(void* handle) {
    {
        const std::lock_guard lock(LiveMutex());
        if (Live().erase(handle) == 0) return;
    }
    delete static_cast<DriverInstance*>(handle);
}

// Compares the address without reading through it, so a null or foreign pointer just gives null.
// The lock covers only the lookup; callers must not delete an instance while a call on it is still
// running.
DriverInstance* LiveInstance(void* handle) {
    const std::lock_guard lock(LiveMutex());
    return Live().count(handle) != 0 ? static_cast<DriverInstance*>(handle) : nullptr;
}

}  // namespace qel
