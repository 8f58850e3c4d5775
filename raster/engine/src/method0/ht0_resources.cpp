// The three resource steps of method 0: the resource list (and the error line), the threshold
// matrix (with the tone record and the base thresholds), and the level tables from which the
// per-level tables are built. Every field is checked against the block's length before it is read.

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/ht0_method.h"
#include "engine/le_fields.h"
#include "engine/level_table.h"
#include "engine/status.h"

namespace {

// Loads an object's data in three calls to Ht0SetResource, which counts them and picks the step
// from the count. The first block is a list from which the resolution chooses the matrix resource.
// The second is the matrix itself, while the id of the level tables comes from the colour table
// held by the object. The third supplies the dot amounts, which are scaled, bent by black's tone
// map and passed to Ht0BuildKernelTables. Each step reports the resource to bring next, and the
// last one ends the chain with kNoResource.
constexpr uint8_t kMatrixSignature[4] = {0xCF, 0xF9, 0x2E, 0x47};
constexpr uint8_t kLevelSignature[4] = {0xFB, 0x69, 0xF7, 0xDC};
constexpr uint8_t kRefusedToneRecord[6] = {0x04, 0x00, 0x00, 0x00, 0xFE, 0xFF};
// The limit keeps the buffer size within 32 bits: 4194304 cells plus the tail, at 4 bytes each,
// come to 16778240 bytes.
constexpr int32_t kMaxMatrixCells = 1 << 22;
constexpr int32_t kMatrixTail = 256;  // entries after the cells
constexpr int32_t kWorkAreaBytes = 1024;

// Subtracting 1 flips the lowest set bit and the zeros below it, so the AND is 0 only when a
// single bit was set. Zero would pass that test and is excluded separately.
bool IsPowerOfTwo(int64_t value) {
    return value > 0 && (value & (value - 1)) == 0;
}

int32_t ResourceListStep(Ht0Object* object, const uint8_t* block, size_t length, int32_t* next) {
    if (const int32_t status = Ht0ReadResourceList(object->resourceList, block, length)) return status;
    const int32_t entry = Ht0ListEntryForResolution(object->param.hRes, object->param.vRes);
    // The list was read up to its end marker, so every entry behind it is -1 as well.
    if (object->resourceList[entry] == -1) return kHtBadData;
    object->errorLineCount = 1;
    // The margin lies on both sides because the kernels start from the address plus
    // kHt0ErrorMargin and also touch entries beyond the pixel they are deciding. lineCapacity
    // already includes the one added by Ht0New.
    const int32_t entries = object->param.lineCapacity + 2 * kHt0ErrorMargin;
    if (const int32_t status = HtAllocBuffer(&object->buffers[kHt0BufErrorLine], entries * 4, 1)) return status;
    *next = object->resourceList[entry];
    return kHtOk;
}

int32_t MatrixStep(Ht0Object* object, const uint8_t* block, size_t length, int32_t* next) {
    int32_t following = kNoResource;
    int32_t variant = 0;
    // The tone record is read before the matrix, so a refused record ends the step before any
    // matrix buffer is allocated.
    if (const int32_t status = Ht0NextFromToneRecord(object->tables[0], &following, &variant)) return status;
    object->baseVariant = variant;
    if (const int32_t status = Ht0ReadMatrix(object, block, length)) return status;
    if (const int32_t status = HtAllocBuffer(&object->buffers[kHt0BufWork], kWorkAreaBytes, 1)) return status;
    const int32_t base = Ht0SelectBaseThresholds(object->param.hRes, object->param.vRes, variant);
    // A horizontal resolution without a base table gives -1, which must not reach the array index
    // below.
    if (base < 0) return kHtBadData;
    std::copy(kHt0BaseThresholds[base].begin(), kHt0BaseThresholds[base].end(), object->baseThresholds);
    *next = following;
    return kHtOk;
}

// The dot-size mode from the second table: 1 without one or for type 3; 2 for type 1; type 2 gives
// 2 when one-byte first-table samples meet a second table without first values (its third values
// then move to the first place), else 3.
int32_t DotSizeMode(Ht0LevelRecord second[256], int32_t secondType, int32_t firstSampleBytes) {
    if (secondType == 1) return 2;
    if (secondType != 2) return 1;
    if (firstSampleBytes != 1) return 3;
    // All 256 records are tested before one is changed, so the values are moved for the whole
    // table or not at all.
    for (int32_t j = 0; j < 256; ++j) {
        if (second[j].small != 0 || second[j].medium != 0) return 3;
    }
    for (int32_t j = 0; j < 256; ++j) {
        // With {0, 0, 30000} turned into {30000, 0, 0}, both ordered-dither thresholds become 0
        // and the whole amount goes to error diffusion as a share of 30000.
        second[j].small = second[j].large;
        second[j].large = 0;
    }
    return 2;
}

int32_t LevelTableStep(Ht0Object* object, const uint8_t* block, size_t length, int32_t* next) {
    *next = kNoResource;
    int32_t secondType = 0;
    int32_t firstSampleBytes = 1;
    if (const int32_t status = Ht0ReadLevelTables(object->levelTables, &secondType, &firstSampleBytes,
                                                  object->param.outputBits, block, length)) {
        return status;
    }
    // The mode decides which of the two tables Ht0BuildKernelTables reads, so it has to be set
    // before that call.
    object->dotSizeMode = DotSizeMode(object->levelTables[1], secondType, firstSampleBytes);
    // Ink code 0 is the same black that the kernel tables look for. Its tone map bends both
    // tables, whichever one the mode selects.
    const CmLevelEntry* black = CmTableFindEntry(&object->tables[0].levelTable, 0);
    if (!black) return kHtBadData;
    Ht0ApplyToneMap(object->levelTables[0], black->toneMap);
    Ht0ApplyToneMap(object->levelTables[1], black->toneMap);
    return Ht0BuildKernelTables(object);
}

// Header checks of the versioned level-table forms that carry their own method-0 codes: 992 for a
// form, value count or sample width the method cannot read, 993 for a level count other than 256 or
// 512, 994 for a second table of the wrong width.
int32_t CheckLevelHeader(const HtBytes& bytes, int32_t version) {
    // One length check covers the fields below, the last of which ends before offset 22.
    if (!bytes.Has(0, 26)) return kHtBadData;
    const int32_t levels = bytes.U16(18);
    const bool levelsOk = levels == 256 || levels == 512;
    switch (version) {
        case 0:
            if (bytes.U16(16) != 3) return kHtBadLevelTableForm;
            break;
        case 2:
            if (bytes.U8(16) != 3 || bytes.U8(17) < 1 || bytes.U8(17) > 3) return kHtBadLevelTableForm;
            if (bytes.U8(20) != 1 && bytes.U8(20) != 2) return kHtBadLevelTableForm;
            if (bytes.U8(21) != 2) return kHtBadSecondLevelTable;
            break;
        case 3:
            if (bytes.U16(16) != 3 || (bytes.U16(20) != 8 && bytes.U16(20) != 16)) return kHtBadLevelTableForm;
            break;
        case 4:
            if (bytes.U16(20) != 16) return kHtBadLevelTableForm;
            break;
        default:
            return kHtBadLevelTableForm;
    }
    // The level count is judged last, so a header with a bad form as well as a bad count reports
    // the form.
    return levelsOk ? kHtOk : kHtBadLevelCount;
}

// Copies a read table into method-0 records {small, medium, large}, scaled to 0-65535. places gives,
// for each of the table's values, the record place it fills.
void TakeTable(const CmDotTable& table, const int32_t* places, Ht0LevelRecord out[256]) {
    // A missing or negative maximum becomes 1 to keep the division below defined.
    const int64_t full = table.maxLevel > 0 ? table.maxLevel : 1;
    for (int32_t j = 0; j < 256; ++j) {
        // Places that the table does not supply stay 0.
        int32_t record[3] = {0, 0, 0};
        for (int32_t k = 0; k < table.amountCount; ++k) {
            const int64_t value = table.amounts[j][k];
            // With a maximum of 255, the value 128 becomes 32896. The product is taken in 64 bits
            // because it can exceed 32.
            record[places[k]] = static_cast<int32_t>(full == 65535 ? value : value * 65535 / full);
        }
        out[j] = {record[0], record[1], record[2]};
    }
}

}  // namespace

// The order of tests matters: 1440 x 720 is a 2:1 ratio but must give 3, so it is caught before
// the 2:1 test. Otherwise 2880 x 720 gives 3, 2880 x 1440 gives 2, 720 x 1440 gives 4 and 360 x
// 360 gives 1. Other shapes wider than high but below 4:1 also take 2.
int32_t Ht0ListEntryForResolution(int32_t hRes, int32_t vRes) {
    if ((hRes == 1440 && vRes == 720) || hRes >= 4 * vRes) return 3;
    if (hRes == 2 * vRes || hRes > vRes) return 2;
    if (vRes == 2 * hRes) return 4;
    return 1;
}

// The vertical resolution counts only at 2880, where 1440 lines share a table with the 1440
// horizontal case.
int32_t Ht0SelectBaseThresholds(int32_t hRes, int32_t vRes, int32_t variant) {
    switch (hRes) {
        case 360:
            return kB360;
        case 720:
            return kB720;
        case 1440:
            return variant ? kB1440a : kB1440b;
        case 2880:
            if (vRes == 1440) return kB1440b;
            return variant ? kB2880a : kB2880b;
        default:
            return -1;
    }
}

int32_t Ht0ReadResourceList(int16_t list[16], const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    // Filling the list with -1 first makes unread entries look like the end marker. A block
    // holding 12, 40, -1 therefore leaves entry 2 at -1, and ResourceListStep refuses a resolution
    // that needs it.
    for (int32_t i = 0; i < 16; ++i) list[i] = -1;
    for (int32_t i = 0; i < 15; ++i) {
        if (!bytes.Has(2 * static_cast<size_t>(i), 2)) return kHtBadData;
        const auto value = static_cast<int16_t>(bytes.U16(2 * static_cast<size_t>(i)));
        if (value == -1) return kHtOk;
        list[i] = value;
    }
    // The marker must be among the first 15 values, so a list holds at most 14 resources.
    return kHtBadData;
}

int32_t Ht0ReadMatrix(Ht0Object* object, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    // These are 64-bit because two 32-bit header fields get multiplied. The power-of-two test runs
    // first and limits columns to 2^31, which keeps the product below 2^63.
    int64_t columns = 0;
    int64_t rows = 0;
    int64_t range = 0;
    size_t dataOffset = 0;
    if (bytes.Has(0, 32) && memcmp(block + 4, kMatrixSignature, 4) == 0) {
        range = bytes.U32(16);
        columns = bytes.U32(20);
        rows = bytes.U32(24);
        dataOffset = 32;
    } else {
        if (!bytes.Has(0, 4)) return kHtBadData;
        // In the short header a byte of 255 stands for 256, which a byte cannot hold; 255 itself
        // would fail the power-of-two test for columns.
        columns = bytes.U8(0) == 255 ? 256 : bytes.U8(0);
        rows = bytes.U8(1) == 255 ? 256 : bytes.U8(1);
        // The short form carries no range of its own, so the number of cells serves: 128 x 128
        // gives 16384. The long form reads the range from its header.
        range = columns * rows;
        dataOffset = 4;
    }
    // The column index is x AND (columns - 1); a matrix without rows has no row to take.
    if (!IsPowerOfTwo(columns) || rows < 1 || columns * rows > kMaxMatrixCells) return kHtBadData;
    const int64_t cells = columns * rows;
    if (!bytes.Has(dataOffset, 2 * static_cast<size_t>(cells))) return kHtBadData;
    HtBuffer& buffer = object->buffers[kHt0BufMatrix];
    if (const int32_t status = HtAllocBuffer(&buffer, static_cast<int32_t>((cells + kMatrixTail) * 4), 1)) {
        return status;
    }
    auto* samples = static_cast<uint32_t*>(buffer.address);
    // Samples are widened to 32 bits because the kernels read the matrix as uint32_t. They are not
    // rescaled; the thresholds are brought to the matrix's range instead.
    for (int64_t i = 0; i < cells; ++i) samples[i] = bytes.U16(dataOffset + 2 * static_cast<size_t>(i));
    object->matrixColumns = static_cast<int32_t>(columns);
    object->matrixRows = static_cast<int32_t>(rows);
    object->matrixCells = static_cast<int32_t>(cells);
    // The header field can hold up to 4294967295, more than the signed field can.
    object->thresholdRange = static_cast<int32_t>(std::min<int64_t>(range, 0x7FFFFFFF));
    return kHtOk;
}

int32_t Ht0NextFromToneRecord(const CmTable& table, int32_t* next, int32_t* variant) {
    *variant = 0;
    *next = kNoResource;
    // A positive number in the colour table wins, and the extra block is then not looked at.
    if (table.levelTableNumber > 0) {
        *next = table.levelTableNumber;
        return kHtOk;
    }
    // A null block or a negative length counts as empty, which ends in kHtOk with no next
    // resource.
    const HtBytes bytes{table.extraBlock, table.extraBlock ? static_cast<size_t>(std::max(table.extraLength, 0)) : 0};
    if (!bytes.Has(0, 6)) return kHtOk;
    // This test comes before the signature test, since a record with these six bytes but no
    // kLevelSignature would otherwise be passed over with kHtOk.
    if (memcmp(bytes.data, kRefusedToneRecord, 6) == 0) return kHtBadData;
    // A record of another form is no error; it simply names no next resource.
    if (bytes.U32(0) != 4 || !bytes.Has(0, 12) || memcmp(bytes.data + 8, kLevelSignature, 4) != 0) return kHtOk;
    if (bytes.U16(4) != 1) return kHtBadData;
    *next = static_cast<int16_t>(bytes.U16(6));
    return kHtOk;
}

int32_t Ht0ReadLevelTables(Ht0LevelRecord tables[2][256], int32_t* secondType, int32_t* firstSampleBytes,
                           int32_t outputBits, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    *secondType = 0;
    *firstSampleBytes = 1;
    // Most forms fill only the first table, so the second must read as zeros.
    memset(tables, 0, sizeof(Ht0LevelRecord) * 2 * 256);
    int32_t version = -1;  // the raw form
    if (bytes.Has(0, 12) && memcmp(block + 4, kLevelSignature, 4) == 0) {
        version = static_cast<int32_t>(bytes.U32(8));
        if (version < 0) return kHtBadLevelTableForm;
        // The method's own header check runs before the shared reader, so its specific status
        // codes are the ones returned.
        if (const int32_t status = CheckLevelHeader(bytes, version)) return status;
    } else if (!bytes.Has(0, 4) || block[0] != 0 || block[1] != 0 || block[2] != 0 || block[3] > 20) {
        return kHtBadLevelTableForm;
    }
    auto record = std::make_unique<CmLevelTable>();
    if (const int32_t status = CmReadTableBlock(record.get(), block, length)) return status;

    static constexpr int32_t kInOrder[3] = {0, 1, 2};
    static constexpr int32_t kFirstAndThird[2] = {0, 2};
    switch (version) {
        case 2: {
            // The shared reader keeps the first table as table 1 and the second as table 0.
            TakeTable(record->tables[1], kInOrder, tables[0]);
            *secondType = bytes.U8(17);
            *firstSampleBytes = bytes.U8(20);
            // A type 2 table puts its two values into small and large and leaves medium at 0.
            // DotSizeMode relies on this placing when it looks for records with only a large
            // amount.
            TakeTable(record->tables[0], *secondType == 2 ? kFirstAndThird : kInOrder, tables[1]);
            return kHtOk;
        }
        case 3:
            // One-bit output has a single dot size, so the table is reduced to one value, which
            // TakeTable stores as small. The three-value check after the switch exempts this case.
            if (outputBits == 1 && !CmTableToOneValue(&record->tables[0])) return kHtBadLevelTableForm;
            break;
        case 4: {
            // Here the table is found through the entry for ink code 0 instead of by a fixed
            // number.
            const CmLevelEntry* entry = CmTableFindEntry(record.get(), 0);
            if (!entry || record->tables[entry->tableNumber].amountCount != 3) return kHtBadLevelTableForm;
            TakeTable(record->tables[entry->tableNumber], kInOrder, tables[0]);
            return kHtOk;
        }
        default:
            break;
    }
    if (record->tables[0].amountCount != 3 && !(version == 3 && outputBits == 1)) return kHtBadLevelTableForm;
    TakeTable(record->tables[0], kInOrder, tables[0]);
    return kHtOk;
}

void Ht0ApplyToneMap(Ht0LevelRecord table[256], const int32_t toneMap[256]) {
    // The map may point to records on either side of the one being written, so it has to read from
    // an untouched copy.
    Ht0LevelRecord source[256];
    std::copy(table, table + 256, source);
    auto blend = [](int32_t from, int32_t to, int32_t fraction) {
        // The fraction is in 256ths, and adding 128 rounds to nearest. A map value of 2624 means
        // record 10 plus 64/256, so 1000 and 1100 blend to 1025.
        return from + (((to - from) * fraction + 128) >> 8);
    };
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t v = std::max(toneMap[i], 0);
        // From 65280 upward the last record is taken whole, because there is no record 256 to
        // blend with.
        if (v >= 255 * 256) {
            table[i] = source[255];
            continue;
        }
        const Ht0LevelRecord& a = source[v >> 8];
        const Ht0LevelRecord& b = source[(v >> 8) + 1];
        const int32_t f = v & 255;
        table[i] = {blend(a.small, b.small, f), blend(a.medium, b.medium, f), blend(a.large, b.large, f)};
    }
}

int32_t Ht0SetResource(Ht0Object* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    if (!object || !nextResource) return kHtBadArgument;
    if (object->kind != kHt0KindUsable) return kHtBadArgument;
    if (object->param.mode != 1 && object->param.mode != 3) return kHtBadArgument;
    const int32_t step = object->resourceStep;
    // Failed calls use up their step too, so after an error the load cannot be repeated on the
    // same object.
    if (step >= 3) return kHtBadData;
    // Every call counts, so a step that failed is not run again over its half-made buffers.
    object->resourceStep = step + 1;
    if (!block && length > 0) return kHtBadArgument;
    switch (step) {
        case 0:
            return ResourceListStep(object, block, length, nextResource);
        case 1:
            return MatrixStep(object, block, length, nextResource);
        default:
            return LevelTableStep(object, block, length, nextResource);
    }
}
