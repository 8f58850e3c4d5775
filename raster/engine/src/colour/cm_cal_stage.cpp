// The printer-calibration stage: the index resource (formats 1 and 2) picks and averages the printer
// values of each ink and dot size; the curve resource turns them into factors; the factors move the
// tone maps so that the weighted dot amounts reach the corrected amounts.

#include "engine/cm_cal_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "cm_lut_engine.h"
#include "engine/cal_block.h"
#include "engine/cm_calib.h"
#include "engine/ht_support.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// The first resource to ask for; the curve resource after it has the number held in the engine's
// stageColumn.
constexpr int32_t kIndexResource = 991;
constexpr uint8_t kCurveSignature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
// Tone-map positions are segment x 256 + fraction, so eight bits lie below the segment number.
constexpr int32_t kStageFractionBits = 8;
// A stage starts in kIndex, and a usable index resource moves it to kCurves. The state decides how
// the next resource is read.
enum State : int32_t { kIndex = 1, kCurves = 2 };

// A NUL-terminated name within the block; false when it runs off the end or is too long.
bool ReadName(const HtBytes& b, size_t* at, size_t limit, std::string* name) {
    // The limit does not count the closing NUL: with 14, a name of 14 characters passes and a
    // fifteenth fails. On success the position is just past the NUL.
    name->clear();
    while (b.Has(*at, 1) && b.U8(*at) != 0) {
        if (name->size() == limit) return false;
        name->push_back(static_cast<char>(b.U8((*at)++)));
    }
    if (!b.Has(*at, 1)) return false;
    ++*at;
    return true;
}

// The channels one index record describes: an ink code and, in the first perCell places, the
// positions of the printer values to average.
struct Selection {
    int32_t channels = 0;
    int32_t perCell = 0;
    int32_t inkCodes[kCmCalMaxChannels] = {};
    int32_t indexes[kCmCalMaxChannels][2] = {};
};

// Kind 3 at `at` (after the kind byte) to `end`: false when malformed; selected false when it is for
// another ink kind or ink-set name.
bool ReadSelection(const HtBytes& b, size_t at, size_t end, const CmCalStage& s, int32_t limit,
                   bool* selected, Selection* out) {
    *selected = false;
    if (!b.Has(at, 1)) return false;
    const int32_t inkKind = b.U8(at++);
    // The name is there when the record is longer than the selection without one.
    auto plainLength = [&](size_t from) {
        // Two count bytes, then for each channel its ink code and perCell indexes: 3 channels with
        // 2 indexes take 2 + 3 x 3 = 11 bytes.
        if (!b.Has(from, 2)) return size_t{0};
        return 2 + static_cast<size_t>(b.U8(from)) * (1 + b.U8(from + 1));
    };
    std::string name;
    if (at + plainLength(at) != end) {
        if (!ReadName(b, &at, 14, &name)) return false;
        // After the name the rest must fit exactly, so a wrong guess about the name is refused
        // here.
        if (at + plainLength(at) != end) return false;
    }
    Selection sel;
    sel.channels = b.U8(at);
    sel.perCell = b.U8(at + 1);
    if (sel.channels > kCmCalMaxChannels || sel.channels > limit || sel.perCell < 1 || sel.perCell > 2)
        return false;
    at += 2;
    for (int32_t c = 0; c < sel.channels; ++c) {
        sel.inkCodes[c] = b.U8(at++);
        for (int32_t v = 0; v < sel.perCell; ++v) {
            sel.indexes[c][v] = b.U8(at++);
            // The limit of 11 belongs to the record form; ReadFormat1 also checks the chosen
            // indexes against the number of values in a group.
            if (sel.indexes[c][v] > 11) return false;
        }
    }
    // This test comes after the form checks, so a malformed record is refused even when it is
    // meant for another ink set. A record without a name fits any ink-set name.
    if (inkKind != s.inkKind || (!name.empty() && name != s.engine->inkSet)) return true;
    *selected = true;
    *out = sel;
    return true;
}

// Rounds half up: a sum of 7 over 2 values gives 4. No values give 0.
int32_t RoundedAverage(int32_t sum, int32_t count) {
    return count > 0 ? (count / 2 + sum) / count : 0;
}

// Format 1: records, then the cells of the chosen row. noCalibration: the name is marked 255.
int32_t ReadFormat1(CmCalStage* s, const HtBytes& b, bool* noCalibration) {
    // limit is the number of printer values in one group, that is for one column and row. The
    // record walk gathers the sizes, the selection and the row; the cells are filled afterwards,
    // once these have been checked together.
    int32_t limit = 0, spreadColumn = -1;
    bool haveSelection = false, haveRow = false;
    Selection selection;
    const bool walked = HtCalWalkRecords(b, [&](const HtCalRecord& record) {
        const size_t length = record.end - record.at;
        const size_t payload = record.payload;
        switch (record.type) {
            case 0:
                // This record sets the sizes that the checks of types 2 and 3 use, so it has to
                // come before them.
                if (length != 7 || b.U8(payload) != 1) return HtCalVisit::kRefuse;
                limit = b.U8(payload + 1);
                s->rows = b.U8(payload + 2);
                s->columns = b.U8(payload + 3);
                return HtCalVisit::kNext;
            case 1:
                // Types 1 and 2 are checked for their length, but their content is not used.
                return length == 6 ? HtCalVisit::kNext : HtCalVisit::kRefuse;
            case 2:
                return static_cast<int32_t>(length) == s->columns + 3 ? HtCalVisit::kNext : HtCalVisit::kRefuse;
            case 3: {
                bool selected = false;
                Selection candidate;
                if (!ReadSelection(b, payload, record.end, *s, limit, &selected, &candidate))
                    return HtCalVisit::kRefuse;
                if (selected) {
                    // A later record that also fits replaces an earlier one.
                    selection = candidate;
                    haveSelection = true;
                }
                return HtCalVisit::kNext;
            }
            case 4: {
                if (!b.Has(payload, 2)) return HtCalVisit::kRefuse;
                // A count, then entries of a NUL-terminated name and one value byte. Entries for
                // other names are still read, as their length gives the start of the next one.
                const int32_t count = b.U16(payload);
                size_t p = payload + 2;
                for (int32_t e = 0; e < count; ++e) {
                    std::string name;
                    if (!ReadName(b, &p, 255, &name) || !b.Has(p, 1)) return HtCalVisit::kRefuse;
                    const int32_t value = b.U8(p++);
                    if (name != s->engine->micro) continue;
                    if (value == 255) {
                        *noCalibration = true;
                        return HtCalVisit::kStop;
                    }
                    // The low four bits are the row and the high four the column used for one-bit
                    // output: 0x25 means row 5, column 2.
                    s->chosenRow = value & 15;
                    spreadColumn = value >> 4;
                    haveRow = true;
                }
                // In such a family a name missing from the list means no calibration. In the
                // others the missing row is answered with kHtBadData after the walk.
                if (!haveRow && s->engine->family.missingDeviceUncalibrated) {
                    *noCalibration = true;
                    return HtCalVisit::kStop;
                }
                return HtCalVisit::kNext;
            }
            default:
                return HtCalVisit::kRefuse;
        }
    });
    if (!walked) return kHtBadData;
    if (*noCalibration) return kHtOk;
    if (limit < 1 || limit > kCmCalMaxChannels || s->rows < 1 || s->rows > kCmCalMaxRows || s->columns < 1 ||
        s->columns > kCmCalMaxColumns || !haveRow || s->chosenRow >= s->rows) {
        return kHtBadData;
    }
    // The channel count is still 0 from the zero-filled allocation, which ReadIndex takes as the
    // end of the sequence.
    if (!haveSelection) return kHtOk;  // no channel: no calibration
    if (s->valueCount != s->rows * limit * s->columns) return kHtBadData;
    s->channelCount = selection.channels;
    for (int32_t c = 0; c < selection.channels; ++c) {
        s->inkCodes[c] = selection.inkCodes[c];
        s->channelColumns[c] = s->columns;
        for (int32_t col = 0; col < s->columns; ++col) {
            // With one-bit output every column is filled from the column named with the row, so
            // the channel has the same value for each dot size.
            const int32_t source = s->engine->param.outputBits == 1 && spreadColumn >= 0 ? spreadColumn : col;
            if (source >= s->columns) return kHtBadData;
            // The printer values are ordered by column, then row, then position in the group. With
            // 4 rows and a limit of 6, column 1 and row 2 start at value (1 x 4 + 2) x 6 = 36.
            const int32_t* group = s->values + (source * s->rows + s->chosenRow) * limit;
            int32_t sum = 0;
            for (int32_t v = 0; v < selection.perCell; ++v) {
                if (selection.indexes[c][v] >= limit) return kHtBadData;
                sum += group[selection.indexes[c][v]];
            }
            s->cells[col][c] = RoundedAverage(sum, selection.perCell);
        }
    }
    return kHtOk;
}

// Channels and level counts of format 2.
int32_t BuiltinChannels(const CmLutProfile& family, int32_t inkKind, int32_t bits,
                        int32_t codes[kCmCalMaxChannels], int32_t levels[kCmCalMaxChannels]) {
    // This combination has its own level counts, so it is answered before the general path, which
    // takes 1 to 4 bits.
    if (inkKind == 11 && (bits == 34 || bits == 35)) {
        const int32_t fixed[4] = {3, 5, 5, 3};
        for (int32_t c = 0; c < 4; ++c) {
            codes[c] = c;
            levels[c] = fixed[c];
        }
        return 4;
    }
    int32_t ids[16];
    // A family function replaces the library's ink-set list when there is one. An unusable list or
    // bit count gives 0 channels, for which ReadFormat2 returns the family's own status.
    const auto familySet = family.calibrationInkSet;
    const int32_t count = familySet ? familySet(ids, 16, inkKind) : HtInkSetCount(inkKind);
    if (count <= 0 || count > kCmCalMaxChannels || bits < 1 || bits > 4 ||
        (!familySet && HtInkSetChannels(ids, 16, inkKind) != 0)) {
        return 0;
    }
    // Black first, the other inks in their order.
    int32_t n = 0;
    // The order matters: ReadFormat2 reads the cell indexes channel by channel in just this order,
    // without ink codes in the data.
    if (std::find(ids, ids + count, 0) != ids + count) codes[n++] = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (ids[i] != 0) codes[n++] = ids[i];
    }
    // The level without a dot has no cell, so 2 bits give 3 levels.
    for (int32_t c = 0; c < n; ++c) levels[c] = (1 << bits) - 1;
    return n;
}

// Searches a list of entries made of a length byte, the name and a value byte. Returns the value,
// -1 when the list runs off the block, or 254 for a name that is not listed. As 255 is the
// wildcard in the records, an unlisted name can still match those that accept any name.
int32_t LookUp(const HtBytes& b, size_t offset, const std::string& name) {
    if (!b.Has(offset, 1)) return -1;
    const int32_t count = b.U8(offset);
    size_t at = offset + 1;
    for (int32_t e = 0; e < count; ++e) {
        if (!b.Has(at, 1)) return -1;
        const size_t length = b.U8(at);
        if (!b.Has(at + 1, length + 1)) return -1;
        if (name.size() == length && std::memcmp(b.data + at + 1, name.data(), length) == 0)
            return b.U8(at + 1 + length);
        at += 2 + length;
    }
    return 254;
}

// Turns both names into numbers, finds the record for this ink kind, bit count and pair of
// numbers, and averages the printer values its cell list points to. Unlike format 1, the cells
// come level by level for each channel and may leave slots empty.
int32_t ReadFormat2(CmCalStage* s, const HtBytes& b, bool* noCalibration) {
    if (!b.Has(16, 10)) return kHtBadData;
    const int32_t micro = LookUp(b, b.U32(16), s->engine->micro);
    const int32_t inkSet = LookUp(b, b.U16(20), s->engine->inkSet);
    const size_t table = b.U16(24);
    if (micro < 0 || inkSet < 0 || !b.Has(table, 1)) return kHtBadData;
    const int32_t count = b.U8(table);
    if (!b.Has(table + 1, static_cast<size_t>(count) * 8)) return kHtBadData;
    size_t offset = 0;
    bool found = false;
    // The first match wins, so records for particular names must stand before those with the
    // wildcard 255 to have an effect.
    for (int32_t r = 0; r < count && !found; ++r) {
        const size_t rec = table + 1 + 8 * static_cast<size_t>(r);
        found = b.U8(rec) == s->inkKind && b.U8(rec + 1) == s->outputBits &&
                (b.U8(rec + 2) == 255 || b.U8(rec + 2) == micro) &&
                (b.U8(rec + 3) == 255 || b.U8(rec + 3) == inkSet);
        if (found) offset = b.U32(rec + 4);
    }
    // No matching record, or one with offset 0, means that this setting is printed uncalibrated;
    // neither is an error.
    if (!found || offset == 0) {
        *noCalibration = true;
        return kHtOk;
    }
    int32_t levels[kCmCalMaxChannels];
    s->channelCount = BuiltinChannels(s->engine->family, s->inkKind, s->outputBits, s->inkCodes, levels);
    if (s->channelCount == 0) return s->engine->family.unknownInkSetStatus;
    int32_t total = 0;
    for (int32_t c = 0; c < s->channelCount; ++c) total += levels[c];
    // The cell list names its number of levels over all channels. A different total would assign
    // cells to the wrong inks, so it is refused.
    if (!b.Has(offset, 2) || b.U8(offset) != total) return kHtBadData;
    const int32_t perCell = b.U8(offset + 1);
    if (perCell == 0) {
        // Clearing the count makes ReadIndex end the sequence without calibration.
        s->channelCount = 0;
        return kHtOk;
    }
    size_t at = offset + 2;
    if (!b.Has(at, static_cast<size_t>(total) * perCell)) return kHtBadData;
    for (int32_t c = 0; c < s->channelCount; ++c) {
        // Levels beyond kCmCalMaxLevels are not stored, but the loop still reads their indexes so
        // that the next channel starts at the right byte.
        s->channelColumns[c] = std::min(levels[c], kCmCalMaxLevels);
        for (int32_t level = 0; level < levels[c]; ++level) {
            int32_t sum = 0, used = 0;
            for (int32_t v = 0; v < perCell; ++v) {
                const int32_t index = b.U8(at++);
                // 255 marks an empty slot and does not count in the average: values 10 and 20 with
                // one empty slot give 15. A level with nothing but empty slots gets 0.
                if (index == 255) continue;
                if (index >= s->valueCount) return kHtBadData;
                sum += s->values[index];
                ++used;
            }
            if (level < kCmCalMaxLevels) s->cells[level][c] = RoundedAverage(sum, used);
        }
    }
    return kHtOk;
}

// Picks the reader by format; format 2 needs a family that allows it. The state and the next
// resource number change only when there are channels to calibrate. Otherwise next keeps the
// kNoResource set by the caller.
int32_t ReadIndex(CmCalStage* s, const HtBytes& b, int32_t* next) {
    const int32_t format = HtCalBlockVersion(b);
    const bool format2 = format == 2 && s->engine->family.calibrationIndexFormat2;
    bool noCalibration = false;
    int32_t status = format == 1 ? ReadFormat1(s, b, &noCalibration)
                     : format2   ? ReadFormat2(s, b, &noCalibration)
                                 : static_cast<int32_t>(kHtBadData);
    if (status != kHtOk) return status;
    if (noCalibration || s->channelCount == 0) return kHtOk;  // the sequence ends uncalibrated
    s->state = kCurves;
    *next = s->engine->stageColumn;
    return kHtOk;
}

// Factor of one curve at a level: form 0 a table of 256 values, form 1 a clamped straight line.
bool Factor(const HtBytes& b, int32_t form, size_t offset, int32_t level, double* factor) {
    // Both forms give factors in eighths of a byte's range, as value / 256 + 0.5, so 128 means no
    // change. The line through (0, 128) and (200, 64) gives 0.875 at level 100. Its clamp is the
    // range of byte values, 0.5 to 255 / 256 + 0.5, and two points with the same x are refused
    // because they would divide by zero.
    if (level < 0 || level > 255) return false;
    if (form == 0) {
        if (!b.Has(offset, 512)) return false;
        *factor = b.U16(offset + 2 * static_cast<size_t>(level)) / 256.0 + 0.5;
        return true;
    }
    if (form != 1 || !b.Has(offset, 8)) return false;
    const double x0 = b.U16(offset), y0 = b.U16(offset + 2), x1 = b.U16(offset + 4), y1 = b.U16(offset + 6);
    if (x0 == x1) return false;
    const double f0 = y0 / 256.0 + 0.5, f1 = y1 / 256.0 + 0.5;
    *factor = std::clamp(f0 + (level - x0) * (f1 - f0) / (x1 - x0), 0.5, 1.49609375);
    return true;
}

// Amount k of a dot table at a tone-map position (segment x 256 + fraction), between two levels.
double AmountAt(const CmDotTable& table, int32_t position, int32_t k) {
    // Position 384 is segment 1 with fraction 128, halfway between rows 1 and 2. The last segment
    // has no row after it, so its fraction has no effect.
    const int32_t segment = std::clamp(position >> 8, 0, 255);
    const int32_t fraction = position & 255;
    const double low = table.amounts[segment][k];
    const double high = segment < 255 ? table.amounts[segment + 1][k] : low;
    return low + (high - low) * fraction / 256.0;
}

// For each ink known to both the index and the level table, the printer values choose one factor
// per dot size. The weighted dot amounts are summed along the tone map with and without the
// factors, and each corrected sum is looked up in the uncorrected curve. The positions found
// become the calibration table of that ink.
int32_t ApplyCurves(CmCalStage* s, const HtBytes& b) {
    if (!b.Has(0, 32) || std::memcmp(b.data, kCurveSignature, 8) != 0 || b.U16(8) != 1 || b.U16(14) != 1 ||
        b.U16(16) != 2) {
        return kHtBadData;
    }
    CmTable* table = s->engine->table;
    CmLevelTable* levels = &table->levelTable;
    const int32_t curveChannels = b.U8(18);
    int32_t curves = b.U8(19);
    const int32_t form = b.U8(20);
    // After the 32-byte header each channel has an ink code and one offset per curve. With 3
    // curves an entry takes 8 bytes, so the third starts at byte 48.
    if (curves < 1 || curves > kCmAmountSlots ||
        !b.Has(32, static_cast<size_t>(curveChannels) * (2 + 2 * curves))) {
        return kHtBadData;
    }
    const CmLutProfile& family = s->engine->family;
    // A single curve can serve dot tables with two amounts, provided that the family allows it and
    // the tables pass CmCalWidenLevels. Both factors then come from column 0 and the first curve.
    const bool duplicate = family.widenChannelTables && levels->blockKind == 5 && s->columns <= 1 &&
                           curves == 1 && CmCalWidenLevels(*levels, family.widenEveryTable);
    CmCalTable result{};
    result.fractionBits = kStageFractionBits;
    for (int32_t c = 0; c < curveChannels; ++c) {
        const size_t entry = 32 + static_cast<size_t>(c) * (2 + 2 * curves);
        const int32_t ink = b.U16(entry);
        const int32_t* found = std::find(s->inkCodes, s->inkCodes + s->channelCount, ink);
        // Inks that the index did not select, or that have no level entry, are passed over without
        // an error.
        if (found == s->inkCodes + s->channelCount) continue;
        const int32_t channel = static_cast<int32_t>(found - s->inkCodes);
        const CmLevelEntry* levelEntry = CmTableFindEntry(levels, ink);
        if (!levelEntry) continue;
        const CmDotTable& dots = levels->tables[levelEntry->tableNumber];
        const int32_t used = duplicate && dots.amountCount == 2 ? 2 : curves;
        double factors[kCmAmountSlots];
        for (int32_t j = 0; j < used; ++j) {
            const int32_t column = duplicate ? 0 : j;
            // Columns past this count were not filled by the index, so a curve for one of them
            // makes the data unusable.
            if (column >= s->channelColumns[channel]) return kHtBadData;
            const size_t offset = b.U16(entry + 2 + 2 * static_cast<size_t>(duplicate ? 0 : j));
            if (!Factor(b, form, offset, s->cells[column][channel], &factors[j])) return kHtBadData;
        }
        double corrected[256], reference[256];
        for (int32_t i = 0; i < 256; ++i) {
            corrected[i] = reference[i] = 0;
            // Dot sizes without a factor are left out of both sums, so the corrected and the
            // reference curve stay comparable.
            for (int32_t k = 0; k < std::min(used, dots.amountCount); ++k) {
                const double weighted = AmountAt(dots, levelEntry->toneMap[i], k) * dots.totals[k];
                corrected[i] += factors[k] * weighted;
                reference[i] += weighted;
            }
        }
        if (result.channelCount == kCmCalMaxChannels) break;
        const int32_t n = result.channelCount++;
        result.inkCodes[n] = ink;
        // A factor of 1 for each dot size makes both curves equal, and the position found is i x
        // 256 wherever the reference curve rises.
        for (int32_t i = 0; i < 256; ++i) result.tables[n][i] = CmCalPositionInCurve(reference, corrected[i]);
    }
    // Without a black channel the table of ink 12, or failing that of ink 13, serves black (in a
    // family that takes either); otherwise only one of the two may have a table.
    const int32_t* codes = result.inkCodes;
    // Fixed before a substitute is added, so the searches below see just the tables computed from
    // the curves.
    const int32_t* end = codes + result.channelCount;
    const bool both = std::find(codes, end, 12) != end && std::find(codes, end, 13) != end;
    if (std::find(codes, end, 0) == end && result.channelCount < kCmCalMaxChannels &&
        (family.blackFromEitherSubstitute || !both)) {
        // Ink 12 is tried first and one copy is enough. The substitute keeps its own table as
        // well.
        for (int32_t substitute : {12, 13}) {
            const int32_t* from = std::find(codes, end, substitute);
            if (from == end) continue;
            const int32_t n = result.channelCount++;
            result.inkCodes[n] = 0;
            std::copy_n(result.tables[from - codes], 256, result.tables[n]);
            break;
        }
    }
    *table->calibration = result;
    // The tone maps are moved after the last check, so a refused curve resource leaves them as
    // they were.
    CmCalApplyToTables(result, levels);
    table->calibrated = 1;
    return kHtOk;
}

}  // namespace

// Tells whether one curve can stand for the dot amounts of the whole level table: each dot table
// must have one or two amounts, or exactly two with everyTable set. One unsuitable table rules out
// the widening for the rest.
bool CmCalWidenLevels(const CmLevelTable& levels, bool everyTable) {
    const int32_t fewest = everyTable ? 2 : 1;
    for (int32_t t = 0; t < levels.tableCount; ++t) {
        const int32_t amounts = levels.tables[t].amountCount;
        if (amounts < fewest || amounts > 2) return false;
    }
    return true;
}

// Inverts the reference curve and returns segment x 256 + fraction. If entry 10 is 40 and entry 11
// is 44, a corrected amount of 41 gives 10 x 256 + 64 = 2624. Amounts below the first entry give
// 0, and those at or above the last give 65280, the start of segment 255.
int32_t CmCalPositionInCurve(const double reference[256], double corrected) {
    if (corrected < reference[0]) return 0;
    int32_t b = 0;
    for (int32_t i = 0; i < 256; ++i) {
        // Keeps the last entry that is not above the amount, so on a flat stretch the position is
        // taken from its end.
        if (reference[i] <= corrected) b = i;
    }
    if (b == 255 || reference[b + 1] <= reference[b]) return b == 255 ? 65280 : b * 256;
    const double fraction = (corrected - reference[b]) / (reference[b + 1] - reference[b]) * 256.0;
    return b * 256 + static_cast<int32_t>(std::lround(fraction));
}

// Byte 1 is the number of printer values plus 1 and the values start at byte 3: 25 there means 24
// values and at least 27 bytes. A status of kHtOk does not promise a stage: out stays null when
// nothing is to be calibrated, so the caller has to test it too.
int32_t CmCalStageNew(CmLutEngine* engine, const uint8_t* values, size_t length, int32_t* firstResource,
                      CmCalStage** out) {
    *out = nullptr;
    *firstResource = kNoResource;
    if (engine->micro[0] == 0) return kHtBadArgument;
    if (length < 3 || length < static_cast<size_t>(values[1]) + 2)
        return engine->family.shortPrinterValuesFail ? kHtBadArgument : kHtOk;
    const int32_t count = values[1] - 1;
    if (count < 1 || count > std::min(engine->family.maxCalibrationValues, kCmCalMaxValues)) return kHtBadData;
    bool any = false;
    for (int32_t i = 0; i < count; ++i) any = any || values[3 + i] != 0;
    // Values that are all zero mean there is no calibration, and no stage is allocated.
    if (!any) return kHtOk;
    MemHandle self{};
    int32_t status = kHtOk;
    // Zero filling matters: the channel count and the cells must start at 0 for the index readers.
    auto* s = static_cast<CmCalStage*>(HtAllocLocked(&self, &status, sizeof(CmCalStage), 1));
    if (!s) return status;
    s->self = self;
    // The stage keeps this pointer and later changes the engine's table through it, so the engine
    // must outlive the stage.
    s->engine = engine;
    s->inkKind = engine->param.inkSetType;
    s->outputBits = engine->param.outputBits;
    s->valueCount = count;
    for (int32_t i = 0; i < count; ++i) s->values[i] = values[3 + i];
    s->state = kIndex;
    *firstResource = kIndexResource;
    *out = s;
    return kHtOk;
}

// Takes the index resource first and the curve resource second. The number of the next one is
// reset to kNoResource at the start, so after a failure or the last step no further resource is
// asked for.
int32_t CmCalStageSetResource(CmCalStage* s, const uint8_t* block, size_t length, int32_t* next) {
    const HtBytes b{block, length};
    *next = kNoResource;
    if (s->state == kIndex) return ReadIndex(s, b, next);
    if (s->state == kCurves) return ApplyCurves(s, b);
    return kHtBadArgument;
}

int32_t CmCalStageFree(CmCalStage* stage) {
    // A null stage is accepted, which suits callers for whom CmCalStageNew made none.
    return stage ? HtFreeHandle(stage->self) : kHtOk;
}
