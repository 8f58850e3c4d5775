// The family-B method-1 object's life: creation with its step list, the resource steps' driver, the
// band gate, the page reset and deletion.

#include <algorithm>
#include <cstring>
#include <exception>

#include "engine/ht1_method.h"
#include "engine/ht_workers.h"
#include "engine/status.h"
#include "familyB/ht1_band.h"
#include "familyB/ht1_object.h"

namespace familyB {
namespace {

// Objects of these two kinds accept a band and return success without drawing; Ht1SetResource also
// ends their resource chain at once.
constexpr int32_t kKindDisabledA = 10;
constexpr int32_t kKindDisabledB = 11;

// The ids of the types beyond the engine's table; types up to 10 are the engine's own.
struct InkSet {
    int32_t count;
    int32_t ids[10];
};
// Rows are found by type less 12, so their order must follow the type numbers without gaps.
constexpr InkSet kWideInkSets[] = {
    {7, {1, 2, 3, 0, 8, 14, 10}},             // 12
    {6, {1, 2, 3, 0, 8, 14}},                 // 13
    {8, {1, 2, 3, 12, 8, 14, 10, 13}},        // 14
    {8, {1, 2, 3, 0, 4, 5, 14, 15}},          // 15
    {10, {1, 2, 3, 0, 4, 5, 7, 11, 14, 15}},  // 16
};
constexpr int32_t kFirstWideType = 12;
constexpr int32_t kReadAsSix = 11;  // the family reads type 11 as type 3

}  // namespace

// Returns the number of ids, or -1 on failure. Type 14 needs room for eight: with room 7 it
// returns -1 and writes nothing.
int32_t HtInkSetChannels(int32_t* ids, int32_t room, int32_t type) {
    // This mapping must precede the range test, so that type 11 asks the engine for the ids and
    // the count of type 3.
    if (type == kReadAsSix) type = 3;
    if (type < kFirstWideType) return ::HtInkSetChannels(ids, room, type) == 0 ? ::HtInkSetCount(type) : -1;
    if (type > 16 || !ids) return -1;
    const InkSet& set = kWideInkSets[type - kFirstWideType];
    if (room < set.count) return -1;
    std::copy_n(set.ids, set.count, ids);
    return set.count;
}

// Once the arguments pass the null check, a failure leaves *out null. *firstResource is written
// only on success.
int32_t Ht1Create(const HalftoneParam* param, const CmTable* const tables[2], int32_t* firstResource,
                  Ht1Object** out) {
    if (!param || !tables || !tables[0] || !firstResource || !out) return kHtBadArgument;
    *out = nullptr;
    if (param->outputBits != 1 && param->outputBits != 2) return kHtBadArgument;
    MemHandle handle{};
    int32_t status = kHtOk;
    auto* object = static_cast<Ht1Object*>(HtAllocLocked(&handle, &status, sizeof(Ht1Object), 1));
    if (!object) return status;
    // The object keeps the handle of its own memory, which Ht1Delete needs to release it at the
    // end.
    object->handle = handle;
    object->param = *param;
    object->tables[0] = *tables[0];
    object->tableCount = tables[1] ? 2 : 1;
    if (tables[1]) object->tables[1] = *tables[1];
    object->one = 1;

    const CmTable& table = object->tables[0];
    // The matrix depends on the first table and on the resolution ratio; a negative id means that
    // there is none to load, and creation stops.
    const int32_t matrix = Ht1MatrixResourceId(table, HtResolutionRatio(param->hRes, param->vRes));
    if (matrix < 0) {
        Ht1Delete(object);
        return kHtBadData;
    }
    // All steps are blanked first, so that the phases step stays kHt1StepNone when the table names
    // no such resource.
    for (Ht1Step& step : object->steps) step = {kHt1StepNone, kNoResource};
    object->steps[0] = {kHt1StepFirst, table.htId};
    object->steps[1] = {kHt1StepMatrix, matrix};
    if (table.yoskVinfo != kNoResource) object->steps[2] = {kHt1StepPhases, table.yoskVinfo};
    object->kind = Ht1KindFromBits(param->outputBits);
    try {
        object->workers = new HtWorkerPool(HtWorkerCount());
    } catch (const std::exception&) {
        object->workers = nullptr;  // the planes run on the caller's thread
    }

    // The state lives in one of the object's buffers, so object->state is a second pointer to
    // memory that the buffer slot owns.
    HtBuffer& slot = object->buffers[kHt1SlotState];
    if ((status = HtAllocBuffer(&slot, sizeof(Ht1State), 1)) != kHtOk) {
        Ht1Delete(object);
        return status;
    }
    Ht1State* state = object->state = static_cast<Ht1State*>(slot.address);
    state->mode = param->mode;
    state->bitsPerDot = param->outputBits;
    // For direct input, Ht1PrepareInput looks up the channel layout by channelOrder and picks the
    // cell stepping by alignMask.
    state->channelOrder = param->inputKind;
    state->alignMask = param->replicationMode;
    state->lineWidth = param->lineCapacity;
    state->bandWord8 = param->secondOutput;
    state->bandWord13 = param->paramWord52;
    // The flag is inverted: a table value of 1 stores 0, and any other value stores 1.
    state->tableFlag = table.yoskTmp == 1 ? 0 : 1;
    *firstResource = table.htId;
    *out = object;
    return kHtOk;
}

int32_t Ht1SetResource(Ht1Object* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    if (!object || !nextResource) return kHtBadArgument;
    // Other kinds take nothing; the chain ends here rather than offering the same number again.
    if (object->kind != kHt1KindOneBit && object->kind != kHt1KindTwoBit) {
        *nextResource = kNoResource;
        return kHtOk;
    }
    const int32_t status = Ht1SetResourceStep(object, block, length, nextResource);
    if (status != kHtOk) return status;
    // When the counter stands at 1 after a successful step, the generator is seeded and the error
    // rows are cleared; other steps leave both alone.
    return object->stepCounter == 1 ? Ht1SeedRandom(object) : kHtOk;
}

int32_t Ht1Halftone(Ht1Object* object, const HalftoneBand& band) {
    if (!object) return kHtBadArgument;
    // Disabled kinds must be tested before the next line, which would report them as bad data.
    if (object->kind == kKindDisabledA || object->kind == kKindDisabledB) return kHtOk;
    if (object->kind != kHt1KindOneBit && object->kind != kHt1KindTwoBit) return kHtBadData;
    return Ht1HalftoneBand(object, band);
}

// Puts the object back to a page's start: no carried error and a freshly seeded generator. It
// serves both the resource chain and the resetRandom entry.
int32_t Ht1SeedRandom(Ht1Object* object) {
    if (!object || !object->state) return kHtBadArgument;
    const HtBuffer& rows = object->buffers[kHt1SlotErrorRows];
    // The error rows may not be allocated yet; seeding goes on without them.
    if (rows.address) std::memset(rows.address, 0, static_cast<size_t>(rows.size));
    RandomSeed(&object->state->shiftRandom);
    return kHtOk;
}

// Frees everything even after an error and returns the first failure it recorded. Ht1Create also
// calls it for partly built objects.
int32_t Ht1Delete(Ht1Object* object) {
    if (!object) return kHtBadArgument;
    int32_t first = kHtOk;
    // The ink tables and matrix samples are reached through the state, so they go before the loop
    // below frees the buffer that holds it.
    if (object->state) {
        if (object->state->inkTables) first = HtInkTableSetFree(object->state->inkTables, 1);
        HtFreeHandle(object->state->wideMatrix.samples.handle);
    }
    for (HtBuffer& buffer : object->buffers) {
        const int32_t status = HtFreeHandle(buffer.handle);
        if (first == kHtOk) first = status;
        buffer = HtBuffer{};
    }
    object->state = nullptr;
    // Deleting a null pool does nothing, which covers objects whose pool could not be created.
    delete object->workers;
    object->workers = nullptr;
    // The object's own memory goes last, because the handle is stored inside it; the pointer is
    // dead afterwards.
    const int32_t status = HtFreeHandle(object->handle);
    return first != kHtOk ? first : status;
}

// Adapts the typed functions to the engine's table of untyped entries. Each void pointer passed
// back must be one that create stored.
HalftoneMethodOps Ht1MethodOps() {
    HalftoneMethodOps ops{};
    ops.create = [](const HalftoneParam* param, CmOutput* const outputs[2], int32_t, int32_t* first,
                    void** object) {
        // The cast gives both returns the type int32_t, which the lambda's deduced return type
        // requires.
        if (!outputs || !outputs[0] || !object) return static_cast<int32_t>(kHtBadArgument);
        // A null colour table in the first output is left for Ht1Create to reject; a missing
        // second output becomes a null second table, giving a table count of 1.
        const CmTable* tables[2] = {
            static_cast<const CmTable*>(outputs[0]->colourTable),
            outputs[1] ? static_cast<const CmTable*>(outputs[1]->colourTable) : nullptr};
        // Starting from null means the caller receives a null object whenever creation fails.
        Ht1Object* made = nullptr;
        const int32_t status = Ht1Create(param, tables, first, &made);
        *object = made;
        return status;
    };
    ops.setResource = [](void* object, const uint8_t* block, size_t length, int32_t* next) {
        return Ht1SetResource(static_cast<Ht1Object*>(object), block, length, next);
    };
    ops.halftone = [](void* object, const HalftoneBand& band) {
        return Ht1Halftone(static_cast<Ht1Object*>(object), band);
    };
    ops.destroy = [](void* object) { return Ht1Delete(static_cast<Ht1Object*>(object)); };
    ops.resetRandom = [](void* object) { return Ht1SeedRandom(static_cast<Ht1Object*>(object)); };
    ops.finish = [](void* object, int32_t value1, int32_t value2) {
        return Ht1Finish(static_cast<Ht1Object*>(object), value1, value2);
    };
    return ops;
}

}  // namespace familyB
