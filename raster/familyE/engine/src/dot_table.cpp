// The dot-table reader. Every count, offset and value block is checked against the resource's length
// before it is read; any format problem is 15.

#include "fe_engine/dot_table.h"

#include <cstring>

#include "fe_engine/status.h"

namespace familye {

namespace {

// Turns a dot-table resource of format version 2 to 5 into level values per table plus a table
// number and a curve per ink. DotTableLoadWith drives it: it allocates the level storage, loads
// the resource, lets DotTableParse choose the reader for the version, and finally reduces the
// table for single-size output. The readers for versions 2 to 4 describe where the values lie in
// layout records and pass them to a level filler, while version 5 goes column by column through a
// column filler. Storage must exist before parsing, because the fillers write into it.
constexpr int32_t kLevels = 256;
// Keeps the largest value well inside 32 bits: 256 << 16 is 2 to the power of 24.
constexpr int32_t kMaxShift = 16;

bool LevelCountOk(uint32_t n) {
    return n == 256 || n == 512;
}

bool SizeCountOk(uint32_t k) {
    return k >= 1 && k <= kDotMaxSizes;
}

// Largest value from (shift, kind): kind 0 255 << shift, kind 1 (256 << shift) - 1.
bool LargestValue(uint32_t shift, uint32_t kind, int32_t* largest) {
    // Kind 0 scales 255 and kind 1 fills the range: with shift 8 they give 65280 and 65535.
    if (shift > kMaxShift || kind > 1) return false;
    *largest = kind == 0 ? 255 << shift : (256 << shift) - 1;
    return true;
}

// Any width other than 1 is read as two bytes, so callers check the width beforehand.
uint32_t ReadValue(const uint8_t* at, int32_t width) {
    return width == 1 ? at[0] : HtReadLe16(at);
}

void Initialise(DotTable* table, const InkList* list) {
    // The readers write only as many size values as a table has sizes, so the rest must be 0 from
    // here.
    for (DotLevelTable& level : table->tables) std::memset(level.sizeValues, 0, sizeof level.sizeValues);
    table->inkCount = list->count;
    table->columnMode = 0;
    // Runs over the full ink array and not just the used inks, so that entries past inkCount have
    // defined contents too.
    for (int32_t k = 0; k < kInkListChannels; ++k) {
        DotInk& ink = table->inks[k];
        ink.id = InkListId(list, k);
        ink.table = 0;
        // The identity curve, with 8 fraction bits: input 10 maps to position 2560. It remains in
        // force unless a version-5 resource brings a curve for the ink.
        for (int32_t i = 0; i < kLevels; ++i) ink.curve[i] = i * 256;
    }
}

// The job inks' positions among the resource's channel ids (after the id check); false when an ink
// has none.
bool MatchChannels(const InkList* list, const int32_t* ids, int32_t n, int32_t channel[kInkListChannels]) {
    int32_t checked[kInkListChannels];
    // Unknown ids become 254 before the comparison, so they do not match under their raw number.
    for (int32_t i = 0; i < n; ++i) checked[i] = DotInkId(ids[i]);
    InkListMatch(channel, list, checked, n);
    for (int32_t k = 0; k < list->count; ++k) {
        if (channel[k] < 0) return false;
    }
    return true;
}

// Version 3 holds one level table for the whole job. The inks need no assignment here, because
// Initialise has pointed them at table 0.
int32_t ReadV3(DotTable* table, const HtBytes& r, DotLevelFiller filler) {
    if (!r.Has(0, 32)) return kFeBadDotTable;
    const uint32_t k = r.U16(16), n = r.U16(18), bits = r.U16(20);
    DotLevelTable& level = table->tables[0];
    if (!SizeCountOk(k) || !LevelCountOk(n) || (bits != 8 && bits != 16) ||
        !LargestValue(r.U16(22), r.U16(24), &level.largest)) {
        return kFeBadDotTable;
    }
    const int32_t width = static_cast<int32_t>(bits / 8);
    const size_t bytes = static_cast<size_t>(n) * k * width;
    // The size values follow the level values after a gap of 4 bytes. With 256 levels, 3 sizes and
    // 8 bits the values take 768 bytes, and the sizes start at 32 + 768 + 4 = 804.
    const size_t sizesAt = 32 + bytes + 4;
    if (!r.Has(32, bytes) || !r.Has(sizesAt, 2 * k)) return kFeBadDotTable;
    level.sizeCount = static_cast<int32_t>(k);
    for (uint32_t s = 0; s < k; ++s) level.sizeValues[s] = r.U16(sizesAt + 2 * s);
    // Must be set before the filler runs, since DotTableFill goes by this count.
    table->tableCount = 1;
    DotLayoutRecord layout{};
    layout.tables[0] = DotLayout{0, width, r.data + 32, bytes};
    return filler(table, &layout, static_cast<int32_t>(n)) == 0 ? kFeOk : kFeBadDotTable;
}

int32_t ReadV4(DotTable* table, const HtBytes& r, const InkList* list, DotLevelFiller filler) {
    if (!r.Has(0, 48)) return kFeBadDotTable;
    const uint32_t n = r.U16(18), bits = r.U16(20), channels = r.U16(34);
    int32_t largest = 0;
    // The channel count is checked before it sizes the record list and, below, the loop over the
    // local arrays.
    if (!LevelCountOk(n) || (bits != 8 && bits != 16) || !LargestValue(r.U16(22), r.U16(24), &largest) ||
        r.U16(32) > kDotMaxTables || channels < 1 || channels > kDotMaxTables || !r.Has(48, 8 * channels)) {
        return kFeBadDotTable;
    }
    const int32_t width = static_cast<int32_t>(bits / 8);
    int32_t ids[kDotMaxTables];
    int32_t channelTable[kDotMaxTables];
    uint32_t tableData[kDotMaxTables];
    DotLayoutRecord layout{};
    int32_t tables = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        ids[c] = r.U8(48 + 8 * c);
        // A channel record is 8 bytes: the id, then the offset of its level table in the next
        // four.
        const uint32_t at = r.U32(49 + 8 * c);
        int32_t t = 0;
        while (t < tables && tableData[t] != at) ++t;
        // Channels with the same offset share one table. Offsets A, B, B, A give table numbers 0,
        // 1, 1, 0 and a table count of 2, and each table is read once.
        channelTable[c] = t;
        if (t < tables) continue;
        if (!r.Has(at, 96)) return kFeBadDotTable;
        const uint32_t k = r.U16(at + 8);
        // Each table has a header of 96 bytes, with the size count at byte 8 and the sizes from
        // byte 32, and the values follow.
        const size_t bytes = static_cast<size_t>(n) * k * width;
        if (!SizeCountOk(k) || !r.Has(static_cast<size_t>(at) + 96, bytes)) return kFeBadDotTable;
        DotLevelTable& level = table->tables[t];
        level.largest = largest;
        level.sizeCount = static_cast<int32_t>(k);
        // The stored size is divided by 10 and the remainder dropped: 125 becomes 12.
        for (uint32_t s = 0; s < k; ++s) level.sizeValues[s] = r.U16(at + 32 + 4 * s) / 10;
        // Layout 1 means that the values of one size lie together for its whole run of levels;
        // layout 0 keeps the sizes of one level together.
        layout.tables[t] = DotLayout{1, width, r.data + at + 96, bytes};
        tableData[t] = at;
        ++tables;
    }
    int32_t channel[kInkListChannels];
    if (!MatchChannels(list, ids, static_cast<int32_t>(channels), channel)) return kFeBadDotTable;
    for (int32_t k = 0; k < list->count; ++k) table->inks[k].table = channelTable[channel[k]];
    table->tableCount = tables;
    return filler(table, &layout, static_cast<int32_t>(n)) == 0 ? kFeOk : kFeBadDotTable;
}

// The records of one version-5 section.
struct Section {
    int32_t count = -1;  // -1: the section is absent
    size_t records = 0;  // offset of the first record
    size_t size = 0;     // bytes per record
    // A record ends with its 32-bit offset, whatever stands before it, so 4-byte and 5-byte
    // records work alike. The index is not checked here; callers compare it with count first. An
    // absent section has count -1, so that comparison refuses any index into it.
    uint32_t Offset(const HtBytes& r, int32_t i) const { return r.U32(records + size * i + size - 4); }
};

int32_t ReadV5(DotTable* table, const HtBytes& r, const InkList* list, const DotFillSet& fill) {
    if (!r.Has(0, 20) || r.U16(16) != kLevels || r.U8(18) > 5) return kFeBadDotTable;
    table->columnMode = r.U8(18);
    size_t at = r.U32(12);
    if (!r.Has(at, 1)) return kFeBadDotTable;
    const int32_t sectionCount = r.U8(at++);
    if (sectionCount < 4 || sectionCount > 6) return kFeBadDotTable;
    Section sections[6];
    for (int32_t s = 0; s < sectionCount; ++s) {
        if (!r.Has(at, 3)) return kFeBadDotTable;
        const int32_t number = r.U8(at), count = r.U8(at + 1), size = r.U8(at + 2);
        at += 3;
        if (!r.Has(at, static_cast<size_t>(count) * size)) return kFeBadDotTable;
        // Sections numbered 6 and up are stepped over once their extent has been checked.
        if (number < 6) {
            // A section may appear once. Its record size is fixed: 5 bytes for the channels, which
            // carry an id in front of the offset, and 4 for the others.
            if (sections[number].count >= 0 || size != (number == 0 ? 5 : 4)) return kFeBadDotTable;
            sections[number] = Section{count, at, static_cast<size_t>(size)};
        }
        at += static_cast<size_t>(count) * size;
    }
    // Sections 0 to 3 are required. Sections 4 and 5 matter only when an ink names a curve.
    for (int32_t s = 0; s < 4; ++s) {
        if (sections[s].count < 0) return kFeBadDotTable;
    }
    const Section& channels = sections[0];
    const Section& sizes = sections[1];
    const Section& levels = sections[3];
    if (channels.count > kDotMaxTables || sections[2].count != 1 || levels.count > kDotMaxTables) {
        return kFeBadDotTable;
    }
    const uint32_t flag = sections[2].Offset(r, 0);
    if (!r.Has(flag, 1) || r.U8(flag) != 1) return kFeBadDotTable;

    int32_t ids[kDotMaxTables];
    for (int32_t c = 0; c < channels.count; ++c) ids[c] = r.U8(channels.records + 5 * c);
    int32_t channel[kInkListChannels];
    if (channels.count == 0 || !MatchChannels(list, ids, channels.count, channel)) return kFeBadDotTable;
    for (int32_t k = 0; k < list->count; ++k) {
        const uint32_t record = channels.Offset(r, channel[k]);
        if (!r.Has(record, 2)) return kFeBadDotTable;
        // A channel points at a pair of bytes: its level table and its curve.
        const int32_t levelIndex = r.U8(record), curveIndex = r.U8(record + 1);
        if (levelIndex >= levels.count) return kFeBadDotTable;
        table->inks[k].table = levelIndex;
        // 255 means no curve, and the identity from Initialise stays.
        if (curveIndex == 255) continue;
        const Section& curves = sections[5];
        const Section& formats = sections[4];
        if (curveIndex >= curves.count) return kFeBadDotTable;
        const uint32_t curve = curves.Offset(r, curveIndex);
        // A curve is a format index, the level table it belongs to and 256 words. A curve made for
        // another level table than the ink's is refused.
        if (!r.Has(curve, 2 + 2 * kLevels) || r.U8(curve) >= formats.count || r.U8(curve + 1) != levelIndex) {
            return kFeBadDotTable;
        }
        const uint32_t format = formats.Offset(r, r.U8(curve));
        if (!r.Has(format, 4) || r.U8(format + 2) != 2) return kFeBadDotTable;
        const int32_t bits = r.U8(format + 3);
        if (bits < 1 || bits > 16) return kFeBadDotTable;
        for (int32_t i = 0; i < kLevels; ++i) {
            const uint32_t v = r.U16(curve + 2 + 2 * i);
            // Brings the stored fraction bits to the 8 that curves use. A stored 0x1000 becomes
            // 0x4000 with 6 bits and 0x0400 with 10 bits.
            table->inks[k].curve[i] = static_cast<int32_t>(bits < 8 ? v << (8 - bits) : v >> (bits - 8));
        }
    }
    for (int32_t t = 0; t < levels.count; ++t) {
        const uint32_t record = levels.Offset(r, t);
        if (!r.Has(record, 6)) return kFeBadDotTable;
        const int32_t sizeIndex = r.U8(record + 2), k = r.U8(record + 3);
        if (sizeIndex >= sizes.count || !SizeCountOk(k) || r.U8(record + 4) >= sections[2].count) {
            return kFeBadDotTable;
        }
        // The values lie size after size as 16-bit words, followed by one size code per size. With
        // 3 sizes, 1536 value bytes come before the codes.
        const size_t valueBytes = static_cast<size_t>(k) * 2 * kLevels;
        if (!r.Has(record + 6, valueBytes + k)) return kFeBadDotTable;
        const uint32_t sizeRecord = sizes.Offset(r, sizeIndex);
        if (!r.Has(sizeRecord, 4) || r.U8(sizeRecord) != 2) return kFeBadDotTable;
        const int32_t f = r.U8(sizeRecord + 3);
        if (f > kDotMaxSizes || !r.Has(sizeRecord + 4, 6 * static_cast<size_t>(f))) return kFeBadDotTable;
        DotLevelTable& level = table->tables[t];
        level.largest = r.U16(sizeRecord + 1);
        level.sizeCount = k;
        const uint8_t* values = r.data + record + 6;
        for (int32_t i = 0; i < k; ++i) {
            const int32_t code = r.U8(record + 6 + valueBytes + i);
            // A code selects an entry of the size list. Since f is at most kDotMaxSizes, a code
            // below f is also a valid column.
            if (code >= f) return kFeBadDotTable;
            // In column mode 0 a size goes to the column of its code, in the other modes to its
            // place in the list. Code 2 at i = 1 lands in column 2 or column 1.
            const int32_t column = table->columnMode >= 1 ? i : code;
            level.sizeValues[column] = r.U16(sizeRecord + 4 + 6 * code) / 10;
            // The filler returns the position behind the column it has read, which is where the
            // next size starts; null means that it refused.
            values = fill.column(table, &level, values, kLevels, column, 2);
            if (!values) return kFeBadDotTable;
        }
    }
    // Set before the optional closing step, so that it sees the final table count.
    table->tableCount = levels.count;
    if (fill.after && fill.after(table) != 0) return kFeBadDotTable;
    return kFeOk;
}

}  // namespace

// Ids outside the accepted ranges collapse to 254: 143 stays 143, while 19 becomes 254. Callers
// pass resource ids through here before comparing them.
int32_t DotInkId(int32_t id) {
    const bool known = (id >= 0 && id <= 18) || (id >= 128 && id <= 133) || (id >= 142 && id <= 144);
    return known ? id : 254;
}

int32_t DotTableFill(DotTable* table, const DotLayoutRecord* layout, int32_t levels) {
    // A 512-level resource fills a 256-level table with every second level, a larger one level by level.
    const int32_t step = levels == 512 && table->levelCount <= kLevels ? 2 : 1;
    if (levels != 256 && levels != 512) return 1;
    for (int32_t t = 0; t < table->tableCount; ++t) {
        DotLevelTable& level = table->tables[t];
        const DotLayout& in = layout->tables[t];
        const int32_t k = level.sizeCount;
        // The first layout record decides the order for the whole resource; the readers here give
        // the tables of one resource the same layout.
        const bool sizeMajor = layout->tables[0].layout == 1;
        // Nothing of a table is written unless its storage exists and its values fit the block.
        // Tables before a refused one are already filled by then.
        if (!in.values || !level.levels || (in.width != 1 && in.width != 2) || !SizeCountOk(k) ||
            static_cast<size_t>(levels) * k * in.width > in.bytes) {
            return 1;
        }
        for (int32_t l = 0; l < levels / step && l < table->levelCount; ++l) {
            for (int32_t s = 0; s < k; ++s) {
                // For target level 5, size 1 and step 2 the source level is 10. Stored by level
                // with 3 sizes this is value 10 * 3 + 1 = 31; stored by size with 512 levels it is
                // 512 + 10 = 522.
                const size_t index = sizeMajor ? static_cast<size_t>(s) * levels + l * step
                                               : static_cast<size_t>(l * step) * k + s;
                level.levels[6 * l + s] = static_cast<int32_t>(ReadValue(in.values + index * in.width, in.width));
            }
        }
    }
    return 0;
}

// Writes one size column and cannot see where the block ends, so the caller must have checked
// count * width bytes beforehand.
const uint8_t* DotTableFillColumn(DotTable* table, DotLevelTable* level, const uint8_t* values, int32_t count,
                                  int32_t column, int32_t width) {
    if (!level->levels || column < 0 || column >= kDotMaxSizes || (width != 1 && width != 2)) return nullptr;
    for (int32_t j = 0; j < count && j < table->levelCount; ++j) {
        level->levels[6 * j + column] = static_cast<int32_t>(ReadValue(values + j * width, width));
    }
    // Advances by the full count even when the table has fewer levels, so that the next column is
    // read from its true start.
    return values + static_cast<size_t>(count) * width;
}

int32_t DotTableReadV2(DotTable* table, const HtBytes& r, DotLevelFiller filler) {
    if (!r.Has(0, 32)) return kFeBadDotTable;
    const uint32_t count1 = r.U8(16), count0 = r.U8(17), n = r.U16(18);
    const int32_t width1 = r.U8(20), width0 = r.U8(21);
    // Table 0 may not have more sizes than table 1.
    if (!SizeCountOk(count1) || !SizeCountOk(count0) || count0 > count1 || !LevelCountOk(n) ||
        (width1 != 1 && width1 != 2) || (width0 != 1 && width0 != 2)) {
        return kFeBadDotTable;
    }
    const size_t bytes1 = static_cast<size_t>(n) * count1 * width1;
    const size_t bytes0 = static_cast<size_t>(n) * count0 * width0;
    if (!r.Has(32, bytes1) || !r.Has(32 + bytes1, bytes0)) return kFeBadDotTable;
    table->tables[0].sizeCount = static_cast<int32_t>(count0);
    table->tables[0].largest = width0 == 1 ? 255 : 65535;
    table->tables[1].sizeCount = static_cast<int32_t>(count1);
    table->tables[1].largest = width1 == 1 ? 255 : 65535;
    // The ink with id 0 uses table 0, and the others share table 1.
    for (int32_t k = 0; k < table->inkCount; ++k) table->inks[k].table = table->inks[k].id == 0 ? 0 : 1;
    table->tableCount = 2;
    DotLayoutRecord layout{};
    // Table 1 comes first in the resource and table 0 directly behind it. With 256 levels, 3 sizes
    // and one byte per value, table 0 starts at 32 + 768 = 800.
    layout.tables[0] = DotLayout{0, width0, r.data + 32 + bytes1, bytes0};
    layout.tables[1] = DotLayout{0, width1, r.data + 32, bytes1};
    return filler(table, &layout, static_cast<int32_t>(n)) == 0 ? kFeOk : kFeBadDotTable;
}

int32_t DotTableAllocLevels(DotTable* table, int32_t levels, EnginePool* pool) {
    int32_t err = kFeOk;
    auto* block = EnginePoolNewArray<int32_t>(pool, levels * kDotMaxSizes * kDotMaxTables, &err);
    if (!block) return err;
    table->levelCount = levels;
    // The tables share one pool block, each with its own stretch of kDotMaxSizes values per level.
    for (int32_t t = 0; t < kDotMaxTables; ++t) table->tables[t].levels = block + t * kDotMaxSizes * levels;
    return kFeOk;
}

int32_t DotTableParse(DotTable* table, const uint8_t* data, size_t length, const InkList* list,
                      const DotFillSet& fill) {
    if (!table || !data || !list || list->count < 0 || list->count > kInkListChannels) return kFeMissing;
    // Runs before the signature check, so even a refused resource leaves the inks reset to table 0
    // and identity curves.
    Initialise(table, list);
    const HtBytes r{data, length};
    if (!r.Has(0, 12) || r.U32(4) != kDotTableSignature) return kFeBadDotTable;
    switch (r.U32(8)) {
        // Versions 2 and 5 need a reader or column filler from the fill set; a pipeline that
        // supplies none refuses that version.
        case 2: return fill.readV2 ? fill.readV2(table, r, fill.level) : kFeBadDotTable;
        case 3: return ReadV3(table, r, fill.level);
        case 4: return ReadV4(table, r, list, fill.level);
        case 5: return fill.column ? ReadV5(table, r, list, fill) : kFeBadDotTable;
        default: return kFeBadDotTable;
    }
}

// Returns 1 when the table can be used and 0 when a table has neither one nor three sizes. Output
// whose low four mode bits are not 1 keeps its tables unchanged.
int32_t DotTableSingleSize(DotTable* table, int32_t dotMode, int32_t levels) {
    if ((dotMode & 15) != 1) return 1;
    for (int32_t t = 0; t < table->tableCount; ++t) {
        DotLevelTable& level = table->tables[t];
        if (level.sizeCount == 1) continue;
        if (level.sizeCount != 3) return 0;
        for (int32_t l = 0; l < levels; ++l) {
            // The third size takes the place of the first and the other two columns are cleared.
            // Size values 5, 9, 14 become 14, 0, 0.
            level.levels[6 * l] = level.levels[6 * l + 2];
            level.levels[6 * l + 1] = level.levels[6 * l + 2] = 0;
        }
        level.sizeValues[0] = level.sizeValues[2];
        level.sizeValues[1] = level.sizeValues[2] = 0;
        level.sizeCount = 1;
    }
    return 1;
}

DotTable* DotTableLoad(int32_t number, const InkList* list, int32_t dotMode, EnginePool* pool,
                       EngineResource* reader, int32_t* err) {
    return DotTableLoadWith(number, list, dotMode, kLevels, kPipelineBDotFill, pool, reader, err);
}

DotTable* DotTableLoadWith(int32_t number, const InkList* list, int32_t dotMode, int32_t levels,
                           const DotFillSet& fill, EnginePool* pool, EngineResource* reader, int32_t* err) {
    int32_t status = kFeOk;
    DotTable* table = EnginePoolNewArray<DotTable>(pool, 1, &status);
    if (table) status = DotTableAllocLevels(table, levels, pool);
    ResourceBytes resource{};
    // Each step runs only while the status is still good, so the first failure is the one
    // reported.
    if (status == kFeOk) status = EngineResourceLoad(reader, number, &resource);
    if (status == kFeOk) status = DotTableParse(table, resource.data, resource.size, list, fill);
    if (status == kFeOk && !DotTableSingleSize(table, dotMode, levels)) status = kFeBadDotTable;
    // Done on success and failure alike, because the reader cannot load another file while this
    // one is held. The null test covers a missing reader, for which the load has already failed.
    if (reader && reader->file) EngineResourceRelease(reader);
    if (err) *err = status;
    return status == kFeOk ? table : nullptr;
}

}  // namespace familye
