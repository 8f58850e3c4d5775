// The id-driven level correction of the text-configured engine: the dot table (shared with method 2),
// the correction curves, and the rank comparison between the reference id rows of the ic_data block
// and the printer's id rows.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "engine/cm_ic.h"
#include "engine/le_fields.h"
#include "engine/level_table.h"
#include "engine/status.h"

namespace {

// Reads dot tables in two stored forms and uses them, with rank differences and correction curves,
// to adjust the engine's level table. CmReadDotTableSet picks the form; form 4 runs through
// CmReadDotChannels, which hands over one ink at a time. CmIcApplyIdCorrection then works on the
// dot tables, weights, id rows and printer ids already held by the engine, so those must be loaded
// first. For each level it weighs the ids by the dots used there, picks a curve column from the
// difference and rewrites the level in place.
constexpr int32_t kDotEntries = 512;
constexpr int32_t kMaxInkId = 15;

int16_t I16(const HtBytes& bytes, size_t at) {
    return static_cast<int16_t>(bytes.U16(at));
}

// The ink ids a form-4 dot table must hold for an ink kind; false for a kind it cannot serve.
bool RequiredInks(int32_t inkKind, uint32_t* mask) {
    switch (inkKind) {
        case 1:
        case 5:
            *mask = 0x000F;
            return true;
        case 3:
            *mask = 0x003F;
            return true;
        case 4:
            *mask = 0x007F;
            return true;
        case 6:
            *mask = 0x00BF;
            return true;
        case 7:
            *mask = 0x070F;
            return true;
        case 9:
            *mask = 0x08BF;
            return true;
        default:
            return false;
    }
}

// Method 2 puts every value on the scale of 4080 a full dot: with the flag set the full scale is
// (256 << shift) - 1, else values are shifted left by 4 - shift.
struct Rescale {
    bool on = false;
    bool flag = false;
    int32_t shift = 4;
    int32_t Apply(int32_t v) const {
        if (!on) return v;
        if (flag) {
            const int64_t h = (int64_t{256} << shift) - 1;
            // Adding h / 2 rounds to nearest for values that are not negative. With shift 4, h is
            // 4095 and a value of 4095 becomes 4080.
            return static_cast<int32_t>((int64_t{v} * 4080 + h / 2) / h);
        }
        return v << (4 - shift);
    }
};

bool ReadRescale(const HtBytes& bytes, bool on, Rescale* rescale) {
    rescale->on = on;
    if (!on) return true;
    rescale->shift = I16(bytes, 22);
    rescale->flag = I16(bytes, 24) != 0;
    // Without the flag the shift may not pass 4, or Apply would shift by a negative amount. With
    // it, 23 is the limit, where the full scale is 2^31 - 1.
    return rescale->flag ? rescale->shift >= 0 && rescale->shift <= 23 : rescale->shift >= 0 && rescale->shift <= 4;
}

// Form 3 through the level-table reader: three values, 256 or 512 levels, 8 or 16 bits, flag 0 and
// a shift of at most 4; values scaled to 12 bits and a 256-level table stretched to 512.
int32_t ReadForm3AsLevelTable(const HtBytes& bytes, CmIcDotTable* out) {
    const int32_t values = I16(bytes, 16);
    const int32_t count = I16(bytes, 18);
    const int32_t bits = I16(bytes, 20);
    const int32_t shift = I16(bytes, 22);
    const int32_t flag = I16(bytes, 24);
    // The count is tested first, so a block wrong in both count and form reports the count. From
    // ReadForm3 only 256-level tables get past both tests, because 512 levels of 8 or 16 bits take
    // the direct path there.
    if (count != 256 && count != 512) return kHtBadLevelCount;
    if (values != 3 || (bits != 8 && bits != 16) || flag != 0 || shift < 0 || shift > 4) return kHtBadLevelTableForm;
    auto record = std::make_unique<CmLevelTable>();
    if (const int32_t status = CmReadTableBlock(record.get(), bytes.data, bytes.size)) return status;
    const CmDotTable& table = record->tables[0];
    for (int32_t e = 0; e < kDotEntries; ++e) {
        // Each level serves two neighbouring entries: level 5 fills entries 10 and 11. With shift
        // 0 a value of 255 becomes 255 << 4 = 4080.
        const auto& level = table.amounts[e / 2];
        out->entries[e] = {level[0] << (4 - shift), level[1] << (4 - shift), level[2] << (4 - shift)};
    }
    return kHtOk;
}

int32_t ReadForm3(const HtBytes& bytes, CmDotTableRules rules, CmDotTableSet* out) {
    if (!bytes.Has(16, 10)) return kHtBadData;
    const int32_t values = I16(bytes, 16);
    const int32_t count = I16(bytes, 18);
    const int32_t bits = I16(bytes, 20);
    const bool method2 = rules == CmDotTableRules::kMethod2;
    Rescale rescale;
    if (!ReadRescale(bytes, method2, &rescale)) return kHtBadData;
    CmIcDotTable& one = out->tables[0];
    // Direct form: 512 entries from byte 32, the three values of an entry side by side. A bit
    // count of 0 is read as bytes.
    if (count == kDotEntries && (bits == 0 || bits == 8 || bits == 16)) {
        const size_t size = bits == 16 ? 2 : 1;
        if (!bytes.Has(32, kDotEntries * 3 * size)) return kHtBadData;
        for (int32_t e = 0; e < kDotEntries; ++e) {
            int32_t v[3];
            for (int32_t k = 0; k < 3; ++k) {
                const size_t at = 32 + (static_cast<size_t>(e) * 3 + k) * size;
                v[k] = rescale.Apply(size == 2 ? I16(bytes, at) : bytes.U8(at));
            }
            one.entries[e] = {v[0], v[1], v[2]};
        }
    } else if (method2) {
        return kHtBadData;  // method 2 takes the direct form only
    } else if (const int32_t status = ReadForm3AsLevelTable(bytes, &one)) {
        return status;
    }
    // The offset below is computed in size_t, where a negative factor would wrap to a huge number.
    if (count < 0 || bits < 0 || values < 0) return kHtBadData;
    // For 512 entries of three 16-bit values this is 36 + 3072 = 3108, four bytes past the end of
    // the table.
    const size_t at = 36 + static_cast<size_t>(count) * bits * values / 8;
    if (!bytes.Has(at, 6)) return kHtBadData;
    // Form 3 holds one table for all inks, so each column gets the same entries and weights.
    for (int32_t s = 0; s < kCmIcColumns; ++s) {
        out->tables[s] = one;
        for (int32_t k = 0; k < 3; ++k) out->weights[s][k] = I16(bytes, at + 2 * k);
    }
    out->slotsFilled = kCmIcColumns;
    return kHtOk;
}

int32_t ReadForm4(const HtBytes& bytes, CmDotTableRules rules, int32_t inkKind, CmDotTableSet* out) {
    uint32_t required = 0;
    if (!RequiredInks(inkKind, &required)) return kHtBadData;
    const bool method2 = rules == CmDotTableRules::kMethod2;
    uint32_t present = 0;
    bool blackWithoutSmall = false;
    const int32_t status = CmReadDotChannels(rules, bytes.data, bytes.size, [&](const CmDotChannel& channel) {
        // The ink is marked before the slot test, so an ink without a slot counts as present but
        // is not stored.
        present |= 1u << channel.ink;
        const int32_t slot = CmDotSlotOfInk(channel.ink);
        if (slot < 0) return kHtOk;
        if (channel.ink == 0 && !channel.hasSmall) blackWithoutSmall = true;
        // The reader reuses its buffer for the next ink, so the entries must be copied here. When
        // two inks share a slot, the later one in the block stays.
        std::copy(channel.entries, channel.entries + kDotEntries, out->tables[slot].entries);
        std::copy(channel.weights, channel.weights + 3, out->weights[slot]);
        return kHtOk;
    });
    if (status != kHtOk) return status;
    if ((present & required) != required) return kHtBadData;
    out->slotsFilled = kCmIcColumns;
    if (method2 && blackWithoutSmall) {
        // The ninth slot carries black's medium and large dots as its small and medium ones.
        out->blackWithoutSmall = 1;
        for (int32_t e = 0; e < kDotEntries; ++e) {
            const CmIcDotEntry& black = out->tables[0].entries[e];
            out->tables[8].entries[e] = {black.medium, black.large, 0};
        }
        out->weights[8][0] = out->weights[0][1];
        out->weights[8][1] = out->weights[0][2];
        out->weights[8][2] = 0;
        out->slotsFilled = kCmDotSlots;
    }
    return kHtOk;
}

// The correction curves: "abwp", n, n rising input levels, then columns of n outputs.
struct CurveFamily {
    HtBytes bytes;
    int32_t points = 0;
    int32_t columns = 0;
    int32_t Input(int32_t s) const { return bytes.U16(6 + 2 * static_cast<size_t>(s)); }
    int32_t Output(int32_t c, int32_t s) const {
        return bytes.U16(6 + 2 * (static_cast<size_t>(points) * (c + 1) + s));
    }
};

int32_t ReadCurves(const uint8_t* block, size_t length, CurveFamily* curves) {
    curves->bytes = {block, length};
    const HtBytes& bytes = curves->bytes;
    if (!block || !bytes.Has(0, 6) || memcmp(block, "abwp", 4) != 0) return kHtBadData;
    curves->points = I16(bytes, 4);
    // Two points are the least that make a segment, and a positive count keeps the division below
    // from dividing by zero.
    if (curves->points < 2 || !bytes.Has(6, 2 * static_cast<size_t>(curves->points))) return kHtBadData;
    // The column count follows from the length. With 17 points and 312 bytes, 306 / 34 = 9 runs,
    // less the inputs, gives 8 columns; an incomplete run at the end is dropped.
    curves->columns = static_cast<int32_t>((length - 6) / (2 * static_cast<size_t>(curves->points))) - 1;
    if (curves->columns < 1) return kHtBadData;
    // The segment search needs inputs that rise.
    for (int32_t s = 1; s < curves->points; ++s) {
        if (curves->Input(s) <= curves->Input(s - 1)) return kHtBadData;
    }
    return kHtOk;
}

// The rank of channel k in an id row by a code letter; -1 for a bad letter.
int32_t Rank(const int32_t* row, int32_t count, int32_t k, int32_t letter) {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += row[i];
    switch (letter) {
        case 'n':
            return row[k];
        case 'a':
            return row[k] + (50 * count - sum) / count;
        case 'm':
            return row[k] - sum / count + 50;
        default:
            return -1;
    }
}

struct Triple {
    int32_t t[3];
};

}  // namespace

// Calls take once per channel in block order and stops at the first status that is not kHtOk,
// returning it. The channel and its entries are overwritten for the next call, so take must copy
// what it keeps.
int32_t CmReadDotChannels(CmDotTableRules rules, const uint8_t* block, size_t length,
                          const std::function<int32_t(const CmDotChannel&)>& take) {
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(0, 48) || !bytes.Has(208, 10)) return kHtBadData;
    const int32_t count = I16(bytes, 18);
    const int32_t bits = I16(bytes, 20);
    const int32_t channels = I16(bytes, 34);
    const bool method2 = rules == CmDotTableRules::kMethod2;
    Rescale rescale;
    if (count != kDotEntries || (bits != 0 && bits != 8 && bits != 16) || channels < 0 ||
        !bytes.Has(48, 8 * static_cast<size_t>(channels)) || !ReadRescale(bytes, method2, &rescale)) {
        return kHtBadData;
    }
    const size_t size = bits == 16 ? 2 : 1;
    CmDotChannel channel{};
    auto entries = std::make_unique<CmIcDotEntry[]>(kDotEntries);
    channel.entries = entries.get();
    for (int32_t c = 0; c < channels; ++c) {
        const size_t item = 48 + 8 * static_cast<size_t>(c);
        const int32_t ink = bytes.U8(item);
        const size_t offset = bytes.U32(item + 4);
        // The length covers all three dot planes even when the small one is marked absent, since
        // the later planes do not move up.
        if (ink > kMaxInkId || !bytes.Has(offset, 96 + 3 * kDotEntries * size) || bytes.U32(offset + 8) != 3) {
            return kHtBadData;
        }
        const bool has[3] = {bytes.U8(offset + 16) != 0, bytes.U8(offset + 17) != 0, bytes.U8(offset + 18) != 0};
        // Medium and large dots are required; only ink 0 may come without small dots.
        if (!has[1] || !has[2] || (!has[0] && ink != 0)) return kHtBadData;
        channel.ink = ink;
        channel.hasSmall = has[0];
        for (int32_t e = 0; e < kDotEntries; ++e) {
            int32_t v[3];
            for (int32_t k = 0; k < 3; ++k) {
                // Here the values lie in planes, unlike form 3: 512 small, then 512 medium, then
                // 512 large. For 16-bit data, the medium value of entry 10 is at 96 + (512 + 10) *
                // 2 = 1140 from the channel's offset.
                const size_t at = offset + 96 + (static_cast<size_t>(k) * kDotEntries + e) * size;
                v[k] = !has[k] ? 0 : rescale.Apply(size == 2 ? I16(bytes, at) : bytes.U8(at));
            }
            entries[e] = {v[0], v[1], v[2]};
        }
        for (int32_t k = 0; k < 3; ++k) {
            // Method 2 has weights in each channel's own header, while the other rules share one
            // triple at byte 208. The division by 10 truncates, so 25 becomes 2.
            const size_t at = method2 ? offset + 32 + 4 * static_cast<size_t>(k) : 208 + 4 * static_cast<size_t>(k);
            channel.weights[k] = I16(bytes, at) / 10;
        }
        if (const int32_t status = take(channel)) return status;
    }
    return kHtOk;
}

// Some inks share a slot: 4 with 8, 5 with 9, and 6, 7 and 10 together. Inks 12 to 15 are valid
// ids without a slot and give -1, as does an id out of range.
int32_t CmDotSlotOfInk(int32_t ink) {
    static constexpr int32_t kSlots[16] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 5, 6, 7, -1, -1, -1, -1};
    return ink >= 0 && ink <= kMaxInkId ? kSlots[ink] : -1;
}

int32_t CmReadDotTableSet(CmDotTableRules rules, int32_t inkKind, const uint8_t* block, size_t length,
                          CmDotTableSet* out) {
    *out = CmDotTableSet{};
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(8, 4)) return kHtBadData;
    switch (bytes.U32(8)) {
        case 3:
            return ReadForm3(bytes, rules, out);
        case 4:
            return ReadForm4(bytes, rules, inkKind, out);
        default:
            return kHtBadData;
    }
}

// Passing back slot 0's weights alone loses nothing under these rules: form 3 repeats one triple
// and form 4 reads the shared one, and each ink kind requires ink 0. The outputs are written only
// after a full success.
int32_t CmIcReadDotTable(CmIcDotTable tables[kCmIcColumns], int32_t weights[3], int32_t inkKind, const uint8_t* block,
                         size_t length) {
    auto set = std::make_unique<CmDotTableSet>();
    const int32_t status = CmReadDotTableSet(CmDotTableRules::kTextEngine, inkKind, block, length, set.get());
    if (status != kHtOk) return status;
    std::copy(set->tables, set->tables + kCmIcColumns, tables);
    std::copy(set->weights[0], set->weights[0] + 3, weights);
    return kHtOk;
}

int32_t CmIcApplyIdCorrection(CmIcEngine* engine, const uint8_t* block, size_t length) {
    CurveFamily curves;
    // The curves are checked even when no printer ids were given, so a bad block fails in either
    // case. Without printer ids the levels stay as they are.
    if (const int32_t status = ReadCurves(block, length, &curves)) return status;
    if (!engine->printerIdsGiven) return kHtOk;
    const IcDataRecord& ic = engine->icData;
    const int32_t n = ic.inkNum;
    // The correction walks the level table's eight columns.
    if (n != kCmIcColumns || ic.defaultIdStep == 0) return kHtBadData;
    const CmIcPrinterIds& printer = engine->printerIds;
    if (printer.valueCount < n) return kHtBadData;

    // Rank triples of every channel, reference and printer.
    const IcModeRecord& mode = ic.mode;
    // Only dual mode has a code and a row for each dot size. The other modes repeat the first,
    // which makes the three ranks of a channel equal.
    const int32_t letters[3] = {mode.code1, mode.mode == kIcDual ? mode.code2 : mode.code1,
                                mode.mode == kIcDual ? mode.code3 : mode.code1};
    const int32_t rowNumbers[3] = {mode.row1, mode.mode == kIcDual ? mode.row2 : mode.row1,
                                   mode.mode == kIcDual ? mode.row3 : mode.row1};
    Triple reference[kCmIcColumns];
    Triple measured[kCmIcColumns];
    for (int32_t t = 0; t < 3; ++t) {
        const int32_t r = rowNumbers[t];
        // Row numbers in the mode line count from 1, hence the r - 1 below. Both the reference and
        // the printer must have the row.
        if (r < 1 || r > ic.idRow || r > printer.rowCount) return kHtBadData;
        for (int32_t k = 0; k < n; ++k) {
            reference[k].t[t] = Rank(ic.idRows[r - 1], n, k, letters[t]);
            measured[k].t[t] = Rank(printer.rows[r - 1], n, k, letters[t]);
            if (reference[k].t[t] < 0 || measured[k].t[t] < 0) return kHtBadData;
        }
    }
    const int32_t* w = engine->dotWeights;
    CmIcTable& table = engine->table;
    for (int32_t i = 0; i < 256; ++i) {
        // A level is computed from its own old value alone, so rewriting in place is independent
        // of the order. A failure part way leaves the levels already done changed.
        for (int32_t j = 0; j < n; ++j) {
            const int32_t a = ic.firstChannels[j];
            const int32_t b = ic.secondChannels[j];
            if (a < 0 || a >= n || b < 0 || b >= n) return kHtBadData;
            const int32_t v = table.levels[i][j];
            // The dot composition at v, from the 512-entry table of the channel's slot.
            const int32_t e = std::min(v / 128, kDotEntries - 1);
            const int32_t f = v - 128 * e;
            const CmIcDotEntry& lo = engine->dotTables[j].entries[e];
            const CmIcDotEntry& hi = engine->dotTables[j].entries[std::min(e + 1, kDotEntries - 1)];
            const int64_t d[3] = {lo.small + f * (hi.small - lo.small) / 128, lo.medium + f * (hi.medium - lo.medium) / 128,
                                  lo.large + f * (hi.large - lo.large) / 128};
            int64_t divisor = 0;
            for (int32_t k = 0; k < 3; ++k) divisor += d[k] * w[k];
            // This is the mean of the three ranks, weighted by dot amount times dot weight. The
            // kvdrate branch also scales each term by its rate in percent, so rates of 100 give
            // the plain mean. Where no dots are used both ranks are 0 and so is the difference.
            auto rank = [&](const Triple& t) -> int64_t {
                if (divisor == 0) return 0;
                if (mode.mode == kIcKvdRate) {
                    double sum = 0;
                    for (int32_t k = 0; k < 3; ++k) sum += double(t.t[k]) * mode.rates[k] * w[k] * d[k];
                    return static_cast<int64_t>(sum * 0.01) / divisor;
                }
                int64_t sum = 0;
                for (int32_t k = 0; k < 3; ++k) sum += d[k] * w[k] * t.t[k];
                return sum / divisor;
            };
            // A channel fed by two inks uses the average of their ranks, truncated for measured
            // and reference separately: ranks 51 and 52 average to 51.
            const int64_t g = a == b ? rank(measured[a]) - rank(reference[a])
                                     : (rank(measured[a]) + rank(measured[b])) / 2 -
                                           (rank(reference[a]) + rank(reference[b])) / 2;
            // Differences smaller than this range leave the level as it is.
            if ((g < 0 ? -g : g) < ic.defaultNcRange) continue;
            const int64_t shifted = std::clamp<int64_t>(g + ic.defaultIdLowestValue, ic.defaultRankLowerLimit,
                                                        ic.defaultRankUpperLimit);
            // With a difference of 6, a lowest value of 20, limits that allow 26 and a step of 4,
            // the column is 26 / 4 = 6. A column the curves do not have is refused, not clamped.
            const int64_t column = shifted / ic.defaultIdStep;
            if (column < 0 || column >= curves.columns) return kHtBadData;
            const int32_t last = curves.points - 1;
            if (v > curves.Input(last)) return kHtBadData;
            // The search stops at last - 1 so that point s + 1 exists. A level equal to an input
            // starts the segment at that input, and one below the first input extends the first
            // segment downwards.
            int32_t s = 0;
            while (s < last - 1 && v >= curves.Input(s + 1)) ++s;
            const int32_t x0 = curves.Input(s);
            const int32_t x1 = curves.Input(s + 1);
            const int32_t y0 = curves.Output(static_cast<int32_t>(column), s);
            const int32_t y1 = curves.Output(static_cast<int32_t>(column), s + 1);
            // From (1000, 1100) to (2000, 2300), v = 1500 gives 1100 + 1200 * 500 / 1000 = 1700.
            // The inputs rise strictly, so the divisor is never zero, and the 64-bit product
            // cannot overflow.
            const int64_t level = y0 + int64_t{y1 - y0} * (v - x0) / (x1 - x0);
            table.levels[i][j] = static_cast<uint16_t>(std::clamp<int64_t>(level, 0, 65535));
        }
    }
    return kHtOk;
}
