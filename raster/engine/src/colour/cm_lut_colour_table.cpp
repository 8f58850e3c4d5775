// The colour table of the lookup-table engine: its fixed-header form (kinds "1", "2", "3" and 128,
// big-endian fields) and its tagged form (kind "5"), then what is done to the grid once it is read:
// black on the neutral axis, the dot-gain correction of the black channel, the gray-balance pass of
// intent 2 and the composition pass that folds the job's colour settings into the grid.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "cm_lut_engine.h"
#include "engine/cm_adjust.h"
#include "engine/cm_interp.h"
#include "engine/ht_support.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// The kind is a single byte. The digit kinds are ASCII characters, while the four-axis kind is the
// plain number 128.
constexpr uint8_t kKindTagged = '5';
constexpr uint8_t kKindFourAxes = 128;
constexpr int32_t kConversionFailed = 1;
// Used for fixed-header tables, and for any table when the header version is below 500.
constexpr int32_t kDefaultGamma = 150;

// The cast brings back the sign: bytes 0xFF 0x38 give -200.
int16_t Be16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] << 8 | p[1]);
}
int8_t Signed(uint8_t v) {
    return static_cast<int8_t>(v);
}

bool ValidSize(int32_t n) {
    return n >= 2 && n <= kCmMaxGridSize;
}

// Sizes and channelCount must be set before the call, because they determine the byte count, and
// the caller must have checked that source holds that many bytes.
int32_t AllocGrid(CmTable* table, const uint8_t* source) {
    int32_t status = kHtOk;
    const size_t bytes = CmGridBytes(*table);
    table->grid =
        static_cast<uint8_t*>(HtAllocLocked(&table->gridHandle, &status, static_cast<int32_t>(bytes), 0));
    if (!table->grid) return status;
    std::memcpy(table->grid, source, bytes);
    return kHtOk;
}

// Keeps one row of channelCount bytes for each node of axis 1, so 17 nodes with 4 channels take 68
// bytes. GrayBalancePass later copies row i into neutral cell i.
int32_t KeepColourGray(CmLutEngine* engine, const uint8_t* source) {
    const CmTable& table = *engine->table;
    const int32_t bytes = table.gridSizes[0] * table.channelCount;
    int32_t status = kHtOk;
    engine->colourGray = static_cast<uint8_t*>(HtAllocLocked(&engine->colourGrayHandle, &status, bytes, 0));
    if (!engine->colourGray) return status;
    std::memcpy(engine->colourGray, source, static_cast<size_t>(bytes));
    return kHtOk;
}

int32_t ReadFixed(CmLutEngine* engine, const HtBytes& bytes) {
    CmTable* table = engine->table;
    const bool fourAxes = engine->tableKind == kKindFourAxes;
    // The three-axis header takes 76 bytes and the four-axis one 77; the longer length is asked
    // for in both cases.
    if (!bytes.Has(0, 77)) return kHtBadData;
    engine->gamma = kDefaultGamma;
    // This form carries no encoding, so -1 marks the fields as not given. AfterReading judges
    // fixed tables by tableType instead.
    table->scaleMode = table->encodingValues[0] = table->encodingValues[1] = -1;

    const uint32_t extraOffset = bytes.U32(16);
    const uint32_t extraLength = bytes.U32(20);
    if (extraLength > 0) {
        // Offset and length come straight from the block, so the range is checked before the
        // length is narrowed to a signed count and used for the copy. A length of 0 means there is
        // no extra block.
        if (!bytes.Has(extraOffset, extraLength)) return kHtBadData;
        int32_t status = kHtOk;
        table->extraBlock = static_cast<uint8_t*>(
            HtAllocLocked(&table->extraHandle, &status, static_cast<int32_t>(extraLength), 0));
        if (!table->extraBlock) return status;
        std::memcpy(table->extraBlock, bytes.data + extraOffset, extraLength);
        table->extraLength = static_cast<int32_t>(extraLength);
    }
    // Type 2 is folded into type 1, so the later tests need to name only type 1.
    table->tableType = bytes.U8(24) == 2 ? 1 : bytes.U8(24);
    for (int32_t k = 0; k < 4; ++k) engine->maxExcess[k] = bytes.U8(32 + k);
    for (int32_t k = 0; k < 3; ++k) {
        engine->shift[k] = Signed(bytes.U8(36 + k));
        // The tagged form has no tag for minExcess; this is the only reader that sets it.
        engine->minExcess[k] = Signed(bytes.U8(42 + k));
    }
    engine->saturationBoost = Signed(bytes.U8(39));
    table->dotGainStart = Be16(bytes.data + 48);
    table->dotGainEnd = Be16(bytes.data + 50);
    for (int32_t k = 0; k < 4; ++k) table->fixedValues[k] = Be16(bytes.data + 64 + 2 * k);

    const int32_t n = bytes.U8(72);
    // Byte 75 has two meanings: the channel count with three axes, the fourth size with four. The
    // channel count then moves to byte 76 and the lists start one byte later.
    const int32_t n4 = fourAxes ? bytes.U8(75) : 1;
    const int32_t channels = fourAxes ? bytes.U8(76) : bytes.U8(75);
    // This form demands the same size on each axis. The equal fourth size also lets the third and
    // fourth lists stand in for each other below.
    if (!ValidSize(n) || bytes.U8(73) != n || bytes.U8(74) != n || (fourAxes && n4 != n) || channels < 1 ||
        channels > kCmMaxChannels) {
        return kHtBadData;
    }
    table->channelCount = channels;
    table->gridSizes[0] = table->gridSizes[1] = table->gridSizes[2] = n;
    table->gridSizes[3] = n4;
    size_t pos = fourAxes ? 77 : 76;
    if (!bytes.Has(pos, 3 * static_cast<size_t>(n) + (fourAxes ? n4 : 0))) return kHtBadData;
    for (int32_t k = 0; k < 3; ++k, pos += static_cast<size_t>(n))
        std::copy_n(bytes.data + pos, n, table->breakpoints[k]);
    if (fourAxes) {
        // A grid view carries only three lists, and CmTetraInterpolate4 locates the fourth input
        // in list 2. The fourth list therefore replaces the third, and both axes are searched with
        // it.
        std::copy_n(bytes.data + pos, n4, table->breakpoints[2]);
        std::copy_n(bytes.data + pos, n4, table->breakpoints[3]);
        pos += static_cast<size_t>(n4);
    }
    // With four axes, checking list 2 also covers the fourth list, which was copied there.
    for (int32_t k = 0; k < 3; ++k) {
        if (!CmValidBreakpoints(table->breakpoints[k], n)) return kHtBadData;
    }
    const size_t gridBytes = CmGridBytes(*table);
    const size_t grayBytes = static_cast<size_t>(n) * channels;
    const bool hasColourGray = engine->tableKind == '2' || engine->tableKind == '3';
    const bool hasCurve = engine->tableKind == '3';
    // One check covers all that follows, so the copies below need none. A kind 3 table with 17
    // nodes and 4 channels needs 19652 grid bytes, 17 for the black table, 68 for the colour gray
    // and 256 for the curve, 19993 in all.
    if (!bytes.Has(pos, gridBytes + n + (hasColourGray ? grayBytes : 0) + (hasCurve ? 256 : 0)))
        return kHtBadData;
    int32_t status = AllocGrid(table, bytes.data + pos);
    if (status != kHtOk) return status;
    pos += gridBytes;
    std::copy_n(bytes.data + pos, n, engine->blackTable);
    engine->blackTablePresent = 1;
    pos += static_cast<size_t>(n);
    if (hasColourGray) {
        if ((status = KeepColourGray(engine, bytes.data + pos)) != kHtOk) return status;
        pos += grayBytes;
    }
    if (hasCurve) {
        std::copy_n(bytes.data + pos, 256, engine->grayCurve);
        engine->grayCurvePresent = 1;
    }
    // Black is the last channel, except in type 4 tables with more than five channels, where it is
    // channel 5. Four channels give index 3; eight channels of type 4 give index 5.
    engine->blackIndex = table->tableType == 4 && channels > 5 ? 5 : channels - 1;
    return kHtOk;
}

// The "clut" tag of the tagged form: dimensions, channels, type, sizes, ink codes, lists, grid.
int32_t ReadTaggedGrid(CmLutEngine* engine, const HtBytes& bytes, size_t at) {
    CmTable* table = engine->table;
    // Eleven bytes reach the fourth size at offset 10, and they are required even when the tag has
    // three dimensions.
    if (!bytes.Has(at, 11)) return kHtBadData;
    const int32_t dimensions = bytes.U8(at + 4);
    const int32_t channels = bytes.U8(at + 5);
    if ((dimensions != 3 && dimensions != 4) || channels < 1 || channels > kCmMaxChannels) return kHtBadData;
    table->channelCount = channels;
    table->tableType = bytes.U8(at + 6);
    for (int32_t k = 0; k < 4; ++k) {
        // An absent fourth axis gets size 1, so products of the sizes stay right and a size above
        // 1 is enough to recognise a four-axis table.
        table->gridSizes[k] = k < dimensions ? bytes.U8(at + 7 + static_cast<size_t>(k)) : 1;
        if (k < dimensions && !ValidSize(table->gridSizes[k])) return kHtBadData;
    }
    size_t pos = at + 7 + static_cast<size_t>(dimensions);
    if (!bytes.Has(pos, static_cast<size_t>(channels))) return kHtBadData;
    // ClearInk searches the whole array, so entries past the last channel must not keep codes from
    // earlier contents.
    std::fill(std::begin(table->inkCodes), std::end(table->inkCodes), kCmInkUnused);
    std::copy_n(bytes.data + pos, channels, table->inkCodes);
    pos += static_cast<size_t>(channels);
    for (int32_t k = 0; k < dimensions; ++k) {
        const int32_t n = table->gridSizes[k];
        // The list is checked in the block, before the copy, so an invalid one never reaches the
        // table.
        if (!bytes.Has(pos, static_cast<size_t>(n)) || !CmValidBreakpoints(bytes.data + pos, n))
            return kHtBadData;
        std::copy_n(bytes.data + pos, n, table->breakpoints[k]);
        pos += static_cast<size_t>(n);
    }
    if (!bytes.Has(pos, CmGridBytes(*table))) return kHtBadData;
    // Black is the first channel with ink code 0. If there is none the index stays -1, and the
    // black steps and the black curve are skipped.
    engine->blackIndex = -1;
    for (int32_t c = 0; c < channels; ++c) {
        if (table->inkCodes[c] == 0) {
            engine->blackIndex = c;
            break;
        }
    }
    return AllocGrid(table, bytes.data + pos);
}

int32_t ReadSecondary(CmSecondaryTable* secondary, const HtBytes& bytes, size_t at) {
    // An "egry" tag is bad data when the table has no secondary table to fill.
    if (!secondary || !bytes.Has(at, 14)) return kHtBadData;
    secondary->kind = bytes.U8(at + 10);
    secondary->entryCount = bytes.U8(at + 7);
    secondary->columnCount = bytes.U8(at + 5);
    secondary->keyValue = bytes.U16(at + 8);
    // One byte per column sits between the 14-byte head and the keys. With 6 columns and 17
    // entries the keys start at offset 20, and the values at 37 take 204 bytes.
    const size_t keys = at + 14 + static_cast<size_t>(secondary->columnCount);
    const size_t values = keys + static_cast<size_t>(secondary->entryCount);
    const size_t count = static_cast<size_t>(secondary->entryCount) * secondary->columnCount;
    if (secondary->entryCount == 0 || count == 0 || !bytes.Has(keys, secondary->entryCount) ||
        !bytes.Has(values, 2 * count)) {
        return kHtBadData;
    }
    std::copy_n(bytes.data + keys, secondary->entryCount, secondary->keys);
    int32_t status = kHtOk;
    // The tag may occur again, so values from an earlier one are released first.
    HtFreeHandle(secondary->valuesHandle);
    secondary->values = static_cast<uint16_t*>(
        HtAllocLocked(&secondary->valuesHandle, &status, static_cast<int32_t>(2 * count), 0));
    if (!secondary->values) return status;
    for (size_t i = 0; i < count; ++i) secondary->values[i] = bytes.U16(values + 2 * i);
    return kHtOk;
}

// Encoding that the table type implies when the table has no "encd" tag.
bool DefaultEncoding(CmTable* table) {
    // Types 0 and 32 are accepted with their encoding fields left alone. Types 3, 4 and 6 get the
    // pair that AfterReading asks for before it corrects black. An unlisted type returns false, so
    // ReadTagged refuses it unless it has its own "encd" tag.
    switch (table->tableType) {
        case 0:
        case 32:
            return true;
        case 1:
            table->scaleMode = table->encodingValues[0] = table->encodingValues[1] = 1;
            if (table->secondary) table->secondary->scaleFlag = 1;
            return true;
        case 3:
        case 4:
        case 6:
            table->scaleMode = table->encodingValues[0] = 0;
            table->encodingValues[1] = 1;
            if (table->secondary) table->secondary->scaleFlag = 0;
            return true;
        default:
            return false;
    }
}

int32_t ReadTagged(CmLutEngine* engine, const HtBytes& bytes) {
    CmTable* table = engine->table;
    size_t clut = 0;
    // The grid tag is read before the walk because other tags are measured in its node and channel
    // counts, and they may stand ahead of it in the block.
    if (!CmFindTag(bytes.data, bytes.size, "clut", &clut)) return kHtBadData;
    int32_t status = ReadTaggedGrid(engine, bytes, clut);
    if (status != kHtOk) return status;
    const int32_t n1 = table->gridSizes[0];
    const int32_t channels = table->channelCount;
    const bool intent2 = engine->cmParam.intent == 2;
    bool encoding = false, blackTable = false, colourGray = false, secondary = false;
    auto tag = [](const char* name, const char* want) { return std::memcmp(name, want, 4) == 0; };
    CmForEachTag(bytes.data, bytes.size, [&](const char* name, size_t at) {
        // The callback cannot end the walk, so the first failure is kept in status and the
        // remaining tags are passed over.
        if (status != kHtOk) return;
        // Records a failed range check and returns false, so the branch that asked for the bytes
        // is not entered.
        auto need = [&](size_t offset, size_t count) {
            if (!bytes.Has(offset, count)) status = kHtBadData;
            return status == kHtOk;
        };
        if (tag(name, "dncn") && need(at + 4, 4)) {
            for (int32_t k = 0; k < 4; ++k) engine->maxExcess[k] = Signed(bytes.U8(at + 4 + k));
        } else if (tag(name, "hucn") && need(at + 4, 3)) {
            for (int32_t k = 0; k < 3; ++k) engine->shift[k] = Signed(bytes.U8(at + 4 + k));
        } else if (tag(name, "chcn") && need(at + 4, 1)) {
            engine->saturationBoost = Signed(bytes.U8(at + 4));
        } else if ((tag(name, "cdbg") || tag(name, "mdbg")) && need(at + 4, 4)) {
            // Of the two dot-gain tags only one applies: "cdbg" when inkSetType is not 0, "mdbg"
            // when it is 0. The other is ignored.
            if (tag(name, "cdbg") == (engine->param.inkSetType != 0)) {
                table->dotGainStart = static_cast<int16_t>(bytes.U16(at + 4));
                table->dotGainEnd = static_cast<int16_t>(bytes.U16(at + 6));
            }
        } else if (tag(name, "encd") && need(at + 4, 4)) {
            table->scaleMode = bytes.U8(at + 4);
            table->encodingValues[0] = bytes.U8(at + 5);
            table->encodingValues[1] = bytes.U8(at + 7);
            // The secondary table's flag sits between the two encoding values, which is why the
            // offsets run 5, 7, 6.
            if (table->secondary) table->secondary->scaleFlag = bytes.U8(at + 6);
            encoding = true;
        } else if (tag(name, "mlut") && need(at + 8, 0)) {
            // Byte 7 tells how many bytes to skip after the 8-byte head: a value of 3 puts the
            // list at offset 11. The check with count 0 in the condition makes sure this byte can
            // be read.
            const size_t from = at + 8 + bytes.U8(at + 7);
            if (need(from, static_cast<size_t>(n1))) std::copy_n(bytes.data + from, n1, engine->blackTable);
            blackTable = status == kHtOk;
            engine->blackTablePresent = blackTable ? 1 : 0;
        } else if (tag(name, "cgry") && need(at + 8, 0)) {
            // Two counted stretches, from bytes 7 and 5, lie ahead of the rows.
            const size_t from = at + 8 + bytes.U8(at + 7) + bytes.U8(at + 5);
            if (need(from, static_cast<size_t>(n1) * channels)) {
                // A repeated tag replaces the earlier rows, so their block is released before the
                // new one is allocated.
                HtFreeHandle(engine->colourGrayHandle);
                status = KeepColourGray(engine, bytes.data + from);
                colourGray = status == kHtOk;
            }
        } else if (tag(name, "gmcn") && intent2 && need(at + 6, 256)) {
            std::copy_n(bytes.data + at + 6, 256, engine->grayCurve);
            engine->grayCurvePresent = 1;
        } else if ((tag(name, "cspc") || tag(name, "csin")) && need(at + 4, 18)) {
            for (int32_t k = 0; k < 9; ++k)
                engine->tableMatrix[k] = static_cast<int16_t>(bytes.U16(at + 4 + 2 * k));
        } else if (tag(name, "gama") && need(at + 4, 2)) {
            engine->gamma = bytes.U16(at + 4);
        } else if (tag(name, "egry")) {
            // No range check is needed in the condition because ReadSecondary makes its own.
            status = ReadSecondary(table->secondary, bytes, at);
            secondary = status == kHtOk;
        }
    });
    if (status != kHtOk) return status;
    // A missing encoding is derived from the type, unless the family insists on the tag.
    if (!encoding && (engine->family.encodingRequired || !DefaultEncoding(table))) return kHtBadData;
    // A secondary table that no "egry" tag filled is removed, so later steps do not take it for a
    // usable one.
    if (!secondary) CmDropSecondary(table);
    // Without an ink set the black table is compulsory; with one it may be absent, and
    // blackTablePresent then keeps it out of the neutral axis.
    if (!blackTable && engine->param.inkSetType == 0) return kHtBadData;
    // GrayBalancePass takes the neutral cells from these rows in this combination, so the table
    // must supply them.
    if (intent2 && table->compositeGray && !colourGray) return kHtBadData;
    return kHtOk;
}

// The first axis varies slowest. The result points at the first of gridSizes[3] consecutive cells.
// With 17 nodes per axis and 4 channels, (1, 1, 1) is cell 307 at byte 1228.
uint8_t* Cell(CmTable* table, int32_t i, int32_t j, int32_t k) {
    const size_t index = (static_cast<size_t>(i) * table->gridSizes[1] + j) * table->gridSizes[2] + k;
    return table->grid + index * table->channelCount * table->gridSizes[3];
}

// Tagged tables may have unequal axes; the smallest size keeps the index (i, i, i) inside the
// grid.
int32_t NeutralSteps(const CmTable& table) {
    return std::min({table.gridSizes[0], table.gridSizes[1], table.gridSizes[2]});
}

// Neutral grid points print with the black channel alone.
void BlackOnNeutralAxis(CmLutEngine* engine) {
    CmTable* table = engine->table;
    // The black table has one entry per node of axis 1, and the step count never exceeds that
    // size, so i stays within the entries that were read.
    for (int32_t i = 0; i < NeutralSteps(*table); ++i) {
        uint8_t* cell = Cell(table, i, i, i);
        std::fill(cell, cell + table->channelCount, 0);
        cell[engine->blackIndex] = engine->blackTable[i];
    }
}

// The black channel of the neutral cells through the dot-gain pair.
void CorrectNeutralBlack(CmLutEngine* engine) {
    CmTable* table = engine->table;
    const int64_t s = table->dotGainStart;
    const int64_t e = table->dotGainEnd;
    for (int32_t i = 0; i < NeutralSteps(*table); ++i) {
        uint8_t& black = Cell(table, i, i, i)[engine->blackIndex];
        const int64_t t = black;
        // The result is 255 t divided by u / 100, with u / 200 added for rounding. A pair of 100
        // and 100 leaves levels as they are; 120 and 100 turn 128 into 122. AfterReading has made
        // sure both values are positive, which holds u at 255 or more, so the divisor cannot be 0.
        const int64_t u = e * 255 + ((255 - t) * (255 - t) * (s - e) + 1) / 255;
        black = static_cast<uint8_t>(std::clamp<int64_t>((t * 255 + u / 200) / (u / 100), 0, 255));
    }
}

// A 4-D table's cells (0, 0, 0, h): every channel but the last cleared, the last mapped to the level
// x at which 255 x / p(x) reaches it.
void CorrectFourAxisBlack(CmTable* table) {
    // This runs the curve backwards, where CorrectNeutralBlack runs it forwards: with a pair of
    // 120 and 100, level 122 becomes 128.
    const int64_t s = table->dotGainStart;
    const int64_t e = table->dotGainEnd;
    auto curve = [&](int64_t x) {
        const int64_t p = (e * 255 + ((s - e) * (255 - x) * (255 - x) + 1) / 255) / 100;
        return 255 * x / p;
    };
    const int32_t channels = table->channelCount;
    for (int32_t h = 0; h < table->gridSizes[3]; ++h) {
        // The fourth axis varies fastest, so these cells are the first gridSizes[3] cells of the
        // grid.
        uint8_t* cell = table->grid + static_cast<size_t>(h) * channels;
        std::fill(cell, cell + channels - 1, 0);
        const int64_t v = cell[channels - 1];
        // Stays at 255 when no x reaches v. With a pair of 120 and 120 the curve ends at 212, so a
        // level of 230 becomes 255.
        int64_t level = 255;
        if (v == 0) {
            level = 0;
        } else {
            for (int64_t x = 1; x <= 255; ++x) {
                const int64_t high = curve(x);
                if (high < v) continue;
                const int64_t low = curve(x - 1);
                // The quotient is a whole number, so it is 1 only when v equals high. An exact hit
                // gives x, and a value between two steps gives x - 1.
                level = high == low ? x : (x - 1) + (v - low) / (high - low);
                break;
            }
        }
        cell[channels - 1] = static_cast<uint8_t>(level);
    }
}

// Intent 2: each grid point's colour is balanced toward gray before it is looked up.
int32_t GrayBalancePass(CmLutEngine* engine) {
    CmTable* table = engine->table;
    CmWorkCopy source;
    int32_t status = CmCopyGrid(*table, &source);
    if (status != kHtOk) return status;
    // A grid-only profile has no colours for the pass; a Lab one would need a layout of its own.
    if (engine->profile && engine->profile->space != kCmProfileRgb) return kHtBadData;
    CmGridView view;
    CmTableView(*table, source.cells, &view);
    const bool blend = engine->tableKind == '3' || (engine->tagged && engine->grayCurvePresent);
    // Kind 1 carries no colour gray, and AfterReading may already have released the rows, so the
    // pointer is tested too.
    const bool neutralFromTable = table->compositeGray && engine->tableKind != '1' && engine->colourGray;
    uint8_t* out = table->grid;
    for (int32_t i = 0; i < table->gridSizes[0]; ++i) {
        for (int32_t j = 0; j < table->gridSizes[1]; ++j) {
            // out moves one cell per step, which fits only a grid without a fourth axis;
            // AfterReading calls the pass only for those.
            for (int32_t k = 0; k < table->gridSizes[2]; ++k, out += table->channelCount) {
                // The adjustments work on complements, so a node at 64 enters as 191, and the
                // lookup turns the result back. Each adjustment changes v in place for the next,
                // so their order affects the outcome.
                int32_t v[3] = {255 - table->breakpoints[0][i], 255 - table->breakpoints[1][j],
                                255 - table->breakpoints[2][k]};
                if (blend) CmAdjustCurveBlend(v, engine->grayCurve);
                CmAdjustMaxExcess(v, engine->maxExcess);
                CmAdjustMinExcess(v, engine->minExcess);
                CmAdjustShift(v, engine->shift);
                CmTetraInterpolate(view, 255 - v[0], 255 - v[1], 255 - v[2], out);
                if (neutralFromTable && i == j && j == k) {
                    // Replaces the interpolated cell, so neutral points take the table's own gray
                    // whatever the adjustments did.
                    std::memcpy(out, engine->colourGray + i * table->channelCount, table->channelCount);
                }
            }
        }
    }
    return kHtOk;
}

// The secondary table's rows re-sampled at the adjusted red level of each key's gray.
int32_t ResampleSecondary(CmSecondaryTable* secondary, const CmAdjust& adjust) {
    const int32_t entries = secondary->entryCount;
    const int32_t columns = secondary->columnCount;
    const size_t count = static_cast<size_t>(entries) * columns;
    // Serves here only as the owner of the handle, so the 16-bit copy is released on return.
    CmWorkCopy copy;
    int32_t status = kHtOk;
    auto* old =
        static_cast<uint16_t*>(HtAllocLocked(&copy.handle, &status, static_cast<int32_t>(2 * count), 0));
    if (!old) return status;
    std::copy_n(secondary->values, count, old);
    // The first and last rows stay as read. The others are computed from the copy, because rows
    // already rewritten would otherwise feed later ones.
    for (int32_t row = 1; row + 1 < entries; ++row) {
        const int32_t level = adjust.red[secondary->keys[row]];
        // Finds the pair of keys around the level. With keys 0, 128 and 255 and level 160, j stops
        // at 1 and f is 32 / 127, so values 1000 and 2000 give 1251 after truncation.
        int32_t j = 0;
        while (j + 2 < entries && secondary->keys[j + 1] < level) ++j;
        const double low = secondary->keys[j];
        const double high = secondary->keys[j + 1];
        const double f = high > low ? std::clamp((level - low) / (high - low), 0.0, 1.0) : 0.0;
        for (int32_t c = 0; c < columns; ++c) {
            const double a = old[j * columns + c];
            const double b = old[(j + 1) * columns + c];
            secondary->values[row * columns + c] = static_cast<uint16_t>(a + (b - a) * f);
        }
    }
    return kHtOk;
}

// Every grid point passes through the input LUTs, the matrix block and the colour settings and is
// then looked up in the table as read; black and white keep the table's own values.
int32_t CompositionPass(CmLutEngine* engine) {
    CmTable* table = engine->table;
    // Older headers ignore the input LUTs, the matrix block and the table's own gamma.
    const bool current = engine->headerVersion >= 500;
    // A local copy, so the boosted saturation does not leak into the engine's parameters. The
    // boost is capped at 50: 45 plus 10 gives 50.
    CmParam settings = engine->cmParam;
    if (settings.intent == 2 && settings.cmKind == 0) {
        settings.saturation = std::min(50, settings.saturation + engine->saturationBoost);
    }
    CmAdjust adjust;
    bool toneCurve = false;
    if (CmAdjustNew(settings, 0, 3, current ? engine->gamma : kDefaultGamma, &adjust, &toneCurve) != kHtOk) {
        return kConversionFailed;
    }
    if (table->secondary && table->secondary->values) {
        const bool strengths = settings.redAdjust || settings.greenAdjust || settings.blueAdjust;
        // Intent 4, a colour strength or a tone curve makes the secondary table unusable, so it is
        // dropped. Otherwise its rows are moved along the adjusted levels.
        if (settings.intent == 4 || strengths || toneCurve) {
            CmDropSecondary(table);
        } else if (ResampleSecondary(table->secondary, adjust) != kHtOk) {
            return kConversionFailed;
        }
    }
    CmMatrixBlock matrix;
    const bool useMatrix = current && engine->matrixRead;
    if (useMatrix)
        CmMatrixSetup(engine->tableMatrix, engine->blockMatrix, engine->gamma, engine->blockGamma, &matrix);

    CmWorkCopy source;
    const int32_t status = CmCopyGrid(*table, &source);
    if (status != kHtOk) return status;
    CmGridView view;
    CmTableView(*table, source.cells, &view);
    CmGridView luts[2];
    for (int32_t l = 0; l < 2; ++l) {
        // The views are filled before inputLutRead is tested, so both LUT pointers must be set
        // even when no LUT was read.
        const CmInputLut* lut = engine->inputLuts[l];
        luts[l] = {lut->grid,
                   {lut->sizes[0], lut->sizes[1], lut->sizes[2], 1},
                   {lut->breakpoints[0], lut->breakpoints[1], lut->breakpoints[2]},
                   lut->outputs};
    }
    // The three components follow a leading byte in cell, hence positions 1 to 3.
    static constexpr int32_t kPositions[3] = {1, 2, 3};
    const int32_t points = table->gridSizes[0] * table->gridSizes[1] * table->gridSizes[2];
    int32_t point = 0;
    uint8_t* out = table->grid;
    for (int32_t i = 0; i < table->gridSizes[0]; ++i) {
        for (int32_t j = 0; j < table->gridSizes[1]; ++j) {
            for (int32_t k = 0; k < table->gridSizes[2]; ++k, ++point, out += table->channelCount) {
                uint8_t cell[4] = {0, table->breakpoints[0][i], table->breakpoints[1][j],
                                   table->breakpoints[2][k]};
                for (int32_t l = 0; l < 2; ++l) {
                    // The LUTs work in place, so the second one receives the output of the first.
                    if (current && engine->inputLutRead[l]) CmInputLutInterpolate(luts[l], cell, kPositions);
                }
                if (useMatrix) {
                    int32_t r = cell[1], g = cell[2], b = cell[3];
                    CmMatrixApply(matrix, &r, &g, &b);
                    cell[1] = static_cast<uint8_t>(r);
                    cell[2] = static_cast<uint8_t>(g);
                    cell[3] = static_cast<uint8_t>(b);
                }
                // The lists run from 0 to 255, so the first point is (0, 0, 0) and the last is
                // (255, 255, 255). Only the saturation step is skipped for them; the LUTs and the
                // matrix still apply.
                if (point != 0 && point != points - 1) CmAdjustSaturation(adjust, 1, cell, cell);
                CmTetraInterpolate(view, cell[1], cell[2], cell[3], out);
            }
        }
    }
    return kHtOk;
}

// The order matters: black is placed on the neutral axis before the dot-gain correction changes
// it, and the passes that resample the grid come after both.
int32_t AfterReading(CmLutEngine* engine) {
    CmTable* table = engine->table;
    const bool fixed = !engine->tagged;
    const bool fourAxes = table->gridSizes[3] > 1;
    const int32_t type = table->tableType;
    const bool typeWithBlack = type == 1 || (type >= 3 && type <= 10);
    const bool inks = engine->param.inkSetType != 0;
    // The dot-gain model divides by the pair's values: a table for the ink sets must give positive ones.
    if (inks && (table->dotGainStart <= 0 || table->dotGainEnd <= 0)) return kHtBadData;

    // A composite gray keeps its colour inks, so the neutral axis is left alone. Fixed tables
    // qualify by type; tagged ones need a black channel other than channel 0.
    if (!fourAxes && engine->blackIndex >= 0 && engine->blackTablePresent && table->compositeGray == 0 &&
        (fixed ? typeWithBlack : engine->blackIndex > 0)) {
        BlackOnNeutralAxis(engine);
    }
    const bool correct =
        inks && (fixed ? type >= 3 && type <= 10 : table->scaleMode == 0 && table->encodingValues[1] == 1);
    if (correct && engine->blackIndex >= 0) {
        // A tagged four-axis table gets neither correction.
        if (fourAxes && fixed) {
            CorrectFourAxisBlack(table);
        } else if (!fourAxes) {
            CorrectNeutralBlack(engine);
        }
    }
    const bool intent2 = engine->cmParam.intent == 2;
    if (engine->profile) {
        const int32_t status = CmLutProfilePass(engine);
        if (status != kHtOk) return status;
    }
    // Only the gray-balance pass uses these rows, so they are released before it unless this job
    // needs them. Clearing the handle and the pointer keeps later code from using the freed block.
    if (!(intent2 && table->compositeGray && engine->cmParam.cmKind == 0)) {
        HtFreeHandle(engine->colourGrayHandle);
        engine->colourGrayHandle = MemHandle{};
        engine->colourGray = nullptr;
    }
    // A kind 3 table sets this flag whatever the intent is, so it is taken back here.
    if (!intent2) engine->grayCurvePresent = 0;
    // Both passes walk three axes only. Gray balance goes first because the composition pass looks
    // its colours up in the balanced grid.
    if (engine->tableKind != kKindFourAxes && !fourAxes) {
        int32_t status = intent2 ? GrayBalancePass(engine) : kHtOk;
        if (status == kHtOk) status = CompositionPass(engine);
        if (status != kHtOk) return status;
    }
    // For an input kind without a known layout, some families assume four bytes per pixel with the
    // components at 1 to 3. The rest get a step of 0.
    if (!CmPixelLayout(engine->param.inputKind, engine->positions, &engine->pixelStep)) {
        static constexpr int32_t kAfterTag[3] = {1, 2, 3};
        const bool fallback = engine->family.defaultPixelLayout;
        engine->pixelStep = fallback ? 4 : 0;
        if (fallback) std::copy_n(kAfterTag, 3, engine->positions);
    }
    if (table->htId >= 300 && table->htId <= 399 && engine->param.mode == 3 && engine->param.subMode < 2) {
        return kHtBadArgument;
    }
    return kHtOk;
}

}  // namespace

// The kind byte selects the reader. compositeGray is set before reading because ReadTagged decides
// by it whether the colour gray is compulsory, and the axis limit is tested before AfterReading
// starts to change the grid.
int32_t CmLutReadColourTable(CmLutEngine* engine, const uint8_t* block, size_t length) {
    const HtBytes bytes{block, length};
    if (!bytes.Has(0, 16)) return kHtBadData;
    CmTable* table = engine->table;
    engine->tableKind = bytes.U8(15);
    engine->tagged = engine->tableKind == kKindTagged;
    if (!engine->tagged && engine->family.taggedTablesOnly) return kHtBadData;
    table->compositeGray = (engine->param.inputKind != 0 && engine->cmParam.blackInkPercent != 50) ||
                           engine->cmParam.cmKind == 1;
    if (!engine->tagged) CmDropSecondary(table);  // only the tagged form carries one
    const int32_t status = engine->tagged ? ReadTagged(engine, bytes) : ReadFixed(engine, bytes);
    if (status != kHtOk) return status;
    if (engine->family.threeAxisTablesOnly && table->gridSizes[3] != 1) return kHtBadData;
    return AfterReading(engine);
}
