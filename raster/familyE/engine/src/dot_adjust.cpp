// Dot-table adjustment. The calibration path composes each matched ink's curve with the file's
// table; the correction path turns correction values into per-dot multipliers and re-linearises
// each curve so that the weighted dot total at every input follows the corrected amounts. Every
// resource field is read inside its block; curves change only after every ink's result is known.

#include "fe_engine/dot_adjust.h"

#include <algorithm>
#include <cstring>

#include "engine/cal_block.h"
#include "engine/cm_calib.h"
#include "engine/le_fields.h"
#include "fe_engine/screen_set.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Changes the ink curves of a loaded dot table and leaves its level values as they are.
// DotAdjustParamsFrom collects the job's inputs, and DotTableAdjust then picks one path: when
// calibration data is present, the correction values are not looked at. The correction path uses
// the same reader for two resources in turn. The first becomes a CorrectionPlan, which holds
// indices into the job's correction values, and the second supplies a multiplier for each dot.
// Relinearise turns those multipliers into curve positions, which CurveCompose folds into the
// ink's curve.
constexpr uint8_t kCurveSignature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
// Marks an index slot without a correction value. Correct skips such slots, so they do not count
// towards the average of a dot.
constexpr int32_t kNoIndex = 255;
// Multipliers are 16.16 fixed point, so 0x10000 leaves a dot amount unchanged.
constexpr int32_t kUnity = 0x10000;
constexpr int32_t kMaxNameLength = 14;

// A zero-terminated name at *at, ending before `end`; false when it runs past or is too long.
bool ReadName(const HtBytes& b, size_t* at, size_t end, size_t limit, const char** name, size_t* length) {
    const size_t start = *at;
    while (*at < end && b.U8(*at) != 0) ++*at;
    // The terminator itself must lie before end, so a name that fills the block to its last byte
    // without a zero is refused. The limit counts characters without the terminator.
    if (*at >= end || *at - start > limit) return false;
    *name = reinterpret_cast<const char*>(b.data + start);
    *length = *at - start;
    // Step over the terminator, so that the caller continues at the field behind the name.
    ++*at;
    return true;
}

// The name comes with a length and need not be terminated, so the lengths are compared first. That
// keeps a prefix from matching: "AB" does not equal "ABC". A null text matches nothing.
bool SameText(const char* name, size_t length, const char* text) {
    return text && std::strlen(text) == length && std::memcmp(name, text, length) == 0;
}

void ClearPlan(CorrectionPlan* plan) {
    plan->applies = false;
    for (InkCorrection& ink : plan->inks) {
        ink = InkCorrection{};
        // InkCorrection starts without the marker, so the index slots are set by hand; a slot that
        // a reader never fills then counts as absent instead of pointing at a value.
        for (auto& dot : ink.index) dot[0] = dot[1] = kNoIndex;
    }
}

// Collects what the records of a version-1 block say while they are walked. The three counts stay
// 0 until a type 0 record has been read, and the records that depend on them are refused while
// they are 0, so type 0 has to come before types 2, 3 and 4.
struct Version1 {
    int32_t channels = 0, variants = 0, dots = 0;
    bool mapped = false;
    int32_t perEntry = 0;
    // Up to two correction channels per job ink, -1 where there is none. Filled by ReadMapping and
    // valid once mapped is true.
    int32_t channelOf[kInkListChannels][2];
    bool chosen = false;
    bool noCorrection = false;
    // singleDot is the dot whose values are used when the output has a single dot size.
    int32_t variant = 0, singleDot = 0;
};

// Type 3: the ink mapping, used when it is for the job's ink set and names its ink text (or none).
bool ReadMapping(const HtBytes& b, size_t at, size_t end, const DotAdjustParams& p, Version1* v) {
    if (v->channels == 0 || at >= end) return false;
    const int32_t set = b.U8(at++);
    const char* name = nullptr;
    size_t nameLength = 0;
    if (!ReadName(b, &at, end, kMaxNameLength, &name, &nameLength) || at + 2 > end) return false;
    const int32_t entries = b.U8(at), perEntry = b.U8(at + 1);
    at += 2;
    // This one test bounds the whole entry list, so the loop below reads without further checks.
    // With perEntry 2 an entry takes 3 bytes, and 4 entries need 12 bytes before end.
    if (entries > 12 || entries > v->channels || (perEntry != 1 && perEntry != 2) ||
        at + static_cast<size_t>(entries) * (1 + perEntry) > end) {
        return false;
    }
    int32_t ids[12];
    int32_t channels[12][2];
    for (int32_t e = 0; e < entries; ++e, at += 1 + perEntry) {
        ids[e] = DotInkId(b.U8(at));
        for (int32_t c = 0; c < perEntry; ++c) {
            channels[e][c] = b.U8(at + 1 + c);
            // Channel numbers run from 0 to 11, matching the limit of 12 channels in the type 0
            // record.
            if (channels[e][c] > 11) return false;
        }
    }
    const bool forJob = set == p.inkSet && (nameLength == 0 || SameText(name, nameLength, p.inkText));
    // A mapping for another job still has to be well formed, which is why this test comes after
    // the parsing. The first mapping that fits is kept and later ones are ignored.
    if (!forJob || v->mapped) return true;
    int32_t index[kInkListChannels];
    InkListMatch(index, p.inks, ids, entries);
    for (int32_t k = 0; k < kInkListChannels; ++k) {
        v->channelOf[k][0] = v->channelOf[k][1] = -1;
        // A job ink without an entry has a negative index and keeps -1 in both places, which
        // ReadVersion1 later turns into kNoIndex.
        for (int32_t c = 0; index[k] >= 0 && c < perEntry; ++c) v->channelOf[k][c] = channels[index[k]][c];
    }
    v->perEntry = perEntry;
    v->mapped = true;
    return true;
}

// Type 4: the variant for the job's second name.
bool ReadChoice(const HtBytes& b, size_t at, size_t end, const DotAdjustParams& p, Version1* v) {
    if (at + 2 > end) return false;
    const int32_t entries = b.U16(at);
    at += 2;
    for (int32_t e = 0; e < entries; ++e) {
        const char* name = nullptr;
        size_t length = 0;
        // The limit is the rest of the record, so a name here is bounded by the record alone. The
        // test on at makes sure that the value byte behind the name exists.
        if (!ReadName(b, &at, end, end - at, &name, &length) || at >= end) return false;
        const int32_t value = b.U8(at++);
        // Entries after the chosen one, or with another name, are still stepped through, so that a
        // malformed tail refuses the block.
        if (v->chosen || !SameText(name, length, p.secondName)) continue;
        v->chosen = true;
        // 255 is a valid choice that turns the correction off for this name. It has to be caught
        // before the byte is split into two halves.
        if (value == 255) {
            v->noCorrection = true;
            continue;
        }
        // The low four bits select the variant and the high four bits the dot for single-size
        // output: 0x21 gives variant 1 and dot 2.
        v->variant = value & 15;
        v->singleDot = value >> 4;
        if (v->variant > 6 || v->variant >= v->variants) return false;
    }
    return true;
}

int32_t ReadVersion1(const HtBytes& b, const DotAdjustParams& p, int32_t valueCount, CorrectionPlan* plan) {
    Version1 v;
    // The first record that fails its check ends the walk, and the whole block is then refused.
    // The size is measured from the start of the record, so it includes the bytes in front of the
    // payload.
    const bool walked = HtCalWalkRecords(b, [&](const HtCalRecord& record) {
        const size_t size = record.end - record.at, data = record.payload, end = record.end;
        bool ok = true;
        switch (record.type) {
            case 0:
                ok = size == 7 && b.U8(data) == 1;
                if (ok) {
                    v.channels = b.U8(data + 1), v.variants = b.U8(data + 2), v.dots = b.U8(data + 3);
                    ok = v.channels >= 1 && v.channels <= 12 && v.variants >= 1 && v.variants <= 6 && v.dots >= 1 &&
                         v.dots <= 6;
                }
                break;
            case 1: ok = size == 6 && b.U8(data) == 2 && b.U8(data + 1) == 0 && b.U8(data + 2) == 1; break;
            case 2:
                ok = v.dots > 0 && size == static_cast<size_t>(v.dots) + 3;
                // The dot list has to be the plain sequence 0, 1, 2 and so on; a reordered list is
                // refused, because the index formula below counts dots in that order.
                for (int32_t i = 0; ok && i < v.dots; ++i) ok = b.U8(data + i) == i;
                break;
            case 3: ok = ReadMapping(b, data, end, p, &v); break;
            case 4: ok = v.variants > 0 && ReadChoice(b, data, end, p, &v); break;
            default: ok = false;
        }
        return ok ? HtCalVisit::kNext : HtCalVisit::kRefuse;
    });
    if (!walked) return kFeBadCorrection;
    // No mapping for the job, no entry for its second name, or a choice of 255 is a success
    // without a correction: applies stays false and Correct leaves the curves alone.
    if (!v.mapped || !v.chosen || v.noCorrection) return kFeOk;
    // The job must bring exactly one value per channel, variant and dot. With 4 channels, 2
    // variants and 3 dots that is 24 values.
    if (v.variants * v.dots * v.channels != valueCount) return kFeBadCorrection;
    const bool single = (p.outputKind & 15) == 1;
    // The dot number is checked only for single-size output, since singleDot is not used
    // otherwise.
    if (single && v.singleDot >= v.dots) return kFeBadCorrection;
    for (int32_t k = 0; k < InkListCount(p.inks); ++k) {
        InkCorrection& ink = plan->inks[k];
        ink.dots = single ? 1 : v.dots;
        ink.perDot = v.perEntry;
        for (int32_t e = 0; e < ink.dots; ++e) {
            const int32_t dot = single ? v.singleDot : e;
            for (int32_t c = 0; c < v.perEntry; ++c) {
                const int32_t channel = v.channelOf[k][c];
                // Values are ordered by channel first, then variant, then dot. With 4 channels and
                // 2 variants, channel 1 of variant 1 and dot 2 is at 1 + (2 * 2 + 1) * 4 = 21.
                ink.index[e][c] = channel < 0 ? kNoIndex : channel + (dot * v.variants + v.variant) * v.channels;
            }
        }
    }
    // Set last, once the indices of the job's inks are in place, because Correct uses the plan
    // only when this is true.
    plan->applies = true;
    return kFeOk;
}

// The value of a name list entry, 254 when the name is absent; false when the list is malformed.
bool NameListValue(const HtBytes& b, size_t at, const char* text, int32_t* value) {
    *value = 254;
    if (!b.Has(at, 1)) return false;
    const int32_t entries = b.U8(at++);
    for (int32_t e = 0; e < entries; ++e) {
        if (!b.Has(at, 1)) return false;
        const size_t length = b.U8(at);
        // An entry is a length byte, a name field of that length and one value byte; the + 1
        // covers the value.
        if (!b.Has(at + 1, length + 1)) return false;
        const char* name = reinterpret_cast<const char*>(b.data + at + 1);
        // The name field may be padded with zeros, so the text ends at the first zero or at the
        // end of the field.
        const size_t used = std::find(name, name + length, '\0') - name;
        // The first matching entry sets the value. The loop goes on afterwards, so that a damaged
        // later entry still makes the list malformed.
        if (*value == 254 && SameText(name, used, text)) *value = b.U8(at + 1 + length);
        at += 2 + length;
    }
    return true;
}

// Dots per ink of the job's ink set in version-2 blocks, in ink-set order.
bool DotsPerInk(int32_t inkSet, int32_t outputKind, int32_t inks, int32_t dots[kInkListChannels]) {
    // Row 0 is for output kind 34 and row 1 for kind 66. For ink set 11 and kind 34 the block must
    // describe 3 + 5 + 5 + 3 = 16 dots.
    static constexpr int32_t kSet11[2][4] = {{3, 5, 5, 3}, {3, 6, 6, 3}};
    static constexpr int32_t kSet25[2][5] = {{3, 5, 5, 3, 3}, {3, 6, 6, 3, 3}};
    if (inks > kInkListChannels) return false;
    const int32_t wide = outputKind == 66 ? 1 : 0;
    if (inkSet == 11 && (outputKind == 34 || outputKind == 66) && inks == 4) {
        std::copy_n(kSet11[wide], 4, dots);
    } else if ((inkSet == 25 || inkSet == 28) && (outputKind == 34 || outputKind == 66) && inks == 5) {
        std::copy_n(kSet25[wide], 5, dots);
    } else if (outputKind == 1 || outputKind == 2) {
        // Outside the ink sets above, kind 1 has one dot per ink and kind 2 has three. Another
        // combination has no known layout and makes ReadVersion2 refuse the block.
        std::fill_n(dots, inks, outputKind == 1 ? 1 : 3);
    } else {
        return false;
    }
    return true;
}

int32_t ReadVersion2(const HtBytes& b, const DotAdjustParams& p, CorrectionPlan* plan) {
    if (!b.Has(0, 28)) return kFeBadCorrection;
    int32_t value1 = 0, value2 = 0;
    // Turns both job texts into the small numbers that the list entries below are keyed by. A text
    // that is not listed becomes 254, which still matches an entry with the wildcard 255.
    if (!NameListValue(b, b.U32(16), p.secondName, &value1) || !NameListValue(b, b.U16(20), p.inkText, &value2)) {
        return kFeBadCorrection;
    }
    const size_t list = b.U16(24);
    // The first test makes the count byte readable before the second one uses it. Each list entry
    // takes 8 bytes.
    if (!b.Has(list, 1) || !b.Has(list + 1, 8 * static_cast<size_t>(b.U8(list)))) return kFeBadCorrection;
    uint32_t block = 0;
    // The first matching entry ends the search, because its block offset is not 0.
    for (int32_t e = 0; e < b.U8(list) && block == 0; ++e) {
        const size_t at = list + 1 + 8 * static_cast<size_t>(e);
        const bool matches = b.U8(at) == p.inkSet && b.U8(at + 1) == p.outputKind &&
                             (b.U8(at + 2) == 255 || b.U8(at + 2) == value1) &&
                             (b.U8(at + 3) == 255 || b.U8(at + 3) == value2);
        if (matches) block = b.U32(at + 4);
        // An entry that matches with offset 0 switches the correction off for this job, so later
        // entries are not tried.
        if (matches && block == 0) return kFeOk;
    }
    if (block == 0) return kFeOk;
    const int32_t inks = InkListCount(p.inks);
    int32_t dots[kInkListChannels] = {};
    if (!DotsPerInk(p.inkSet, p.outputKind, inks, dots) || !b.Has(block, 2)) return kFeBadCorrection;
    const int32_t perDot = b.U8(block + 1);
    int32_t total = 0;
    for (int32_t k = 0; k < inks; ++k) total += dots[k];
    // The dot count stored in the block must agree with the layout expected for the ink set. With
    // 16 dots and 2 indices per dot, 32 index bytes must follow the two header bytes.
    if (b.U8(block) != total || (perDot != 1 && perDot != 2) || !b.Has(block + 2, total * perDot)) {
        return kFeBadCorrection;
    }
    size_t at = block + 2;
    for (int32_t j = 0; j < inks; ++j) {
        // The block lists inks in list order, while the plan is indexed by job ink; ScreenListInk
        // translates between the two. The dot count needs the same translation.
        InkCorrection& ink = plan->inks[ScreenListInk(j, inks)];
        ink.dots = dots[ScreenListInk(j, inks)];
        ink.perDot = perDot;
        for (int32_t e = 0; e < ink.dots; ++e) {
            // The stored byte is taken as it is: 255 means no value, and Correct compares other
            // indices with the number of values before using them.
            for (int32_t c = 0; c < perDot; ++c) ink.index[e][c] = b.U8(at++);
        }
    }
    plan->applies = true;
    return kFeOk;
}

// A view of the correction-curve resource. The bytes still belong to the resource, so the reader
// may release the file only after the last Multiplier call.
struct CurveResource {
    HtBytes bytes;
    int32_t entries;
    int32_t perEntry;  // A
    int32_t kind;
};

bool ReadCurveHeader(const HtBytes& b, CurveResource* out) {
    if (!b.Has(0, 32) || std::memcmp(b.data, kCurveSignature, 8) != 0 || b.U16(8) != 1 || b.U16(14) != 1 ||
        b.U16(16) != 2) {
        return false;
    }
    *out = CurveResource{b, b.U8(18), b.U8(19), b.U8(20)};
    // Entries start at byte 32, each with an ink id and one 16-bit offset per dot. With 3 dots an
    // entry takes 8 bytes. CurveEntry and Multiplier rely on this check when they read entries.
    return out->perEntry <= 6 && out->kind <= 1 &&
           b.Has(32, static_cast<size_t>(out->entries) * (2 + 2 * out->perEntry));
}

// The entry of an ink id, or -1.
int32_t CurveEntry(const CurveResource& r, int32_t id) {
    for (int32_t e = 0; e < r.entries; ++e) {
        // The stored id passes through DotInkId first, so an id outside its known ranges compares
        // as 254.
        if (DotInkId(r.bytes.U16(32 + static_cast<size_t>(e) * (2 + 2 * r.perEntry))) == id) return e;
    }
    return -1;
}

// The multiplier of dot j of an entry at correction index d (0x10000 = 1.0); false when invalid.
bool Multiplier(const CurveResource& r, int32_t entry, int32_t j, int32_t d, int32_t* m) {
    if (entry < 0) {
        *m = kUnity;
        // An ink without an entry is not an error; it gets 1.0 for its dots.
        return true;
    }
    // The caller must keep j below perEntry. Correct does so by refusing a plan with more dots
    // than the entries hold.
    const size_t offset = r.bytes.U16(32 + static_cast<size_t>(entry) * (2 + 2 * r.perEntry) + 2 + 2 * j);
    if (r.kind == 0) {
        // Kind 0 is a table of 256 words, one for each d from 0 to 255. A stored 128 gives (128 +
        // 128) << 8 = 0x10000, which is 1.0.
        if (!r.bytes.Has(offset, 512)) return false;
        *m = (r.bytes.U16(offset + 2 * static_cast<size_t>(d)) + 128) << 8;
        return true;
    }
    if (!r.bytes.Has(offset, 8)) return false;
    // Kind 1 is a straight line through two points, with the same bias of 128 as the table form.
    const int64_t x0 = r.bytes.U16(offset), y0 = r.bytes.U16(offset + 2) + 128;
    const int64_t x1 = r.bytes.U16(offset + 4), y1 = r.bytes.U16(offset + 6) + 128;
    // Two points with the same x define no line and would divide by zero below.
    if (x0 == x1) return false;
    // With points (0, 128) and (255, 255) the biased heights are 256 and 383, so d = 0 gives
    // 0x10000 and d = 255 gives 0x17F00. The clamp range equals what stored values 0 to 255 give
    // in the table form.
    const int64_t line = 256 * (y0 * (x1 - x0) + (d - x0) * (y1 - y0)) / (x1 - x0);
    *m = static_cast<int32_t>(std::clamp<int64_t>(line, 0x8000, 0x17F00));
    return true;
}

int32_t BitLength(int32_t v) {
    int32_t bits = 0;
    for (; v > 0; v >>= 1) ++bits;
    return bits;
}

// Weighted dot total of a level-table position v under the multipliers.
int64_t DotTotal(const DotLevelTable& level, int32_t levels, int32_t v, const int32_t* m) {
    // Splits a 16-bit position into row and fraction. 256 levels leave s = 8, so 0x1280 is row 18
    // with fraction 128, halfway to row 19; 512 levels leave s = 7.
    const int32_t s = 16 - BitLength(levels - 1);
    int32_t row = v >> s;
    int32_t fraction = v & ((1 << s) - 1);
    // A position past the table is held at the last row, which has no next row to interpolate
    // towards.
    if (row >= levels) {
        row = levels - 1;
        fraction = 0;
    }
    int64_t total = 0;
    for (int32_t i = 0; i < level.sizeCount; ++i) {
        int64_t g = level.levels[6 * row + i];
        if (row < levels - 1) g += ((level.levels[6 * (row + 1) + i] - g) * fraction) >> s;
        // The multiplier is shifted by 8, not 16, so the total keeps 8 fraction bits. Both totals
        // that Relinearise compares are scaled this way.
        total += ((g * m[i]) >> 8) * level.sizeValues[i];
    }
    return total;
}

// The re-linearised positions of one ink's curve.
void Relinearise(const DotLevelTable& level, int32_t levels, const int32_t curve[256], const int32_t* m,
                 int32_t result[256]) {
    static constexpr int32_t kNeutral[kDotMaxSizes] = {kUnity, kUnity, kUnity, kUnity, kUnity, kUnity};
    int64_t reference[256];
    // The dot totals the present curve gives at each input with multipliers of 1.0. The corrected
    // totals are looked up in this list.
    for (int32_t i = 0; i < 256; ++i) reference[i] = DotTotal(level, levels, curve[i], kNeutral);
    // d is kept from one input to the next, because neighbouring targets tend to be close. The two
    // loops below move it up or down, so a falling target is found as well.
    int32_t d = 0;
    for (int32_t k = 0; k < 256; ++k) {
        const int64_t target = DotTotal(level, levels, curve[k], m);
        while (d < 255 && reference[d + 1] <= target) ++d;
        while (d > 0 && reference[d] > target) --d;
        // Entry 255 has no upper neighbour, so its step is 0 and the result stays at 255 * 256.
        const int64_t step = d < 255 ? reference[d + 1] - reference[d] : 0;
        // This also catches a target below reference[0], which gives position 0, and keeps a zero
        // step out of the division.
        if (d == 255 || target <= reference[d] || step <= 0) {
            result[k] = d * 256;
            continue;
        }
        // The input at which the old curve reaches the target, with 8 fraction bits, rounded to
        // nearest. For d = 10, totals 1000 and 1400 and a target of 1100, it is 10 * 256 + (25600
        // + 200) / 400 = 2624.
        result[k] = d * 256 + static_cast<int32_t>((256 * (target - reference[d]) + step / 2) / step);
    }
}

int32_t Calibrate(DotTable* table, const DotAdjustParams& p) {
    CmCalTable calibration{};
    if (CmCalLoadTable(nullptr, &calibration, p.calibration, p.calibrationLength) != kCmCalApplied) {
        return kFeOk;  // a file the engine cannot use is ignored
    }
    int32_t ids[kCmCalMaxChannels];
    // Calibration ink codes go through the same id check as the dot-table channels before they are
    // matched with the job inks.
    for (int32_t c = 0; c < calibration.channelCount; ++c) ids[c] = DotInkId(calibration.inkCodes[c]);
    int32_t index[kInkListChannels];
    InkListMatch(index, p.inks, ids, calibration.channelCount);
    for (int32_t k = 0; k < table->inkCount; ++k) {
        // An ink the calibration does not name keeps its curve.
        if (table->inks[k].id == kNoInk || index[k] < 0) continue;
        CurveCompose(calibration.tables[index[k]], table->inks[k].curve, calibration.fractionBits);
    }
    return kFeOk;
}

int32_t Correct(DotTable* table, const DotAdjustParams& p, EngineResource* reader, int32_t levels) {
    // Without a curve resource or correction values there is nothing to do, and that counts as
    // success.
    if (p.curveResource == -1 || !p.corrections) return kFeOk;
    const HtBytes option{p.corrections, p.correctionsLength};
    // Byte 1 of the option holds the number of values plus one, so 2 is the smallest count that
    // brings a value. The second name is needed to select the variant or list entry.
    if (!p.secondName || !p.secondName[0] || !option.Has(1, 1) || option.U8(1) < 2) return kFeBadParams;
    const int32_t valueCount = option.U8(1) - 1;
    // The values start at byte 3: a count byte of 25 means 24 values in bytes 3 to 26.
    if (!option.Has(3, valueCount)) return kFeBadParams;
    const uint8_t* values = p.corrections + 3;
    // If the values are all zero the curves stay as they are, and neither resource is loaded.
    if (std::all_of(values, values + valueCount, [](uint8_t v) { return v == 0; })) return kFeOk;

    CorrectionPlan plan;
    ClearPlan(&plan);
    ResourceBytes resource{};
    int32_t status = EngineResourceLoad(reader, kCorrectionResource, &resource);
    if (status == kFeOk) status = CorrectionPlanRead(resource.data, resource.size, p, valueCount, &plan);
    // The reader holds one file at a time and refuses a second load, so this one has to go before
    // the curve resource is loaded. The plan holds numbers, not pointers into the file.
    if (reader->file) EngineResourceRelease(reader);
    if (status != kFeOk || !plan.applies) return status;

    status = EngineResourceLoad(reader, p.curveResource, &resource);
    // Results are kept aside until the loop has finished for the whole table; a failure at the
    // last ink then leaves the curves of the earlier ones unchanged.
    int32_t results[kInkListChannels][256];
    bool adjusted[kInkListChannels] = {};
    CurveResource curves{};
    if (status == kFeOk && !ReadCurveHeader(HtBytes{resource.data, resource.size}, &curves)) {
        status = kFeBadCorrectionCurve;
    }
    for (int32_t k = 0; status == kFeOk && k < InkListCount(p.inks); ++k) {
        if (plan.inks[k].dots > curves.perEntry) status = kFeBadCorrectionCurve;
    }
    for (int32_t k = 0; status == kFeOk && k < table->inkCount; ++k) {
        const DotInk& ink = table->inks[k];
        if (ink.id == kNoInk) continue;
        const DotLevelTable& level = table->tables[ink.table];
        const InkCorrection& correction = plan.inks[k];
        const int32_t entry = CurveEntry(curves, ink.id);
        int32_t m[kDotMaxSizes];
        for (int32_t j = 0; status == kFeOk && j < level.sizeCount; ++j) {
            // A table with more dot sizes than the plan describes is refused, since the extra
            // sizes would have no multiplier.
            if (j >= correction.dots) {
                status = kFeBadCorrectionCurve;
                break;
            }
            int32_t sum = 0, used = 0;
            for (int32_t c = 0; c < correction.perDot; ++c) {
                const int32_t index = correction.index[j][c];
                if (index == kNoIndex) continue;
                if (index >= valueCount) {
                    status = kFeBadCorrectionCurve;
                    break;
                }
                sum += values[index];
                ++used;
            }
            // The mean of the values found, rounded half up: 2 and 3 give (10 + 2) / 4 = 3. A dot
            // without values uses index 0. The mean of bytes stays within 0 to 255, as Multiplier
            // needs.
            const int32_t d = used ? (2 * sum + used) / (2 * used) : 0;
            if (status == kFeOk && !Multiplier(curves, entry, j, d, &m[j])) status = kFeBadCorrectionCurve;
        }
        if (status != kFeOk) break;
        // The smaller count keeps DotTotal inside the rows the table has storage for.
        Relinearise(level, std::min(levels, table->levelCount), ink.curve, m, results[k]);
        adjusted[k] = true;
    }
    // Released only now, because curves points into the resource data.
    if (reader->file) EngineResourceRelease(reader);
    if (status != kFeOk) return status;
    for (int32_t k = 0; k < table->inkCount; ++k) {
        // The positions carry 8 fraction bits, hence the shift of 8.
        if (adjusted[k]) CurveCompose(results[k], table->inks[k].curve, 8);
    }
    return kFeOk;
}

const CmOption* Option(const CmParam& colour, int32_t code) {
    const CmOption* option = CmFindOption(&colour, code);
    // An option without data is treated like a missing one, so the parameters get a null pointer
    // and length 0.
    return option && option->data ? option : nullptr;
}

}  // namespace

// The result only points at its sources: both option blocks, the texts in the row and the ink list
// must stay alive and unmoved until DotTableAdjust has returned.
void DotAdjustParamsFrom(const CmParam& colour, const HalftoneParam& halftone, const HtSelectRow& row,
                         const InkList& inks, DotAdjustParams* out) {
    const CmOption* corrections = Option(colour, kOptionCorrections);
    const CmOption* calibration = Option(colour, kOptionCalibration);
    *out = DotAdjustParams{row.pipelineValue,
                           corrections ? static_cast<const uint8_t*>(corrections->data) : nullptr,
                           corrections ? corrections->length : 0,
                           calibration ? static_cast<const uint8_t*>(calibration->data) : nullptr,
                           calibration ? calibration->length : 0,
                           row.inkText,
                           row.secondName,
                           &inks,
                           halftone.inkSetType,
                           halftone.outputBits};
}

int32_t CurveCompose(const int32_t table[256], int32_t curve[256], int32_t shift) {
    // A shift outside 0 to 8 is refused before the curve is touched.
    if (shift < 0 || shift > 8) return kFeMissing;
    CmComposeToneMap(curve, table, shift);
    return kFeOk;
}

int32_t CorrectionPlanRead(const uint8_t* data, size_t length, const DotAdjustParams& params, int32_t valueCount,
                           CorrectionPlan* plan) {
    // Cleared before the version is looked at, so a refused block leaves a plan that does not
    // apply.
    ClearPlan(plan);
    const HtBytes b{data, length};
    switch (HtCalBlockVersion(b)) {
        case 1: return ReadVersion1(b, params, valueCount, plan);
        case 2: return ReadVersion2(b, params, plan);
        default: return kFeBadCorrection;
    }
}

int32_t DotTableAdjust(DotTable* table, const DotAdjustParams& params, EnginePool* pool, EngineResource* reader,
                       int32_t levels) {
    static_cast<void>(pool);
    if (!table || !params.inks || !reader) return kFeMissing;
    // The kind of input decides the path, and the two are never combined. The levels argument
    // matters for the correction path alone.
    if (params.calibration) return Calibrate(table, params);
    return Correct(table, params, reader, levels);
}

}  // namespace familye
