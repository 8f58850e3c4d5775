// The method-1 object: creation from the parameter record and the colour tables, its buffer records,
// unlocking and locking between jobs, seeding, deletion, and its entry in the dispatch table.

#include <cstring>
#include <new>
#include <vector>

#include "engine/ht1_method.h"
#include "engine/ht_buffer_set.h"
#include "engine/ht_workers.h"
#include "engine/mem.h"
#include "engine/status.h"

namespace {

// Creates method-1 objects, lends them worker threads and scratch memory, seeds them and takes
// them down again. Ht1New checks the record, copies it and the colour tables into one
// handle-backed block and starts the workers; the setup steps later attach the state, which
// Ht1SeedRandom needs. Ht1LendWorkers then passes the pool and its buffers to the state as
// borrowed pointers. The functions ending in Op adapt these calls to an untyped object pointer.
int32_t CheckNewParam(const HalftoneParam& param) {
    const bool inkKindOk = param.inkSetType != 0 && param.inkSetType != 5;
    const bool bitsOk = param.outputBits == 1 || param.outputBits == 2;
    return param.inputKind != 0 && inkKindOk && bitsOk ? kHtOk : kHtBadArgument;
}

}  // namespace

// Kept outside the handle-backed object because the pool and the vectors need real construction
// and destruction. The state borrows pointers into both vectors, so they must outlive its use of
// them.
struct Ht1Workers {
    explicit Ht1Workers(int32_t count) : pool(count) {}
    HtWorkerPool pool;
    std::vector<uint32_t> draws;
    std::vector<uint32_t> spareSteps;  // the spare step buffers, one set
};

// An exception from building the pool ends here and becomes false, with the pointer left null so
// that Ht1StopWorkers can still be called.
bool Ht1StartWorkers(Ht1Object* object) {
    object->workers = nullptr;
    try {
        object->workers = new Ht1Workers(HtWorkerCount());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void Ht1StopWorkers(Ht1Object* object) {
    delete object->workers;
    object->workers = nullptr;
}

void Ht1LendWorkers(Ht1Object* object, Ht1State* state) {
    // No workers, or a pool of one, leaves drawWords null, and the planes then run on the caller's
    // thread.
    Ht1Workers* workers = object->workers;
    state->workers = workers ? &workers->pool : nullptr;
    state->drawWords = nullptr;
    state->drawWordCount = 0;
    if (!workers || workers->pool.workers() == 1) return;
    // Sized once for the object's line width; a band never allocates.
    const auto needed = static_cast<size_t>(kHt1DrawnPlanes * Ht1DrawWordsPerPlane(state->lineWidth));
    // The vector grows but never shrinks, so returning to a narrower line allocates nothing.
    if (workers->draws.size() < needed) {
        try {
            workers->draws.resize(needed);
        } catch (const std::bad_alloc&) {
            return;  // the planes run on the caller's thread
        }
    }
    // Taken again on each call, since a resize may have moved the vector.
    state->drawWords = workers->draws.data();
    state->drawWordCount = static_cast<int32_t>(workers->draws.size());
    // spareBuffers[0] doubles as the mark that the set is already lent; Ht1AllocLineBuffers clears
    // it. Without prepBuffers there is no first set to swap with.
    if (state->spareBuffers[0] || !state->prepBuffers[0]) return;
    // Lent once for the line width: from then on the state swaps the two sets itself.
    try {
        workers->spareSteps.assign(static_cast<size_t>(Ht1StepBufferBytes(state->lineWidth) / 4), 0);
    } catch (const std::bad_alloc&) {
        return;  // each band converts its own input
    }
    Ht1PointStepBuffers(reinterpret_cast<uint8_t*>(workers->spareSteps.data()), state->lineWidth,
                        state->spareBuffers);
}

int32_t Ht1KindFromBits(int32_t bits) {
    return bits == 1 ? kHt1KindOneBit : bits == 2 ? kHt1KindTwoBit : -1;
}

// The second table is optional, the first is not. firstResource and object are written on success
// alone, so a caller's values survive a failure.
int32_t Ht1New(const HalftoneParam* param, const CmTable* const tables[2], int32_t* firstResource,
               Ht1Object** object) {
    if (!param || !tables || !tables[0] || !firstResource || !object) return kHtBadArgument;
    if (const int32_t status = CheckNewParam(*param)) return status;
    MemHandle handle{};
    int32_t status = kHtOk;
    auto* made = static_cast<Ht1Object*>(HtAllocLocked(&handle, &status, sizeof(Ht1Object), 1));
    if (!made) return status;
    made->param = *param;
    // Copied by value because resampling rewrites the sizes and breakpoints; what the table points
    // to, such as its secondary table, stays shared with the caller.
    made->tables[0] = *tables[0];
    made->tableCount = 1;
    if (tables[1]) {
        made->tables[1] = *tables[1];
        made->tableCount = 2;
    }
    // Empty records let deletion, locking and size queries run before setup has allocated
    // anything.
    for (HtBuffer& buffer : made->buffers) buffer = HtBuffer{};
    made->kind = Ht1KindFromBits(param->outputBits);
    made->handle = handle;
    made->family = nullptr;
    // Nothing else refers to the block yet, so a failed start has only to unlock and free it.
    if (!Ht1StartWorkers(made)) {
        MemUnLock(handle);
        MemFree(handle);
        return kHtAllocFailed;
    }
    *firstResource = made->tables[0].htId;
    *object = made;
    return kHtOk;
}

// An object without a family gets a default record with static lifetime, so callers need no null
// test.
const Ht1Family& Ht1FamilyOf(const Ht1Object& object) {
    static constexpr Ht1Family kFamilyA{};
    return object.family ? *object.family : kFamilyA;
}

int32_t Ht1CreateForFamily(const Ht1Family& family, const HalftoneParam* param, CmOutput* const outputs[2],
                           int32_t* firstResource, void** object) {
    void* made = nullptr;
    const int32_t status = Ht1CreateOp(param, outputs, 0, firstResource, &made);
    if (status != kHtOk) return status;
    // Only the address is kept, so the family must outlive the object. It has to be set before the
    // first resource arrives, because step 0 reads its flags and picks the random generator by it.
    static_cast<Ht1Object*>(made)->family = &family;
    *object = made;
    return kHtOk;
}

int32_t Ht1Delete(Ht1Object* object) {
    if (!object) return kHtOk;
    // Comes first, since the pointer to the workers lies in the memory freed next.
    Ht1StopWorkers(object);
    return HtFreeBuffersAndSelf(object->buffers, object->handle);
}

int32_t Ht1Unlock(Ht1Object* object) {
    return HtUnlockBuffers(object->buffers);
}

int32_t Ht1Lock(Ht1Object* object) {
    return HtLockBuffers(object->buffers);
}

// Counts what the buffer records hold; the worker pool and its vectors are not among them.
int32_t Ht1GetMemorySize(const Ht1Object* object) {
    return HtBufferBytes(object->buffers);
}

// Needs the state from setup step 0 and is refused before that. The key is fixed, so each
// reseeding with it restarts the same sequence.
int32_t Ht1SeedRandom(Ht1Object* object) {
    if (!object || !object->state) return kHtBadArgument;
    static const uint32_t kKey[4] = {0x123, 0x234, 0x345, 0x456};
    Ht1State* state = object->state;
    if (Ht1FamilyOf(*object).shiftRegisterRandom) {
        RandomSeed(&state->shiftRandom);
    } else {
        HtMtInitByArray(kKey, 4, &state->random);
    }
    // Numbers drawn ahead belong to the old sequence and input converted ahead to the old page, so
    // both are dropped.
    state->drawnAheadLeft = 0;
    state->inputAhead.ready = false;
    // The next band takes this as its previous line, so a new page starts with clear error rows.
    state->previousLineNumber = -4;
    state->lineNumber = -4;
    return kHtOk;
}

// outputs[0] is dereferenced without a test and must be given; outputs[1] may be null. A null
// colour table in the first is refused by Ht1New.
int32_t Ht1CreateOp(const HalftoneParam* param, CmOutput* const outputs[2], int32_t, int32_t* firstResource,
                    void** object) {
    const CmTable* tables[2] = {static_cast<const CmTable*>(outputs[0]->colourTable),
                                outputs[1] ? static_cast<const CmTable*>(outputs[1]->colourTable) : nullptr};
    Ht1Object* made = nullptr;
    const int32_t status = Ht1New(param, tables, firstResource, &made);
    // Stored from an Ht1Object pointer, which is what makes the casts back from void* in the other
    // entries valid.
    if (status == kHtOk) *object = made;
    return status;
}

int32_t Ht1CreateFromInfoOp(const uint8_t* info, size_t length, void** object) {
    Ht1Object* made = nullptr;
    const int32_t status = Ht1NewFromInfo(info, length, &made);
    if (status == kHtOk) *object = made;
    return status;
}

int32_t Ht1SetResourceOp(void* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    return Ht1SetResource(static_cast<Ht1Object*>(object), block, length, nextResource);
}

int32_t Ht1HalftoneOp(void* object, const HalftoneBand& band) {
    return Ht1Halftone(static_cast<Ht1Object*>(object), band);
}

int32_t Ht1DeleteOp(void* object) {
    return Ht1Delete(static_cast<Ht1Object*>(object));
}

int32_t Ht1UnlockOp(void* object) {
    return Ht1Unlock(static_cast<Ht1Object*>(object));
}

int32_t Ht1LockOp(void* object) {
    return Ht1Lock(static_cast<Ht1Object*>(object));
}

int32_t Ht1MemorySizeOp(void* object) {
    return Ht1GetMemorySize(static_cast<const Ht1Object*>(object));
}

int32_t Ht1ResetRandomOp(void* object) {
    return Ht1SeedRandom(static_cast<Ht1Object*>(object));
}

void* Ht1GetInfoOp(void* object, int32_t* length) {
    return Ht1GetInfo(static_cast<Ht1Object*>(object), length);
}

int32_t Ht1SetBandOp(void* object, const HalftoneBandLayout& layout) {
    return Ht1SetBand(static_cast<Ht1Object*>(object), layout);
}
