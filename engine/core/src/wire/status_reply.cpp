#include "engine_core/status_reply.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "common/standard_status_record.h"

namespace {

constexpr size_t kLengthWordSize = 2;
constexpr size_t kRecordHeaderSize = 2;
constexpr size_t kInkEntryBytesRead = 3;  // kind, identifier, level
constexpr int32_t kHighestErrorCode = 67;
constexpr int32_t kInkRoomForTypeChange = 32;
constexpr char kOfflineSerial[] = "0000000000";

enum RecordType : uint8_t {
    kStatusRecord = 1,
    kErrorRecord = 2,
    kWarningRecord = 4,
    kType6Record = 6,
    kType13Record = 13,
    kInkRecord = 15,
    kType19Record = 19,
    kSerialRecord = 31,
    kType32Record = 32,
    kBlackInkRecord = 39,
    kType40Record = 40,
    kType44Record = 44,
    kType45Record = 45,
};

enum StatusValue : int32_t {
    kStatusError = 0,
    kStatusBusy3 = 3,
    kStatusReady = 4,
    kStatusCleaning = 7,
    kStatusInkTypeChange = 13,
};

bool IsAcceptedStatus(uint8_t value) {
    return value <= 8 || (value >= 10 && value <= 13) || value == 15 || value == 19;
}

uint16_t ReadU16(std::span<const uint8_t> bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Zero-fills out over size and copies the bytes after an optional prefix.
void FillOut(char* out, uint8_t size, std::span<const uint8_t> bytes, size_t at = 0) {
    std::memset(out, 0, size);
    std::copy(bytes.begin(), bytes.end(), out + at);
}

}  // namespace

std::optional<std::span<const uint8_t>> FindStatusBlock(const uint8_t* answer, size_t received) {
    if (answer == nullptr) return std::nullopt;
    for (size_t i = 0; i + 1 < received && answer[i] != '\0'; ++i) {
        if (answer[i] == '\r' && answer[i + 1] == '\n')
            return std::span<const uint8_t>(answer + i + 2, received - i - 2);
    }
    return std::nullopt;
}

Bool16 CStatusReply::SetData(const uint8_t* block, size_t received, uint16_t offline) {
    offline_ = offline;
    if (IsOffline()) return kTrue;
    block_.clear();
    if (block == nullptr || received < kLengthWordSize) return kFalse;
    const size_t length = ReadU16({block, kLengthWordSize});
    if (length == 0) return kFalse;
    // The printer's length word may claim more than arrived; only what arrived is kept.
    const size_t kept = std::min(length + kLengthWordSize, received);
    try {
        block_.assign(block, block + kept);
    } catch (const std::bad_alloc&) {
        return kFalse;
    }
    return kTrue;
}

std::optional<std::span<const uint8_t>> CStatusReply::FindRecord(uint8_t type) const {
    const std::span<const uint8_t> block(block_);
    size_t at = kLengthWordSize;
    while (at + kRecordHeaderSize <= block.size()) {
        const size_t length = block[at + 1];
        if (at + kRecordHeaderSize + length > block.size()) return std::nullopt;
        if (block[at] == type) return block.subspan(at + kRecordHeaderSize, length);
        at += kRecordHeaderSize + length;
    }
    return std::nullopt;
}

std::optional<std::span<const uint8_t>> CStatusReply::FindTwoByteRecord(uint8_t type) const {
    const auto record = FindRecord(type);
    if (!record || record->size() != 2) return std::nullopt;
    return record;
}

std::optional<uint8_t> CStatusReply::FirstByte(uint8_t type) const {
    const auto record = FindRecord(type);
    if (!record || record->empty()) return std::nullopt;
    return record->front();
}

std::vector<CStatusReply::InkEntry> CStatusReply::InkEntries() const {
    std::vector<InkEntry> entries;
    const auto record = FindRecord(kInkRecord);
    if (!record || record->empty()) return entries;
    const size_t entrySize = record->front();
    // An entry too small for its level holds nothing the engine can read.
    if (entrySize < kInkEntryBytesRead) return entries;
    const std::span<const uint8_t> bytes = record->subspan(1);
    for (size_t at = 0; at + entrySize <= bytes.size(); at += entrySize) {
        entries.push_back({bytes[at], bytes[at + 1], bytes[at + 2]});
    }
    return entries;
}

int32_t CStatusReply::GetStatusValue() const {
    if (IsOffline()) return kStatusReady;
    if (block_.empty()) return 0;
    const auto value = FirstByte(kStatusRecord);
    if (!value || !IsAcceptedStatus(*value)) return -1;
    return *value;
}

Bool16 CStatusReply::IsReady() const {
    if (IsOffline()) return kTrue;
    return FirstByte(kStatusRecord) == kStatusReady;
}

Bool16 CStatusReply::IsStatusSeven() const {
    if (IsOffline()) return kFalse;
    return FirstByte(kStatusRecord) == kStatusCleaning;
}

Bool16 CStatusReply::IsErrorState() const {
    if (IsOffline()) return kFalse;
    return FirstByte(kStatusRecord) == kStatusError;
}

Bool16 CStatusReply::IsStatusThree() const {
    if (IsOffline()) return kFalse;
    return GetStatusValue() == kStatusBusy3;
}

std::optional<uint8_t> CStatusReply::StandardCause() const {
    if (IsOffline()) return std::nullopt;
    return FirstByte(standard_status::kRecordType);
}

Bool16 CStatusReply::GetLowInks(int32_t* count, int16_t flags[], uint8_t threshold, char kinds[]) const {
    if (count == nullptr) return kFalse;
    const int32_t room = *count;
    *count = 0;
    if (IsOffline() || flags == nullptr || room <= 0) return kFalse;
    const std::vector<InkEntry> entries = InkEntries();
    const size_t reported = std::min(static_cast<size_t>(room), entries.size());
    Bool16 anyLow = kFalse;
    for (size_t i = 0; i < reported; ++i) {
        flags[i] = entries[i].level <= threshold ? 1 : 0;
        if (flags[i]) anyLow = kTrue;
        if (kinds != nullptr) kinds[i] = static_cast<char>(entries[i].kind);
    }
    *count = static_cast<int32_t>(reported);
    return anyLow;
}

Bool16 CStatusReply::IsInkLowById(uint8_t identifier, uint8_t threshold) const {
    if (IsOffline()) return kFalse;
    const std::vector<InkEntry> entries = InkEntries();
    return std::any_of(entries.begin(), entries.end(), [&](const InkEntry& entry) {
        return entry.identifier == identifier && entry.level <= threshold;
    });
}

Bool16 CStatusReply::IsAnyInkLow(uint8_t threshold) const {
    if (IsOffline()) return kFalse;
    const std::vector<InkEntry> entries = InkEntries();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const InkEntry& entry) { return entry.level <= threshold; });
}

Bool16 CStatusReply::GetEmptyInks(int32_t* count, int16_t flags[], char kinds[]) const {
    return GetLowInks(count, flags, 0, kinds);
}

Bool16 CStatusReply::IsInkEmptyById(uint8_t identifier) const {
    return IsInkLowById(identifier, 0);
}

Bool16 CStatusReply::IsErrorCode5() const {
    return IsErrorCode(5);
}

Bool16 CStatusReply::HasWarning(uint8_t code) const {
    if (IsOffline()) return kFalse;
    const auto record = FindRecord(kWarningRecord);
    return record && std::find(record->begin(), record->end(), code) != record->end();
}

Bool16 CStatusReply::HasWarnings() const {
    if (IsOffline()) return kFalse;
    const auto record = FindRecord(kWarningRecord);
    return record && !record->empty();
}

Bool16 CStatusReply::IsType13Low(uint8_t threshold) const {
    if (IsOffline()) return kFalse;
    const auto record = FindRecord(kType13Record);
    return record &&
           std::any_of(record->begin(), record->end(), [&](uint8_t level) { return level <= threshold; });
}

Bool16 CStatusReply::IsInkType1Present() const {
    if (IsOffline()) return kTrue;
    const std::vector<InkEntry> entries = InkEntries();
    return std::any_of(entries.begin(), entries.end(), [](const InkEntry& entry) { return entry.kind == 1; });
}

Bool16 CStatusReply::IsErrorCode0() const {
    return IsErrorCode(0);
}

Bool16 CStatusReply::IsErrorCode4() const {
    return IsErrorCode(4);
}

Bool16 CStatusReply::IsErrorCode6() const {
    return IsErrorCode(6);
}

Bool16 CStatusReply::GetSerialText(char* out, uint8_t size) const {
    if (out == nullptr) return kFalse;
    if (IsOffline()) {
        if (size < sizeof kOfflineSerial) return kFalse;
        std::memset(out, 0, size);
        std::memcpy(out, kOfflineSerial, sizeof kOfflineSerial - 1);
        return kTrue;
    }
    const auto record = FindRecord(kSerialRecord);
    if (!record || record->size() >= size) return kFalse;
    FillOut(out, size, *record);
    return kTrue;
}

Bool16 CStatusReply::GetType32Data(char* out, uint8_t size, uint16_t header) const {
    if (IsOffline()) return kTrue;
    const auto record = FindRecord(kType32Record);
    const size_t headerSize = header ? 2 : 0;
    if (!record || out == nullptr || headerSize + record->size() > size) return kFalse;
    FillOut(out, size, *record, headerSize);
    if (header) {
        out[0] = static_cast<char>(kType32Record);
        out[1] = static_cast<char>(record->size());
    }
    return kTrue;
}

Bool16 CStatusReply::IsErrorCode(uint8_t code) const {
    if (IsOffline()) return kFalse;
    return FirstByte(kErrorRecord) == code;
}

Bool16 CStatusReply::GetErrorCode(int32_t* code) const {
    if (code == nullptr) return kFalse;
    *code = 0;
    if (IsOffline() || block_.empty()) return kFalse;
    if (!IsErrorState()) return kTrue;
    for (int32_t candidate = 0; candidate <= kHighestErrorCode; ++candidate) {
        if (IsErrorCode(static_cast<uint8_t>(candidate))) {
            *code = candidate;
            break;
        }
    }
    return kFalse;
}

Bool16 CStatusReply::GetType6Value(int16_t* out) const {
    if (out == nullptr) return kFalse;
    if (IsOffline()) {
        *out = 3;
        return kTrue;
    }
    const auto record = FindTwoByteRecord(kType6Record);
    if (!record) return kFalse;
    *out = static_cast<int16_t>(ReadU16(*record));
    return kTrue;
}

Bool16 CStatusReply::GetType44Value(double* out) const {
    if (out == nullptr) return kFalse;
    if (IsOffline()) {
        *out = 16.0;
        return kTrue;
    }
    const auto record = FindTwoByteRecord(kType44Record);
    if (!record) return kFalse;
    *out = ReadU16(*record) / 360.0;
    return kTrue;
}

Bool16 CStatusReply::GetType45Bytes(char* first, int16_t* second) const {
    if (first == nullptr || second == nullptr) return kFalse;
    if (IsOffline()) {
        *first = 1;
        *second = 137;
        return kTrue;
    }
    const auto record = FindTwoByteRecord(kType45Record);
    if (!record) return kFalse;
    *first = static_cast<char>((*record)[0]);
    *second = (*record)[1];
    return kTrue;
}

Bool16 CStatusReply::GetType19Byte(char* out) const {
    if (out == nullptr) return kFalse;
    if (IsOffline()) {
        *out = 1;
        return kTrue;
    }
    const auto value = FirstByte(kType19Record);
    if (!value) return kFalse;
    *out = static_cast<char>(*value);
    return kTrue;
}

Bool16 CStatusReply::GetErrorByte(char* out) const {
    if (out == nullptr || IsOffline()) return kFalse;
    const auto value = FirstByte(kErrorRecord);
    if (!value) return kFalse;
    *out = static_cast<char>(*value);
    return kTrue;
}

Bool16 CStatusReply::GetType40Data(char* out, uint8_t size) const {
    if (out == nullptr) return kFalse;
    if (IsOffline()) {
        if (size == 0) return kFalse;
        out[0] = static_cast<char>(0xFF);
        return kTrue;
    }
    const auto record = FindRecord(kType40Record);
    if (!record || record->size() > size) return kFalse;
    FillOut(out, size, *record);
    return kTrue;
}

Bool16 CStatusReplyGQ02::IsInkType1Present() const {
    if (IsOffline()) return kTrue;
    return FirstByte(kBlackInkRecord) == '1';
}

Bool16 CStatusReplyGQ02::IsStatus13() const {
    if (IsOffline()) return kFalse;
    return GetStatusValue() == kStatusInkTypeChange;
}

Bool16 CStatusReplyGQ02::CheckInkForInkTypeChange(uint8_t threshold, uint8_t inkKind) const {
    if (IsOffline()) return kFalse;
    std::array<int16_t, kInkRoomForTypeChange> flags{};
    std::array<char, kInkRoomForTypeChange> kinds{};
    int32_t count = kInkRoomForTypeChange;
    if (!GetLowInks(&count, flags.data(), threshold, kinds.data())) return kFalse;
    const uint8_t excluded = inkKind == 1 ? 11 : inkKind == 11 ? 1 : 0;
    return CountLowInksExcept(flags.data(), kinds.data(), excluded, count);
}

Bool16 CStatusReplyGQ02::CountLowInksExcept(const int16_t flags[], const char kinds[], uint8_t excludedKind,
                                            int32_t count) const {
    if (flags == nullptr || kinds == nullptr || count <= 0) return kFalse;
    if (excludedKind == 0) excludedKind = IsInkType1Present() ? 11 : 1;
    for (int32_t i = 0; i < count; ++i) {
        if (flags[i] && static_cast<uint8_t>(kinds[i]) != excludedKind) return kTrue;
    }
    return kFalse;
}

Bool16 CStatusReplyGQ06::CheckInkForInkTypeChange(uint8_t /*threshold*/, uint8_t inkKind) const {
    if (IsOffline()) return kFalse;
    constexpr uint8_t kKind1Warning = 0x59;
    constexpr uint8_t kKind11Warning = 0x58;
    uint8_t excluded = 0;
    if (inkKind == 1) {
        excluded = kKind1Warning;
    } else if (inkKind == 11) {
        excluded = kKind11Warning;
    } else {
        excluded = IsInkType1Present() ? kKind1Warning : kKind11Warning;
    }
    return HasWarningInRange(0x51, 0x59, excluded);
}

Bool16 CStatusReplyGQ06::HasWarningInRange(uint8_t low, uint8_t high, uint8_t except) const {
    if (IsOffline()) return kFalse;
    const auto record = FindRecord(kWarningRecord);
    return record && std::any_of(record->begin(), record->end(),
                                 [&](uint8_t code) { return code >= low && code <= high && code != except; });
}
