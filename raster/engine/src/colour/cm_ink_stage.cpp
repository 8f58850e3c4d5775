// The ink-conversion stage's resource sequence: channel order (980), conversion block (990), then a
// header table (old tables), the level table's rank weights (modes 2-4) and the curve table.

#include "engine/cm_ink_stage.h"

#include <algorithm>
#include <cstring>

#include "cm_lut_engine.h"
#include "engine/header_table.h"
#include "engine/ht_support.h"
#include "engine/le_fields.h"
#include "engine/level_table.h"
#include "engine/status.h"

namespace {

// Reshapes the channels of a colour table with 256-entry maps picked by how far the current ink
// ids lie from a reference record. CmInkStageNew builds the stage from two options and names the
// first resource; CmInkStageSetResource then takes one block per call and names the next through
// its last argument, or kNoResource when there is none. The stage's state field selects the
// reader, so blocks must arrive in the order they were asked for. The readers fill the current and
// reference rows, and for modes 2 and up a rank per channel and level, from which CmInkApply
// builds the maps and rewrites the table in place.
constexpr int32_t kChannelOrderResource = 980;
constexpr int32_t kConversionResource = 990;
constexpr int32_t kOldHeaderOffset = 900;
constexpr uint8_t kRowEnd = 254;
constexpr uint8_t kListEnd = 255;
constexpr uint8_t kLevelSignature[4] = {0xFB, 0x69, 0xF7, 0xDC};

// One run passes kOrder and kConversion, then at most one of kHeader and kRanks, and ends in
// kApply. A reader moves the state on only when its block was accepted.
enum State : int32_t { kOrder = 1, kConversion = 2, kHeader = 3, kRanks = 4, kApply = 10 };

// Option 512: rows "CW:", a mode byte, values below 128 (at most 20), 254; then 255. All rows of one
// width and mode byte. False when malformed.
bool ReadIdRows(const uint8_t* data, CmInkStage* s) {
    size_t at = 0;
    s->ids = CmInkRows{};
    for (;;) {
        // An end mark before the first row counts as malformed, so a true result means at least
        // one row.
        if (data[at] == kListEnd) return s->ids.rows > 0;
        if (s->ids.rows == kCmInkMaxRows || std::memcmp(data + at, "CW:", 3) != 0) return false;
        const int32_t mode = data[at + 3];
        if (s->ids.rows > 0 && mode != s->modeByte) return false;
        s->modeByte = mode;
        at += 4;
        int32_t count = 0;
        for (; data[at] != kRowEnd; ++at, ++count) {
            if (data[at] >= 128 || count == kCmInkMaxValues) return false;
            s->ids.values[s->ids.rows][count] = data[at];
        }
        ++at;
        // The first row sets the length that later rows must match. A row may hold no values at
        // all, which makes Width zero.
        if (s->ids.rows > 0 && count != s->ids.length) return false;
        s->ids.length = count;
        ++s->ids.rows;
    }
}

int32_t Width(const CmInkStage& s) {
    return s.ids.length;
}

// The block is a run of entries: a key byte, channel numbers, 254; a key of 255 ends it. With mode
// byte 5, the bytes 5 2 0 1 254 255 give the order 2, 0, 1. Reading goes on after a match, so a
// later entry with the same key wins and a truncated tail still fails the block.
bool ReadChannelOrder(CmInkStage* s, const HtBytes& b) {
    size_t at = 0;
    for (;;) {
        if (!b.Has(at, 1)) return false;
        const uint8_t key = b.U8(at++);
        if (key == kListEnd) return true;
        int32_t count = 0;
        uint8_t order[kCmInkMaxValues];
        for (; b.Has(at, 1) && b.U8(at) != kRowEnd; ++at, ++count) {
            if (count == kCmInkMaxValues) return false;
            order[count] = b.U8(at);
        }
        if (!b.Has(at, 1)) return false;
        ++at;
        if (key != s->modeByte) continue;
        for (int32_t i = 0; i < count; ++i) {
            // The numbers later select a 256-byte map in s->maps, which has Width rows, so a
            // larger one would write past that buffer.
            if (order[i] >= Width(*s)) return false;
        }
        // Positions beyond count keep the identity order set in CmInkStageNew.
        std::copy_n(order, count, s->channelOrder);
    }
}

void SetParameterSet(CmInkStage* s, int32_t set) {
    // Columns are step, noChangeRange, lowest, upperLimit and lowerLimit. Numbers other than 2 and
    // 3 fall back to the last row, which is also the starting set for the tag text.
    static constexpr int32_t kSets[3][5] = {{1, 0, 32, 36, 0}, {1, 0, 25, 50, 0}, {2, 3, 30, 20, 0}};
    const int32_t* p = set == 2 ? kSets[0] : set == 3 ? kSets[1] : kSets[2];
    s->step = p[0];
    s->noChangeRange = p[1];
    s->lowest = p[2];
    s->upperLimit = p[3];
    s->lowerLimit = p[4];
}

bool ReadBinaryBlock(CmInkStage* s, const HtBytes& b) {
    // An eight-channel table carries seven reference values in this block.
    int32_t v = s->table->channelCount == 8 ? 7 : s->table->channelCount;
    v = std::min(v, kCmInkMaxValues);
    const uint8_t first = b.U8(0);
    // The first byte has two meanings: 30 to 70 is already the first reference value, anything
    // else is a parameter set number followed by the values. So 52 48 starts the values at 52,
    // while 2 52 48 chooses set 2 and starts them one byte later.
    const bool valuesFirst = first >= 30 && first <= 70;
    const size_t from = valuesFirst ? 0 : 1;
    if (!b.Has(from, static_cast<size_t>(v))) return false;
    SetParameterSet(s, valuesFirst ? 1 : first);
    s->reference = CmInkRows{v, 1, {}};
    for (int32_t i = 0; i < v; ++i) s->reference.values[0][i] = b.U8(from + static_cast<size_t>(i));
    // The binary form compares the first id row alone, hence one row in both records and mode 1.
    s->current = CmInkRows{Width(*s), 1, {}};
    std::copy_n(s->ids.values[0], kCmInkMaxValues, s->current.values[0]);
    s->mode = 1;
    return true;
}

// Column k of every row of both records becomes column a, or the average of columns a and b.
void MergePairs(CmInkStage* s) {
    for (CmInkRows* rows : {&s->current, &s->reference}) {
        // Pairs read from the untouched rows and write to a copy. With a row 10, 40, 60 and the
        // pairs (1,2) and (0,alone) the result is 50, 10; written in place, the second pair would
        // read the new 50 instead of 10.
        CmInkRows merged = *rows;
        for (int32_t k = 0; k < s->pairCount; ++k) {
            const int32_t a = s->pairs[k][0];
            const int32_t b = s->pairs[k][1];
            for (int32_t r = 0; r < kCmInkMaxRows; ++r) {
                merged.values[r][k] =
                    b == 255 ? rows->values[r][a] : (rows->values[r][a] + rows->values[r][b]) / 2;
            }
        }
        merged.length = s->pairCount;
        *rows = merged;
    }
    // Merged columns are numbered by pair, so the order read from the first resource no longer
    // fits them and identity takes its place.
    for (int32_t i = 0; i < kCmInkMaxValues; ++i) s->channelOrder[i] = static_cast<uint8_t>(i);
}

int32_t ReadConversion(CmInkStage* s, const HtBytes& b, int32_t* next) {
    if (!b.Has(0, 1)) return kHtBadData;
    const uint8_t first = b.U8(0);
    // The same test as in ReadBinaryBlock decides the form. The text mark begins with "z", which
    // is 122 and so falls outside both binary ranges.
    if (first <= 9 || (first >= 30 && first <= 70)) {
        if (!ReadBinaryBlock(s, b)) return kHtBadData;
    } else {
        if (!b.Has(0, 4) || std::memcmp(b.data, "zzzz", 4) != 0) return kHtBadData;
        const int32_t status = CmInkReadTagText(s, reinterpret_cast<const char*>(b.data + 4), b.size - 4);
        if (status != kHtOk || s->mode == 0) return kHtBadData;
    }
    // Pairs are merged only while they name channels of the id rows.
    bool pairs = false;
    if (s->pairing) {
        pairs = true;
        for (int32_t k = 0; k < s->pairCount && s->pairs[k][0] != 255; ++k) {
            const int32_t a = s->pairs[k][0], c = s->pairs[k][1];
            if (a >= Width(*s) || (c != 255 && c >= Width(*s))) pairs = false;
        }
        if (pairs) MergePairs(s);
    }
    // Without merging, values are compared column by column, which needs equal lengths. Otherwise
    // the sequence ends here with success and the colour table stays as it was.
    if (!pairs && s->reference.length != Width(*s)) {
        *next = kNoResource;
        return kHtOk;
    }
    const CmLutEngine& e = *s->engine;
    // Modes 2 and up need the level table first to weigh their three rows. Mode 1 goes straight to
    // the curve table, except that with a header version below 500 the curve table's number must
    // first be looked up in the header table.
    if (s->mode >= 2) {
        if (e.headerVersion < 500) return kHtBadData;
        s->state = kRanks;
        *next = s->table->levelTableNumber;
    } else if (e.headerVersion >= 500) {
        s->state = kApply;
        *next = e.thousandsBase + e.stageColumn;
    } else {
        s->state = kHeader;
        *next = e.thousandsBase + kOldHeaderOffset;
    }
    return kHtOk;
}

int32_t ReadOldHeader(CmInkStage* s, const HtBytes& b, int32_t* next) {
    CmHeaderTable header;
    if (!CmLutReadHeaderTable(b.data, b.size, &header)) return kHtBadData;
    const CmLutEngine& e = *s->engine;
    const CmRowQuery query{e.param.mode, e.kindCode,   e.cmParam.mediaKind, e.cmParam.cmSubType,
                           e.param.hRes, e.param.vRes, e.param.outputBits};
    const CmHeaderRow* row = CmLutSelectRow(header, query);
    if (!row) return kHtBadData;
    CmTable* t = s->table;
    // The matched row also replaces the numbers and the four edge values of the colour table, not
    // just the number of the curve resource.
    t->rowNumber = row->rowNumber;
    t->htId = row->htId;
    t->bKvdId = row->bKvdId;
    t->upper = row->upper;
    t->lower = row->lower;
    t->left = row->left;
    t->right = row->right;
    s->state = kApply;
    *next = row->rowNumber;
    return kHtOk;
}

// Weights of the three amounts of a level, scaled down together to keep products in 32 bits.
void LevelWeights(const CmDotTable& table, int32_t level, int64_t w[3]) {
    for (int32_t k = 0; k < 3; ++k) w[k] = static_cast<int64_t>(table.amounts[level][k]) * table.totals[k];
    // Halving all three together keeps their ratio apart from rounding: 3000000, 1500000, 0
    // becomes 750000, 375000, 0 after two passes. A very small weight may drop to zero.
    while (std::max({w[0], w[1], w[2]}) > (1 << 20)) {
        for (int32_t k = 0; k < 3; ++k) w[k] >>= 1;
    }
}

// Fills s->rank[j][i], the value that CmInkApply turns into a curve row for channel j at input
// level i. The level table is unpacked into a temporary record that is freed before the status is
// tested, on success and failure alike.
int32_t BuildRanks(CmInkStage* s, const HtBytes& b, int32_t* next) {
    // The level table again, as its own record: kinds 0 and 3 use their table, kind 4 the table of
    // its first entry with a non-zero ink code.
    if (!b.Has(4, 8) || std::memcmp(b.data + 4, kLevelSignature, 4) != 0) return kHtBadData;
    const uint32_t kind = b.U32(8);
    if (kind != 0 && kind != 3 && kind != 4) return kHtBadData;
    MemHandle handle{};
    int32_t status = kHtOk;
    auto* levels = static_cast<CmLevelTable*>(HtAllocLocked(&handle, &status, sizeof(CmLevelTable), 1));
    if (!levels) return status;
    status = CmReadTableBlock(levels, b.data, b.size);
    int32_t tableIndex = 0;
    // If no entry has a non-zero ink code, table 0 stays selected, as for kinds 0 and 3.
    if (status == kHtOk && kind == 4) {
        for (int32_t e = 0; e < levels->entryCount; ++e) {
            if (levels->entries[e].inkCode != 0) {
                tableIndex = levels->entries[e].tableNumber;
                break;
            }
        }
    }
    // The blend below pairs three amounts with three rows, so a table with another count cannot be
    // used.
    if (status == kHtOk && levels->tables[tableIndex].amountCount != 3) status = kHtBadData;
    if (status == kHtOk) {
        const CmDotTable& table = levels->tables[tableIndex];
        const int32_t width = std::min(s->current.length, kCmInkMaxValues);
        for (int32_t i = 0; i < 256; ++i) {
            int64_t w[3];
            LevelWeights(table, i, w);
            const int64_t sum = w[0] + w[1] + w[2];
            for (int32_t j = 0; j < width; ++j) {
                int64_t value = 0;
                if (s->mode == 2) {
                    // The first row's value where the level has no amounts (level 0 among them).
                    value = s->current.values[0][j];
                    // Weighted mean of the three current rows, cut to an integer: values 40, 50,
                    // 60 with weights 1, 1, 2 give 210 / 4 = 52. The reference is subtracted
                    // later, in CmInkApply.
                    if (i > 0 && sum > 0) {
                        value = (s->current.values[0][j] * w[0] + s->current.values[1][j] * w[1] +
                                 s->current.values[2][j] * w[2]) /
                                sum;
                    }
                } else {
                    // Modes 3 and 4 take the difference from the reference here, row by row, with
                    // 50 meaning no difference. Rates are percentages: if every d is 55 and every
                    // rate 100, the mean is 5500 and the rounded division by 100 returns 55.
                    int64_t d[3];
                    for (int32_t k = 0; k < 3; ++k)
                        d[k] = s->current.values[k][j] - s->reference.values[k][j] + 50;
                    value = sum == 0 ? d[0]
                                     : ((d[1] * w[1] * s->rates[1] + d[2] * w[2] * s->rates[2] +
                                         d[0] * w[0] * s->rates[0]) /
                                            sum +
                                        50) /
                                           100;
                    // Holds the rank to the range that the row limits span. With lowest 30 and
                    // limits 0 and 20 that is 30 to 50, so 55 becomes 50.
                    value = std::clamp<int64_t>(value, s->lowest + s->lowerLimit, s->lowest + s->upperLimit);
                }
                s->rank[j][i] = static_cast<int32_t>(value);
            }
        }
    }
    HtFreeHandle(handle);
    if (status != kHtOk) return kHtBadData;
    s->state = kApply;
    *next = s->engine->thousandsBase + s->engine->stageColumn;
    return kHtOk;
}

}  // namespace

int32_t CmInkStageNew(CmLutEngine* engine, int32_t* firstResource, CmInkStage** out) {
    *out = nullptr;
    *firstResource = kNoResource;
    const auto* ids = static_cast<const uint8_t*>(CmGetOption(&engine->cmParam, kCmOptionInkIds));
    const auto* codes = static_cast<const uint8_t*>(CmGetOption(&engine->cmParam, kCmOptionIdCodes));
    // No id rows, or a code count above the five that fit, means that no stage is needed: the
    // caller gets success, a null stage and no resource. Malformed rows end the same way below.
    if (!ids || (codes && codes[0] > 5)) return kHtOk;
    MemHandle self{};
    int32_t status = kHtOk;
    auto* s = static_cast<CmInkStage*>(HtAllocLocked(&self, &status, sizeof(CmInkStage), 1));
    if (!s) return status;
    s->self = self;
    s->engine = engine;
    s->table = engine->table;
    if (!ReadIdRows(ids, s)) {
        HtFreeHandle(self);
        return kHtOk;
    }
    std::memcpy(s->codes, "22222", 5);
    // The first byte is a count, and codes not supplied keep "2": a count of 3 with "134" gives
    // "13422". Items with the code "f" in the tag text read them.
    if (codes) std::memcpy(s->codes, codes + 1, codes[0]);
    for (int32_t i = 0; i < kCmInkMaxValues; ++i) s->channelOrder[i] = static_cast<uint8_t>(i);
    SetParameterSet(s, 0);
    // The channel maps live as long as the colour table.
    const int32_t mapBytes = std::max(Width(*s), 1) * 256;
    // The slot's earlier block is released before the new one takes its place. As the maps hang on
    // the table, CmInkStageFree does not release them.
    HtFreeHandle(s->table->furtherHandle);
    s->maps = static_cast<uint8_t*>(HtAllocLocked(&s->table->furtherHandle, &status, mapBytes, 1));
    if (!s->maps) {
        HtFreeHandle(self);
        return status;
    }
    s->state = kOrder;
    *firstResource = kChannelOrderResource;
    *out = s;
    return kHtOk;
}

int32_t CmInkStageSetResource(CmInkStage* s, const uint8_t* block, size_t length, int32_t* next) {
    const HtBytes b{block, length};
    *next = kNoResource;
    switch (s->state) {
        case kOrder:
            if (!ReadChannelOrder(s, b)) return kHtBadData;
            s->state = kConversion;
            *next = kConversionResource;
            return kHtOk;
        case kConversion:
            return ReadConversion(s, b, next);
        case kHeader:
            return ReadOldHeader(s, b, next);
        case kRanks:
            return BuildRanks(s, b, next);
        case kApply:
            return CmInkApply(s, block, length, s->table);
        default:
            return kHtBadArgument;
    }
}

// Each 256 bytes of curves form one row, an output value per input level. The table is touched
// only after every needed row has been found, so a bad curve block leaves its values unchanged.
int32_t CmInkApply(CmInkStage* s, const uint8_t* curves, size_t length, CmTable* table) {
    const int32_t width = Width(*s);
    const int32_t count = std::min({s->reference.length, width, kCmInkMaxValues});
    const int32_t rows = static_cast<int32_t>(length / 256);
    auto row = [&](int32_t r) {
        // Row numbers outside the limits are pulled in rather than rejected; valid then checks
        // that the clamped row really exists in the block.
        return curves + 256 * static_cast<size_t>(std::clamp(r, s->lowerLimit, s->upperLimit));
    };
    auto valid = [&](int32_t r) {
        return std::clamp(r, s->lowerLimit, s->upperLimit) < rows &&
               std::clamp(r, s->lowerLimit, s->upperLimit) >= 0;
    };
    uint8_t* maps = s->maps;
    // Starting from identity leaves a channel that gets no curve unchanged.
    for (int32_t c = 0; c < width; ++c) {
        for (int32_t i = 0; i < 256; ++i) maps[c * 256 + i] = static_cast<uint8_t>(i);
    }
    const int32_t step = std::max(s->step, 1);
    if (s->mode == 1) {
        bool change = false;
        for (int32_t j = 0; j < count; ++j) {
            // One channel at or beyond noChangeRange is enough to remap them all; a range of 0
            // lets any difference, even none, count.
            change =
                change || std::abs(s->current.values[0][j] - s->reference.values[0][j]) >= s->noChangeRange;
        }
        if (!change) return kHtOk;
        for (int32_t j = 0; j < count; ++j) {
            // With lowest 30 and step 2, equal values give (0 - 30 + 50) / 2 = row 10, and a
            // current value 5 higher gives 25 / 2 = row 12.
            const int32_t r = (s->current.values[0][j] - s->reference.values[0][j] - s->lowest + 50) / step;
            if (!valid(r)) return kHtBadData;
            std::memcpy(maps + 256 * s->channelOrder[j], row(r), 256);
        }
    } else {
        for (int32_t j = 0; j < count; ++j) {
            for (int32_t i = 0; i < 256; ++i) {
                // Here every input level chooses its own row, so a map may be pieced together from
                // several curves. Mode 2 still has to subtract the reference; in modes 3 and 4 the
                // rank already contains that difference.
                const int32_t r = s->mode == 2
                                      ? (s->rank[j][i] - s->reference.values[0][j] - s->lowest + 50) / step
                                      : (s->rank[j][i] - s->lowest) / step;
                if (!valid(r)) return kHtBadData;
                maps[256 * s->channelOrder[j] + i] = row(r)[i];
            }
        }
    }
    const int32_t channels = table->channelCount;
    // Channels past this count keep their bytes in every grid cell.
    const int32_t remapped = std::min(count, channels);
    const size_t bytes = CmGridBytes(*table);
    for (size_t cell = 0; cell < bytes; cell += static_cast<size_t>(channels)) {
        for (int32_t c = 0; c < remapped; ++c) table->grid[cell + c] = maps[256 * c + table->grid[cell + c]];
    }
    CmSecondaryTable* secondary = table->secondary;
    if (secondary && secondary->values) {
        // The secondary values carry kind - 8 fraction bits below the 8-bit level that indexes a
        // map.
        const int32_t shift = std::clamp(secondary->kind - 8, 0, 8);
        const int32_t columns = std::min(count, secondary->columnCount);
        for (int32_t r = 0; r < secondary->entryCount; ++r) {
            for (int32_t c = 0; c < columns; ++c) {
                uint16_t& v = secondary->values[r * secondary->columnCount + c];
                const int32_t index = v >> shift;
                const uint8_t* map = maps + 256 * c;
                // Level 255 has no right-hand neighbour, so map[index + 1] would run past this
                // channel's map; the top entry is used without its fraction.
                if (index > 254) {
                    v = static_cast<uint16_t>(map[255] << shift);
                } else {
                    const int32_t f = v & ((1 << shift) - 1);
                    // Linear interpolation between two map entries. With shift 4, v = 168 is level
                    // 10 and fraction 8; if the map holds 20 and 24 there, the result is 320 + 4 *
                    // 8 = 352, or 22 in levels.
                    v = static_cast<uint16_t>((map[index] << shift) + (map[index + 1] - map[index]) * f);
                }
            }
        }
    }
    return kHtOk;
}

// Accepts null. The handle lies inside the block being freed, so the stage must not be used
// afterwards.
int32_t CmInkStageFree(CmInkStage* stage) {
    return stage ? HtFreeHandle(stage->self) : kHtOk;
}
