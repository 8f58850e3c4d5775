// The library interface: handle records, method and engine choice, resource feeding through the
// unpacker, and dispatch of every other call.

#include "engine/halftone_library.h"

#include "engine/dispatch.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "engine/rc_unpack.h"

// Wraps a colour engine or a halftone method in an opaque object and forwards calls through tables
// of function pointers. The engine flag or method number stored at creation selects the table
// entry on later calls, so it must not change while the object lives. CmNew comes first, since
// HalftoneNew needs a CmOutput to choose its method; resource blocks then go in through the two
// SetResource calls. A record stays locked from creation to deletion, which keeps its address
// valid, and carries the handle needed to release it. Operations an engine or method lacks are
// null and are tested before the call.
struct HalftoneObject {
    int32_t method;
    void* methodObject;
    MemHandle handle;
};

// CmGetOutput hands out the address of the output member, so a pointer obtained there ends with
// this record.
struct CmObject {
    void* engine;
    MemHandle handle;
    CmOutput output;  // engine flag and colour table
};

namespace {

// Returns null for a number outside the table, so callers can report an unknown method instead of
// indexing past the end.
const HalftoneMethodOps* MethodOps(int32_t method) {
    return method >= 0 && method < kHalftoneMethodCount ? &gHalftoneMethods[method] : nullptr;
}

const ColourEngineOps* EngineOps(int32_t flag) {
    return flag >= 0 && flag < kColourEngineCount ? &gColourEngines[flag] : nullptr;
}

// Allocates and locks a zero-filled record that holds its own handle.
template <typename Record>
int32_t NewRecord(Record** out) {
    const MemHandle handle = MemAlloc(static_cast<int32_t>(sizeof(Record)), 1);
    if (handle == MemHandle{}) return kHtAllocFailed;
    auto* record = static_cast<Record*>(MemLock(handle));
    if (!record) {
        // The lock failed, so there is nothing to unlock and the handle can be freed directly.
        MemFree(handle);
        return kHtLockFailed;
    }
    record->handle = handle;
    *out = record;
    return kHtOk;
}

// Takes the handle by value because the record that stores it is gone after the release. A record
// that will not unlock is not freed, and no status comes back: callers are already returning an
// earlier error.
void DropRecord(MemHandle handle) {
    if (MemUnLock(handle) == kHtOk) MemFree(handle);
}

// Unpacks the block when it is packed and hands the block to use to the engine or method. The
// decoded block lives only for this call.
template <typename Dispatch>
int32_t FeedResource(const void* block, size_t length, Dispatch dispatch) {
    RcUnpacker* unpacker = nullptr;
    int32_t status = RcUnpackerNew(&unpacker);
    if (status != kHtOk) return status;
    const uint8_t* use = nullptr;
    size_t useLength = 0;
    status = RcUnpackBlock(unpacker, static_cast<const uint8_t*>(block), length, &use, &useLength);
    if (status != kHtOk) {
        RcUnpackerDelete(unpacker);
        return status;
    }
    status = dispatch(use, useLength);
    const int32_t deleted = RcUnpackerDelete(unpacker);
    // The dispatch error takes precedence; a failure to delete the unpacker is reported only when
    // the dispatch succeeded.
    return status == kHtOk ? deleted : status;
}

// The type of an information block: the tag (1 or 2) of its grid entry; 0 when it has none. Entries
// are {32-bit tag, 32-bit length, data}, the list ending with tag 0.
int32_t InfoBlockType(const uint8_t* info, size_t length) {
    const HtBytes bytes{info, length};
    // An entry with tag 7 and length 12 moves the position from 0 to 20. The walk also stops when
    // fewer than 8 bytes remain or an entry's data would run past the block.
    for (size_t at = 0; bytes.Has(at, 8);) {
        const uint32_t tag = bytes.U32(at);
        if (tag == 0) break;
        if (tag == 1 || tag == 2) return static_cast<int32_t>(tag);
        const uint32_t entryLength = bytes.U32(at + 4);
        if (!bytes.Has(at + 8, entryLength)) break;
        at += 8 + static_cast<size_t>(entryLength);
    }
    return 0;
}

}  // namespace

// The text engine decides first, whatever the ink set. Otherwise an ink set type of 0 or 5 gives
// method 0, and another type, such as 3, gives method 1.
int32_t HtDefaultMethodRule(const HalftoneParam& param, const CmOutput& first) {
    if (first.engineFlag == kCmEngineTextConfigured) return 2;
    if (param.inkSetType != 0 && param.inkSetType != 5) return 1;
    return 0;
}

// HalftoneNew reads this pointer at each creation, so replacing it affects later objects and
// leaves existing ones with their stored method. A replacement must return a number within the
// method table, because HalftoneNew uses that entry directly.
HalftoneMethodRule gHalftoneMethodRule = HtDefaultMethodRule;

extern "C" {

// Clears the caller's pointer before the other checks, so it is null after a failure. On success
// the caller owns the object and ends it with CmDelete.
int32_t CmNew(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved, int32_t* firstResource,
              CmObject** object) {
    if (!object) return kHtBadArgument;
    *object = nullptr;
    if (!cmParam || !param || !firstResource) return kHtBadArgument;
    CmObject* record = nullptr;
    int32_t status = NewRecord(&record);
    if (status != kHtOk) return status;
    record->output.engineFlag =
        cmParam->intent == kCmIntentTextConfigured ? kCmEngineTextConfigured : kCmEngineLookupTable;
    const ColourEngineOps* ops = EngineOps(record->output.engineFlag);
    status = ops->create ? ops->create(cmParam, param, reserved, firstResource, &record->engine)
                         : kHtUnknownMethod;
    // Only the record is dropped here. The engine's destroy is not called, so a create that fails
    // has to release what it took itself.
    if (status != kHtOk) {
        DropRecord(record->handle);
        return status;
    }
    *object = record;
    return kHtOk;
}

int32_t CmSetResource(CmObject* object, const void* block, size_t length, int32_t* nextResource) {
    if (!object || !nextResource) return kHtBadArgument;
    return FeedResource(block, length, [&](const uint8_t* use, size_t useLength) {
        const ColourEngineOps* ops = EngineOps(object->output.engineFlag);
        // The cast gives both return statements the type int32_t, which the lambda's deduced
        // return type requires.
        if (!ops || !ops->setResource) return static_cast<int32_t>(kHtUnknownMethod);
        return ops->setResource(object->engine, use, useLength, nextResource);
    });
}

CmOutput* CmGetOutput(CmObject* object) {
    if (!object) return nullptr;
    const ColourEngineOps* ops = EngineOps(object->output.engineFlag);
    // The colour table pointer is fetched again on each call, so after locking or unlocking the
    // output a caller should come back here instead of keeping an old copy.
    if (ops && ops->output) object->output.colourTable = ops->output(object->engine);
    return &object->output;
}

int32_t CmDelete(CmObject* object) {
    if (!object) return kHtBadArgument;
    const ColourEngineOps* ops = EngineOps(object->output.engineFlag);
    const int32_t deleted = ops && ops->destroy ? ops->destroy(object->engine) : kHtUnknownMethod;
    // Copied out first, because the record must not be read once it is unlocked.
    const MemHandle handle = object->handle;
    // The record is released even when the engine fails to go; the engine's error is then the one
    // returned, and the object must not be used again.
    if (deleted != kHtOk) {
        DropRecord(handle);
        return deleted;
    }
    const int32_t unlocked = MemUnLock(handle);
    return unlocked != kHtOk ? unlocked : MemFree(handle);
}

int32_t CmUnlockOutput(CmObject* object) {
    if (!object) return kHtBadArgument;
    const ColourEngineOps* ops = EngineOps(object->output.engineFlag);
    // An engine without this operation counts as successful, unlike HalftoneUnlock, which reports
    // an unknown method.
    return ops && ops->unlockOutput ? ops->unlockOutput(object->engine) : kHtOk;
}

int32_t CmLockOutput(CmObject* object) {
    if (!object) return kHtBadArgument;
    const ColourEngineOps* ops = EngineOps(object->output.engineFlag);
    return ops && ops->lockOutput ? ops->lockOutput(object->engine) : kHtOk;
}

int32_t CmGetMemorySize(CmObject* object) {
    if (!object) return 0;
    const ColourEngineOps* ops = EngineOps(object->output.engineFlag);
    const int32_t engineSize = ops && ops->memorySize ? ops->memorySize(object->engine) : 0;
    // Counts the record itself on top of what the engine reports; HalftoneGetMemorySize returns
    // the method's number alone.
    return engineSize + static_cast<int32_t>(sizeof(CmObject));
}

int32_t HalftoneNew(const HalftoneParam* param, CmOutput* const outputs[2], int32_t reserved,
                    int32_t* firstResource, HalftoneObject** object) {
    // The second output may be null as far as this check goes; the array is passed on as it is.
    // Unlike CmNew, a failure leaves the caller's object pointer untouched.
    if (!outputs || !outputs[0] || !param || !firstResource || !object) return kHtBadArgument;
    HalftoneObject* record = nullptr;
    int32_t status = NewRecord(&record);
    if (status != kHtOk) return status;
    // The method is fixed here from the parameters and the first output, and the stored number
    // steers the later calls.
    record->method = gHalftoneMethodRule(*param, *outputs[0]);
    const HalftoneMethodOps* ops = MethodOps(record->method);
    status = ops->create ? ops->create(param, outputs, reserved, firstResource, &record->methodObject)
                         : kHtUnknownMethod;
    if (status != kHtOk) {
        DropRecord(record->handle);
        return status;
    }
    *object = record;
    return kHtOk;
}

int32_t HalftoneSetResource(HalftoneObject* object, const void* block, size_t length, int32_t* nextResource) {
    if (!object || !nextResource) return kHtBadArgument;
    // The method sees the block only during this call, since a decoded copy goes away with the
    // unpacker; it has to copy what it wants to keep.
    return FeedResource(block, length, [&](const uint8_t* use, size_t useLength) {
        const HalftoneMethodOps* ops = MethodOps(object->method);
        if (!ops || !ops->setResource) return static_cast<int32_t>(kHtUnknownMethod);
        return ops->setResource(object->methodObject, use, useLength, nextResource);
    });
}

int32_t Halftone(HalftoneObject* object, const uint8_t* const* input, uint8_t* const* output,
                 int32_t planePitch, int32_t bitOffset, int32_t pixelCount, int32_t startPixel,
                 int32_t lineCount, int32_t lineNumber, int32_t reserved1, int32_t reserved2) {
    if (!object) return kHtBadArgument;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    if (!ops || !ops->halftone) return kHtUnknownMethod;
    // The band's last member, the next input, is not given and takes its default;
    // HalftoneBesideNext fills it in.
    const HalftoneBand band{input,      output,    planePitch, bitOffset, pixelCount,
                            startPixel, lineCount, lineNumber, reserved1, reserved2};
    return ops->halftone(object->methodObject, band);
}

int32_t HalftoneBesideNext(HalftoneObject* object, const uint8_t* const* input, uint8_t* const* output,
                           int32_t planePitch, int32_t bitOffset, int32_t pixelCount, int32_t startPixel,
                           int32_t lineCount, int32_t lineNumber, const HalftoneNextInput* next) {
    if (!object) return kHtBadArgument;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    if (!ops || !ops->halftone) return kHtUnknownMethod;
    // Same operation as Halftone, with both reserved values 0 and the next input passed along, so
    // a method needs one entry point for both calls.
    const HalftoneBand band{input,     output,     planePitch, bitOffset, pixelCount, startPixel,
                            lineCount, lineNumber, 0,          0,         next};
    return ops->halftone(object->methodObject, band);
}

// Deleting null succeeds here, while CmDelete reports a bad argument. An error from destroy
// outranks one from unlocking or freeing, but the record's release is attempted in either case.
int32_t HalftoneDelete(HalftoneObject* object) {
    if (!object) return kHtOk;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    const int32_t deleted = ops && ops->destroy ? ops->destroy(object->methodObject) : kHtUnknownMethod;
    const MemHandle handle = object->handle;
    if (MemUnLock(handle) != kHtOk) return deleted != kHtOk ? deleted : kHtUnlockFailed;
    if (MemFree(handle) != kHtOk) return deleted != kHtOk ? deleted : kHtFreeFailed;
    return deleted;
}

int32_t HalftoneUnlock(HalftoneObject* object) {
    if (!object) return kHtBadArgument;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    return ops && ops->unlock ? ops->unlock(object->methodObject) : kHtUnknownMethod;
}

int32_t HalftoneLock(HalftoneObject* object) {
    if (!object) return kHtBadArgument;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    return ops && ops->lock ? ops->lock(object->methodObject) : kHtUnknownMethod;
}

int32_t HalftoneGetMemorySize(HalftoneObject* object) {
    if (!object) return 0;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    return ops && ops->memorySize ? ops->memorySize(object->methodObject) : 0;
}

int32_t HalftoneResetRandom(HalftoneObject* object) {
    if (!object) return kHtBadArgument;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    return ops && ops->resetRandom ? ops->resetRandom(object->methodObject) : kHtUnknownMethod;
}

void* HalftoneGetInfo(HalftoneObject* object, int32_t* length) {
    if (!object) return nullptr;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    // When null comes back because the object, method or operation is absent, length has not been
    // written.
    return ops && ops->getInfo ? ops->getInfo(object->methodObject, length) : nullptr;
}

int32_t HalftoneNewFromResource(HalftoneObject** object, const void* info, size_t length) {
    if (!object || !info) return kHtBadArgument;
    HalftoneObject* record = nullptr;
    int32_t status = NewRecord(&record);
    if (status != kHtOk) return status;
    record->method = InfoBlockType(static_cast<const uint8_t*>(info), length);
    // Type 0 means no grid entry was found and is turned into bad data, although 0 is a valid
    // method number elsewhere. Objects made this way therefore use method 1 or 2.
    const HalftoneMethodOps* ops = record->method != 0 ? MethodOps(record->method) : nullptr;
    if (!ops) {
        status = kHtBadData;
    } else if (!ops->createFromInfo) {
        status = kHtUnknownMethod;
    } else {
        // The information block goes to the method as given, without the unpacking step that
        // resource blocks pass through.
        status = ops->createFromInfo(static_cast<const uint8_t*>(info), length, &record->methodObject);
    }
    if (status != kHtOk) {
        DropRecord(record->handle);
        return status;
    }
    *object = record;
    return kHtOk;
}

int32_t HalftoneSetBand(HalftoneObject* object, int32_t hRes, int32_t vRes, int32_t replicationMode,
                        int32_t reserved1, int32_t lineCapacity, int32_t mode, int32_t reserved2,
                        int32_t inputKind) {
    if (!object) return kHtOk;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    if (!ops || !ops->setBand) return kHtUnknownMethod;
    // The values fill the parameter struct by position, so their order must match its members.
    return ops->setBand(object->methodObject,
                        {hRes, vRes, replicationMode, reserved1, lineCapacity, mode, reserved2, inputKind});
}

int32_t HalftoneSetOption(HalftoneObject*, int32_t, int32_t) {
    return kHtOk;
}

int32_t HalftoneFinalize(HalftoneObject* object, int32_t value1, int32_t value2) {
    if (!object) return kHtOk;
    const HalftoneMethodOps* ops = MethodOps(object->method);
    if (!ops) return kHtUnknownMethod;
    // A method without a finish step has nothing to do and reports success. The object stays alive
    // afterwards and still needs HalftoneDelete.
    return ops->finish ? ops->finish(object->methodObject, value1, value2) : kHtOk;
}

}  // extern "C"
