/*
 * Fills the shared library's colour-engine and halftone tables with the family-B entries and sets
 * the rule that chooses between them. MethodOfOutput judges by the first colour output's engine
 * flag.
 */
#include "familyB/library.h"

#include "engine/dispatch.h"
#include "engine/engine_top.h"
#include "engine/status.h"
#include "familyB/cm_ic_engine.h"
#include "familyB/colour_profile.h"
#include "familyB/ht1_object.h"
#include "familyB/ht2_kernels.h"
#include "familyB/ht2_object.h"

namespace familyB {
namespace {

int32_t MethodOfOutput(const HalftoneParam&, const CmOutput& first) {
    return first.engineFlag == kCmEngineTextConfigured ? 2 : 1;
}

}  // namespace

void InstallLibrary() {
    CmLutInstallProfile(kColourProfile);
    gColourEngines[kCmEngineTextConfigured] = CmIcEngineOps();
    gHalftoneMethods[2] = Ht2MethodOps();
    Ht2InstallKernels();
    gHalftoneMethods[1] = Ht1MethodOps();
    // The rule returns 1 or 2, the two slots filled above.
    gHalftoneMethodRule = MethodOfOutput;
    EngineInstallFamily(kEngineFamilyB);
}

}  // namespace familyB
