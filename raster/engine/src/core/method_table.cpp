// The engines and methods behind the library interface. Each entry is filled by the engine or method
// that implements it; until then its operations answer as operations the method does not have.

#include "engine/cm_ic.h"
#include "engine/cm_lut.h"
#include "engine/dispatch.h"
#include "engine/ht0_method.h"
#include "engine/ht1_method.h"
#include "engine/ht2_object.h"

std::array<HalftoneMethodOps, kHalftoneMethodCount> gHalftoneMethods = {{
    {Ht0CreateOp, nullptr, Ht0SetResourceOp, Ht0HalftoneOp, Ht0DeleteOp, Ht0UnlockOp, Ht0LockOp, Ht0MemorySizeOp,
     nullptr, nullptr, nullptr, nullptr},
    {Ht1CreateOp, Ht1CreateFromInfoOp, Ht1SetResourceOp, Ht1HalftoneOp, Ht1DeleteOp, Ht1UnlockOp, Ht1LockOp,
     Ht1MemorySizeOp, Ht1ResetRandomOp, Ht1GetInfoOp, Ht1SetBandOp, nullptr},
    {Ht2CreateOp, Ht2CreateFromInfoOp, Ht2SetResourceOp, Ht2HalftoneOp, Ht2DeleteOp, Ht2UnlockOp, Ht2LockOp,
     Ht2MemorySizeOp, Ht2ResetRandomOp, Ht2GetInfoOp, Ht2SetBandOp, nullptr},
}};
std::array<ColourEngineOps, kColourEngineCount> gColourEngines = {{
    {CmLutCreateOp, CmLutSetResourceOp, CmLutOutputOp, CmLutDeleteOp, CmLutUnlockOp, CmLutLockOp,
     CmLutMemorySizeOp},
    {CmIcCreateOp, CmIcSetResourceOp, CmIcOutputOp, CmIcDeleteOp, CmIcUnlockOp, CmIcLockOp, CmIcMemorySizeOp},
}};
