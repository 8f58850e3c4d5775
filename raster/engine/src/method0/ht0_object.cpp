// The method-0 object: creation from the parameter record and the colour tables, its nineteen buffer
// records, unlocking and locking between jobs, deletion, and its entry in the dispatch table.

#include "engine/ht0_method.h"
#include "engine/ht_buffer_set.h"
#include "engine/mem.h"
#include "engine/status.h"

namespace {

// Creates and manages the object that carries one halftoning job. Ht0New checks the caller's
// record, copies it and the colour tables into a locked block, and hands back the id of the first
// resource to load; the blocks then arrive through Ht0SetResourceOp before bands can be halftoned.
// Deleting, locking, unlocking and sizing all work on the object's buffer array. The functions
// ending in Op adapt these typed calls to untyped object pointers.
constexpr int32_t kVersionAllowingNoConversion = 0x300C8;

// The input layout must be 0 exactly when the ink kind is 0.
bool LayoutMatchesInkKind(const HalftoneParam& param) {
    return (param.inputKind == 0) == (param.inkSetType == 0);
}

}  // namespace

// Ht0New fails on kHtBadArgument alone, so an object can exist with another kind, such as 0 for
// four output bits. Ht0SetResource and Ht0Halftone then refuse it unless it is kHt0KindUsable.
int32_t Ht0KindFromParam(const HalftoneParam& param) {
    if (param.inkSetType == 5 && param.outputBits == 2) return kHt0KindBlackTwoBitKind5;
    if (param.inkSetType == 0 && (param.outputBits == 1 || param.outputBits == 2)) return kHt0KindUsable;
    if (param.inkSetType == 5 && param.outputBits == 1) return kHtBadArgument;
    return 0;
}

// Both results are written only on success, so after a failure the caller has nothing to delete.
int32_t Ht0New(const HalftoneParam* param, const CmTable* const tables[2], int32_t reserved,
               int32_t* firstResource, Ht0Object** object) {
    if (!firstResource || !object) return kHtBadArgument;
    if (reserved != 0) return kHtReservedNotZero;
    if (!param) return kHtBadParamRecord;
    if (!tables || !tables[0]) return kHtNoColourTable;
    if (param->mode != 1 && param->mode != 3) return kHtBadParamRecord;
    if (param->inkSetType != 0 && param->inkSetType != 5) return kHtBadParamRecord;

    MemHandle handle{};
    int32_t status = kHtOk;
    auto* made = static_cast<Ht0Object*>(HtAllocLocked(&handle, &status, sizeof(Ht0Object), 1));
    if (!made) return status;
    // The handle is stored first because fail releases the object through it.
    made->handle = handle;
    made->param = *param;
    auto fail = [&](int32_t code) {
        HtFreeBuffersAndSelf(made->buffers, made->handle);
        return code;
    };
    if (!LayoutMatchesInkKind(*param)) return fail(kHtBadParamRecord);

    made->tables[0] = *tables[0];
    made->tableCount = 1;
    if (tables[1]) {
        made->tables[1] = *tables[1];
        made->tableCount = 2;
    }
    // The object's copy grows by one, which sizes the error line and sets the band limit: a
    // capacity of 1000 admits bands ending at 1001. The caller's record stays as it was.
    made->param.lineCapacity += 1;
    for (HtBuffer& buffer : made->buffers) buffer = HtBuffer{};
    made->setUp = 1;
    // A starting value that the level-table step replaces.
    made->dotSizeMode = 1;

    if (param->replicationMode == -1 && param->recordVersion != kVersionAllowingNoConversion) {
        return fail(kHtBadArgument);
    }
    const int32_t kind = Ht0KindFromParam(*param);
    if (kind == kHtBadArgument) return fail(kHtBadArgument);
    made->kind = kind;
    // An ink kind of 0 already forces input layout 0, so layouts 3 and 7 can be met here only with
    // ink kind 5.
    if (!LayoutMatchesInkKind(*param) || param->inputKind == 3 || param->inputKind == 7) {
        return fail(kHtBadParamRecord);
    }
    *firstResource = made->tables[0].htId;
    *object = made;
    return kHtOk;
}

int32_t Ht0Delete(Ht0Object* object) {
    if (!object) return kHtOk;
    if (object->handle == MemHandle{}) return kHtNoOwnHandle;
    return HtFreeBuffersAndSelf(object->buffers, object->handle);
}

// Kernels read buffer addresses from these records on every line, so Ht0Lock must come before the
// next band.
int32_t Ht0Unlock(Ht0Object* object) {
    return HtUnlockBuffers(object->buffers);
}

int32_t Ht0Lock(Ht0Object* object) {
    return HtLockBuffers(object->buffers);
}

int32_t Ht0GetMemorySize(const Ht0Object* object) {
    return HtBufferBytes(object->buffers);
}

// outputs[0] must not be null, since its colour table is read before Ht0New checks anything;
// outputs[1] is optional.
int32_t Ht0CreateOp(const HalftoneParam* param, CmOutput* const outputs[2], int32_t reserved,
                    int32_t* firstResource, void** object) {
    const CmTable* tables[2] = {static_cast<const CmTable*>(outputs[0]->colourTable),
                                outputs[1] ? static_cast<const CmTable*>(outputs[1]->colourTable) : nullptr};
    Ht0Object* made = nullptr;
    const int32_t status = Ht0New(param, tables, reserved, firstResource, &made);
    if (status == kHtOk) *object = made;
    return status;
}

// The pointer must be one stored by Ht0CreateOp, as the cast cannot check its type.
int32_t Ht0SetResourceOp(void* object, const uint8_t* block, size_t length, int32_t* nextResource) {
    return Ht0SetResource(static_cast<Ht0Object*>(object), block, length, nextResource);
}

int32_t Ht0HalftoneOp(void* object, const HalftoneBand& band) {
    return Ht0Halftone(static_cast<Ht0Object*>(object), band);
}

int32_t Ht0DeleteOp(void* object) {
    return Ht0Delete(static_cast<Ht0Object*>(object));
}

int32_t Ht0UnlockOp(void* object) {
    return Ht0Unlock(static_cast<Ht0Object*>(object));
}

int32_t Ht0LockOp(void* object) {
    return Ht0Lock(static_cast<Ht0Object*>(object));
}

int32_t Ht0MemorySizeOp(void* object) {
    return Ht0GetMemorySize(static_cast<const Ht0Object*>(object));
}
