// Family D's method-1 object: creation from the parameter record and the colour tables, the plan of
// method-1 resources read from the colour table, the resource steps, the per-ink table set and the
// release.

#include <cstring>
#include <exception>

#include "engine/ht_buffer_set.h"
#include "engine/ht_workers.h"
#include "engine/status.h"
#include "fd_engine/ht1_object.h"
#include "fd_engine/screen.h"

namespace familyd {

namespace {

// Creates a halftone object, takes in the resources it asks for one at a time, and releases it.
// Creation copies the caller's parameters, puts the state into a buffer slot and hands back the
// number of the first planned resource. The caller passes that block to the resource step, which
// runs the handler of the current plan entry, moves planIndex on and reports the next number; when
// none is left it builds the screens. The main step comes first because it fills the tone levels,
// inks, grids and level tables that the later work reads.
constexpr uint32_t kSeedKey[4] = {0x123, 0x234, 0x345, 0x456};
constexpr uint32_t kNoiseSeed1 = 27428237;
constexpr uint32_t kNoiseSeed2 = 34174285;

// Unlocks and frees the object's own block, ignoring failures (the error paths of creation).
void DropObject(MemHandle handle) {
    if (MemUnLock(handle) == kHtOk) MemFree(handle);
}

// The state lives in a buffer slot, so Ht1FreeBufferSlots releases it together with the grids and
// lines; object->state is a view of the slot's address.
int32_t StateNew(Ht1Object* object) {
    HtBuffer& slot = Slot(object, kSlotState);
    const int32_t status = HtAllocBuffer(&slot, static_cast<int32_t>(sizeof(Ht1State)), 1);
    if (status != kHtOk) return status;
    object->state = static_cast<Ht1State*>(slot.address);
    return kHtOk;
}

// The first colour table alone decides the plan, and a negative number means the resource is
// absent. With yoskDither 12, yoskVinfo 13 and yoskExtbl -1 the plan is main 12, phases 13, then
// the end; without a main or phase resource creation fails.
int32_t PlanResources(Ht1Object* object) {
    Ht1State* state = object->state;
    // Entries left like this report kNoResource, which is how the resource step recognises the end
    // of the plan.
    for (PlanEntry& entry : state->plan) entry = PlanEntry{kStepNone, kNoResource};
    const CmTable& table = object->tables[0];
    if (table.yoskDither < 0 || table.yoskVinfo < 0) return kHtBadData;
    state->plan[0] = PlanEntry{kStepMain, table.yoskDither};
    state->plan[1] = PlanEntry{kStepPhases, table.yoskVinfo};
    if (table.yoskExtbl >= 0) state->plan[2] = PlanEntry{kStepDotOrder, table.yoskExtbl};
    return kHtOk;
}

int32_t CheckObject(const Ht1Object& object) {
    if (const int32_t status = Ht1CheckParam(object.param)) return status;
    // A second colour table for ink-set type 0 gets through creation and is refused here, at the
    // first resource step.
    return object.param.inkSetType == 0 && object.tableCount != 1 ? kHtBadArgument : kHtOk;
}

// One ink: the grid diagonal of the ink's channel gives one level byte per tone level.
int32_t ExtractSingleInk(Ht1Object* object) {
    Ht1State* state = object->state;
    const int32_t n = state->toneCount;
    const int32_t ink = state->inkIds[0];
    for (int32_t t = 0; t < object->tableCount; ++t) {
        const int32_t channels = object->tables[t].channelCount;
        const int32_t position = state->channelPos[t][ink];
        // MapChannelPositions leaves -1 for an ink that has no channel in the table.
        if (position < 0) return kHtBadData;
        const auto* grid = reinterpret_cast<const uint8_t*>(state->grids[t]);
        // Node (i, i, i) has index i * (n * n + n + 1). With n = 32 and four channels the step is
        // 4 * 1057 = 4228 bytes, and i = 31 lands on node 32767, the last one.
        const size_t step = static_cast<size_t>(channels) * (n * n + n + 1);
        for (int32_t i = 0; i < n; ++i) state->levelBytes[t][i] = grid[position + i * step];
    }
    return kHtOk;
}

// Rearranges the resampled bytes into words in place, so it must run once, after both grids are
// filled. The single-ink path leaves the grids as bytes and reads their diagonal.
int32_t UnpackGrids(Ht1Object* object) {
    Ht1State* state = object->state;
    if (state->inkCount == 1) return ExtractSingleInk(object);
    for (int32_t t = 0; t < object->tableCount; ++t) {
        auto* grid = reinterpret_cast<uint8_t*>(state->grids[t]);
        switch (object->tables[t].channelCount) {
            case 4:
                Ht1UnpackGrid4(grid, state->toneCount);
                break;
            case 6:
                Ht1UnpackGrid6(grid, state->toneCount);
                break;
            case 8:
                Ht1UnpackGrid8(grid, state->toneCount);
                break;
            default:
                return kHtBadData;
        }
    }
    return kHtOk;
}

// The order carries dependencies: the tone count sizes the grids, the ink count decides which
// table layouts resampling accepts, resampling writes the bytes that UnpackGrids rearranges, and
// the level tables are scaled to the screen's levelTotal, so they are copied after the screen has
// been read.
int32_t MainStep(Ht1Object* object, const uint8_t* block, size_t length) {
    Ht1State* state = object->state;
    if (int32_t status = Ht1PickLevels(object)) return status;
    Ht1SeedRandom(state);
    if (int32_t status = Ht1AllocGrids(object)) return status;
    Ht1ClearScreen(&state->screen);
    const int32_t inks = HtInkSetChannels(state->inkIds, 8, object->param.inkSetType);
    if (inks < 0 || !Ht1InkSetAccepted(object->param.inkSetType)) return kHtBadArgument;
    state->inkCount = inks;
    if (object->tableCount != 1 && object->tableCount != 2) return kHtBadData;
    for (int32_t t = 0; t < object->tableCount; ++t) {
        if (int32_t status = Ht1ResampleColourTable(object, t)) return status;
    }
    // Done after resampling, so the copy carries the new grid sizes and breakpoints. With one
    // table, grids[1] and levelBytes[1] point at the first table's data in the same way.
    if (object->tableCount == 1) object->tables[1] = object->tables[0];
    if (int32_t status = UnpackGrids(object)) return status;
    Ht1MakeLevelMap(state->levelMap, object->tables[0].breakpoints[0], state->toneCount);
    if (int32_t status = Ht1ReadScreen(object, block, length)) return status;
    return Ht1CopyLevelTables(object, &state->levelTables);
}

}  // namespace

// Ink-set type 0 goes with inputKind 0 and the other types with a non-zero inputKind, so type 1
// with inputKind 0 fails. CheckObject repeats this test at every resource step.
int32_t Ht1CheckParam(const HalftoneParam& p) {
    if (p.mode != 1 && p.mode != 3) return kHtBadArgument;
    if (p.inkSetType == 0) {
        if (p.inputKind != 0) return kHtBadArgument;
    } else if (p.inkSetType == 5 || p.inputKind == 0) {
        return kHtBadArgument;
    }
    const bool bitsOk = p.outputBits == 1 || p.outputBits == 2 ||
                        (p.outputBits == kOutputBitsPair && (p.inkSetType == 0 || p.inkSetType == 11));
    if (!bitsOk || p.extraResource != 0) return kHtBadArgument;
    return kHtOk;
}

int32_t Ht1KindFromBits(int32_t bits) {
    if (bits == 1) return kKindOneBit;
    if (bits == 2 || bits == kOutputBitsPair) return kKindMultiLevel;
    return -1;
}

// The seeds are fixed, so the random sequence repeats: the main step and the reset operation both
// call this, and a reset returns to the same starting point.
void Ht1SeedRandom(Ht1State* state) {
    HtMtInitByArray(kSeedKey, 4, &state->random);
    state->noise1 = kNoiseSeed1;
    state->noise2 = kNoiseSeed2;
    state->counter1 = 32;
    state->counter2 = 32;
}

// On success the caller owns *out and releases it with Ht1Delete; on failure *out is not set to an
// object. The tables are copied as structures, so data behind their pointers, such as the
// secondary table, is still shared with the caller's when the main step reads it.
int32_t Ht1Create(const HalftoneParam* param, const CmTable* const tables[2], int32_t* firstResource,
                  Ht1Object** out) {
    if (!param || !tables || !tables[0] || !firstResource || !out) return kHtBadArgument;
    *out = nullptr;
    if (int32_t status = Ht1CheckParam(*param)) return status;
    const MemHandle handle = MemAlloc(static_cast<int32_t>(sizeof(Ht1Object)), 1);
    if (handle == MemHandle{}) return kHtAllocFailed;
    auto* object = static_cast<Ht1Object*>(MemLock(handle));
    if (!object) {
        MemFree(handle);
        return kHtLockFailed;
    }
    object->handle = handle;
    object->param = *param;
    object->tables[0] = *tables[0];
    object->tableCount = 1;
    if (tables[1]) {
        object->tables[1] = *tables[1];
        object->tableCount = 2;
    }
    object->flag = 1;
    // The slots must be empty before the first allocation, because Ht1FreeBufferSlots frees every
    // slot whose handle is set.
    for (HtBuffer& buffer : object->buffers) buffer = HtBuffer{};
    object->kind = Ht1KindFromBits(param->outputBits);
    if (object->kind < 0) {
        DropObject(handle);
        return kHtBadData;
    }
    if (int32_t status = StateNew(object)) {
        DropObject(handle);
        return status;
    }
    if (int32_t status = PlanResources(object)) {
        // The state already occupies a slot here, so the slots go before the block that holds
        // their handles.
        Ht1FreeBufferSlots(object);
        DropObject(handle);
        return status;
    }
    *firstResource = object->state->plan[object->state->planIndex].number;
    // Without workers every band runs on the caller's thread, with the same bytes.
    try {
        // Created last, so none of the error paths above has a pool to delete.
        object->workers = new HtWorkerPool(HtWorkerCount());
    } catch (const std::exception&) {
        object->workers = nullptr;
    }
    *out = object;
    return kHtOk;
}

// For another kind this succeeds without writing *next.
int32_t Ht1SetResourceIfKind78(Ht1Object* object, const uint8_t* block, size_t length, int32_t* next) {
    if (!object) return kHtBadArgument;
    if (object->kind != kKindMultiLevel && object->kind != kKindOneBit) return kHtOk;
    return Ht1SetResourceStep(object, block, length, next);
}

// Runs the handler for the current plan entry. A failed handler leaves planIndex where it was; the
// call that consumes the last resource also builds the screens and returns that result, with *next
// already set to kNoResource.
int32_t Ht1SetResourceStep(Ht1Object* object, const uint8_t* block, size_t length, int32_t* next) {
    if (!object || !next || !object->state) return kHtBadArgument;
    if (int32_t status = CheckObject(*object)) return status;
    Ht1State* state = object->state;
    // A call after the last resource fails: planIndex is then either out of range or on a
    // kStepNone entry, which the switch rejects.
    if (state->planIndex < 0 || state->planIndex >= kPlanEntries) return kHtBadArgument;
    int32_t status = kHtOk;
    switch (state->plan[state->planIndex].kind) {
        case kStepMain:
            status = MainStep(object, block, length);
            break;
        case kStepPhases:
            status = Ht1ReadScreenPhases(object, block, length);
            break;
        case kStepDotOrder:
            status = Ht1ReadDotOrder(object, block, length);
            break;
        case kStepGridInfo:
            status = Ht1ReadGridInfo(state, block, length);
            break;
        default:
            status = kHtBadData;
    }
    if (status != kHtOk) return status;
    ++state->planIndex;
    *next = state->planIndex < kPlanEntries ? state->plan[state->planIndex].number : kNoResource;
    if (*next != kNoResource) return kHtOk;
    if (int32_t checked = Ht1CheckPlan(*object)) return checked;
    return Ht1BuildScreens(object);
}

// Needs the inks and level tables of the main step. For ink-set type 14 the inks 1, 2, 3, 12, 8,
// 14, 10, 13 take slots 1, 2, 3, 0, 4, 5, 6, 7, so the set is built in the order 12, 1, 2, 3, 8,
// 14, 10, 13.
int32_t Ht1MakeInkTableSet(Ht1Object* object, int32_t valueA, int32_t valueB) {
    if (!object || !object->state) return kHtBadArgument;
    Ht1State* state = object->state;
    int32_t ids[kInkSlots];
    int32_t placed = 0;
    for (int32_t& id : ids) id = -1;
    for (int32_t i = 0; i < state->inkCount; ++i) {
        const int32_t slot = Ht1InkSlot(state->inkIds[i]);
        if (slot < 0) return kHtBadData;
        ids[slot] = state->inkIds[i];
    }
    // The set is ordered by slot; slots without an ink are left out.
    int32_t ordered[kInkSlots];
    for (int32_t id : ids) {
        if (id >= 0) ordered[placed++] = id;
    }
    const LevelTables& tables = state->levelTables;
    HtInkTableSource list[kCmMaxLevelEntries];
    const int32_t listCount = tables.inkCount < kCmMaxLevelEntries ? tables.inkCount : kCmMaxLevelEntries;
    for (int32_t i = 0; i < listCount; ++i) {
        list[i] = HtInkTableSource{tables.inks[i].inkCode,
                                   reinterpret_cast<const uint8_t*>(&tables.inks[i].tableNumber)};
    }
    int32_t status = kHtOk;
    int32_t size = 0;
    HtInkTableSet* set = HtInkTableSetNew(&status, &size, ordered, placed, list, listCount, valueA, valueB);
    if (!set) return kHtBadArgument;
    // The old set is deleted after the new one exists, so a failed call leaves the previous set in
    // place.
    if (state->inkTables) HtInkTableSetDelete(state->inkTables);
    state->inkTables = set;
    return kHtOk;
}

// Frees every slot even when one fails, and reports an unlock failure ahead of a free failure. The
// state goes with its slot, so anything the state owns must be released earlier.
int32_t Ht1FreeBufferSlots(Ht1Object* object) {
    const int32_t unlocked = HtUnlockBuffers(object->buffers);
    bool freeFailed = false;
    for (HtBuffer& buffer : object->buffers) {
        if (buffer.handle != MemHandle{} && MemFree(buffer.handle) != kHtOk) freeFailed = true;
        buffer = HtBuffer{};
    }
    object->state = nullptr;
    if (unlocked != kHtOk) return kHtUnlockFailed;
    return freeFailed ? kHtFreeFailed : kHtOk;
}

// The worker pool goes first, then the ink table set, which is reached through the state, then the
// slots with the state, and the object's own block last. Cleaning up continues after an error, and
// the first error is the one returned.
int32_t Ht1Delete(Ht1Object* object) {
    if (!object) return kHtOk;
    delete object->workers;
    object->workers = nullptr;
    int32_t first = kHtOk;
    if (object->state && object->state->inkTables) {
        first = HtInkTableSetDelete(object->state->inkTables);
        object->state->inkTables = nullptr;
    }
    const int32_t slots = Ht1FreeBufferSlots(object);
    if (first == kHtOk) first = slots;
    // Copied out because the handle is stored inside the block that is about to be unlocked.
    const MemHandle handle = object->handle;
    const int32_t unlocked = MemUnLock(handle);
    if (slots != kHtOk && unlocked != kHtOk) return first;
    // A block that could not be unlocked is not freed.
    const int32_t freed = unlocked == kHtOk ? MemFree(handle) : kHtOk;
    if (first == kHtOk && unlocked != kHtOk) first = kHtUnlockFailed;
    if (first == kHtOk && freed != kHtOk) first = kHtFreeFailed;
    return first;
}

}  // namespace familyd
