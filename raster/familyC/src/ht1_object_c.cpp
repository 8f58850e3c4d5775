/*
 * Fills the method-1 operation table: creation passes through CreateOp, which adds the family's
 * settings, and the other operations are the engine's own.
 */
#include "familyC/ht1_object_c.h"

namespace familyC {

namespace {

// The unnamed integer is ignored; the method table's signature requires it.
int32_t CreateOp(const HalftoneParam* param, CmOutput* const outputs[2], int32_t, int32_t* firstResource,
                 void** object) {
    return Ht1CreateForFamily(kHt1Family, param, outputs, firstResource, object);
}

}  // namespace

HalftoneMethodOps Ht1MethodOps() {
    return {
        .create = CreateOp,
        .createFromInfo = Ht1CreateFromInfoOp,
        .setResource = Ht1SetResourceOp,
        .halftone = Ht1HalftoneOp,
        .destroy = Ht1DeleteOp,
        .unlock = Ht1UnlockOp,
        .lock = Ht1LockOp,
        .memorySize = Ht1MemorySizeOp,
        .resetRandom = Ht1ResetRandomOp,
        .getInfo = Ht1GetInfoOp,
        .setBand = Ht1SetBandOp,
        .finish = nullptr,
    };
}

}  // namespace familyC
