/*
 * Loads the level, dither, phase and ink-table resources of a halftone from byte blocks into plain
 * structures. The loaders check lengths, signatures and ranges before they use the fields behind
 * them, and report failure as a status. Level blocks are routed by their sub-format number, and
 * ink codes become table slots through one shared mapping. The phase loader scales by the matrix
 * size that the dither loader stores, so the dither block has to be loaded first; the phases read
 * there are then replaced. After a failed level load the output may be partly written.
 */
#include "familyB/ht2_resources.h"

#include <algorithm>
#include <cstring>

#include "engine/cm_ic.h"
#include "engine/ht2_object.h"
#include "engine/status.h"

namespace familyB {
namespace {

constexpr uint8_t kDitherSignature[4] = {0xCF, 0xF9, 0x2E, 0x47};
constexpr uint8_t kPhaseSignature[4] = {0xE7, 0xCB, 0x0D, 0xFF};
constexpr uint8_t kInkTableSignature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
constexpr int32_t kFullDot = 4080;

// With format 2 and ten inks the last two inks take fixed phases.
constexpr int32_t kNinthPhase[2] = {100, 70};
constexpr int32_t kTenthPhase[2] = {250, 110};

int16_t I16(const HtBytes& bytes, size_t at) {
    return static_cast<int16_t>(bytes.U16(at));
}

// The length check comes first, so a block too short for the signature counts as a mismatch and
// memcmp stays inside the data.
bool Matches(const HtBytes& bytes, size_t at, const uint8_t* signature, size_t size) {
    return bytes.Has(at, size) && memcmp(bytes.data + at, signature, size) == 0;
}

// Sub-format 3: one table for every ink.
int32_t LoadSingleTable(const HtBytes& bytes, int32_t bitsPerDot, Ht2Levels* levels) {
    if (!bytes.Has(16, 10)) return kHtBadData;
    const int32_t components = I16(bytes, 16);
    const int32_t entries = I16(bytes, 18);
    const int32_t width = I16(bytes, 20);
    const int32_t shift = I16(bytes, 22);
    const bool scaleFlag = I16(bytes, 24) != 0;
    // The fields are signed, so this test also stops a negative component count before it is
    // multiplied as a size.
    if (components < 1 || components > 3 || entries != kHt2LevelEntries || (width != 8 && width != 16)) {
        return kHtBadData;
    }
    const size_t valueBytes = static_cast<size_t>(width / 8);
    const size_t tableBytes = valueBytes * components * kHt2LevelEntries;
    // Four bytes lie between the table and the base triple. Three 16-bit components over 512
    // entries take 3072 bytes, which puts the triple at 3108.
    const size_t base = 36 + tableBytes;
    if (!bytes.Has(32, tableBytes) || !bytes.Has(base, 6)) return kHtBadData;
    Ht2LevelTriple table[kHt2LevelEntries];
    for (int32_t e = 0; e < kHt2LevelEntries; ++e) {
        int32_t values[3] = {0, 0, 0};
        for (int32_t k = 0; k < components; ++k) {
            // Components are interleaved within an entry: with three 16-bit components, component
            // 1 of entry 2 is at 32 + 2 * (2 * 3 + 1) = 46.
            const size_t at = 32 + valueBytes * (static_cast<size_t>(e) * components + k);
            values[k] = width == 8 ? bytes.U8(at) : I16(bytes, at);
        }
        table[e] = {values[0], values[1], values[2]};
    }
    if (const int32_t status = Ht2ScaleTable(shift, table, kHt2LevelEntries, scaleFlag)) return status;
    Ht2LevelTriple inkBase{I16(bytes, base), I16(bytes, base + 2), I16(bytes, base + 4)};
    if (bitsPerDot == 1) {
        for (Ht2LevelTriple& t : table) t = {t.c, t.c, t.c};
        inkBase.a = inkBase.b = inkBase.c;
    }
    for (int32_t ink = 0; ink < kHt2Inks; ++ink) {
        std::copy(table, table + kHt2LevelEntries, levels->tables[ink]);
        levels->inkBase[ink] = inkBase;
        levels->inkTableMode[ink] = bitsPerDot == 1 ? 1 : 3;
    }
    levels->levelMode = 0;
    return kHtOk;
}

// Sub-format 4: one table per channel, each with its own base triple; the ink set's channels must be
// present.
int32_t LoadChannelTables(const HtBytes& bytes, int32_t bitsPerDot, int32_t inkSetType, Ht2Levels* levels) {
    // Presence is tracked by ink code and not by slot: code 6 fills slot 6 just as code 7 does,
    // yet it does not meet the demand for code 7.
    uint32_t required = 0;
    for (const int32_t id : {0, 1, 2, 3, 4, 5, 7, 11}) required |= 1u << id;
    if (inkSetType == 16) required |= 1u << 14 | 1u << 15;
    uint32_t present = 0;
    const int32_t status = CmReadDotChannels(
        CmDotTableRules::kMethod2, bytes.data, bytes.size, [&](const CmDotChannel& channel) {
            const int32_t slot = Ht2LevelSlotOfCode(channel.ink);
            present |= 1u << channel.ink;
            for (int32_t e = 0; e < kHt2LevelEntries; ++e) {
                const CmIcDotEntry& d = channel.entries[e];
                levels->tables[slot][e] = {d.small, d.medium, d.large};
            }
            levels->inkBase[slot] = {channel.weights[0], channel.weights[1], channel.weights[2]};
            levels->inkTableMode[slot] = bitsPerDot == 1 ? 1 : 3;
            return static_cast<int32_t>(kHtOk);
        });
    if (status != kHtOk) return status;
    // Completeness is known only once the whole block has been read, so a refusal here comes after
    // slots have been filled.
    if ((present & required) != required) return kHtBadData;
    levels->levelMode = 0;
    return kHtOk;
}

// Evaluates one row of an ink table for every input.
void EvaluateRow(const HtBytes& bytes, size_t at, int32_t interpolation, uint8_t out[256]) {
    if (interpolation == 0) {
        // Direct form: one u16 output per input, capped at 255 so that the narrowing to a byte
        // cannot wrap.
        for (int32_t v = 0; v < 256; ++v)
            out[v] = static_cast<uint8_t>(std::min<int32_t>(bytes.U16(at + 2 * v), 255));
        return;
    }
    // Two points (input, output) of the row's line, as the engine core reads this table form.
    const int32_t in0 = bytes.U16(at);
    const int32_t out0 = bytes.U16(at + 2);
    const int32_t in1 = bytes.U16(at + 4);
    const int32_t out1 = bytes.U16(at + 6);
    // The line runs on beyond its two points. With (10, 0) and (20, 100), input 15 gives 50, input
    // 5 gives -50 and is clamped to 0, and input 200 gives 1900 and is clamped to 255. The product
    // of two 16-bit differences can exceed 32 bits, hence the 64-bit arithmetic.
    for (int32_t v = 0; v < 256; ++v) {
        // A row of no width cannot be divided by: it gives its lower output.
        const int64_t value = in1 == in0 ? out0 : out0 + int64_t{v - in0} * (out1 - out0) / (in1 - in0);
        out[v] = static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
    }
}

}  // namespace

// Maps sixteen ink codes onto ten slots, or -1 outside 0 to 15. The mapping is not one to one:
// codes 4 and 8 share slot 4, for example, so a caller that needs each slot filled once has to
// track slots, not codes.
int32_t Ht2LevelSlotOfCode(int32_t code) {
    static constexpr int32_t kSlots[16] = {0, 1, 2, 3, 4, 5, 6, 6, 4, 5, 6, 7, 0, 7, 8, 9};
    return code >= 0 && code < 16 ? kSlots[code] : -1;
}

// Brings values of 8 + shift bits to the 4080 scale, in place. With shift 2 the flag maps the top
// value 1023 to exactly 4080 by a rounded division, while without it the value is shifted left by
// two and becomes 4092.
int32_t Ht2ScaleTable(int32_t shift, Ht2LevelTriple* triples, int32_t count, bool scaleFlag) {
    // Without the flag a shift above 4 would make the left shift by 4 - shift negative. With it,
    // 23 is the largest shift whose top value, 2^31 - 1, still fits an int32_t.
    if (shift < 0 || shift > (scaleFlag ? 23 : 4)) return kHtBadData;
    const int64_t d = (int64_t{256} << shift) - 1;
    auto scale = [&](int32_t& v) {
        if (scaleFlag) {
            v = static_cast<int32_t>((int64_t{kFullDot} * v + d / 2) / d);
        } else {
            v = static_cast<int32_t>(int64_t{v} << (4 - shift));
        }
    };
    for (int32_t i = 0; i < count; ++i) {
        scale(triples[i].a);
        scale(triples[i].b);
        scale(triples[i].c);
    }
    return kHtOk;
}

int32_t Ht2LoadLevels(const HtBytes& bytes, int32_t bitsPerDot, int32_t inkSetType, Ht2Levels* levels) {
    if (bitsPerDot != 1 && bitsPerDot != 2) return kHtBadArgument;
    if (!bytes.data || !bytes.Has(8, 4)) return kHtBadData;
    // Cleared before the dispatch because sub-formats 3 and 4 carry no curves and do not touch the
    // flag; a reused structure would otherwise keep an old one.
    levels->hasCurves = 0;
    switch (bytes.U32(8)) {
        case 3:
            return LoadSingleTable(bytes, bitsPerDot, levels);
        case 4:
            return LoadChannelTables(bytes, bitsPerDot, inkSetType, levels);
        case 5:
            return Ht2LoadTaggedLevels(bytes, bitsPerDot, inkSetType, levels);
        default:
            return kHtBadData;
    }
}

int32_t Ht2LoadDither(const HtBytes& bytes, int32_t inkCount, Ht2Dither* dither, HtBuffer* matrixSlot) {
    if (inkCount != 8 && inkCount != kHt2Inks) return kHtBadArgument;
    // The 132 bytes cover the fixed header up to the end of the eight phase pairs, 100 + 8 * 4, so
    // the header reads below need no further checks.
    if (!bytes.data || !bytes.Has(0, 132) || !Matches(bytes, 4, kDitherSignature, 4) || bytes.U8(8) != 3) {
        return kHtBadData;
    }
    // Format 1 is refused: with eight inks the format cannot serve, and its one-bit parameter form
    // is not read here.
    const int32_t format = bytes.U8(9);
    if (format != 2 || bytes.U8(25) != 0) return kHtBadData;
    const size_t offset = bytes.U16(10);
    const int32_t columns = I16(bytes, 12);
    const int32_t rows = I16(bytes, 14);
    if (columns <= 0 || rows <= 0) return kHtBadArgument;
    // Whole bytes plus leftover bits must make 16 bits a sample. As the leftover is at most 7,
    // only 2 and 0 pass.
    if (bytes.U8(23) > 7 || bytes.U8(22) * 8 + bytes.U8(23) != 16) return kHtBadData;
    const int16_t* matrix = nullptr;
    // The samples are read before any field of dither is set, so a failure here leaves that
    // structure as it was.
    if (const int32_t status =
            Ht2LoadMatrixSamples(bytes, offset, columns, rows, kHt2MatrixSigned, matrixSlot, &matrix)) {
        return status;
    }
    dither->columns = columns;
    dither->rows = rows;
    dither->keptByte = bytes.U8(24);
    dither->format = format;
    dither->layout = bytes.U8(25);
    for (int32_t k = 0; k < 8; ++k) {
        // Pairs are stored in file order and moved to their slots by the order table; pair 3, for
        // instance, is read from 112 and 114.
        dither->phases[kHt2PhaseSlotOrder[k]][0] = I16(bytes, 100 + 4 * k);
        dither->phases[kHt2PhaseSlotOrder[k]][1] = I16(bytes, 102 + 4 * k);
    }
    if (inkCount == kHt2Inks) {
        std::copy(kNinthPhase, kNinthPhase + 2, dither->phases[8]);
        std::copy(kTenthPhase, kTenthPhase + 2, dither->phases[9]);
    }
    dither->matrix = matrix;
    return kHtOk;
}

int32_t Ht2LoadPhases(const HtBytes& bytes, int32_t inkCount, Ht2Dither* dither) {
    if (!bytes.data || !bytes.Has(0, 20) || !Matches(bytes, 4, kPhaseSignature, 4) || bytes.U32(8) != 1) {
        return kHtBadData;
    }
    const size_t offset = bytes.U32(12);
    const uint32_t count = bytes.U32(16);
    // A negative ink count is raised to 0 first, since converted to unsigned it would exceed any
    // count.
    if (count < static_cast<uint32_t>(std::max(inkCount, 0)) || !bytes.Has(offset, 6 * size_t{count})) {
        return kHtBadData;
    }
    // Other ink counts are accepted, but the phases already in dither stay in force.
    if (inkCount != 8 && inkCount != kHt2Inks) return kHtOk;
    static constexpr int32_t kSlots[kHt2Inks] = {3, 0, 1, 2, 4, 5, 6, 7, 8, 9};
    for (int32_t r = 0; r < inkCount; ++r) {
        const size_t at = offset + 6 * static_cast<size_t>(r);
        // Each axis is a fraction of the matrix size plus an offset. With size 256 and bytes 1, 4,
        // 3 the phase is 3 + 256 * 1 / 4 = 67; a zero divisor leaves just the offset.
        auto axis = [&](size_t first, int32_t size) {
            const int32_t mul = bytes.U8(first);
            const int32_t div = bytes.U8(first + 1);
            const int32_t add = bytes.U8(first + 2);
            return div == 0 ? add : add + size * mul / div;
        };
        dither->phases[kSlots[r]][0] = axis(at, dither->columns);
        dither->phases[kSlots[r]][1] = axis(at + 3, dither->rows);
    }
    return kHtOk;
}

int32_t Ht2LoadInkTable(const HtBytes& bytes, int32_t inkCount, int32_t bitsPerDot, Ht2InkTables* tables) {
    if (!bytes.data || !bytes.Has(0, 32) || !Matches(bytes, 0, kInkTableSignature, 8)) return kHtBadData;
    const int32_t form = bytes.U16(14);
    const int32_t count = bytes.U8(18);
    const int32_t rows = bytes.U8(19);
    const int32_t interpolation = bytes.U8(20);
    if (bytes.U16(8) != 1 || bytes.U16(10) != 0 || bytes.U16(12) != 255 || bytes.U16(16) != 2 ||
        count > kHt2InkTables || count < inkCount || rows < 1 || (bitsPerDot == 2 && rows < 3) ||
        interpolation > 1 || (interpolation == 0 && form != 1)) {
        return kHtBadData;
    }
    // An entry is a u16 id and one u16 offset per row. All stated rows count towards its size,
    // though at most three are evaluated: with four rows an entry takes 10 bytes and table 2
    // starts at 52.
    const size_t entryBytes = 2 + 2 * static_cast<size_t>(rows);
    if (!bytes.Has(32, entryBytes * count)) return kHtBadData;
    const size_t rowBytes = interpolation == 1 ? 8 : 512;
    // The tables are built in a local copy and handed over only at the end, so a refused block
    // leaves the caller's tables unchanged.
    Ht2InkTables read{};
    read.count = count;
    read.rowCount = std::min(rows, 3);
    std::fill(std::begin(read.ids), std::end(read.ids), -1);
    for (int32_t t = 0; t < count; ++t) {
        const size_t entry = 32 + entryBytes * t;
        read.ids[t] = bytes.U16(entry);
        for (int32_t r = 0; r < read.rowCount; ++r) {
            const size_t at = bytes.U16(entry + 2 + 2 * r);
            if (!bytes.Has(at, rowBytes)) return kHtBadData;
            EvaluateRow(bytes, at, interpolation, read.outputs[t][r]);
        }
    }
    *tables = read;
    return kHtOk;
}

// If an id occurs twice, the table with the lower index is returned.
int32_t Ht2FindTableIndex(const Ht2InkTables& tables, int32_t id) {
    for (int32_t t = 0; t < tables.count; ++t) {
        if (tables.ids[t] == id) return t;
    }
    return -1;
}

}  // namespace familyB
