// The engines and methods behind the library interface. Each entry is filled by the engine or method
// that implements it; until then its operations answer as operations the method does not have.

#include "engine/cm_lut.h"
#include "engine/dispatch.h"

std::array<HalftoneMethodOps, kHalftoneMethodCount> gHalftoneMethods = {};
std::array<ColourEngineOps, kColourEngineCount> gColourEngines = {{
    {CmLutCreateOp, CmLutSetResourceOp, CmLutOutputOp, CmLutDeleteOp, CmLutUnlockOp, CmLutLockOp,
     CmLutMemorySizeOp},
    {},
}};
