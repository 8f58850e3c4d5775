// EngineOpen, EngineBand, EngineResetPage and EngineClose over the library's colour and halftone
// objects. A failed open deletes every object it built and frees the context.

#include "engine/engine_top.h"

#include <initializer_list>

#include "engine/status.h"

namespace {

// One table for the whole process, read at call time by EngineOpen, EngineBand and
// EngineResetPage, so installing another family also changes how contexts that are already open
// are served.
EngineFamilyOps gFamily = kEngineFamilyB;

// Deletes an object held in a slot and clears the slot; the delete's result.
template <typename Object>
int32_t DeleteSlot(Object** slot, int32_t (*remove)(Object*)) {
    if (!*slot) return kHtOk;
    // The slot is cleared even when the delete fails, so the EngineFree that EngineClose then runs
    // does not delete the same object twice.
    const int32_t status = remove(*slot);
    *slot = nullptr;
    return status;
}

// Reads a resource chain from `next` on, handing each block to `set`: 1 when a file does not load,
// else the first non-zero status of `set`.
template <typename Set>
int32_t FeedChain(const void* resourceContext, int32_t next, Set set) {
    // `next` is both input and output: `set` writes the number of the following resource into it,
    // and kNoResource ends the loop. A chain that starts with kNoResource loads nothing and
    // succeeds.
    while (next != kNoResource) {
        size_t length = 0;
        uint8_t* block = LoadResourceFile(resourceContext, next, &length);
        if (!block) return kHtUnknownMethod;
        const int32_t status = set(block, length, &next);
        // Freed before the status is tested, so a refused block does not leak. The object behind
        // `set` must not rely on the block after this point.
        FreeResourceFile(resourceContext, block);
        if (status != kHtOk) return status;
    }
    return kHtOk;
}

}  // namespace

// Copies `ops`, so the caller's table need not outlive the call. EngineOpen skips a null finish,
// whereas a null band or resetPage makes the matching call return kHtBadArgument.
void EngineInstallFamily(const EngineFamilyOps& ops) {
    gFamily = ops;
}

// CmNew names the first resource, CmSetResource takes each block and names the next, and the
// output is fetched once the chain has ended. A failure in the chain leaves *object in place;
// EngineOpen deletes it through EngineFree.
int32_t EngineFeedColour(CmObject** object, const CmParam* cmParam, const HalftoneParam* param,
                         CmOutput** output, const void* resourceContext) {
    if (output) *output = nullptr;
    if (!object || !cmParam || !param || !output) return kHtBadArgument;
    int32_t next = kNoResource;
    int32_t status = CmNew(cmParam, param, 0, &next, object);
    if (status != kHtOk) return status;
    status = FeedChain(resourceContext, next, [&](const uint8_t* block, size_t length, int32_t* nextOut) {
        return CmSetResource(*object, block, length, nextOut);
    });
    if (status != kHtOk) return status;
    *output = CmGetOutput(*object);
    return kHtOk;
}

int32_t EngineLoadColour(CmObject** object, CmOutput** output, const void* resourceContext,
                         const CmParam* cmParam, const HalftoneParam* param, uint8_t option1024) {
    if (output) *output = nullptr;
    if (!object || !output || !cmParam || !param) return kHtBadArgument;
    const CmOptionList* callerList = cmParam->optionList;
    const int32_t count = callerList ? callerList->count : 0;
    // A null list counts as zero options. A negative count, or a positive one without entries, is
    // refused before the count enters the size calculation.
    if (count < 0 || (count > 0 && !callerList->entries)) return kHtBadArgument;

    const MemHandle handle = MemAlloc(static_cast<int32_t>(sizeof(CmOption)) * (count + 1), 0);
    if (handle == MemHandle{}) return kHtAllocFailed;
    auto* entries = static_cast<CmOption*>(MemLock(handle));
    if (!entries) {
        MemFree(handle);
        return kHtLockFailed;
    }
    // The marker byte of the engine's parameters replaces any value the caller's list held for it.
    const uint8_t marker = option1024;
    int32_t used = 0;
    bool markerPlaced = false;
    for (int32_t i = 0; i < count; ++i) {
        entries[used] = callerList->entries[i];
        // Every marker entry is replaced, duplicates included, so none keeps the caller's value.
        if (entries[used].code == kCmOptionMarker) {
            entries[used] = CmOption{kCmOptionMarker, &marker, sizeof marker};
            markerPlaced = true;
        }
        ++used;
    }
    // Uses the spare entry allocated above: two options without a marker become three, while two
    // options of which one is the marker stay two.
    if (!markerPlaced) entries[used++] = CmOption{kCmOptionMarker, &marker, sizeof marker};
    const CmOptionList list{used, entries};
    // Only the copy points at the temporary list, so the caller's parameters stay unchanged. The
    // list and the marker byte last no longer than this call.
    CmParam copy = *cmParam;
    copy.optionList = &list;

    const int32_t fed = EngineFeedColour(object, &copy, param, output, resourceContext);
    // The list is released whether or not the feed succeeded, and MemFree is tried only after a
    // successful unlock. A feed error takes precedence over an error from either.
    const int32_t unlocked = MemUnLock(handle);
    const int32_t freed = unlocked == kHtOk ? MemFree(handle) : kHtOk;
    if (fed != kHtOk) return fed;
    return unlocked != kHtOk ? unlocked : freed;
}

// Builds colour A, colour B when colourKind is 1, then the halftone object with its resources, and
// last the family's finish. Each step runs only while status is kHtOk, so the first error is the
// one returned, and *out stays null on failure.
int32_t EngineOpen(EngineContext** out, int32_t version, const EngineParams* params) {
    if (!out) return kHtBadArgument;
    *out = nullptr;
    if (!params || version != kEngineApiVersion) return kHtBadArgument;
    if (!params->colourParamA || !params->halftoneParam || (params->colourKind == 1 && !params->colourParamB))
        return kHtBadArgument;

    // The context lives inside this locked block and stores the block's own handle, which
    // EngineFree and EngineClose need to release it.
    const MemHandle handle = MemAlloc(static_cast<int32_t>(sizeof(EngineContext)), 1);
    if (handle == MemHandle{}) return kHtAllocFailed;
    auto* context = static_cast<EngineContext*>(MemLock(handle));
    if (!context) {
        MemFree(handle);
        return kHtLockFailed;
    }
    *context = EngineContext{handle, nullptr, nullptr, nullptr};
    const void* resources = params->resourceContext;
    const HalftoneParam* htParam = params->halftoneParam;

    // The second output stays null when no colour B is built, and HalftoneNew receives it that
    // way.
    CmOutput* outputs[2] = {nullptr, nullptr};
    int32_t status = EngineLoadColour(&context->colourA, &outputs[0], resources, params->colourParamA,
                                      htParam, static_cast<uint8_t>(params->option1024A & 0xFF));
    if (status == kHtOk && params->colourKind == 1) {
        status = EngineLoadColour(&context->colourB, &outputs[1], resources, params->colourParamB, htParam,
                                  static_cast<uint8_t>(params->option1024B & 0xFF));
    }
    int32_t next = kNoResource;
    if (status == kHtOk) {
        status = HalftoneNew(htParam, outputs, 0, &next, &context->halftone);
        // Drops whatever a failed HalftoneNew left in the slot, so EngineFree does not hand it to
        // HalftoneDelete.
        if (status != kHtOk) context->halftone = nullptr;
    }
    if (status == kHtOk) {
        status = FeedChain(resources, next, [&](const uint8_t* block, size_t length, int32_t* nextOut) {
            return HalftoneSetResource(context->halftone, block, length, nextOut);
        });
    }
    if (status == kHtOk && gFamily.finish) {
        status = gFamily.finish(context->halftone, params->halftoneOption1, params->halftoneOption2);
    }
    if (status != kHtOk) {
        EngineFree(context);
        return status;
    }
    *out = context;
    return kHtOk;
}

int32_t EngineBand(EngineContext* context, const uint8_t* const* input, uint8_t* const* output,
                   int32_t planePitch, int32_t bitOffset, int32_t pixelCount, int32_t startPixel,
                   int32_t lineCount, int32_t lineNumber, int32_t reserved1, int32_t reserved2) {
    if (!context || !context->halftone || !gFamily.band) return kHtBadArgument;
    return gFamily.band(context->halftone, input, output, planePitch, bitOffset, pixelCount, startPixel,
                        lineCount, lineNumber, reserved1, reserved2);
}

int32_t EngineResetPage(EngineContext* context) {
    if (!context || !context->halftone || !gFamily.resetPage) return kHtBadArgument;
    return gFamily.resetPage(context->halftone);
}

// Stops at the first delete that fails, lets EngineFree release the rest and returns that first
// status. The caller must not use the context again, whatever the result.
int32_t EngineClose(EngineContext* context) {
    if (!context) return kHtOk;
    for (CmObject** slot : {&context->colourA, &context->colourB}) {
        const int32_t status = DeleteSlot(slot, CmDelete);
        if (status != kHtOk) {
            EngineFree(context);
            return status;
        }
    }
    const int32_t status = DeleteSlot(&context->halftone, HalftoneDelete);
    if (status != kHtOk) {
        EngineFree(context);
        return status;
    }
    // Copied out first because the handle is stored in the very block that is about to be unlocked
    // and freed.
    const MemHandle handle = context->handle;
    const int32_t unlocked = MemUnLock(handle);
    return unlocked != kHtOk ? unlocked : MemFree(handle);
}

// Cleans up without reporting: delete results are ignored so that one failure does not keep the
// rest alive. It also works on a half-built context, since DeleteSlot passes over null slots.
void EngineFree(EngineContext* context) {
    if (!context) return;
    DeleteSlot(&context->colourA, CmDelete);
    DeleteSlot(&context->colourB, CmDelete);
    DeleteSlot(&context->halftone, HalftoneDelete);
    const MemHandle handle = context->handle;
    if (MemUnLock(handle) == kHtOk) MemFree(handle);
}
