// The text-configured colour engine: creation, the resource sequence (header table, colour table
// with options, ic_data, dot table, correction curves), finishing, and its dispatch-table entry.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/cm_ic.h"
#include "engine/cm_table.h"
#include "engine/ht_support.h"
#include "engine/status.h"

namespace {

// Builds a colour engine and feeds it a chain of resource blocks, in which each step names the
// next block to load. CmIcNew checks the job and stores it with state 1; CmIcSetResource runs the
// step for the current state and advances it on success. The steps share the engine's table and
// must run in order: the header supplies names and ids that later steps use, and the options read
// with the colour table decide whether the chain goes on. When no resource is left, CmIcFinish
// scales and reorders the levels. The Op functions wrap the same calls behind untyped pointers.
constexpr int32_t kScaleOne = 1024;
// 255 * 256, the cap that keeps a scaled level inside uint16_t.
constexpr int32_t kMaxFinishedLevel = 65280;
constexpr int32_t kMaxPrinterRows = 5;
constexpr int32_t kMaxPrinterRowValues = 20;  // the room of a row

// The bytes of an option; a byte past a given length reads as -1.
struct OptionBytes {
    const uint8_t* data;
    size_t length;  // 0: not given
    // -1 equals no byte value, so a comparison with a letter or with 0xFE fails past the end, and
    // a "<= 0" test refuses it together with zero.
    int32_t operator[](size_t at) const { return length != 0 && at >= length ? -1 : data[at]; }
};

// Option 514: the calibration ids go into the calibration record.
int32_t TakeCalibrationIds(CmIcEngine* engine, const OptionBytes& data) {
    // Byte 1 holds the count plus one and the ids start at byte 3. A value of 4 means three ids,
    // in bytes 3, 4 and 5.
    const int32_t count = data[1] - 1;
    if (data[1] > 128 || count < 0) return kHtBadData;
    // Testing the last id is enough: if byte 2 + count lies inside the option, so do the ids
    // before it.
    if (count > 0 && data[2 + static_cast<size_t>(count)] < 0) return kHtBadData;  // ids past the option's end
    int32_t* words = engine->table.calibration;
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        words[i] = data[3 + i];
        any = any || data[3 + i] != 0;
    }
    words[kCalIdCount] = count;
    // The names come from the selected header row, and reading the header also resets the whole
    // calibration record to -1, so this must run after the header step.
    memcpy(&words[kCalInkSetName], engine->inkSetName, 16);
    memcpy(&words[kCalMicroName], engine->microName, 16);
    words[kCalInkKind] = engine->inkKind;
    words[kCalAnyId] = any ? 1 : 0;
    return kHtOk;
}

// The order matters: the ramp needs the baseGamma just read, the balance works on the resampled
// levels, and the ink limit comes last so that it sees the levels after both. The options choose
// the next resource through `next`.
int32_t ColourTableStep(CmIcEngine* engine, const uint8_t* block, size_t length, int32_t* next) {
    CmIcTable& table = engine->table;
    if (const int32_t status = CmIcReadColourTable(&table, block, length)) return status;
    if (const int32_t status = gCmIcTextSteps.readOptions(engine, next)) return status;
    // A false return means the ramp is still the identity, so resampling is skipped.
    if (CmIcMakeToneRamp(engine->adjust, table.baseGamma, engine->ramp)) CmIcResampleLevels(&table, engine->ramp);
    if (const int32_t status = CmIcColourBalance(&table, engine->adjust)) return status;
    CmIcInkLimit(&table);
    return kHtOk;
}

}  // namespace

// One set of step functions for the whole process: engines look it up at each step, so installing
// another set also affects engines already under way.
CmIcTextSteps gCmIcTextSteps;

void CmIcInstallTextSteps(const CmIcTextSteps& steps) {
    gCmIcTextSteps = steps;
}

// The balance pair must lie within a circle of radius 75 (75 * 75 = 5625): 45 and 60 just pass, 46
// and 60 do not. The strength and density limits match the divisors 25 and 50 in the tone curves,
// which keeps their blend weights between 0 and 1.
bool CmIcAdjustInRange(const CmAdjustParam& a) {
    auto strength = [](int32_t s) { return s >= -25 && s <= 25; };
    return a.balanceA * a.balanceA + a.balanceB * a.balanceB <= 5625 && a.gamma > 0 && strength(a.midTone) &&
           strength(a.contrast) && strength(a.lowRange) && strength(a.highRange) && a.density >= -50 &&
           a.density <= 0 && (a.scaleFlag == 0 || a.scaleFlag == 1);
}

void CmIcScaleLevels(uint16_t* levels, int32_t scale, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Adding 512 before the shift rounds to the nearest level: scale 1536 on level 1001 gives
        // 1501.5, stored as 1502.
        const int64_t scaled = (int64_t{scale} * levels[i] + 512) >> 10;
        levels[i] = static_cast<uint16_t>(std::min<int64_t>(scaled, kMaxFinishedLevel));
    }
}

// Rows "CW:", a code character, values as bytes, 0xFE; 0xFF after a row's 0xFE ends the list.
int32_t CmIcReadRows(const CmIcRowRules& rules, const CmOption& option, CmIcPrinterIds* ids) {
    *ids = CmIcPrinterIds{};
    // Rows that are absent or short keep the missing value in their unused places.
    for (auto& row : ids->rows) std::fill(std::begin(row), std::end(row), rules.missingValue);
    const OptionBytes data{static_cast<const uint8_t*>(option.data), option.length};
    // The rules may ask for more values than a row can hold, so the array's room also bounds the
    // count.
    const int32_t maxValues = std::min(rules.maxValues, kMaxPrinterRowValues);
    size_t at = 0;
    while (true) {
        // Tested before a row is read, so five rows followed by 0xFF pass and the start of a sixth
        // gives the overflow status.
        if (ids->rowCount == kMaxPrinterRows) return rules.overflowStatus;
        if (data[at] != 'C' || data[at + 1] != 'W' || data[at + 2] != ':' || data[at + 3] <= 0) return kHtBadArgument;
        const int32_t code = data[at + 3];
        int32_t count = 0;
        size_t p = at + 4;
        for (; data[p] != 0xFE; ++p) {
            // Zero is no valid value, and a read past a given length lands here too, so a row
            // without its 0xFE is refused.
            if (data[p] <= 0) return kHtBadArgument;
            if (count >= maxValues) return rules.overflowStatus;
            ids->rows[ids->rowCount][count++] = data[p];
        }
        // The first row fixes the code and the value count, and later rows must repeat both. Code
        // 7 with values 10, 20 and then code 7 with 30, 40 gives two rows and a valueCount of 2.
        if (ids->rowCount == 0) {
            ids->code = code;
            ids->valueCount = count;
        } else if (code != ids->code || count != ids->valueCount) {
            return kHtBadArgument;
        }
        ++ids->rowCount;
        at = p + 1;
        if (data[at] == 0xFF) return ids->valueCount > 0 ? kHtOk : kHtBadArgument;
    }
}

// Sets the defaults first, so a null list means unit scale and no further resource. The printer
// calibration option takes precedence: when it has data, the ink id rows are not looked at and the
// chain ends after the colour table. Accepted ink id rows send the chain on to the ic_data
// resource instead.
int32_t CmIcReadOptionsWith(const CmIcRowRules& rules, const CmOptionList* options, CmIcEngine* engine,
                            CmIcPrinterIds* rows, int32_t* inkScale, int32_t* next) {
    *inkScale = kScaleOne;
    *next = kNoResource;
    // CmFindOption takes a CmParam, so the list is wrapped in an otherwise empty one.
    CmParam holder{};
    holder.optionList = options;
    if (!options) return kHtOk;
    const CmOption* scale = CmFindOption(&holder, kCmOptionDuty);
    if (scale && scale->data) {
        int32_t value = 0;
        if (scale->length != 0 && scale->length < sizeof value) return kHtBadArgument;
        // Copied bytewise because the option data need not be aligned for an int32_t.
        memcpy(&value, scale->data, sizeof value);
        // In units of 1/1024 this allows factors from 1/8 to 8.
        if (value < 128 || value > 8192) return kHtBadArgument;
        *inkScale = value;
    }
    const CmOption* ids = CmFindOption(&holder, kCmOptionPrinterCalib);
    if (ids && ids->data) {
        return TakeCalibrationIds(engine, {static_cast<const uint8_t*>(ids->data), ids->length});
    }
    const CmOption* given = CmFindOption(&holder, kCmOptionInkIds);
    if (given && given->data) {
        if (const int32_t status = CmIcReadRows(rules, *given, rows)) return status;
        engine->printerIdsGiven = 1;
        *next = kCmIcDataResource;
    }
    return kHtOk;
}

int32_t CmIcReadOptions(CmIcEngine* engine, int32_t* next) {
    return CmIcReadOptionsWith(CmIcRowRules{}, engine->options, engine, &engine->printerIds, &engine->inkScale,
                               next);
}

// The ink set name passed as a key comes from the header row, so the header must have been read
// first.
int32_t CmIcReadIcData(CmIcEngine* engine, const uint8_t* block, size_t length) {
    return CmIcParseIcData(&engine->icData, {engine->inkKind, engine->inkSetName, engine->hRes, engine->vRes}, block,
                           length);
}

int32_t CmIcFinish(CmIcEngine* engine) {
    CmIcTable& table = engine->table;
    // The unit scale is skipped, which also leaves levels above the cap of CmIcScaleLevels as they
    // are.
    if (engine->inkScale != kScaleOne) {
        for (int32_t i = 0; i < table.rows; ++i) CmIcScaleLevels(table.levels[i], engine->inkScale, table.columns);
    }
    static constexpr int32_t kFinishedOrder[kCmIcColumns] = {2, 1, 0, 3, 5, 4, 11, 7};
    if (table.columns != kCmIcColumns) return kHtBadData;
    int32_t source[kCmIcColumns];
    // Finds where each finished channel sits now. Codes 0, 1, 2, 3, 4, 5, 7, 11 give source
    // columns 2, 1, 0, 3, 5, 4, 7, 6. A missing code refuses the table.
    for (int32_t k = 0; k < kCmIcColumns; ++k) {
        const int32_t* found = std::find(table.channelCodes, table.channelCodes + kCmIcColumns, kFinishedOrder[k]);
        if (found == table.channelCodes + kCmIcColumns) return kHtBadData;
        source[k] = static_cast<int32_t>(found - table.channelCodes);
    }
    for (int32_t i = 0; i < table.rows; ++i) {
        // The row is gathered in a copy first, since writing in place would overwrite columns
        // still to be read.
        uint16_t row[kCmIcColumns];
        for (int32_t k = 0; k < kCmIcColumns; ++k) row[k] = table.levels[i][source[k]];
        std::copy(row, row + kCmIcColumns, table.levels[i]);
    }
    // The codes must follow the columns, or they would describe the old order.
    std::copy(kFinishedOrder, kFinishedOrder + kCmIcColumns, table.channelCodes);
    engine->state = kCmIcFinished;
    return kHtOk;
}

int32_t CmIcNew(const CmParam* cmParam, const HalftoneParam* param, int32_t, int32_t* firstResource,
                CmIcEngine** engine) {
    if (!cmParam || !param || !firstResource || !engine) return kHtBadArgument;
    // A different intent returns kHtBadData, unlike the kHtBadArgument of the other checks, so a
    // caller can tell the two apart.
    if (cmParam->intent != kCmIntentTextConfigured) return kHtBadData;
    if (!cmParam->adjustment) return kHtBadArgument;
    if (param->inputKind == 0 || param->inkSetType != 9 || (param->outputBits != 1 && param->outputBits != 2)) {
        return kHtBadArgument;
    }
    if (!CmIcAdjustInRange(*cmParam->adjustment)) return kHtBadArgument;
    MemHandle handle{};
    int32_t status = kHtOk;
    auto* made = static_cast<CmIcEngine*>(HtAllocLocked(&handle, &status, sizeof(CmIcEngine), 1));
    if (!made) return status;
    // The engine lives inside the block this handle names; CmIcDelete needs it to release the
    // memory.
    made->handle = handle;
    made->state = 1;
    made->media = cmParam->mediaKind;
    made->documentType = cmParam->intent;
    made->cmSubType = cmParam->cmSubType;
    made->adjust = *cmParam->adjustment;
    // Only the pointer is kept, unlike the adjustment, which is copied. The caller's list must
    // stay alive until the colour table step has read it.
    made->options = cmParam->optionList;
    made->inkScale = kScaleOne;
    made->hRes = param->hRes;
    made->vRes = param->vRes;
    made->mode = param->mode;
    made->outputBits = param->outputBits;
    made->inputKind = param->inputKind;
    made->inkKind = param->inkSetType;
    made->lineWidth = param->lineCapacity;
    made->paramWord52 = param->paramWord52;
    made->replicationMode = param->replicationMode;
    *firstResource = 0;
    *engine = made;
    return kHtOk;
}

// State 1 takes the header, 2 the colour table, 3 the ic_data, 4 the dot table and 5 the
// correction curves. Other states, including failed and finished, are refused. When a step fails,
// nextResource is left unwritten.
int32_t CmIcSetResource(CmIcEngine* engine, const uint8_t* block, size_t length, int32_t* nextResource) {
    if (!engine || !nextResource) return kHtBadArgument;
    int32_t next = kNoResource;
    int32_t status = kHtOk;
    switch (engine->state) {
        case 1:
            status = gCmIcTextSteps.readHeader(engine, block, length);
            next = engine->cmmId;
            break;
        case 2:
            status = ColourTableStep(engine, block, length, &next);
            break;
        case 3:
            status = gCmIcTextSteps.readIcData(engine, block, length);
            next = engine->kvdId;
            break;
        case 4:
            status = CmIcReadDotTable(engine->dotTables, engine->dotWeights, engine->inkKind, block, length);
            next = engine->inkId;
            break;
        case 5:
            status = CmIcApplyIdCorrection(engine, block, length);
            next = kNoResource;
            break;
        default:
            return kHtBadData;
    }
    if (status != kHtOk) {
        engine->state = 0;  // good only for deletion
        return status;
    }
    ++engine->state;
    *nextResource = next;
    // A step that names no further resource ends the chain, so a job without ink id rows finishes
    // right after its colour table.
    return next == kNoResource ? CmIcFinish(engine) : kHtOk;
}

// The pointer leads into the engine itself, so it is valid only until CmIcDelete. The state is not
// checked; the columns have their final order only after CmIcFinish.
CmIcTable* CmIcGetOutput(CmIcEngine* engine) {
    return engine ? &engine->table : nullptr;
}

int32_t CmIcDelete(CmIcEngine* engine) {
    if (!engine) return kHtOk;
    // The handle is copied out first because the engine's own memory must not be read once it is
    // unlocked. If unlocking fails, the block is not freed.
    const MemHandle handle = engine->handle;
    const int32_t unlocked = MemUnLock(handle);
    if (unlocked != kHtOk) return unlocked;
    return MemFree(handle);
}

int32_t CmIcGetMemorySize(const CmIcEngine*) {
    return static_cast<int32_t>(sizeof(CmIcEngine));
}

// The caller's pointer is written only on success.
int32_t CmIcCreateOp(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved, int32_t* firstResource,
                     void** engine) {
    CmIcEngine* made = nullptr;
    const int32_t status = CmIcNew(cmParam, param, reserved, firstResource, &made);
    if (status == kHtOk) *engine = made;
    return status;
}

int32_t CmIcSetResourceOp(void* engine, const uint8_t* block, size_t length, int32_t* nextResource) {
    return CmIcSetResource(static_cast<CmIcEngine*>(engine), block, length, nextResource);
}

void* CmIcOutputOp(void* engine) {
    return CmIcGetOutput(static_cast<CmIcEngine*>(engine));
}

int32_t CmIcDeleteOp(void* engine) {
    return CmIcDelete(static_cast<CmIcEngine*>(engine));
}

// The block stays locked from CmIcNew until CmIcDelete, so there is nothing to do here or in
// CmIcLockOp.
int32_t CmIcUnlockOp(void*) {
    return kHtOk;
}

int32_t CmIcLockOp(void*) {
    return kHtOk;
}

int32_t CmIcMemorySizeOp(void* engine) {
    return CmIcGetMemorySize(static_cast<const CmIcEngine*>(engine));
}
