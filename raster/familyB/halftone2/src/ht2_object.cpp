// Family B's method-2 object: creation, the resource plan, completion, the per-band checks and
// preparation, the page reset, finishing and release.

#include "familyB/ht2_object.h"

#include <algorithm>
#include <cstring>

#include "engine/mem.h"
#include "engine/status.h"
#include "familyB/ht2_drivers.h"
#include "familyB/ht2_tagged_params.h"

namespace familyB {
namespace {

// Builds and runs the halftone object: creation copies the colour settings and lays down a plan of
// resources, and each resource call carries out one step and names the next. Levels come first,
// because the calibrated tables B and C are derived from them, and currentLevels points at
// whichever table is in force. When the plan ends, the kernel selectors and wide tables are made
// from that table. A band is then checked, given its own small level tables and passed to the
// driver. Buffers hang in the object's slots, so one release routine serves both failed creation
// and normal destruction.
constexpr int32_t kTopLevel = 65279;  // above it a 16-bit level counts as full
// This is 255 * 256. From here on v / 256 is 255, and interpolating would need an entry 256 that a
// 256-entry curve lacks.
constexpr int32_t kTopBandLevel = 65280;
// One below 511 * 128, so at or under it v / 128 + 1 is at most 511, the last level entry.
constexpr int32_t kTopExpanded = 65407;
constexpr int32_t kDitherFirst = 701;
constexpr int32_t kTaggedParamsResource = 991;

// Channel c of a 16-bit input pixel goes to line row kRowOfChannel[c].
constexpr int32_t kRowOfChannel[kHt2Inks] = {0, 4, 1, 5, 2, 3, 6, 7, 8, 9};

// Type 16 uses the ten ids and type 9 the first eight, with the last two set to 0. Another type
// returns false and leaves ids untouched.
bool InkSetIds(int32_t inkSetType, int32_t ids[kHt2Inks]) {
    static constexpr int32_t kIds[kHt2Inks] = {0, 1, 2, 3, 4, 5, 7, 11, 14, 15};
    if (inkSetType != 9 && inkSetType != 16) return false;
    const int32_t count = inkSetType == 16 ? kHt2Inks : 8;
    for (int32_t i = 0; i < kHt2Inks; ++i) ids[i] = i < count ? kIds[i] : 0;
    return true;
}

// Fraction runs from 0 to 127, and 0 gives the lower entry exactly. Division truncates toward
// zero, so counting back from the upper entry rounds toward it: from 0 to 1 at fraction 1 this is
// 1 + (-127 / 128) = 1, where counting forward would give 0.
Ht2LevelTriple Interpolate(const Ht2LevelTriple& lower, const Ht2LevelTriple& upper, int32_t fraction) {
    // The text's form: from the upper entry back by (128 - fraction) / 128 of the step.
    auto one = [&](int32_t lo, int32_t up) { return up + (fraction - 128) * (up - lo) / 128; };
    return {one(lower.a, upper.a), one(lower.b, upper.b), one(lower.c, upper.c)};
}

// Turns separate amounts into cumulative ones, in place: (10, 20, 30) becomes (60, 50, 30). A
// second run would add again, so a table must be refilled before it is summed anew.
void RunningSums(Ht2LevelTriple* triples, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        Ht2LevelTriple& t = triples[i];
        t = {t.a + t.b + t.c, t.b + t.c, t.c};
    }
}

// Level table B: table A resampled through each ink's calibrated curve.
void BuildTableB(Ht2Object* object) {
    for (int32_t ink = 0; ink < kHt2Inks; ++ink) {
        const uint16_t* curve = object->calibratedCurves[ink];
        const Ht2LevelTriple* a = object->levels.tables[ink];
        Ht2LevelTriple* b = object->tableB[ink];
        for (int32_t j = 0; j < kHt2LevelEntries - 1; ++j) {
            // The curve has 256 points and the table two entries per point, so odd entries take
            // the mean of their neighbours. Entry 510 reads curve[255]; entry 511 would need
            // curve[256], which is why it is copied after the loop.
            const int32_t v = j % 2 == 0 ? curve[j / 2] : (curve[j / 2] + curve[j / 2 + 1]) / 2;
            // The value picks a place in table A in steps of 128: 1000 lies 104/128 of the way
            // from a[7] to a[8].
            b[j] = v > kTopLevel ? a[510] : Interpolate(a[v / 128], a[v / 128 + 1], v % 128);
        }
        b[511] = b[510];
    }
    object->currentLevels = object->tableB;
}

// A curve value in 16-bit units: the stored value shifted up to 8 bits of whole level.
int32_t CurveValue(const Ht2Levels& levels, int32_t ink, int32_t i) {
    // With shift 0 a stored 255 becomes 65280; with shift 2 a stored 1020 gives the same. The
    // shift must not exceed 8.
    return levels.curves[ink][i] << (8 - levels.curveShift[ink]);
}

// After the levels: with a calibration file each ink's file curve, mapped through the ink's own
// curve when the levels bring one; without, the level curves alone. Table B follows either; with
// neither table A stands.
void ResampleAfterLevels(Ht2Object* object) {
    // Set first, so that the early return below leaves table A in force.
    object->currentLevels = object->levels.tables;
    const Ht2Levels& levels = object->levels;
    object->hasCurves = levels.hasCurves;
    const bool fromFile = object->colourSettings.calibrationMode == kIcCalibrationFile;
    if (!fromFile && !levels.hasCurves) return;
    for (int32_t ink = 0; ink < kHt2Inks; ++ink) {
        uint16_t* out = object->calibratedCurves[ink];
        for (int32_t i = 0; i < 256; ++i) {
            int32_t v = 0;
            if (!fromFile) {
                v = CurveValue(levels, ink, i);
            } else if (!levels.hasCurves) {
                // File curves were already shifted up by 4 bits at creation, so they are in 16-bit
                // units and need no further scaling.
                v = object->inkCurves12[ink][i];
            } else {
                // The file value x is the position on the ink's own curve: x = 1000 lies 232/256
                // of the way from point 3 to point 4. Above kTopLevel the last point is taken,
                // since k + 1 would be 256.
                const int32_t x = object->inkCurves12[ink][i];
                const int32_t k = x / 256;
                v = x > kTopLevel
                        ? CurveValue(levels, ink, 255)
                        : CurveValue(levels, ink, k) +
                              (CurveValue(levels, ink, k + 1) - CurveValue(levels, ink, k)) * (x % 256) / 256;
            }
            out[i] = static_cast<uint16_t>(v);
        }
    }
    BuildTableB(object);
}

// Allocates the working rows that depend on the line width. If the second allocation fails, the
// first stays in its slot and is released with the object.
int32_t AllocRows(Ht2Object* object) {
    // Error rows: lineWidth + 60 entries rounded up to 4, column 0 at entry 30, twenty rows with the
    // two sets alternating.
    const int32_t rowEntries =
        static_cast<int32_t>(HtRoundUp4(static_cast<uint32_t>(object->lineWidth + 60)));
    HtBuffer& errors = object->buffers[kHt2ErrorRows];
    // A slot already in use is refused rather than overwritten, which would lose its handle.
    if (errors.handle != MemHandle{}) return kHtBadArgument;
    if (const int32_t status = HtAllocBuffer(&errors, rowEntries * 2 * kHt2Inks * 4, 1)) return status;
    object->errorRowsSize = static_cast<uint32_t>(errors.size);
    object->errorRowsBase = static_cast<int32_t*>(errors.address);
    for (int32_t k = 0; k < kHt2Inks; ++k) {
        // Set A takes the even rows and set B the odd ones. The lead lets kernels address columns
        // left of 0: with 5024 entries a row, column 0 of ink 1 in set A is entry 2 * 5024 + 30 =
        // 10078.
        object->errorRowA[k] = object->errorRowsBase + (2 * k) * rowEntries + kHt2ErrorLead;
        object->errorRowB[k] = object->errorRowsBase + (2 * k + 1) * rowEntries + kHt2ErrorLead;
    }
    // Line rows of lineWidth + 1 words behind a bit-mask line; the mask line has room for the bytes
    // the input step sets, which can pass lineWidth / 32 + 1 words.
    const int32_t maskWords = object->lineWidth / 32 + 3;
    const int32_t rowWords = object->lineWidth + 1;
    HtBuffer& lines = object->buffers[kHt2LineBuffers];
    if (lines.handle != MemHandle{}) return kHtBadArgument;
    if (const int32_t status = HtAllocBuffer(&lines, (maskWords + kHt2Inks * rowWords) * 4, 1)) return status;
    object->lineBase = static_cast<uint32_t*>(lines.address);
    for (int32_t k = 0; k < kHt2Inks; ++k) {
        // The ink rows follow the mask line directly, so a mask write past maskWords would land in
        // the row of ink 0.
        object->lineRows[k] = reinterpret_cast<int32_t*>(object->lineBase + maskWords) + k * rowWords;
    }
    return kHtOk;
}

// Loads the matrix, then allocates the rows and sets up what the diffusion kernels share: the
// ratio curve and the seeded generator. AllocRows refuses to run twice, so this step can succeed
// once per object.
int32_t DitherStep(Ht2Object* object, const HtBytes& bytes) {
    if (const int32_t status =
            Ht2LoadDither(bytes, object->inkCount, &object->dither, &object->buffers[kHt2Matrix])) {
        return status;
    }
    if (const int32_t status = AllocRows(object)) return status;
    Ht2MakeRatioCurve(static_cast<Ht2RatioCode>(object->ratioCode), object->bitsPerDot, object->ratioCurve);
    RandomSeed(&object->random);
    // Both records start as the band history needs them: every line a body line.
    Ht2ResetMinMax(&object->stats[0]);
    Ht2ResetMinMax(&object->stats[1]);
    Ht2ResetMinMax(&object->bandHistory);
    return kHtOk;
}

int32_t LevelsStep(Ht2Object* object, const HtBytes& bytes) {
    if (const int32_t status =
            Ht2LoadLevels(bytes, object->bitsPerDot, object->param.inkSetType, &object->levels))
        return status;
    object->levelMode = object->levels.levelMode;
    // Level mode 5 leads to the mixed kernels, which exist for one-bit output, so it is accepted
    // with halftone mode 1 and one bit per dot.
    if (object->levelMode == 5 && (object->halftoneMode != 1 || object->bitsPerDot != 1)) return kHtBadData;
    // Has to follow the load, as it reads the level tables and curves just filled in.
    ResampleAfterLevels(object);
    return kHtOk;
}

// After the last resource: the kernel selectors and every ink's wide table.
int32_t Complete(Ht2Object* object) {
    // Runs once the plan is exhausted, because an ink table step may still have moved
    // currentLevels to table C, and the wide tables are expanded from there.
    const int32_t type = object->param.inkSetType;
    if ((object->halftoneMode != 1 && object->halftoneMode != 3) || (type != 9 && type != 16))
        return kHtBadArgument;
    for (int32_t ink : {0, 1, 2, 3, 7}) object->inkKernel[ink] = 1;
    // Selector 0 diffuses and 1 screens, so halftone mode 1 diffuses inks 4, 5 and 6 while mode 3
    // screens them.
    for (int32_t ink : {4, 5, 6}) object->inkKernel[ink] = object->halftoneMode == 1 ? 0 : 1;
    if (object->bitsPerDot == 1 && object->levelMode == 5 && object->halftoneMode == 1) {
        for (int32_t i = 0; i < kHt2Inks; ++i) {
            // In level mode 5 the table mode decides instead: mode 2 gets the mixed kernel, the
            // rest are screened. The position i goes through kHt2KernelOrder to find the table it
            // belongs to.
            object->inkKernel[i] = object->levels.inkTableMode[kHt2KernelOrder[i]] == 2 ? 2 : 1;
        }
    }
    HtBuffer& wide = object->buffers[kHt2WideTables];
    if (wide.handle != MemHandle{}) return kHtBadArgument;
    const int32_t bytes = kHt2Inks * kHt2WideTableEntries * static_cast<int32_t>(sizeof(Ht2LevelTriple));
    if (const int32_t status = HtAllocBuffer(&wide, bytes, 0)) return status;
    for (int32_t k = 0; k < kHt2Inks; ++k) {
        object->expanded[k] = static_cast<Ht2LevelTriple*>(wide.address) + k * kHt2WideTableEntries;
        Ht2ExpandCurve(object->expanded[k], object->currentLevels[k]);
        // Two-bit kernels and the mixed one take cumulative levels. The one-bit tables of other
        // modes keep their separate amounts.
        if (object->bitsPerDot == 2 || object->levels.inkTableMode[k] == 2) {
            RunningSums(object->expanded[k], kHt2WideTableEntries);
        }
    }
    return kHtOk;
}

// Unlocks, then frees, and clears the slot even after a failure, so a second call on it does
// nothing. The first failure is the one reported.
int32_t FreeSlot(HtBuffer* slot) {
    int32_t status = kHtOk;
    if (slot->address && MemUnLock(slot->handle) != kHtOk) status = kHtUnlockFailed;
    // MemFree stands before the status test on purpose: the memory is freed even when unlocking
    // failed, and only the reporting is skipped.
    if (slot->handle != MemHandle{} && MemFree(slot->handle) != kHtOk && status == kHtOk)
        status = kHtFreeFailed;
    *slot = HtBuffer{};
    return status;
}

}  // namespace

// An explicit id wins. With -1 the ratio code picks one of four built-in matrices, so code 2 gives
// 703; a code outside 0 to 3 gives -1.
int32_t Ht2DefaultDitherId(int32_t ditherId, int32_t ratioCode) {
    if (ditherId != -1) return ditherId;
    return ratioCode >= 0 && ratioCode <= 3 ? kDitherFirst + ratioCode : -1;
}

// Spreads the level entries so that a 16-bit level can index the result without interpolating per
// pixel. Each of the 511 intervals yields 128 entries: entry 1000 is 104/128 of the way from
// triples[7] to triples[8].
void Ht2ExpandCurve(Ht2LevelTriple* wide, const Ht2LevelTriple triples[kHt2LevelEntries]) {
    for (int32_t s = 1; s < kHt2LevelEntries; ++s) {
        for (int32_t i = 0; i < 128; ++i)
            wide[128 * (s - 1) + i] = Interpolate(triples[s - 1], triples[s], i);
    }
    // Levels beyond the last interval repeat the last interpolated entry.
    std::fill(wide + kHt2ExpandedEntries, wide + kHt2WideTableEntries, wide[kHt2ExpandedEntries - 1]);
}

int32_t Ht2New(const HalftoneParam* param, const CmOutput* const outputs[2], int32_t, int32_t* nextResource,
               Ht2Object** object) {
    if (!param || !outputs || !outputs[0] || !outputs[0]->colourTable || !nextResource || !object) {
        return kHtBadArgument;
    }
    // This method works from a single colour table, so a second one is refused.
    if (outputs[1] && outputs[1]->colourTable) return kHtBadData;
    if (param->outputBits != 1 && param->outputBits != 2) return kHtBadArgument;
    int32_t inkIds[kHt2Inks];
    if (!InkSetIds(param->inkSetType, inkIds)) return kHtBadArgument;
    const auto* colour = static_cast<const CmIcOutput*>(outputs[0]->colourTable);

    MemHandle handle{};
    int32_t status = kHtOk;
    auto* made = static_cast<Ht2Object*>(HtAllocLocked(&handle, &status, sizeof(Ht2Object), 1));
    if (!made) return status;
    // Stored at once, because Ht2Delete needs the handle to release the object if a later check
    // fails.
    made->handle = handle;
    made->param = *param;
    made->colourTableRef = colour;
    made->colourWord = colour->word;
    made->colourSettings = colour->settings;
    made->bitsPerDot = param->outputBits;
    made->lineWidth = param->lineCapacity;
    made->paramWord = param->paramWord52;
    made->alignMask = param->replicationMode;
    made->needSecondLine = 0;
    made->halftoneMode = param->mode;
    made->pixelFormat = param->inputKind;
    made->inkCount = param->inkSetType == 16 ? kHt2Inks : 8;
    made->ratioCode = Ht2ResolutionRatio(param->hRes, param->vRes);
    std::copy(inkIds, inkIds + kHt2Inks, made->inkIds);
    // From here on an error has to leave through this helper, or the object and its buffers would
    // leak.
    auto fail = [&](int32_t code) {
        Ht2Delete(made);
        return code;
    };
    // The column count must equal the ink count: the curves are stored with the columns as row
    // stride, and Ht2PrepareLevels reads them back with the ink count.
    if (made->ratioCode == kHt2RatioOther || param->lineCapacity <= 0 || colour->columns != made->inkCount) {
        return fail(kHtBadData);
    }

    // The colour table, levels x channels values row by row; the second half is the band's copy.
    HtBuffer& curves = made->buffers[kHt2CurveBuffer];
    // Two halves of 256 rows by 10 inks, 2 bytes a value.
    if (const int32_t s = HtAllocBuffer(&curves, 2 * 2560 * 2, 1)) return fail(s);
    made->inkCurves = static_cast<uint16_t*>(curves.address);
    made->bandLevels = made->inkCurves + 2560;
    const int32_t channels = std::clamp(colour->columns, 0, kIcChannels);
    const int32_t rows = std::clamp(colour->rows, 0, 256);
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < channels; ++c) made->inkCurves[r * channels + c] = colour->levels[r][c];
    }
    for (int32_t k = 0; k < kHt2Inks; ++k) {
        // Brings the values to 16-bit units, in which 256 is one whole level: 4080 becomes 65280.
        for (int32_t i = 0; i < 256; ++i)
            made->inkCurves12[k][i] = static_cast<uint16_t>(colour->inkCurves12[k][i] << 4);
    }

    // The plan: levels, dither, phases when named, then with an ink table and no calibration file the
    // tagged parameters and the ink table.
    for (auto& step : made->resourcePlan) step[0] = kHt2KindNone, step[1] = kNoResource;
    int32_t n = 0;
    // The order matters: tables B and C start from the loaded levels, and the tagged parameters
    // update colour settings that table C reads when the ink table arrives.
    made->resourcePlan[n][0] = kHt2KindLevels, made->resourcePlan[n++][1] = colour->kvdId;
    const int32_t dither = Ht2DefaultDitherId(colour->ditherId, made->ratioCode);
    made->resourcePlan[n][0] = kHt2KindDither, made->resourcePlan[n++][1] = dither;
    if (colour->phaseId != -1)
        made->resourcePlan[n][0] = kHt2KindPhases, made->resourcePlan[n++][1] = colour->phaseId;
    if (made->colourSettings.calibrationMode != kIcCalibrationFile && made->colourSettings.inkTableId > 0) {
        made->resourcePlan[n][0] = kHt2KindTagged, made->resourcePlan[n++][1] = kTaggedParamsResource;
        made->resourcePlan[n][0] = kHt2KindInkTable,
        made->resourcePlan[n++][1] = made->colourSettings.inkTableId;
    }
    made->resourceStep = 0;
    *nextResource = made->resourcePlan[0][1];
    *object = made;
    return kHtOk;
}

// Feeds the current step of the plan and reports the id wanted next. On failure the step does not
// advance and nextResource is not written. Once the plan has ended, a further call meets a step of
// kind none and gets kHtBadData.
int32_t Ht2SetResource(Ht2Object* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    if (!object || !nextResource || object->resourceStep < 0 || object->resourceStep >= kHt2PlanSteps) {
        return kHtBadArgument;
    }
    // A null block counts as empty whatever length came with it, so the loaders see a length of 0.
    const HtBytes bytes{block, block ? length : 0};
    int32_t status = kHtOk;
    switch (object->resourcePlan[object->resourceStep][0]) {
        case kHt2KindLevels:
            status = LevelsStep(object, bytes);
            break;
        case kHt2KindDither:
            status = DitherStep(object, bytes);
            break;
        case kHt2KindPhases:
            status = Ht2LoadPhases(bytes, object->inkCount, &object->dither);
            break;
        case kHt2KindTagged:
            status = Ht2LoadTaggedParams(bytes, &object->colourSettings);
            break;
        case kHt2KindInkTable:
            status = Ht2LoadInkTable(bytes, object->inkCount, object->bitsPerDot, &object->inkTables);
            // Table C is built on top of table A or B, whichever the levels step left in force,
            // and then replaces it.
            if (status == kHtOk && object->colourSettings.hasPrinterData == 1)
                status = Ht2BuildTableC(object);
            break;
        default:
            status = kHtBadData;
            break;
    }
    if (status != kHtOk) return status;
    ++object->resourceStep;
    const int32_t next =
        object->resourceStep < kHt2PlanSteps ? object->resourcePlan[object->resourceStep][1] : -1;
    // Completion comes before nextResource is written, so a caller told that nothing more is
    // needed has an object ready for bands.
    if (next == kNoResource) {
        if (const int32_t done = Complete(object)) return done;
    }
    *nextResource = next;
    return kHtOk;
}

// Makes the transfer record with identity tables, in which entry i is i * 256. It can succeed once
// per object, since the slot is then taken, and a failed allocation is also reported as
// kHtBadArgument.
int32_t Ht2Finalize(Ht2Object* object, int32_t value1, int32_t value2) {
    if (!object) return kHtBadArgument;
    HtBuffer& slot = object->buffers[kHt2Transfer];
    if (slot.handle != MemHandle{}) return kHtBadArgument;
    if (HtAllocBuffer(&slot, sizeof(Ht2Transfer), 1) != kHtOk) return kHtBadArgument;
    auto* transfer = static_cast<Ht2Transfer*>(slot.address);
    transfer->inkCount = object->inkCount;
    std::copy(object->inkIds, object->inkIds + kHt2Inks, transfer->inkIds);
    transfer->word = value1;
    // The 32-bit value is sign-extended to pointer width before it is stored as a pointer.
    transfer->record = reinterpret_cast<const void*>(static_cast<intptr_t>(value2));
    for (int32_t k = 0; k < object->inkCount; ++k) {
        for (int32_t i = 0; i < 256; ++i) transfer->tables[k][i] = i * 256;
    }
    object->transfer = transfer;
    return kHtOk;
}

// Gathers the conditions the kernels rely on, so they need not test them per pixel.
int32_t Ht2CheckBand(const Ht2Object& o) {
    const int32_t x = o.startColumn;
    const int32_t b = o.bitOffset;
    bool aligned = false;
    // With replication the band must start on a whole block: mask 3 needs a start column divisible
    // by 4, and allows bit offset 4 only at one bit per dot, where it is four dots into the byte.
    // A mask not listed leaves aligned false and fails the band.
    switch (o.alignMask) {
        case 0:
            aligned = true;
            break;
        case 1:
            aligned = x % 2 == 0 && b % 2 == 0;
            break;
        case 3:
            aligned = x % 4 == 0 && (b == 0 || (b == 4 && o.bitsPerDot == 1));
            break;
        case 7:
            aligned = x % 8 == 0 && b == 0;
            break;
        case 15:
            aligned = x % 16 == 0 && b == 0;
            break;
    }
    // The two-bit kernel sets have no mixed entry, so selector 2 would find no kernel there.
    const int32_t maxSelector = o.bitsPerDot == 1 ? 2 : 1;
    const bool selectors = std::all_of(o.inkKernel, o.inkKernel + kHt2Inks,
                                       [&](int32_t k) { return k >= 0 && k <= maxSelector; });
    const bool ratio =
        o.bitsPerDot == 1 ? o.ratioCode == 0 || o.ratioCode == 1 : o.ratioCode >= 0 && o.ratioCode <= 3;
    const bool two = o.lineCount == 2;
    const bool outputs = o.bandOut && o.bandOut[0] && (!two || o.bandOut[1]);
    // The second input line is required for a two-line band and also when a single line needs its
    // neighbour.
    const bool inputs = o.bandIn && o.bandIn[0] && (!(two || o.needSecondLine == 1) || o.bandIn[1]);
    // The sum is taken in 64 bits so that a huge start or width cannot wrap round and pass. The
    // bit offset stays within one byte: 0 to 7 at one bit, 0 to 3 at two. The V-double ratio needs
    // mode 3, in which Complete selects no diffusion.
    const bool ok = (o.inkCount == 8 || o.inkCount == kHt2Inks) &&
                    (o.halftoneMode == 1 || o.halftoneMode == 3) && aligned &&
                    (o.needSecondLine == 0 || o.needSecondLine == 1) && x >= 0 && o.bandWidth >= 0 &&
                    int64_t{x} + o.bandWidth <= o.lineWidth && selectors && ratio &&
                    (o.lineCount == 1 || two) && b >= 0 && b < 8 / o.bitsPerDot && outputs && inputs &&
                    (o.ratioCode != kHt2RatioVDouble || o.halftoneMode == 3);
    return ok ? kHtOk : kHtBadArgument;
}

// Makes the 256-entry tables for 8-bit input in two lookups: input value through the ink curve to
// a 16-bit level, then that level through currentLevels to dot amounts.
int32_t Ht2PrepareLevels(Ht2Object* object) {
    Ht2Object& o = *object;
    if (!o.currentLevels) return kHtBadArgument;
    for (auto& ramp : o.ramp) {
        // The ramp is an identity, so the interpolation below returns its input: v = 1000 gives
        // 768 + 256 * 232 / 256 = 1000. Values above kTopLevel become 65280.
        for (int32_t i = 0; i < 256; ++i) ramp[i] = i * 256;
    }
    const int32_t inks = o.inkCount;
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t i = 0; i < inks; ++i) {
            const int32_t* ramp = o.ramp[kHt2BandLevelOrder[i]];
            const int32_t v = o.inkCurves[r * inks + i];
            const int32_t k = v / 256;
            o.bandLevels[r * inks + i] = static_cast<uint16_t>(
                v > kTopLevel ? kTopBandLevel : ramp[k] + (ramp[k + 1] - ramp[k]) * (v % 256) / 256);
        }
    }
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t i = 0; i < inks; ++i) {
            // Column i of the colour table belongs to ink t. Curves and band levels are indexed by
            // column, level tables by ink, and mixing the two would swap inks.
            const int32_t t = kHt2BandLevelOrder[i];
            const Ht2LevelTriple* levels = o.currentLevels[t];
            const int32_t v = o.bandLevels[r * inks + i];
            // Results go into the second half of the band table, entries 256 to 511, which the
            // loop below reads back.
            o.bandTables[t][256 + r] =
                v > kTopExpanded ? levels[511] : Interpolate(levels[v / 128], levels[v / 128 + 1], v % 128);
        }
    }
    for (int32_t i = 0; i < inks; ++i) {
        const int32_t t = kHt2BandLevelOrder[i];
        Ht2LevelTriple* band = o.bandTables[t] + 256;
        if (o.bitsPerDot == 2) {
            // Summing in place is sound because the entries were rewritten just above for this
            // band.
            RunningSums(band, 256);
            continue;
        }
        const int32_t mode = o.levels.inkTableMode[t];
        for (int32_t e = 0; e < 256; ++e) {
            if (mode == 1 || mode == 3) {
                o.collapsed[t][e] = band[e].c;
            } else if (mode == 2) {
                // The mixed grey kernel reads its diffusion level from entries 0 to 255 and its
                // screen level from 256 to 511. Amounts (10, 20) are stored as 30 and 20, so the
                // first includes the second.
                o.collapsed[t][e] = band[e].a + band[e].b;
                o.collapsed[t][256 + e] = band[e].b;
            } else {
                return kHtBadData;
            }
        }
    }
    return kHtOk;
}

int32_t Ht2PrepareInput(Ht2Object* object) {
    Ht2Object& o = *object;
    // Pixels are taken in pairs from column 0, so an offset start or an odd width is refused.
    if (o.startColumn != 0 || o.bandWidth % 2 != 0) return kHtBadData;
    if (o.pixelFormat != 9 && o.pixelFormat != 10) return kHtBadData;
    const int32_t channels = o.pixelFormat == 9 ? 8 : kHt2Inks;
    int32_t steps[9];
    Ht1GetStepCycle(o.alignMask, steps);
    const int32_t end = o.startColumn + o.bandWidth;
    // Rounds up to whole words with at least one byte past end / 8: end = 100 gives 12 + 5 - 1 =
    // 16 bytes, end = 24 gives 3 + 5 - 0 = 8.
    const int32_t maskBytes = end / 8 + 5 - (end / 8 + 1) % 4;
    memset(o.lineBase, 0xFF, static_cast<size_t>(maskBytes));
    const uint8_t* lines[2] = {o.bandLines[0], o.bandLines[1]};
    auto sample = [&](const uint8_t* line, int32_t pixel, int32_t c) {
        // Channels are interleaved 16-bit little-endian values: with 8 channels, channel 2 of
        // pixel 3 sits at byte 2 * (24 + 2) = 52.
        return static_cast<uint32_t>(HtReadLe16(line + 2 * (static_cast<size_t>(pixel) * channels + c)));
    };
    int32_t pixel = 0;
    int32_t step = 0;
    for (int32_t pass = 0; pass < (o.bandWidth + 1) / 2; ++pass) {
        for (int32_t c = 0; c < channels; ++c) {
            int32_t* row = o.lineRows[kRowOfChannel[c]] + 2 * pass;
            for (int32_t l = 0; l < 2; ++l) {
                const uint32_t here = sample(lines[l], pixel, c);
                // Without replication the word packs two neighbouring pixels, the left one in the
                // high half. With it one sample fills both halves: 0x1234 * 65537 = 0x12341234.
                const uint32_t word =
                    o.alignMask == 0 ? here << 16 | sample(lines[l], pixel + 1, c) : here * 65537u;
                row[l] = static_cast<int32_t>(word);
            }
        }
        pixel += steps[step];
        // The step list ends at a negative entry, where the cycle starts over.
        step = steps[step + 1] < 0 ? 0 : step + 1;
    }
    return kHtOk;
}

// Clears the carried error and reseeds the generator, so a page does not depend on the one before.
// Rows not yet allocated are skipped.
int32_t Ht2ResetPage(Ht2Object* object) {
    if (!object) return kHtBadArgument;
    if (object->errorRowsBase) memset(object->errorRowsBase, 0, object->errorRowsSize);
    RandomSeed(&object->random);
    return kHtOk;
}

int32_t Ht2Halftone(Ht2Object* object, const HalftoneBand& band) {
    // Before the last resource the object has no matrix, line rows or wide tables to work with.
    if (!object || !object->expanded[0]) return kHtBadArgument;
    Ht2Object& o = *object;
    o.bandOut = band.output;
    o.bandIn = band.input;
    o.bandArg = band.planePitch;
    o.bitOffset = band.bitOffset;
    o.bandWidth = band.pixelCount;
    o.startColumn = band.startPixel;
    o.lineCount = band.lineCount;
    // Saved before the new line number overwrites it. Both are updated ahead of the check, so a
    // rejected band counts as the previous one too.
    o.bandWordPrevious = o.bandWord;
    o.bandWord = band.lineNumber;
    if (const int32_t status = Ht2CheckBand(o)) return status;
    if (const int32_t status = Ht2PrepareLevels(object)) return status;
    // A single-line band uses its one line twice, so code that reads line pairs still has valid
    // pointers.
    const uint8_t* second = o.lineCount == 2 ? o.bandIn[1] : o.bandIn[0];
    o.bandLines[0] = o.bandLines[2] = o.bandIn[0];
    o.bandLines[1] = o.bandLines[3] = second;
    return Ht2RunDriver(object);
}

// Accepts null, and carries on after a failure so that the remaining buffers are still released;
// the first error is returned.
int32_t Ht2Delete(Ht2Object* object) {
    if (!object) return kHtOk;
    int32_t status = kHtOk;
    for (HtBuffer& slot : object->buffers) {
        const int32_t freed = FreeSlot(&slot);
        if (status == kHtOk) status = freed;
    }
    // Copied out because the handle lives in the very memory it releases.
    const MemHandle handle = object->handle;
    const int32_t unlocked = MemUnLock(handle);
    const int32_t freed = MemFree(handle);
    if (status == kHtOk) status = unlocked != kHtOk ? unlocked : freed;
    return status;
}

HalftoneMethodOps Ht2MethodOps() {
    HalftoneMethodOps ops{};
    ops.create = [](const HalftoneParam* param, CmOutput* const outputs[2], int32_t reserved, int32_t* next,
                    void** object) {
        Ht2Object* made = nullptr;
        // A null outputs array becomes two null entries, which Ht2New then rejects.
        const CmOutput* const pair[2] = {outputs ? outputs[0] : nullptr, outputs ? outputs[1] : nullptr};
        const int32_t status = Ht2New(param, pair, reserved, next, &made);
        // The caller's pointer is written on success alone; after a failure the object has already
        // been released.
        if (status == kHtOk) *object = made;
        return status;
    };
    ops.setResource = [](void* object, const uint8_t* block, size_t length, int32_t* next) {
        return Ht2SetResource(static_cast<Ht2Object*>(object), block, length, next);
    };
    ops.halftone = [](void* object, const HalftoneBand& band) {
        return Ht2Halftone(static_cast<Ht2Object*>(object), band);
    };
    ops.destroy = [](void* object) { return Ht2Delete(static_cast<Ht2Object*>(object)); };
    ops.resetRandom = [](void* object) { return Ht2ResetPage(static_cast<Ht2Object*>(object)); };
    ops.finish = [](void* object, int32_t value1, int32_t value2) {
        return Ht2Finalize(static_cast<Ht2Object*>(object), value1, value2);
    };
    return ops;
}

}  // namespace familyB
