// The sectioned form of the level-table block.

#include "engine/le_fields.h"
#include "engine/level_table.h"
#include "level_table_forms.h"

namespace {

// The sectioned form. Its directory: a count byte (4-6), then per section a header {number, item
// count, item size} of one byte each and its items; section 0 items are {ink code, 32-bit offset},
// the others 32-bit offsets.
struct Section {
    bool present = false;
    size_t items = 0;  // offset of the first item
    int32_t count = 0;
    int32_t itemSize = 0;
};

// Codes of the first failed check; 1 when the block is read whole.
enum ReadCode : int32_t {
    kRead = 1,
    kEntryCount = 2,
    kForm = 3,
    kDirectory = 4,
    kSectionsTwice = 7,
    kTableCount = 8,
    kCodeEntryCount = 9,
    kMarkerCount = 10,
    kMarker = 11,
    kCodeEntry = 13,
    kTable = 14,
};

class SectionedReader {
public:
    SectionedReader(const HtBytes& bytes, CmLevelTable* record, const CmTableRules& rules)
        : bytes_(bytes), record_(record), rules_(rules) {}

    int32_t Read() {
        if (!bytes_.Has(12, 7) || bytes_.U16(16) != 256) return kEntryCount;
        if (bytes_.U8(18) > rules_.highestForm) return kForm;
        record_->blockKind = bytes_.U8(18);
        if (const int32_t code = ReadDirectory(bytes_.U32(12)); code != kRead) return code;
        const int32_t tableCount = sections_[3].count;
        const int32_t entryCount = sections_[0].count;
        if (tableCount > kCmMaxLevelTables) return kTableCount;
        if (entryCount > kCmMaxLevelEntries - 1) return kCodeEntryCount;
        if (sections_[2].count != 1) return kMarkerCount;
        const size_t marker = ItemOffset(2, 0);
        if (!bytes_.Has(marker, 1) || bytes_.U8(marker) != 1) return kMarker;
        record_->tableCount = tableCount;
        record_->entryCount = entryCount;
        for (int32_t i = 0; i < entryCount; ++i) {
            if (!ReadEntry(i, tableCount)) return kCodeEntry;
        }
        for (int32_t t = 0; t < tableCount; ++t) {
            if (!ReadTable(t)) return kTable;
        }
        return kRead;
    }

private:
    int32_t ReadDirectory(size_t at) {
        if (!bytes_.Has(at, 1)) return kDirectory;
        const int32_t count = bytes_.U8(at);
        if (count < 4 || count > 6) return kDirectory;
        size_t pos = at + 1;
        for (int32_t s = 0; s < count; ++s) {
            if (!bytes_.Has(pos, 3)) return kDirectory;
            const int32_t number = bytes_.U8(pos);
            Section section{true, pos + 3, bytes_.U8(pos + 1), bytes_.U8(pos + 2)};
            const size_t size = static_cast<size_t>(section.count) * section.itemSize;
            if (!bytes_.Has(section.items, size)) return kDirectory;
            pos = section.items + size;
            if (number >= 6) continue;
            if (section.itemSize != (number == 0 ? 5 : 4)) return kDirectory;
            if (number <= 3 && sections_[number].present) return kSectionsTwice;
            sections_[number] = section;
        }
        for (int32_t s = 0; s <= 3; ++s) {
            if (!sections_[s].present) return kSectionsTwice;
        }
        return kRead;
    }

    // The 32-bit offset held by an item (after the ink code in section 0).
    size_t ItemOffset(int32_t section, int32_t item) const {
        const Section& s = sections_[section];
        return bytes_.U32(s.items + static_cast<size_t>(item) * s.itemSize + (section == 0 ? 1 : 0));
    }

    bool ReadEntry(int32_t i, int32_t tableCount) {
        const int32_t inkCode = bytes_.U8(sections_[0].items + 5 * static_cast<size_t>(i));
        const size_t at = ItemOffset(0, i);
        if (!bytes_.Has(at, 2)) return false;
        const int32_t tableNumber = bytes_.U8(at);
        const int32_t toneRef = bytes_.U8(at + 1);
        if (tableNumber >= tableCount) return false;
        CmSetLevelEntry(record_, i, CmChannelCode(inkCode, rules_.highestChannelCode), tableNumber);
        if (toneRef == 255) return true;
        // The tone-map record {format item, table number, 256 16-bit values}; its format record
        // must say 16-bit values of kind 2.
        const Section& formats = sections_[1];
        if (toneRef >= formats.count) return false;
        const size_t tone = ItemOffset(1, toneRef);
        if (!bytes_.Has(tone, 2 + 512) || bytes_.U8(tone + 1) != tableNumber) return false;
        const int32_t formatItem = bytes_.U8(tone);
        if (formatItem >= formats.count) return false;
        const size_t format = ItemOffset(1, formatItem);
        if (!bytes_.Has(format, 4) || bytes_.U8(format + 3) != 8 || bytes_.U8(format + 2) != 2) return false;
        for (int32_t v = 0; v < 256; ++v) record_->entries[i].toneMap[v] = bytes_.U16(tone + 2 + 2 * v);
        return true;
    }

    // Table record {2 bytes, format item, n, row item, 1 byte}, from byte 6 n x 256 16-bit values,
    // then n amount numbers. Format record {2, 16-bit maximum level, amount-number limit, then one
    // 6-byte record per amount number whose bytes 4-5 are its total}.
    bool ReadTable(int32_t t) {
        const size_t at = ItemOffset(3, t);
        if (!bytes_.Has(at, 6)) return false;
        const int32_t formatItem = bytes_.U8(at + 2);
        const int32_t amounts = bytes_.U8(at + 3);
        if (formatItem >= sections_[1].count || bytes_.U8(at + 4) >= sections_[2].count ||
            !CmValidAmountCount(amounts)) {
            return false;
        }
        const size_t format = ItemOffset(1, formatItem);
        if (!bytes_.Has(format, 4) || bytes_.U8(format) != 2) return false;
        const int32_t limit = bytes_.U8(format + 3);
        if (limit > 7 || !bytes_.Has(format + 4, 6 * static_cast<size_t>(limit))) return false;
        const size_t numbers = at + 6 + static_cast<size_t>(amounts) * 512;
        if (!bytes_.Has(numbers, amounts)) return false;
        CmDotTable& table = record_->tables[t];
        table.maxLevel = bytes_.U16(format + 1);
        table.amountCount = amounts;
        for (int32_t k = 0; k < amounts; ++k) {
            const int32_t number = bytes_.U8(numbers + k);
            if (number >= limit) return false;
            const int32_t slot = record_->blockKind >= 1 ? k : number;
            for (int32_t j = 0; j < 256; ++j) {
                table.amounts[j][slot] = bytes_.U16(at + 6 + static_cast<size_t>(k) * 512 + 2 * j);
            }
            table.totals[slot] = bytes_.U16(format + 4 + 6 * static_cast<size_t>(number) + 4);
        }
        return true;
    }

    const HtBytes& bytes_;
    CmLevelTable* record_;
    const CmTableRules& rules_;
    Section sections_[6];
};

}  // namespace

int32_t CmChannelCode(int32_t number, int32_t highestChannelCode) {
    return number >= 0 && number <= highestChannelCode ? number : kCmInkEveryOther;
}

int32_t CmTableRead(const uint8_t* block, size_t length, CmLevelTable* record, const CmTableRules& rules) {
    return SectionedReader(HtBytes{block, length}, record, rules).Read();
}
