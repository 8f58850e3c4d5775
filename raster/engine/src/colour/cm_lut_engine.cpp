// The lookup-table colour engine's life: creation, the resource sequence (header table, input LUTs,
// matrix block, colour table, level table, calibration), the finished table and deletion.

#include "engine/cm_lut.h"

#include <algorithm>
#include <cstring>

#include "cm_lut_engine.h"
#include "engine/cm_cal_stage.h"
#include "engine/cm_calib.h"
#include "engine/cm_ink_stage.h"
#include "engine/cm_interp.h"
#include "engine/cm_lut_profile.h"
#include "engine/header_table.h"
#include "engine/ht_support.h"
#include "engine/status.h"

namespace {

// Drives an engine through its resource sequence as a state machine: creation asks for resource 0,
// and the caller brings the block for the number it was last given. CmLutSetResource hands the
// block to Step, which branches on engine->step; the reader for that step stores its results in
// the engine or its CmTable, sets the following step and names the next resource. Once no resource
// is named, CmLutFinish completes the table and pixels can be interpolated through it. The records
// live in memory-manager blocks behind handles, so an unlocked table has to be locked again before
// use.
constexpr int32_t kDefaultGamma = 150;
constexpr int32_t kCalibRefusedForMemory = 256;

// Allocates a zero-filled, locked block for a record; the handle goes to holder.
template <typename Record>
Record* NewBlock(MemHandle* holder, int32_t* status, size_t size = sizeof(Record)) {
    // No constructor runs, so zero bytes have to be a valid start state for the record.
    // CmLutDelete relies on this when it tests handles and pointers that were not set yet.
    return static_cast<Record*>(HtAllocLocked(holder, status, static_cast<int32_t>(size), 1));
}

// Names longer than 15 characters are cut so that the closing zero fits.
void CopyName(const std::string& name, char (&out)[16]) {
    const size_t n = std::min(name.size(), sizeof(out) - 1);
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

bool GrayInput(const CmLutEngine& engine) {
    return engine.param.inputKind == 0;
}

// The number the first input LUT is read from: only with option 272, its offset chosen by option 288.
int32_t FirstLutNumber(const CmLutEngine& engine) {
    // Both options are read as a single byte. A missing first option, or a byte of 0, skips the
    // first LUT even when the header row names one.
    const auto* enable = static_cast<const uint8_t*>(CmGetOption(&engine.cmParam, kCmOptionFirstLut));
    if (engine.firstInputLut == kNoResource || !enable || *enable == 0) return kNoResource;
    const auto* which = static_cast<const uint8_t*>(CmGetOption(&engine.cmParam, kCmOptionFirstLutOffset));
    // Bytes 2 and 3 choose the second and third offset, other values the first. With byte 3 and
    // only two offsets in the header, index 2 fails the test against offsetCount and the row's
    // number is used unshifted.
    const int32_t index = !which ? 0 : *which == 2 ? 1 : *which == 3 ? 2 : 0;
    const int32_t offset = index < engine.offsetCount ? engine.offsets[index] : 0;
    return engine.firstInputLut + offset;
}

// The next block after the header table or an earlier input step.
int32_t NextInputStep(CmLutEngine* engine, int32_t after, int32_t* next) {
    struct Candidate {
        int32_t step;
        int32_t number;
    };
    // The entries stand in rising step order, which the search depends on: it takes the first one
    // past the given step that has a number. After the first LUT (2), with no second LUT but a
    // matrix block, it lands on step 4.
    const Candidate candidates[] = {{kCmStepFirstLut, FirstLutNumber(*engine)},
                                    {kCmStepSecondLut, engine->secondInputLut},
                                    {kCmStepMatrix, engine->matrixBlock},
                                    {kCmStepProfile, engine->sourceProfile}};
    for (const Candidate& c : candidates) {
        if (c.step > after && c.number != kNoResource) {
            engine->step = c.step;
            *next = c.number;
            return kHtOk;
        }
    }
    // With no optional block left, the colour table follows; its resource number is the number of
    // the selected row.
    engine->step = kCmStepColourTable;
    *next = engine->table->rowNumber;
    return kHtOk;
}

int32_t ReadHeaderTable(CmLutEngine* engine, const uint8_t* block, size_t length, int32_t* next) {
    CmHeaderTable header;
    // The checks come before the first write to the engine or table, so a refused header leaves
    // both as they were.
    if (!CmLutReadHeaderTable(block, length, &header)) return kHtBadData;
    if (header.version < engine->family.minHeaderVersion) return kHtBadData;
    const HalftoneParam& p = engine->param;
    // For gray input the kind comes from the header's default, not from the kindCode worked out at
    // creation.
    const CmRowQuery query{p.mode,
                           GrayInput(*engine) ? header.defaultKind : engine->kindCode,
                           engine->cmParam.mediaKind,
                           engine->cmParam.cmSubType,
                           p.hRes,
                           p.vRes,
                           p.outputBits};
    const CmHeaderRow* row = CmLutSelectRow(header, query);
    if (!row) return kHtBadData;
    if (engine->family.refuseIdColumns &&
        (row->kvdId != kNoResource || row->bKvdId != kNoResource || row->firstInputLut != kNoResource ||
         row->secondInputLut != kNoResource || row->matrixBlock != kNoResource)) {
        return kHtBadData;
    }

    CmTable* table = engine->table;
    // Integer division drops the last three digits: row number 12345 gives 12000.
    engine->thousandsBase = row->rowNumber / 1000 * 1000;
    engine->headerVersion = header.version;
    engine->firstInputLut = row->firstInputLut;
    engine->secondInputLut = row->secondInputLut;
    engine->matrixBlock = row->matrixBlock;
    engine->sourceProfile = row->sourceProfile;
    engine->stageColumn = row->stageColumn;
    // engine->offsets has room for three entries; further ones in the header are ignored.
    engine->offsetCount = static_cast<int32_t>(std::min<size_t>(header.offsets.size(), 3));
    std::copy_n(header.offsets.begin(), engine->offsetCount, engine->offsets);
    CopyName(row->inkSet, engine->inkSet);
    CopyName(row->micro, engine->micro);
    table->rowNumber = row->rowNumber;
    table->htId = row->htId;
    // kvdId wins over the two columns that depend on the input kind. If the chosen column is
    // kNoResource, the sequence ends right after the colour table.
    table->levelTableNumber = row->kvdId != kNoResource ? row->kvdId
                              : GrayInput(*engine)      ? row->mKvdId
                                                        : row->cKvdId;
    table->bKvdId = row->bKvdId;
    table->upper = row->upper;
    table->lower = row->lower;
    table->left = row->left;
    table->right = row->right;
    table->colourOrGrayValue = GrayInput(*engine) ? row->grayValue : row->colourValue;
    table->yoskDither = row->yoskDither;
    table->yoskExtbl = row->yoskExtbl;
    table->yoskVinfo = row->yoskVinfo;
    table->yoskTmp = row->yoskTmp;
    table->headerVersion = static_cast<int16_t>(header.version);
    // 1 lies below kCmStepFirstLut, so all four optional blocks are considered. The call must
    // follow the assignments above, because it reads the resource numbers from the engine and the
    // table.
    return NextInputStep(engine, 1, next);
}

int32_t ReadLut(CmLutEngine* engine, int32_t which, const uint8_t* block, size_t length, int32_t* next) {
    const int32_t status = CmLutReadInputLut(engine->inputLuts[which], block, length);
    if (status != kHtOk) return status;
    // Reached only when the block was accepted; a failed read returns above with the step
    // unchanged.
    engine->inputLutRead[which] = 1;
    return NextInputStep(engine, which == 0 ? kCmStepFirstLut : kCmStepSecondLut, next);
}

// The level table, then the calibration file of option 560 or (without one) the post-LUT stage.
int32_t ReadLevelTable(CmLutEngine* engine, const uint8_t* block, size_t length, int32_t* next) {
    CmTable* table = engine->table;
    const int32_t status = CmReadTableBlock(&table->levelTable, block, length, engine->family.levelTableRules);
    // The bad-form status is passed on so that the caller can tell it apart; other read failures
    // become kHtBadData.
    if (status != kHtOk) return status == kHtBadLevelTableForm ? status : kHtBadData;
    if (!CmTableCheckChannels(&table->levelTable, engine->param.outputBits) ||
        !CmTableExpandWildcard(&table->levelTable, engine->param.inkSetType)) {
        return kHtBadData;
    }
    *next = kNoResource;
    // Done, with no next resource, is the default result; the stage branch at the end replaces
    // both.
    engine->step = kCmStepDone;
    // A calibration file rules out the stage, even when it is not applied: calibrated is then 0
    // and the call still succeeds. Running out of memory is the one load result reported as an
    // error.
    if (const CmOption* calib = CmFindOption(&engine->cmParam, kCmOptionCalibFile)) {
        const int32_t loaded = CmCalLoadTable(&table->levelTable, table->calibration,
                                              static_cast<const uint8_t*>(calib->data), calib->length);
        if (loaded == kCmCalNoMemory) return kCalibRefusedForMemory;
        table->calibrated = loaded == kCmCalApplied ? 1 : 0;
        return kHtOk;
    }
    if (engine->stageColumn == kNoResource) return kHtOk;
    int32_t first = kNoResource;
    const CmOption* printerValues = CmFindOption(&engine->cmParam, kCmOptionPrinterCalib);
    // Printer values with data lead to the calibration stage, otherwise the ink stage is tried. A
    // call may succeed without leaving a stage behind, and the sequence then ends here.
    const int32_t created = printerValues && printerValues->data
                                ? CmCalStageNew(engine, static_cast<const uint8_t*>(printerValues->data),
                                                printerValues->length, &first, &engine->calStage)
                                : CmInkStageNew(engine, &first, &engine->inkStage);
    if (created != kHtOk) return kHtBadArgument;
    if (engine->inkStage || engine->calStage) {
        engine->step = kCmStepStage;
        *next = first;
    }
    return kHtOk;
}

// Both pointers are cleared because CmLutDelete calls this again after StageStep may already have
// freed the stage.
void FreeStages(CmLutEngine* engine) {
    CmInkStageFree(engine->inkStage);
    CmCalStageFree(engine->calStage);
    engine->inkStage = nullptr;
    engine->calStage = nullptr;
}

int32_t StageStep(CmLutEngine* engine, const uint8_t* block, size_t length, int32_t* next) {
    const int32_t status = engine->calStage ? CmCalStageSetResource(engine->calStage, block, length, next)
                                            : CmInkStageSetResource(engine->inkStage, block, length, next);
    // The stage is freed on failure as well as at its regular end. The step is then kCmStepDone,
    // for which Step answers a further block with kHtBadArgument.
    if (status != kHtOk || *next == kNoResource) {
        FreeStages(engine);
        engine->step = kCmStepDone;
    }
    return status;
}

int32_t Step(CmLutEngine* engine, const uint8_t* block, size_t length, int32_t* next) {
    switch (engine->step) {
        case kCmStepHeader:
            return ReadHeaderTable(engine, block, length, next);
        case kCmStepFirstLut:
            return ReadLut(engine, 0, block, length, next);
        case kCmStepSecondLut:
            return ReadLut(engine, 1, block, length, next);
        case kCmStepMatrix: {
            const int32_t status = CmLutReadMatrixBlock(engine, block, length);
            return status != kHtOk ? status : NextInputStep(engine, kCmStepMatrix, next);
        }
        case kCmStepProfile: {
            int32_t status = kHtOk;
            // The block stays in the engine when the profile is refused, so a repeated step reuses
            // it instead of allocating a second one.
            if (!engine->profile) engine->profile = NewBlock<CmProfile>(&engine->profileHandle, &status);
            if (!engine->profile) return status;
            status = CmLutReadProfileHeader(block, length, engine->profile);
            return status != kHtOk ? status : NextInputStep(engine, kCmStepProfile, next);
        }
        case kCmStepColourTable: {
            const int32_t status = CmLutReadColourTable(engine, block, length);
            if (status != kHtOk) return status;
            // Without a level table the calibration file and the post-LUT stage are passed over
            // too, since both are handled in ReadLevelTable.
            if (engine->table->levelTableNumber == kNoResource) {
                engine->step = kCmStepDone;
                *next = kNoResource;
            } else {
                engine->step = kCmStepLevelTable;
                *next = engine->table->levelTableNumber;
            }
            return kHtOk;
        }
        case kCmStepLevelTable:
            return ReadLevelTable(engine, block, length, next);
        case kCmStepStage:
            return StageStep(engine, block, length, next);
        default:
            return kHtBadArgument;
    }
}

// Frees a block and remembers the first failure: 259 for an unlock, 260 for a free.
void Release(MemHandle* handle, int32_t* first) {
    // A null handle counts as success, and a released handle is set to null, so releasing the same
    // field twice has no effect.
    if (*handle == MemHandle{}) return;
    const int32_t unlocked = MemUnLock(*handle);
    // The free is tried even when the unlock failed; if both fail, the unlock status is the one
    // kept.
    const int32_t freed = MemFree(*handle);
    *handle = MemHandle{};
    if (*first == kHtOk && unlocked != kHtOk) *first = kHtUnlockFailed;
    if (*first == kHtOk && freed != kHtOk) *first = kHtFreeFailed;
}

}  // namespace

const CmOption* CmFindOption(const CmParam* param, int32_t code) {
    if (!param || !param->optionList || !param->optionList->entries) return nullptr;
    const CmOptionList& list = *param->optionList;
    // When a code is repeated, the first entry wins.
    for (int32_t i = 0; i < list.count; ++i) {
        if (list.entries[i].code == code) return &list.entries[i];
    }
    return nullptr;
}

// Null means either a missing option or one without data; CmFindOption tells the two apart.
const void* CmGetOption(const CmParam* param, int32_t code) {
    const CmOption* option = CmFindOption(param, code);
    return option ? option->data : nullptr;
}

int32_t CmLutNew(const CmParam* cmParam, const HalftoneParam* param, int32_t, int32_t* nextResource,
                 CmLutEngine** out) {
    if (!cmParam || !param || !nextResource || !out) return kHtBadArgument;
    int32_t status = kHtOk;
    MemHandle self{};
    auto* engine = NewBlock<CmLutEngine>(&self, &status);
    if (!engine) return status;
    // The engine stores its own handle because CmLutDelete is given nothing but the pointer.
    engine->self = self;
    // This is a copy, so installing another family later does not affect an engine that already
    // exists.
    engine->family = gCmLutProfile;
    CmTable* table = NewBlock<CmTable>(&engine->tableHandle, &status);
    engine->table = table;
    // calibration doubles as the success flag of the chain: after one failure it is null, the
    // remaining allocations are not tried, and status keeps the code of the one that failed.
    CmCalTable* calibration = table ? NewBlock<CmCalTable>(&table->calibrationHandle, &status) : nullptr;
    for (int32_t i = 0; i < 2 && calibration; ++i) {
        engine->inputLuts[i] = NewBlock<CmInputLut>(&engine->inputLutHandles[i], &status);
        if (!engine->inputLuts[i]) calibration = nullptr;
    }
    CmSecondaryTable* secondary =
        calibration ? NewBlock<CmSecondaryTable>(&table->secondaryHandle, &status) : nullptr;
    if (!secondary) {
        // Works on a half-built engine because fields not reached yet are still zero. Its own
        // result is dropped so that the caller sees the allocation status.
        CmLutDelete(engine);
        return status;
    }
    table->self = engine->tableHandle;
    table->calibration = calibration;
    table->secondary = secondary;
    table->yoskDither = table->yoskExtbl = table->yoskVinfo = -1;
    table->yoskTmp = 0;

    engine->cmParam = *cmParam;
    engine->param = *param;
    // Must come before kindCode is derived, since it replaces the intent: mode 0 runs as mode 3
    // with intent 2, which gives kind 4 unless a test below overrides it.
    if (engine->param.mode == 0) {
        engine->param.mode = 3;
        engine->cmParam.intent = 2;
    }
    // A reference, so setting intent to 0 below also changes the engine's stored parameters.
    int32_t& intent = engine->cmParam.intent;
    engine->kindCode = intent == 2 ? 4 : intent;
    // Later tests override earlier ones. Intent 1 with cmKind 1 gives kind 4 and leaves the intent
    // at 1; with gray input as well, both end at 0.
    if (engine->cmParam.cmKind == 1) engine->kindCode = 4;
    if (engine->cmParam.cmKind == 4 || GrayInput(*engine)) engine->kindCode = intent = 0;
    engine->gamma = kDefaultGamma;
    engine->blackIndex = -1;
    engine->step = kCmStepHeader;
    *nextResource = 0;
    *out = engine;
    return kHtOk;
}

int32_t CmLutSetResource(CmLutEngine* engine, const uint8_t* block, size_t length, int32_t* nextResource) {
    if (!engine || !block || !nextResource) return kHtBadArgument;
    int32_t next = kNoResource;
    const int32_t status = Step(engine, block, length, &next);
    // The caller's variable is not written when a step fails, so it still holds its earlier value.
    if (status != kHtOk) return status;
    *nextResource = next;
    // Finishing runs within the call that delivers the last block, so the status returned there is
    // that of CmLutFinish.
    return next == kNoResource ? CmLutFinish(engine) : kHtOk;
}

int32_t CmLutDelete(CmLutEngine* engine) {
    if (!engine) return kHtBadArgument;
    int32_t first = kHtOk;
    FreeStages(engine);
    // The handles of the grid and the other sub-blocks lie inside the table record, so an unlocked
    // table has to be locked before they can be reached.
    if (!engine->table && engine->tableHandle != MemHandle{}) CmLutLockTable(engine);
    CmTable* table = engine->table;
    if (table) {
        Release(&table->gridHandle, &first);
        // Contents go before the record that holds their handle: the values before the secondary
        // record, the sub-blocks before the table, and the LUT and profile grids before their
        // records. The reverse order would read handles from freed memory.
        if (table->secondary) Release(&table->secondary->valuesHandle, &first);
        Release(&table->secondaryHandle, &first);
        Release(&table->calibrationHandle, &first);
        Release(&table->extraHandle, &first);
        Release(&table->furtherHandle, &first);
    }
    Release(&engine->tableHandle, &first);
    for (int32_t i = 0; i < 2; ++i) {
        if (engine->inputLuts[i]) Release(&engine->inputLuts[i]->gridHandle, &first);
    }
    Release(&engine->colourGrayHandle, &first);
    if (engine->profile) Release(&engine->profile->gridHandle, &first);
    Release(&engine->profileHandle, &first);
    for (MemHandle& handle : engine->inputLutHandles) Release(&handle, &first);
    // Release clears the handle after the free, and the field inside the engine would by then be
    // freed memory, hence the local copy.
    MemHandle self = engine->self;
    Release(&self, &first);
    return first;
}

CmTable* CmLutGetTable(CmLutEngine* engine) {
    // The result is also null while the table is unlocked.
    return engine ? engine->table : nullptr;
}

int32_t CmLutInterpolate(CmLutEngine* engine, int32_t count, const uint8_t* pixels, uint8_t* out) {
    const CmTable* table = engine ? engine->table : nullptr;
    // The fourth axis must have size 1 because the tetrahedral lookup runs over three axes. A
    // pixelStep of 0 is what the zero-filled record starts with. A count of 0 is accepted even
    // with null buffers.
    if (!table || !table->grid || table->gridSizes[3] != 1 || engine->pixelStep == 0 || count < 0 ||
        (count > 0 && (!pixels || !out))) {
        return kHtBadArgument;
    }
    CmGridView view;
    CmTableView(*table, table->grid, &view);
    CmTetraInterpolatePixels(view, count, pixels, engine->pixelStep, engine->positions, out);
    return kHtOk;
}

int32_t CmLutUnlockTable(CmLutEngine* engine) {
    if (!engine || !engine->table) return kHtBadArgument;
    CmTable* table = engine->table;
    // The grid goes first because its handle is stored in the table record, which must not be
    // touched after its own unlock.
    if (table->gridHandle != MemHandle{} && MemUnLock(table->gridHandle) != kHtOk) return kHtUnlockFailed;
    // The address need not hold after an unlock; CmLutLockTable fills it in again.
    table->grid = nullptr;
    if (MemUnLock(engine->tableHandle) != kHtOk) return kHtUnlockFailed;
    engine->table = nullptr;
    return kHtOk;
}

int32_t CmLutLockTable(CmLutEngine* engine) {
    if (!engine) return kHtBadArgument;
    if (engine->table) return kHtOk;
    auto* table = static_cast<CmTable*>(MemLock(engine->tableHandle));
    if (!table) return kHtLockFailed;
    if (table->gridHandle != MemHandle{}) {
        table->grid = static_cast<uint8_t*>(MemLock(table->gridHandle));
        if (!table->grid) return kHtLockFailed;
    }
    // Set after both locks succeeded, because the test at the top takes a non-null pointer to mean
    // that nothing is left to lock.
    engine->table = table;
    return kHtOk;
}

int32_t CmLutGetMemorySize(CmLutEngine* engine) {
    if (!engine) return 0;
    // Both LUT records exist from creation on, so they count even if no input LUT was read. An
    // unlocked table adds nothing to the sum.
    size_t size = sizeof(CmLutEngine) + 2 * sizeof(CmInputLut);
    if (const CmTable* table = engine->table) {
        size += sizeof(CmTable) + sizeof(CmCalTable) + sizeof(CmSecondaryTable);
        if (table->grid) size += CmGridBytes(*table);
        if (table->secondary && table->secondary->values) {
            // Secondary values take two bytes: 17 entries of 4 columns add 136 bytes.
            size += static_cast<size_t>(table->secondary->entryCount) * table->secondary->columnCount * 2;
        }
    }
    return static_cast<int32_t>(size);
}

int32_t CmLutCreateOp(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved,
                      int32_t* firstResource, void** engine) {
    CmLutEngine* created = nullptr;
    const int32_t status = CmLutNew(cmParam, param, reserved, firstResource, &created);
    // On failure the caller's pointer is left alone; CmLutNew has already released what it had
    // allocated.
    if (status == kHtOk) *engine = created;
    return status;
}
int32_t CmLutSetResourceOp(void* engine, const uint8_t* block, size_t length, int32_t* nextResource) {
    return CmLutSetResource(static_cast<CmLutEngine*>(engine), block, length, nextResource);
}
// The caller gets the engine's own table, not a copy, so the pointer must not be used after an
// unlock or deletion.
void* CmLutOutputOp(void* engine) {
    return CmLutGetTable(static_cast<CmLutEngine*>(engine));
}
int32_t CmLutDeleteOp(void* engine) {
    return CmLutDelete(static_cast<CmLutEngine*>(engine));
}
int32_t CmLutUnlockOp(void* engine) {
    return CmLutUnlockTable(static_cast<CmLutEngine*>(engine));
}
int32_t CmLutLockOp(void* engine) {
    return CmLutLockTable(static_cast<CmLutEngine*>(engine));
}
int32_t CmLutMemorySizeOp(void* engine) {
    return CmLutGetMemorySize(static_cast<CmLutEngine*>(engine));
}
