// Reading of the level-table block in its six forms. Every offset and length is checked against the
// block before it is read.

#include "engine/level_table.h"

#include <cstring>

#include "engine/le_fields.h"
#include "engine/status.h"
#include "level_table_forms.h"

namespace {

// Turns a level-table block into a CmLevelTable: dot tables, plus entries that tie an ink code to
// a table number and a tone map. CmReadTableBlock resets the record, then picks a reader by
// signature and kind; the readers here fill tables through ReadValues and, where the form has
// them, ReadTotals, and entries through CmSetLevelEntry. The other public functions work on a
// record already read: they cut tables to one amount, replace the every-other entry by real ink
// codes, or look up an ink. A failed read can leave the record partly filled.
constexpr uint8_t kSignature[4] = {0xFB, 0x69, 0xF7, 0xDC};
constexpr size_t kHeaderlessLength = 768;

// Where a table's values lie and how they are ordered.
struct ValueLayout {
    size_t offset;
    int32_t levels;     // 256 or 512; with 512 only the even levels are taken
    int32_t amounts;    // n
    int32_t valueSize;  // 1 or 2 bytes
    bool amountMajor;

    size_t Bytes() const { return static_cast<size_t>(levels) * amounts * valueSize; }
};

bool ValidLevels(int32_t levels) {
    return levels == 256 || levels == 512;
}

// Sets amountCount and the 256 rows; totals and maxLevel are left to the caller. Levels and
// amounts are checked before Bytes() is used, which keeps the product small, at most 512 x 7 x 2 =
// 7168.
bool ReadValues(const HtBytes& bytes, const ValueLayout& layout, CmDotTable* table) {
    if (!ValidLevels(layout.levels) || !CmValidAmountCount(layout.amounts) ||
        !bytes.Has(layout.offset, layout.Bytes())) {
        return false;
    }
    const int32_t step = layout.levels / 256;
    table->amountCount = layout.amounts;
    for (int32_t j = 0; j < 256; ++j) {
        for (int32_t k = 0; k < layout.amounts; ++k) {
            // With 512 levels the step is 2. Row j = 3, amount k = 1 of a 4-amount table is then
            // value 6 x 4 + 1 = 25, or 1 x 512 + 6 = 518 when amountMajor.
            const size_t index = layout.amountMajor ? static_cast<size_t>(k) * layout.levels + j * step
                                                    : static_cast<size_t>(j) * step * layout.amounts + k;
            table->amounts[j][k] = layout.valueSize == 1 ? bytes.U8(layout.offset + index)
                                                         : bytes.U16(layout.offset + 2 * index);
        }
    }
    return true;
}

// n 16-bit totals at a given stride.
bool ReadTotals(const HtBytes& bytes, size_t offset, int32_t count, size_t stride, CmDotTable* table) {
    // count must be at least 1, as count - 1 becomes a size_t and would wrap for 0. Callers check
    // it first, directly or through ReadValues. The last total needs only its 2 bytes, not a full
    // stride.
    if (!bytes.Has(offset, stride * (count - 1) + 2)) return false;
    for (int32_t k = 0; k < count; ++k) table->totals[k] = bytes.U16(offset + stride * k);
    return true;
}

// The maximum level of kinds 3 and 4: form 0 gives 255 x 2^s, form 1 256 x 2^s - 1.
bool MaximumLevel(int32_t shift, int32_t form, int32_t* maximum) {
    // Up to shift 23 both forms fit an int32_t. Shift 4 gives 4080 in form 0 and 4095 in form 1.
    if (shift < 0 || shift > 23) return false;
    // At shift 23 form 1 is 2^31 - 1: worked out in 64 bits, as 256 << 23 does not fit.
    if (form == 0)
        *maximum = static_cast<int32_t>(int64_t{255} << shift);
    else if (form == 1)
        *maximum = static_cast<int32_t>((int64_t{256} << shift) - 1);
    else
        return false;
    return true;
}

bool ValueSizeFromBits(int32_t bits, int32_t* size) {
    if (bits != 8 && bits != 16) return false;
    *size = bits / 8;
    return true;
}

bool ReadHeaderless(const HtBytes& bytes, CmLevelTable* record) {
    // 256 rows of 3 one-byte amounts make up the 768 bytes. The form has no totals, so they keep
    // the 0 from ResetRecord.
    if (!bytes.Has(0, kHeaderlessLength)) return false;
    record->tableCount = 1;
    record->entryCount = 1;
    record->tables[0].maxLevel = 255;
    CmSetLevelEntry(record, 0, kCmInkEveryOther, 0);
    return ReadValues(bytes, {0, 256, 3, 1, false}, &record->tables[0]);
}

bool ReadKind0(const HtBytes& bytes, CmLevelTable* record) {
    if (!bytes.Has(16, 4)) return false;
    const ValueLayout layout{32, bytes.U16(18), bytes.U16(16), 1, false};
    CmDotTable& table = record->tables[0];
    // ReadValues must run first, because ReadTotals relies on a valid amount count. The totals
    // start 4 bytes past the values: 256 levels of 4 amounts fill bytes 32 to 1055, and the totals
    // begin at 1060.
    if (!ReadValues(bytes, layout, &table) ||
        !ReadTotals(bytes, 32 + layout.Bytes() + 4, layout.amounts, 2, &table)) {
        return false;
    }
    table.maxLevel = 255;
    record->tableCount = 1;
    record->entryCount = 1;
    CmSetLevelEntry(record, 0, kCmInkEveryOther, 0);
    return true;
}

bool ReadKind2(const HtBytes& bytes, CmLevelTable* record) {
    if (!bytes.Has(16, 6)) return false;
    const int32_t amounts1 = bytes.U8(16);
    const int32_t amounts0 = bytes.U8(17);
    const int32_t levels = bytes.U16(18);
    const int32_t size1 = bytes.U8(20);
    const int32_t size0 = bytes.U8(21);
    if (amounts1 < amounts0 || (size1 != 1 && size1 != 2) || (size0 != 1 && size0 != 2)) return false;
    const ValueLayout layout1{32, levels, amounts1, size1, false};
    // Table 1 lies first in the block and table 0 follows directly, so this offset depends on
    // layout1. Bad counts in layout1 are caught by its ReadValues call before layout0 is used.
    const ValueLayout layout0{32 + layout1.Bytes(), levels, amounts0, size0, false};
    if (!ReadValues(bytes, layout1, &record->tables[1]) || !ReadValues(bytes, layout0, &record->tables[0])) {
        return false;
    }
    record->tables[1].maxLevel = size1 == 1 ? 255 : 65535;
    record->tables[0].maxLevel = size0 == 1 ? 255 : 65535;
    record->tableCount = 2;
    record->entryCount = 2;
    // Ink 0 gets table 0, the other inks table 1. The exact entry has to stand first, since
    // CmTableFindEntry stops at the every-other entry.
    CmSetLevelEntry(record, 0, 0, 0);
    CmSetLevelEntry(record, 1, kCmInkEveryOther, 1);
    return true;
}

bool ReadKind3(const HtBytes& bytes, CmLevelTable* record) {
    if (!bytes.Has(16, 10)) return false;
    CmDotTable& table = record->tables[0];
    int32_t valueSize = 0;
    if (!ValueSizeFromBits(bytes.U16(20), &valueSize) ||
        !MaximumLevel(bytes.U16(22), bytes.U16(24), &table.maxLevel)) {
        return false;
    }
    const ValueLayout layout{32, bytes.U16(18), bytes.U16(16), valueSize, false};
    if (!ReadValues(bytes, layout, &table) ||
        !ReadTotals(bytes, 32 + layout.Bytes() + 4, layout.amounts, 2, &table)) {
        return false;
    }
    record->tableCount = 1;
    record->entryCount = 1;
    CmSetLevelEntry(record, 0, kCmInkEveryOther, 0);
    return true;
}

bool ReadKind4(const HtBytes& bytes, CmLevelTable* record) {
    if (!bytes.Has(16, 20)) return false;
    const int32_t levels = bytes.U16(18);
    int32_t valueSize = 0;
    int32_t maximum = 0;
    if (!ValueSizeFromBits(bytes.U16(20), &valueSize) ||
        !MaximumLevel(bytes.U16(22), bytes.U16(24), &maximum)) {
        return false;
    }
    const int32_t tableCount = bytes.U16(32);
    const int32_t entryCount = bytes.U16(34);
    // One entry slot is held back for the fallback written after the loop. Each 8-byte item from
    // offset 48 has its ink code in byte 0 and its table's offset in bytes 4 to 7.
    if (tableCount > 15 || entryCount > kCmMaxLevelEntries - 1 ||
        !bytes.Has(48, 8 * static_cast<size_t>(entryCount))) {
        return false;
    }
    uint32_t tableOffsets[kCmMaxLevelTables];
    int32_t tablesSeen = 0;
    for (int32_t i = 0; i < entryCount; ++i) {
        const size_t item = 48 + 8 * static_cast<size_t>(i);
        const uint32_t area = bytes.U32(item + 4);
        int32_t number = 0;
        while (number < tablesSeen && tableOffsets[number] != area) ++number;
        // Entries with the same offset share one table, which is read when first met. Offsets A,
        // B, A give table numbers 0, 1, 0.
        if (number == tablesSeen) {
            // Refuses a further distinct offset before its table is written; the check after the
            // loop refuses too few.
            if (tablesSeen == tableCount) return false;
            CmDotTable& table = record->tables[number];
            if (!bytes.Has(area, 96)) return false;
            const int32_t amounts = bytes.U16(area + 8);
            // Totals lie 4 bytes apart from area + 32. The values follow the 96-byte table header,
            // all levels of one amount together.
            if (!CmValidAmountCount(amounts) || !ReadTotals(bytes, area + 32, amounts, 4, &table) ||
                !ReadValues(bytes, {area + 96, levels, amounts, valueSize, true}, &table)) {
                return false;
            }
            table.maxLevel = maximum;
            tableOffsets[tablesSeen++] = area;
        }
        CmSetLevelEntry(record, i, bytes.U8(item), number);
    }
    if (tablesSeen != tableCount) return false;
    record->tableCount = tableCount;
    record->entryCount = entryCount;
    // Stands behind the entries, outside the count: the lookup falls back to it.
    CmSetLevelEntry(record, entryCount, kCmInkEveryOther, 0);
    return true;
}

void ResetRecord(CmLevelTable* record) {
    // Readers set only what their form holds, so the rest needs known values: zero totals and
    // blockKind, unused ink codes, and an even tone ramp that takes 255 to 65280.
    memset(record, 0, sizeof *record);
    for (CmLevelEntry& entry : record->entries) {
        entry.inkCode = kCmInkUnused;
        for (int32_t i = 0; i < 256; ++i) entry.toneMap[i] = i * 256;
    }
}

// Ink codes of each ink kind, in channel order.
struct InkKindCodes {
    int32_t count;
    int32_t codes[10];
};
// Indexed by ink kind, 0 to 16. Short rows are filled up with 0, which is itself an ink code, so
// count must bound any walk over codes.
constexpr InkKindCodes kInkKinds[17] = {
    {1, {0}},
    {4, {1, 2, 3, 0}},
    {3, {1, 2, 3}},
    {6, {1, 2, 3, 0, 4, 5}},
    {7, {1, 2, 3, 0, 4, 5, 6}},
    {4, {1, 2, 3, 0}},
    {7, {1, 2, 3, 0, 4, 5, 7}},
    {7, {1, 2, 3, 0, 8, 9, 10}},
    {6, {1, 2, 3, 0, 8, 9}},
    {8, {1, 2, 3, 0, 4, 5, 7, 11}},
    {8, {1, 2, 3, 12, 8, 9, 10, 13}},
    {4, {1, 2, 3, 0}},
    {7, {1, 2, 3, 0, 8, 14, 10}},
    {6, {1, 2, 3, 0, 8, 14}},
    {8, {1, 2, 3, 12, 8, 14, 10, 13}},
    {8, {1, 2, 3, 0, 4, 5, 14, 15}},
    {10, {1, 2, 3, 0, 4, 5, 7, 11, 14, 15}},
};

}  // namespace

void CmSetLevelEntry(CmLevelTable* record, int32_t index, int32_t inkCode, int32_t tableNumber) {
    // The tone map is not touched and keeps the ramp from ResetRecord unless a reader stores
    // another. The caller must keep index inside entries.
    record->entries[index].inkCode = inkCode >= 0 && inkCode <= 15 ? inkCode : kCmInkEveryOther;
    record->entries[index].tableNumber = tableNumber;
}

int32_t CmReadTableBlock(CmLevelTable* record, const uint8_t* block, size_t length, const CmTableRules& rules) {
    if (!record || !block) return kHtBadArgument;
    ResetRecord(record);
    const HtBytes bytes{block, length};
    // The signature lies at byte 4 and the kind at byte 8. A block that lacks them is taken as
    // headerless if it opens with three zero bytes and a fourth of at most 20.
    if (!bytes.Has(0, 12) || memcmp(block + 4, kSignature, 4) != 0) {
        const bool headerless =
            bytes.Has(0, 4) && block[0] == 0 && block[1] == 0 && block[2] == 0 && block[3] <= 20;
        if (!headerless) return kHtBadLevelTableForm;
        return ReadHeaderless(bytes, record) ? kHtOk : kHtBadData;
    }
    bool read = false;
    // The cast lets a stored 0xFFFFFFFF reach case -1.
    switch (static_cast<int32_t>(bytes.U32(8))) {
        case -1:
            read = ReadHeaderless(bytes, record);
            break;
        case 0:
            read = ReadKind0(bytes, record);
            break;
        case 2:
            read = ReadKind2(bytes, record);
            break;
        case 3:
            read = ReadKind3(bytes, record);
            break;
        case 4:
            read = ReadKind4(bytes, record);
            break;
        case 5:
            // CmTableRead gives 1 for success and other nonzero codes for failed checks, hence the
            // comparison with 1.
            read = CmTableRead(block, length, record, rules) == 1;
            break;
        default:
            return kHtBadLevelTableForm;
    }
    return read ? kHtOk : kHtBadData;
}

bool CmTableToOneValue(CmDotTable* table) {
    if (table->amountCount == 1) return true;
    if (table->amountCount != 3) return false;
    // Keeps the last of three amounts: {10, 20, 30} becomes {30, 0, 0}. level[0] must be set
    // before level[2] is cleared.
    for (auto& level : table->amounts) {
        level[0] = level[2];
        level[1] = level[2] = 0;
    }
    table->totals[0] = table->totals[2];
    table->totals[1] = table->totals[2] = 0;
    table->amountCount = 1;
    return true;
}

bool CmTableCheckChannels(CmLevelTable* record, int32_t outputBits) {
    if (outputBits != 1 || record->blockKind == 5) return true;
    for (int32_t t = 0; t < record->tableCount; ++t) {
        // On failure the tables before this one have already been cut down.
        if (!CmTableToOneValue(&record->tables[t])) return false;
    }
    return true;
}

int32_t CmInkKindCodes(int32_t inkKind, const int32_t** codes) {
    if (inkKind < 0 || inkKind > 16 || !codes) return 0;
    *codes = kInkKinds[inkKind].codes;
    return kInkKinds[inkKind].count;
}

// Entries {0, every other} with ink kind 1, codes {1, 2, 3, 0}, become {0, 1, 2, 3}: code 1 takes
// the wildcard's slot, 2 and 3 are appended as copies with its table and tone map, and 0 is
// already held. If no code is missing, the wildcard stays.
bool CmTableExpandWildcard(CmLevelTable* record, int32_t inkKind) {
    if (inkKind < 0 || inkKind > 16) return false;
    int32_t wildcard = -1;
    for (int32_t i = 0; i < record->entryCount; ++i) {
        if (record->entries[i].inkCode != kCmInkEveryOther) continue;
        if (wildcard >= 0) return false;
        wildcard = i;
    }
    if (wildcard < 0) return true;
    const InkKindCodes& kind = kInkKinds[inkKind];
    const CmLevelEntry model = record->entries[wildcard];
    bool first = true;
    for (int32_t c = 0; c < kind.count; ++c) {
        const int32_t code = kind.codes[c];
        bool held = false;
        for (int32_t i = 0; i < record->entryCount; ++i) held = held || record->entries[i].inkCode == code;
        if (held) continue;
        if (first) {
            record->entries[wildcard].inkCode = code;
            first = false;
            continue;
        }
        // Codes placed before the array ran full stay in the record.
        if (record->entryCount >= kCmMaxLevelEntries) return false;
        record->entries[record->entryCount] = model;
        record->entries[record->entryCount++].inkCode = code;
    }
    return true;
}

const CmLevelEntry* CmTableFindEntry(const CmLevelTable* record, int32_t inkCode) {
    const CmLevelEntry* black = nullptr;
    // Walks the whole array, not entryCount entries, because kind 4 puts its fallback behind the
    // count.
    for (const CmLevelEntry& entry : record->entries) {
        if (entry.inkCode == inkCode) return &entry;
        if (entry.inkCode == 0 && (inkCode == 12 || inkCode == 13) && !black) black = &entry;
        // Ends the search, so entries behind a wildcard are not reached. With entries {0, every
        // other}, ink 12 gets the entry of code 0 and ink 5 the wildcard.
        if (entry.inkCode == kCmInkEveryOther) return black ? black : &entry;
    }
    return black;
}
