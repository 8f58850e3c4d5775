// The resource sequence of method 2: dot tables, dither matrix, calibration header (resource 991)
// with the id grid, calibration tables with the calibration of the dot tables, and the tables the
// kernel sets read: the expanded (wide) table of each slot and the level lookup.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/ht2_object.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// Takes an object from creation to its finished lookup tables, one resource at a time.
// Ht2SetResource is a state machine that expects dot tables, then the dither matrix, then
// optionally the calibration header and the calibration tables, and it tells the caller which
// resource to bring next. Dot tables are expanded as soon as they are read, and calibration
// rewrites and expands again those it changes. Ht2BuildLevelLookup comes last, because it copies
// entries out of the expanded tables and later changes to them would not reach the lookup.
constexpr uint8_t kMatrixSignature[4] = {0xCF, 0xF9, 0x2E, 0x47};
constexpr uint8_t kCurveSignature[8] = {0xA9, 0x81, 0x55, 0x27, 0x40, 0xAA, 0x35, 0x4A};
// Keeps the byte size of the stored matrix well inside int32_t.
constexpr int32_t kMaxMatrixCells = 1 << 22;
// Level-table column c belongs to slot kColumnSlot[c].
constexpr int32_t kColumnSlot[kCmIcColumns] = {2, 1, 0, 3, 5, 4, 7, 6};

int16_t I16(const HtBytes& bytes, size_t at) {
    return static_cast<int16_t>(bytes.U16(at));
}

// The test for a positive value comes first, so zero and negative numbers are refused and v - 1
// cannot overflow.
bool IsPowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

Ht2Triple* WideTable(Ht2Object* object, int32_t slot) {
    return static_cast<Ht2Triple*>(object->buffers[kHt2BufWide].address) + static_cast<size_t>(slot) * kHt2WideEntries;
}

int32_t DefaultDither(const Ht2Object& object) {
    static constexpr int32_t kDefaults[4] = {701, 702, 703, 704};
    const int32_t* defaults = object.profile ? object.profile->defaultDither : kDefaults;
    const Ht2RatioCode ratio = object.ratioCode;
    return ratio >= kHt2RatioEqual && ratio <= kHt2RatioVDouble ? defaults[ratio] : kNoResource;
}

// The length travels with the profile's signature, and the bytes are compared with memcmp, so a
// signature need not end in NUL.
bool HasCalibrationSignature(const Ht2Object& object, const HtBytes& bytes) {
    const char* signature = object.profile ? object.profile->calibrationSignature : "HL<c";
    const size_t length = object.profile ? object.profile->calibrationSignatureLength : 4;
    return bytes.Has(0, length) && memcmp(bytes.data, signature, length) == 0;
}

// Table 0 is the calibrated copy and table 1 the one that was read. Both expand into the same
// place, so readers see whichever was expanded last.
void RebuildWide(Ht2Object* object, int32_t slot, int32_t table) {
    Ht2ExpandTable(object->dotTables[slot][table], WideTable(object, slot));
}

// Fills the slots and names the dither resource that follows: the colour table's own, or the
// default for the resolution ratio when that field is -1.
int32_t DotTableStep(Ht2Object* object, const uint8_t* block, size_t length, int32_t* next) {
    auto set = std::make_unique<CmDotTableSet>();
    if (const int32_t status =
            CmReadDotTableSet(CmDotTableRules::kMethod2, object->param.inkSetType, block, length, set.get())) {
        return status;
    }
    // Every entry of a filled slot is written by its expansion; the others are cleared below.
    if (const int32_t status = HtAllocBuffer(&object->buffers[kHt2BufWide],
                                             kHt2Slots * kHt2WideEntries * static_cast<int32_t>(sizeof(Ht2Triple)), 0)) {
        return status;
    }
    object->slotsFilled = set->slotsFilled;
    object->blackWithoutSmall = set->blackWithoutSmall;
    for (int32_t s = 0; s < set->slotsFilled; ++s) {
        std::copy(set->tables[s].entries, set->tables[s].entries + kHt2DotEntries, object->dotTables[s][1]);
        std::copy(set->weights[s], set->weights[s] + 3, object->weights[s]);
        RebuildWide(object, s, 1);
    }
    // The block was allocated without clearing, so slots with no table are zeroed here and give no
    // dots.
    for (int32_t s = set->slotsFilled; s < kHt2Slots; ++s) {
        HtMemSet(WideTable(object, s), 0, sizeof(Ht2Triple) * kHt2WideEntries);
    }
    for (int32_t s = 0; s < kHt2Slots; ++s) Ht2ViewWideTables(object, s, WideTable(object, s));
    *next = object->ditherResource != -1 ? object->ditherResource : DefaultDither(*object);
    return kHtOk;
}

// Gives the object its matrix, line buffers and seeded state, after which it could already draw
// without calibration. The calibration header is asked for only when the calibration words say
// that ids are present; otherwise the sequence ends here.
int32_t DitherStep(Ht2Object* object, const uint8_t* block, size_t length, int32_t* next) {
    if (const int32_t status = Ht2ReadDitherMatrix(object, block, length)) return status;
    if (const int32_t status = Ht2AllocLineBuffers(object, object->lineWidth)) return status;
    Ht2MakeRatioCurve(object->ratioCode, object->bitsPerDot, object->ratioCurve);
    Ht2Seed(object);
    Ht2ClearStats(object->stats);
    Ht2ResetMinMax(&object->minMax);
    *next = object->calibration[kCalAnyId] == 1 ? kHt2CalibrationResource : kNoResource;
    return kHtOk;
}

// Reads a NUL-terminated name inside [at, end); false when it runs past the end.
bool ReadName(const HtBytes& bytes, size_t at, size_t end, std::string_view* name) {
    // The view points into the resource block and leaves out the NUL, so it is valid only as long
    // as the block is.
    for (size_t i = at; i < end; ++i) {
        if (bytes.U8(i) == 0) {
            *name = std::string_view(reinterpret_cast<const char*>(bytes.data + at), i - at);
            return true;
        }
    }
    return false;
}

// A name sits in the calibration words as at most 16 bytes and may fill them without a closing
// NUL, which is why the length is bounded.
std::string_view RecordName(const int32_t* words) {
    const auto* text = reinterpret_cast<const char*>(words);
    return std::string_view(text, strnlen(text, 16));
}

// Reads which grid cells calibrate which ink. A record for another ink set or another name is
// skipped with success, and an empty name fits every set. If several records match, the last one
// stays in force.
int32_t InkEntriesRecord(Ht2Object* object, const HtBytes& bytes, size_t at, size_t end) {
    if (end - at < 4) return kHtBadData;
    if (bytes.U8(at + 3) != object->param.inkSetType) return kHtOk;
    std::string_view name;
    if (!ReadName(bytes, at + 4, end, &name)) return kHtBadData;
    if (!name.empty() && name != RecordName(&object->calibration[kCalInkSetName])) return kHtOk;
    size_t p = at + 4 + name.size() + 1;
    if (end - p < 2) return kHtBadData;
    const int32_t count = bytes.U8(p);
    const int32_t values = bytes.U8(p + 1);
    p += 2;
    if (values != 1 && values != 2) return kHtBadData;
    // Checked for all entries at once, so the loop can read without further bounds tests.
    if (end - p < static_cast<size_t>(count) * (1 + values)) return kHtBadData;
    Ht2Calibration& c = object->calib;
    c.entryCount = count;
    for (int32_t e = 0; e < count; ++e) {
        const int32_t ink = bytes.U8(p);
        const int32_t a = bytes.U8(p + 1);
        // With a single value both cells are the same, and the average taken in
        // Ht2CalibrateDotTables returns that cell unchanged.
        const int32_t b = values == 2 ? bytes.U8(p + 2) : a;
        // A value indexes one of the 32 cells of a grid row.
        if (a >= 32 || b >= 32) return kHtBadData;
        c.entries[e][0] = ink;
        c.entries[e][1] = a;
        c.entries[e][2] = b;
        p += 1 + values;
    }
    return kHtOk;
}

// Looks up the object's micro name in a list of up to six names, each followed by NUL and one
// selector byte. The name has to be found: reaching the end of the list is an error.
int32_t SelectorRecord(Ht2Object* object, const HtBytes& bytes, size_t at, size_t end) {
    if (end - at < 5) return kHtBadData;
    const int32_t names = I16(bytes, at + 3);
    if (names < 0 || names > 6) return kHtBadData;
    const std::string_view micro = RecordName(&object->calibration[kCalMicroName]);
    size_t p = at + 5;
    for (int32_t n = 0; n < names; ++n) {
        std::string_view name;
        // The selector byte lies one past the NUL, and it too must fall inside the record.
        if (!ReadName(bytes, p, end, &name) || p + name.size() + 1 >= end) return kHtBadData;
        const int32_t selector = bytes.U8(p + name.size() + 1);
        if (name == micro) {
            // The selector is a row of the six-row grid.
            if (selector >= 6) return kHtBadData;
            object->calib.selector = selector;
            return kHtOk;
        }
        p += name.size() + 2;
    }
    return kHtBadData;
}

}  // namespace

// Puts 128 steps on each interval between neighbouring dot entries. Each result holds running sums
// from the large dot upwards, so small 10, medium 20 and large 30 become 60, 50 and 30.
void Ht2ExpandTable(const CmIcDotEntry table[kHt2DotEntries], Ht2Triple* wide) {
    for (int32_t e = 0; e < kHt2DotEntries - 1; ++e) {
        const CmIcDotEntry& a = table[e];
        const CmIcDotEntry& b = table[e + 1];
        for (int32_t i = 0; i < 128; ++i) {
            // At i = 0 this gives exactly a's value. Between 100 and 110, i = 64 gives 110 - 640 /
            // 128 = 105. The division truncates toward zero, so rising values round up towards b:
            // i = 1 gives 110 - 9 = 101.
            const int32_t s = b.small + (i - 128) * (b.small - a.small) / 128;
            const int32_t m = b.medium + (i - 128) * (b.medium - a.medium) / 128;
            const int32_t l = b.large + (i - 128) * (b.large - a.large) / 128;
            wide[128 * e + i] = {s + m + l, m + l, l};
        }
    }
    // A full-scale sample keeps full ink.
    std::fill(wide + kHt2WideFilled, wide + kHt2WideEntries, wide[kHt2WideFilled - 1]);
}

// Stores the matrix with each pair of rows interleaved, so that one column's samples from both
// rows lie side by side. The slot must be empty. If a sample is refused after the allocation, the
// block stays in the slot and goes with the object.
int32_t Ht2LoadMatrixSamples(const HtBytes& bytes, size_t offset, int32_t width, int32_t height,
                             Ht2MatrixLayout layout, HtBuffer* slot, const int16_t** matrix) {
    // Rows are stored in pairs and indexed with masks.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || height < 2 || int64_t{width} * height > kMaxMatrixCells) {
        return kHtBadData;
    }
    const size_t cells = static_cast<size_t>(width) * height;
    if (!bytes.Has(offset, 2 * cells)) return kHtBadData;
    if (slot->handle != MemHandle{}) return kHtBadArgument;
    if (const int32_t status = HtAllocBuffer(slot, static_cast<int32_t>(2 * (cells + 2)), 1)) return status;
    auto* stored = static_cast<int16_t*>(slot->address);
    for (int32_t r = 0; r < height; r += 2) {
        for (int32_t j = 0; j < width; ++j) {
            for (int32_t half = 0; half < 2; ++half) {
                const int16_t v = I16(bytes, offset + 2 * (static_cast<size_t>(r + half) * width + j));
                // In the unsigned layout a sample with its top bit set would turn negative as
                // int16_t, so it is refused.
                if (layout == kHt2MatrixUnsigned && v < 0) return kHtBadData;
                // With width 4, row 3 and column 1, the sample is read from index 13 and stored at
                // 2 * 4 + 2 + 1 = 11.
                stored[static_cast<size_t>(r) * width + 2 * j + half] = v;
            }
        }
    }
    // Repeats the first column's pair behind the last cell; this is what the two extra samples in
    // the allocation are for.
    stored[cells] = stored[0];
    stored[cells + 1] = stored[1];
    *matrix = stored;
    return kHtOk;
}

int32_t Ht2ReadDitherMatrix(Ht2Object* object, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    // The 132 bytes end exactly after the sixteen 16-bit values read from offset 100 below.
    if (!block || !bytes.Has(0, 132) || memcmp(block + 4, kMatrixSignature, 4) != 0 || bytes.U8(8) != 3) {
        return kHtBadData;
    }
    const int32_t form = bytes.U8(9);
    if (form == 1 || (form == 2 && bytes.U8(25) != 0)) return kHtBadData;
    const size_t offset = bytes.U16(10);
    const int32_t width = I16(bytes, 12);
    const int32_t height = I16(bytes, 14);
    // Samples must be 16 bits wide, given as whole bytes times eight plus remaining bits, for
    // example 2 and 0.
    if (bytes.U8(22) * 8 + bytes.U8(23) != 16) return kHtBadData;
    HtBuffer& slot = object->buffers[kHt2BufMatrix];
    const int16_t* stored = nullptr;
    if (const int32_t status = Ht2LoadMatrixSamples(bytes, offset, width, height, kHt2MatrixUnsigned, &slot, &stored)) {
        return status;
    }
    object->matrix = stored;
    object->matrixHeader[0] = width;
    object->matrixHeader[1] = height;
    object->matrixHeader[2] = bytes.U8(24);
    // These are eight pairs, one per plane, which the information block later writes out as its
    // shift sections.
    for (int32_t k = 0; k < 16; ++k) object->matrixHeader[3 + k] = I16(bytes, 100 + 2 * k);
    object->ditherByte26 = bytes.U8(26);
    return kHtOk;
}

// Walks records that each start with a 16-bit size and a type byte, the size counting those three
// bytes too. The grid is built only after the walk, since it needs the sizes and the axis codes
// and the records may come in any order.
int32_t Ht2ReadCalibrationHeader(Ht2Object* object, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(0, 12) || !HasCalibrationSignature(*object, bytes) || I16(bytes, 8) != 1) {
        return kHtBadData;
    }
    const int32_t records = I16(bytes, 10);
    Ht2Calibration& c = object->calib;
    size_t at = 12;
    for (int32_t r = 0; r < records; ++r) {
        if (!bytes.Has(at, 3)) return kHtBadData;
        const int32_t size = I16(bytes, at);
        const int32_t type = bytes.U8(at + 2);
        if (type == 0xFF) {
            // An end record is allowed only as the last one counted, so the count and the marker
            // have to agree.
            if (r != records - 1) return kHtBadData;
            break;
        }
        // The lower bound is tested first, which rules out a negative size before the cast and
        // makes sure the walk moves forward.
        if (size < 3 || !bytes.Has(at, static_cast<size_t>(size))) return kHtBadData;
        const size_t end = at + size;
        int32_t status = kHtOk;
        switch (type) {
            case 0:
                if (size != 7 || bytes.U8(at + 3) != 1) return kHtBadData;
                for (int32_t k = 0; k < 3; ++k) c.gridSizes[k] = bytes.U8(at + 4 + k);
                break;
            case 1:
            case 2:
                if (size != 6) return kHtBadData;
                for (int32_t k = 0; k < 3; ++k) {
                    const int32_t v = bytes.U8(at + 3 + k);
                    if (v > 2) return kHtBadData;
                    (type == 1 ? c.axisCodes : c.inputOrder)[k] = v;
                }
                break;
            case 3:
                status = InkEntriesRecord(object, bytes, at, end);
                break;
            case 4:
                status = SelectorRecord(object, bytes, at, end);
                break;
            default:
                return kHtBadData;
        }
        if (status != kHtOk) return status;
        at = end;
    }
    return Ht2BuildIdGrid(object);
}

// Spreads the flat list of ids over rows, cells and values. The first axis runs fastest, and an
// axis code says what its index means: 0 the row, 1 the value, 2 the cell. With sizes 32, 6 and 3
// and codes 2, 0 and 1, the list holds 576 ids, and id 33 has i0 = 1, i1 = 1 and i2 = 0, so it
// lands in row 1, cell 1, value 0.
int32_t Ht2BuildIdGrid(Ht2Object* object) {
    Ht2Calibration& c = object->calib;
    const int32_t d0 = c.gridSizes[0], d1 = c.gridSizes[1], d2 = c.gridSizes[2];
    if (object->calibration[kCalIdCount] != d0 * d1 * d2) return kHtBadData;
    // The grid holds 6 rows of 32 cells of 3 values.
    if (d1 > 6 || d0 > 32 || d2 > 3) return kHtBadData;
    int32_t sizes[3];
    for (int32_t p = 0; p < 3; ++p) {
        switch (c.axisCodes[p]) {
            case 0:
                sizes[p] = d1;
                break;
            case 1:
                sizes[p] = d2;
                break;
            case 2:
                sizes[p] = d0;
                break;
            default:
                return kHtBadData;
        }
    }
    int32_t id = 0;
    for (int32_t i2 = 0; i2 < sizes[2]; ++i2) {
        for (int32_t i1 = 0; i1 < sizes[1]; ++i1) {
            for (int32_t i0 = 0; i0 < sizes[0]; ++i0) {
                int32_t byCode[3] = {0, 0, 0};
                byCode[c.axisCodes[0]] = i0;
                byCode[c.axisCodes[1]] = i1;
                byCode[c.axisCodes[2]] = i2;
                if (byCode[0] >= 6 || byCode[2] >= 32 || byCode[1] >= 3) return kHtBadData;
                c.grid[byCode[0]][byCode[2]][byCode[1]] = object->calibration[id++];
            }
        }
    }
    return kHtOk;
}

// Reads up to 32 tables, each with an id and the offsets of three curves. Form 0 stores 256
// finished outputs per curve; form 1 stores two points, and the line through them is worked out
// here, so later code sees no difference.
int32_t Ht2ReadCalibrationTables(Ht2Object* object, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!block || !bytes.Has(0, 32) || memcmp(block, kCurveSignature, 8) != 0) return kHtBadData;
    const int32_t form = bytes.U8(20);
    if (bytes.U16(8) != 1 || bytes.U16(10) != 0 || bytes.U16(12) != 255 || (form == 0 && bytes.U16(14) != 1) ||
        bytes.U16(16) != 2 || bytes.U8(19) != 3 || (form != 0 && form != 1)) {
        return kHtBadData;
    }
    const int32_t count = bytes.U8(18);
    // Covers the whole directory of eight-byte entries, so only the curve offsets remain to be
    // checked inside the loop.
    if (count > 32 || !bytes.Has(32, 8 * static_cast<size_t>(count))) return kHtBadData;
    object->calTableCount = count;
    for (int32_t t = 0; t < count; ++t) {
        Ht2CalTable& table = object->calTables[t];
        table.id = bytes.U16(32 + 8 * static_cast<size_t>(t));
        table.degenerate = 0;
        for (int32_t k = 0; k < 3; ++k) {
            const size_t offset = bytes.U16(32 + 8 * static_cast<size_t>(t) + 2 + 2 * k);
            if (form == 0) {
                if (!bytes.Has(offset, 512)) return kHtBadData;
                for (int32_t x = 0; x < 256; ++x) table.outputs[k][x] = bytes.U16(offset + 2 * x);
                continue;
            }
            if (!bytes.Has(offset, 8)) return kHtBadData;
            const int64_t x0 = bytes.U16(offset), y0 = bytes.U16(offset + 2);
            const int64_t x1 = bytes.U16(offset + 4), y1 = bytes.U16(offset + 6);
            if (x0 == x1) {
                // Two points with the same x define no line. The table is only marked here,
                // because it does harm only if an ink entry asks for it, and Ht2CalibrateDotTables
                // refuses it then.
                table.degenerate = 1;
                continue;
            }
            for (int32_t x = 0; x < 256; ++x) {
                // With points (10, 20) and (110, 220), x = 60 gives (50 * 200 + 100 * 20) / 100 =
                // 120, while x = 255 gives 510 and is clamped to 255. The products of 16-bit
                // values can exceed 32 bits, hence int64_t.
                const int64_t v = ((x - x0) * (y1 - y0) + (x1 - x0) * y0) / (x1 - x0);
                table.outputs[k][x] = static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
            }
        }
    }
    return kHtOk;
}

// For each ink entry, averages two grid cells, sends the result through that ink's curves to get
// one correction per dot size, and then looks in the original table for the point whose ink amount
// matches the corrected one. The result goes to table 0 and table 1 stays as read, so a second
// entry for the same ink starts afresh and does not add to the first.
int32_t Ht2CalibrateDotTables(Ht2Object* object) {
    const Ht2Calibration& c = object->calib;
    for (int32_t e = 0; e < c.entryCount; ++e) {
        const int32_t ink = c.entries[e][0];
        // Ink 255 marks an entry that is not in use.
        if (ink == 255) continue;
        const int32_t* ga = c.grid[c.selector][c.entries[e][1]];
        const int32_t* gb = c.grid[c.selector][c.entries[e][2]];
        int32_t t[3];
        for (int32_t k = 0; k < 3; ++k) t[c.inputOrder[k]] = (ga[k] + gb[k]) >> 1;
        const Ht2CalTable* table = nullptr;
        // The first table with the ink's id wins.
        for (int32_t i = 0; i < object->calTableCount && !table; ++i) {
            if (object->calTables[i].id == ink) table = &object->calTables[i];
        }
        if (!table || table->degenerate) return kHtBadData;
        int64_t r[3];
        for (int32_t k = 0; k < 3; ++k) {
            // The average serves as an index into a curve of 256 outputs.
            if (t[k] < 0 || t[k] > 255) return kHtBadData;
            r[k] = table->outputs[k][t[k]];
        }
        const int32_t slot = CmDotSlotOfInk(ink);
        if (slot < 0) return kHtBadData;
        const int32_t* w = object->weights[slot];
        const CmIcDotEntry* T = object->dotTables[slot][1];
        if (object->bitsPerDot == 1) {
            // One-bit output has only the large dot, so the first curve's output steers it. Small
            // and medium amounts must be absent from the table, or have zero weight, for this to
            // be valid.
            r[2] = r[0];
            if (w[0] != 0 || w[1] != 0) {
                for (int32_t i = 0; i < kHt2DotEntries; ++i) {
                    if (T[i].small != 0 || T[i].medium != 0) return kHtBadData;
                }
            }
        }
        object->calibrationResult[0] = static_cast<int32_t>(r[0]);
        object->calibrationResult[1] = static_cast<int32_t>(r[1]);
        object->calibrationResult[2] = static_cast<int32_t>(r[2]);
        std::vector<int64_t> g(kHt2DotEntries), h(kHt2DotEntries);
        for (int32_t i = 0; i < kHt2DotEntries; ++i) {
            const int64_t a = int64_t{w[0]} * T[i].small, b = int64_t{w[1]} * T[i].medium, d = int64_t{w[2]} * T[i].large;
            // g is the weighted ink of an entry and h the wanted ink, both scaled by 256. A
            // correction of 128 gives the factor 256 and changes nothing, while 64 gives 192,
            // which is three quarters of the ink.
            g[i] = 256 * (a + b + d);
            h[i] = (r[0] + 128) * a + (r[1] + 128) * b + (r[2] + 128) * d;
            // The search below relies on g never falling from one entry to the next.
            if (g[i] < 0 || h[i] < 0 || (i > 0 && g[i] < g[i - 1])) return kHtBadData;
        }
        CmIcDotEntry* C = object->dotTables[slot][0];
        for (int32_t i = 0; i < kHt2DotEntries; ++i) {
            int32_t lo = 0, hi = kHt2DotEntries - 1;
            // Nine halvings bring a span of up to 512 intervals down to one, so kHt2DotEntries may
            // not exceed 513 without more steps.
            for (int32_t step = 0; step < 9; ++step) {
                const int32_t mid = (lo + hi) / 2;
                if (h[i] < g[mid])
                    hi = mid;
                else
                    lo = mid;
            }
            // On a flat stretch there is nothing to interpolate and the divisor would be zero, so
            // the lower entry is taken. A target below the first entry ends here as well.
            if (g[hi] == g[lo] || h[i] < g[lo]) {
                C[i] = T[lo];
            } else if (h[i] > g[hi]) {
                // Reached only when the target exceeds the last entry, so the result stops at the
                // table's end.
                C[i] = T[hi];
            } else {
                // Weights of the linear blend with the factor of 256 removed. If the entries hold
                // 100 and 110 and the target is 104, then u = 4, v = 6 and s = 10, so dot values
                // 50 and 60 blend to (4 * 60 + 6 * 50) / 10 = 54.
                const int64_t u = (h[i] - g[lo]) / 256, v = (g[hi] - h[i]) / 256, s = (g[hi] - g[lo]) / 256;
                if (s == 0) {
                    C[i] = T[lo];
                    continue;
                }
                auto blend = [&](int32_t high, int32_t low) { return static_cast<int32_t>((u * high + v * low) / s); };
                C[i] = {blend(T[hi].small, T[lo].small), blend(T[hi].medium, T[lo].medium),
                        blend(T[hi].large, T[lo].large)};
            }
        }
        object->calibrated = 1;
        // Replaces the expansion of this slot only; slots without an ink entry keep the one made
        // from the table as read.
        RebuildWide(object, slot, 0);
    }
    return kHtOk;
}

// Joins two lookups into one: a sample's level-table value indexes the slot's expanded table, and
// the triple found there is stored directly under the sample. It must follow the last change to
// the expanded tables and needs the views that Ht2ViewWideTables set up.
int32_t Ht2BuildLevelLookup(Ht2Object* object) {
    const auto* levels = static_cast<const uint16_t*>(object->buffers[kHt2BufLevels].address);
    if (!levels || !object->buffers[kHt2BufWide].address) return kHtBadArgument;
    for (int32_t c = 0; c < kCmIcColumns + 1; ++c) {
        // The ninth slot follows black's column.
        const int32_t slot = c < kCmIcColumns ? kColumnSlot[c] : 8;
        const int32_t column = c < kCmIcColumns ? c : 2;
        const Ht2Triple* wide = WideTable(object, slot);
        for (int32_t n = 0; n < 256; ++n) {
            const Ht2Triple entry = wide[levels[n * kCmIcColumns + column]];
            object->tripleTableSets[slot][1][n] = entry;
            if (object->bitsPerDot == 1) {
                // One-bit output needs only the large amount, the third member of a triple, so it
                // gets a plain table for each of the three sets.
                for (int32_t t = 0; t < 3; ++t) object->levelTableSets[slot][t][n] = object->tripleTableSets[slot][t][n].t2;
            }
        }
    }
    // Set last, because Ht2Halftone and Ht2GetInfo take this flag as proof that the lookups are
    // complete.
    object->sequenceEnded = 1;
    return kHtOk;
}

// The caller passes in each resource it is told to fetch until kNoResource comes back. A failed
// call does not write nextResource.
int32_t Ht2SetResource(Ht2Object* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    if (!object || !nextResource) return kHtBadArgument;
    int32_t next = kNoResource;
    int32_t status = kHtOk;
    switch (object->resourceState) {
        case 0:
            status = DotTableStep(object, block, length, &next);
            break;
        case 1:
            status = DitherStep(object, block, length, &next);
            break;
        case 2:
            status = Ht2ReadCalibrationHeader(object, block, length);
            // The header itself does not name its successor; the calibration words copied at
            // creation do.
            next = object->calibration[kCalCurveResource];
            break;
        case 3:
            status = Ht2ReadCalibrationTables(object, block, length);
            // The curves are used as soon as they are read. The next id stays kNoResource, so this
            // step ends the sequence.
            if (status == kHtOk) status = Ht2CalibrateDotTables(object);
            break;
        default:
            return kHtBadData;
    }
    // A failed step leaves the object good only for deletion.
    object->resourceState = status == kHtOk ? object->resourceState + 1 : -1;
    if (status != kHtOk) return status;
    *nextResource = next;
    if (next == kNoResource) {
        // Any further resource is refused from here on, whether or not the lookup below succeeds.
        object->resourceState = -1;
        return Ht2BuildLevelLookup(object);
    }
    return kHtOk;
}
