/*
 * Derives per-ink value triples from the printer data in the settings, using a tagged block that
 * says which data bytes belong to which ink. Version 1 gathers geometry, axis order, ink entries
 * and a row from records and computes positions from them; version 2 resolves two names to
 * numbers, picks a table by selectors and reads the positions from it. Both hand their entries to
 * one routine that averages the bytes and writes the settings. A block that passes its checks
 * succeeds without printer data too, and then leaves the settings unchanged.
 */
#include "familyB/ht2_tagged_params.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/cal_block.h"
#include "engine/status.h"
#include "familyB/ht2_resources.h"

namespace familyB {
namespace {

constexpr int32_t kMaxEntries = 32;
constexpr int32_t kMaxCells = 32;
constexpr int32_t kMaxRows = 7;
constexpr int32_t kNameLength = 12;
// A version-2 record: four selector bytes and a table offset in the record's last three bytes.
constexpr size_t kRecordBytes = 7;

// The printer data of option 514: count byte n, a byte, then n - 1 data bytes.
struct PrinterData {
    // A null pointer means that no printer data was given, which differs from data of size 0.
    const uint8_t* bytes = nullptr;
    int32_t size = 0;
};

// The count includes the byte that follows it, so a count of 5 leaves 4 data bytes from index 2
// on. The result points into the settings' buffer and is valid only as long as that is.
PrinterData DataOf(const IcSettings& settings) {
    if (settings.hasPrinterData != 1 || !settings.printerData || settings.printerDataCount < 1) return {};
    return {settings.printerData + 2, settings.printerDataCount - 1};
}

// A name may fill all 12 characters without a terminator, so the length search is bounded by the
// array.
std::string_view SettingsName(const char (&name)[12]) {
    return {name, strnlen(name, sizeof name)};
}

// A NUL-terminated name of at most 12 characters inside [at, end).
bool ReadName(const HtBytes& bytes, size_t at, size_t end, std::string_view* name) {
    // The bound lets i reach the 13th byte, where the terminator of a 12-character name stands. An
    // empty name is valid, and the result points into the block.
    for (size_t i = at; i < end && i - at <= kNameLength; ++i) {
        if (bytes.U8(i) == 0) {
            *name = {reinterpret_cast<const char*>(bytes.data + at), i - at};
            return true;
        }
    }
    return false;
}

// One ink entry: its channel code and up to two data cells a component.
struct InkEntry {
    int32_t code;
    int32_t cells[2];
};

// Stores the entries' values: the mean of each entry's positions, per component.
template <typename PositionOf>
int32_t StoreValues(const InkEntry* entries, int32_t count, int32_t components, int32_t cellsEach,
                    const PrinterData& data, IcSettings* settings, PositionOf positionOf) {
    settings->componentCount = components;
    settings->tableLength = cellsEach;
    for (int32_t e = 0; e < count; ++e) {
        int32_t values[3] = {0, 0, 0};
        for (int32_t k = 0; k < components; ++k) {
            int32_t sum = 0;
            for (int32_t c = 0; c < cellsEach; ++c) {
                const int32_t at = positionOf(entries[e], c, k);
                // A position has to lie inside the data and below 256. A bad one ends the load
                // after the counts and any earlier entries were stored.
                if (at < 0 || at >= 256 || at >= data.size) return kHtBadData;
                sum += data.bytes[at];
                // Only the position of the first cell is recorded, even when two or more cells are
                // averaged.
                if (e < kIcChannels && c == 0) settings->tablePositions[e][k] = at;
            }
            // The mean is rounded down: bytes 100 and 103 give 101.
            values[k] = sum / cellsEach;
        }
        // Components not given, and with one bit every component, take the last one's value.
        const int32_t last = values[components - 1];
        for (int32_t k = settings->bitsPerDot == 1 ? 0 : components; k < 3; ++k) values[k] = last;
        std::copy(values, values + 3, settings->triples[e]);
        settings->tableCodes[e] = entries[e].code;
    }
    return kHtOk;
}

// Records may come in any order, because each one only fills members and the positions are worked
// out after the walk. A repeated record replaces what the earlier one set.
class Version1Reader {
public:
    Version1Reader(const HtBytes& bytes, IcSettings* settings) : bytes_(bytes), settings_(settings) {}

    int32_t Read() {
        const bool walked = HtCalWalkRecords(bytes_, [&](const HtCalRecord& record) {
            return Record(record.type, record.at, record.end) == kHtOk ? HtCalVisit::kNext : HtCalVisit::kRefuse;
        });
        // Geometry and a row are compulsory. Ink entries are not: if no record fits the ink set,
        // the entry count stays 0 and no triples are stored.
        if (!walked || !haveGeometry_ || !haveRow_) return kHtBadData;
        const PrinterData data = DataOf(*settings_);
        if (!data.bytes) return kHtOk;
        if (sizes_[0] * sizes_[1] * sizes_[2] != data.size) return kHtBadData;
        // The axis named first in the order varies fastest. With sizes 8, 2, 3 and order 2, 0, 1
        // the strides are 3 for cells, 24 for rows and 1 for components, so cell 5, row 1,
        // component 2 is at 15 + 24 + 2 = 41.
        int32_t stride[3];
        for (int32_t i = 0, s = 1; i < 3; ++i) {
            stride[order_[i]] = s;
            s *= sizes_[order_[i]];
        }
        const int32_t row = row_;
        return StoreValues(entries_, entryCount_, sizes_[2], idsEach_, data, settings_,
                           [&](const InkEntry& entry, int32_t c, int32_t k) {
                               return entry.cells[c] * stride[0] + row * stride[1] + k * stride[2];
                           });
    }

private:
    // The length counts the three bytes in front of the payload, so the 7 bytes of type 0 are
    // those three, a byte that must be 1 and three sizes.
    int32_t Record(int32_t type, size_t at, size_t end) {
        const size_t length = end - at;
        switch (type) {
            case 0:
                if (length != 7 || bytes_.U8(at + 3) != 1) return kHtBadData;
                for (int32_t k = 0; k < 3; ++k) sizes_[k] = bytes_.U8(at + 4 + k);
                if (sizes_[0] < 1 || sizes_[0] > kMaxCells || sizes_[1] < 1 || sizes_[1] > kMaxRows ||
                    sizes_[2] < 1 || sizes_[2] > 3) {
                    return kHtBadData;
                }
                haveGeometry_ = true;
                return kHtOk;
            case 1:
                // Only the length of this type is checked; its content is not used.
                return length == 6 ? kHtOk : kHtBadData;
            case 2:
                return AxisOrder(at, end);
            case 3:
                return InkEntries(at, end);
            case 4:
                return RowOfName(at, end);
            default:
                return kHtBadData;
        }
    }

    int32_t AxisOrder(size_t at, size_t end) {
        // A record shorter than three bytes would wrap to a huge unsigned count, which the next
        // test refuses.
        const size_t count = end - at - 3;
        if (count > 3) return kHtBadData;
        bool named[3] = {false, false, false};
        int32_t n = 0;
        for (size_t i = 0; i < count; ++i) {
            const int32_t axis = bytes_.U8(at + 3 + i);
            if (axis > 2 || named[axis]) return kHtBadData;
            named[axis] = true;
            order_[n++] = axis;
        }
        // Axes that were not named follow in ascending order, so a record naming just axis 2 gives
        // 2, 0, 1.
        for (int32_t axis = 0; axis < 3; ++axis) {
            if (!named[axis]) order_[n++] = axis;
        }
        return kHtOk;
    }

    int32_t InkEntries(size_t at, size_t end) {
        if (end - at < 4) return kHtBadData;
        std::string_view name;
        if (!ReadName(bytes_, at + 4, end, &name)) return kHtBadData;
        if (bytes_.U8(at + 3) != settings_->inkSetType) return kHtOk;
        // An empty name fits any ink set name. Records for other sets are skipped as valid, and
        // the last fitting record wins.
        if (!name.empty() && name != SettingsName(settings_->inkSetName)) return kHtOk;
        size_t p = at + 4 + name.size() + 1;
        // The terminator was found before end, so p is at most end and the subtraction cannot
        // wrap.
        if (end - p < 2) return kHtBadData;
        const int32_t count = bytes_.U8(p);
        const int32_t idsEach = bytes_.U8(p + 1);
        p += 2;
        if (count > kMaxEntries || (idsEach != 1 && idsEach != 2)) return kHtBadData;
        if (end - p < static_cast<size_t>(count) * (1 + idsEach)) return kHtBadData;
        uint32_t slotsUsed = 0;
        for (int32_t e = 0; e < count; ++e) {
            InkEntry& entry = entries_[e];
            entry.code = bytes_.U8(p);
            const int32_t slot = Ht2LevelSlotOfCode(entry.code);
            // Uniqueness is judged by slot, so codes 4 and 8 together are refused. With ten slots,
            // no more than ten entries can pass.
            if (slot < 0 || (slotsUsed & 1u << slot)) return kHtBadData;
            slotsUsed |= 1u << slot;
            for (int32_t c = 0; c < 2; ++c) {
                // A single cell is copied into the second place, so both are always set.
                entry.cells[c] = bytes_.U8(p + 1 + (c < idsEach ? c : 0));
                if (entry.cells[c] >= kMaxCells) return kHtBadData;
            }
            p += 1 + idsEach;
        }
        entryCount_ = count;
        idsEach_ = idsEach;
        return kHtOk;
    }

    int32_t RowOfName(size_t at, size_t end) {
        if (end - at < 4) return kHtBadData;
        const int32_t names = bytes_.U8(at + 3);
        size_t p = at + 4;
        for (int32_t n = 0; n < names; ++n) {
            std::string_view name;
            if (!ReadName(bytes_, p, end, &name) || p + name.size() + 1 >= end) return kHtBadData;
            const int32_t packed = bytes_.U8(p + name.size() + 1);
            // The low four bits hold the row, 0 to 6, so 0x53 means row 3. The limit applies to
            // each name passed on the way, not only to the one sought.
            if ((packed & 15) > 6) return kHtBadData;
            if (name == SettingsName(settings_->microName)) {
                row_ = packed & 15;
                haveRow_ = true;
                return kHtOk;
            }
            p += name.size() + 2;
        }
        // A name that is not listed refuses the whole block.
        return kHtBadData;
    }

    const HtBytes& bytes_;
    IcSettings* settings_;
    int32_t sizes_[3] = {0, 0, 0};
    int32_t order_[3] = {0, 1, 2};
    bool haveGeometry_ = false;
    bool haveRow_ = false;
    int32_t row_ = 0;
    InkEntry entries_[kMaxEntries] = {};
    int32_t entryCount_ = 0;
    int32_t idsEach_ = 1;
};

// The value byte of the name in a list {count, per name a text and a value}; -1 when absent or
// malformed.
int32_t LookUpName(const HtBytes& bytes, size_t at, size_t end, std::string_view wanted) {
    if (at >= end) return -1;
    const int32_t count = bytes.U8(at);
    size_t p = at + 1;
    for (int32_t n = 0; n < count; ++n) {
        std::string_view name;
        if (!ReadName(bytes, p, end, &name) || p + name.size() + 1 >= end) return -1;
        const int32_t value = bytes.U8(p + name.size() + 1);
        // Values of 254 and above are refused even on names that do not match. A result can
        // therefore never equal 255, the wildcard of the selector bytes.
        if (value >= 254) return -1;
        if (name == wanted) return value;
        p += name.size() + 2;
    }
    return -1;
}

int32_t ReadVersion2(const HtBytes& bytes, IcSettings* settings) {
    if (!bytes.Has(0, 28)) return kHtBadData;
    const uint32_t size = bytes.U32(4);
    if (size <= 11 || size > bytes.size) return kHtBadData;
    uint32_t offsets[3];
    for (int32_t i = 0; i < 3; ++i) {
        offsets[i] = bytes.U32(16 + 4 * i);
        if (offsets[i] == 0 || offsets[i] >= size) return kHtBadData;
    }
    const int32_t first = LookUpName(bytes, offsets[0], size, SettingsName(settings->inkSetName));
    const int32_t second = LookUpName(bytes, offsets[1], size, SettingsName(settings->microName));
    if (first < 0 || second < 0) return kHtBadData;
    const int32_t count = bytes.U8(offsets[2]);
    // The sum is formed in size_t before it is compared, and the stated size, not the buffer's, is
    // the limit.
    if (size_t{offsets[2]} + 1 + kRecordBytes * static_cast<size_t>(count) > size) return kHtBadData;
    auto matches = [](int32_t field, int32_t value) { return field == 255 || field == value; };
    uint32_t table = 0;
    // The first matching record with a nonzero offset wins; a match with offset 0 lets the search
    // go on.
    for (int32_t r = 0; r < count && table == 0; ++r) {
        const size_t at = offsets[2] + 1 + kRecordBytes * static_cast<size_t>(r);
        if (matches(bytes.U8(at), settings->inkSetType) && matches(bytes.U8(at + 1), settings->bitsPerDot) &&
            matches(bytes.U8(at + 2), first) && matches(bytes.U8(at + 3), second)) {
            // The read starts at the last selector byte to stay inside the record, and the shift
            // drops that byte: 07 34 12 00 gives 0x1234.
            table = bytes.U32(at + 3) >> 8;
        }
    }
    if (table == 0 || table + size_t{2} > size) return kHtBadData;
    const int32_t components = bytes.U8(table);
    const int32_t cells = bytes.U8(table + 1);
    const int32_t channels = settings->inkSetType == 16 ? kIcChannels : 8;
    if ((components != 1 && components != 3) || cells < 1 || cells > kMaxCells ||
        size_t{table} + 2 + static_cast<size_t>(channels) * components * cells > size) {
        return kHtBadData;
    }
    const PrinterData data = DataOf(*settings);
    // This comes after the checks, so a malformed block is refused even when there is no printer
    // data to apply.
    if (!data.bytes) return kHtOk;
    static constexpr int32_t kInkIds[kIcChannels] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    InkEntry entries[kIcChannels];
    // The cells hold the channel's index here, not a data position; the lookup below turns it into
    // a table row.
    for (int32_t c = 0; c < channels; ++c) entries[c] = {kInkIds[c], {c, c}};
    return StoreValues(entries, channels, components, cells, data, settings,
                       [&](const InkEntry& entry, int32_t c, int32_t k) {
                           // Rows run by channel and then component, with one position byte per
                           // cell. For channel 2, component 1 of 3 and cell 1 of 2, the row is 7
                           // and the byte is at table + 2 + 7 * 2 + 1 = table + 17.
                           const size_t row = static_cast<size_t>(entry.cells[0]) * components + k;
                           return static_cast<int32_t>(bytes.U8(table + 2 + row * cells + c));
                       });
}

}  // namespace

int32_t Ht2LoadTaggedParams(const HtBytes& bytes, IcSettings* settings) {
    if (!settings) return kHtBadData;
    switch (HtCalBlockVersion(bytes)) {
        case 1:
            return Version1Reader(bytes, settings).Read();
        case 2:
            return ReadVersion2(bytes, settings);
        default:
            return kHtBadData;
    }
}

}  // namespace familyB
