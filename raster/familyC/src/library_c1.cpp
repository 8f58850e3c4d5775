/*
 * Puts the family's colour profile, method rule, method tables, text step and band drivers into
 * the engine's shared settings. These are process-wide, so the installation belongs before the
 * first job.
 */
#include "engine/cm_ic.h"
#include "engine/cm_lut_profile.h"
#include "engine/dispatch.h"
#include "engine/engine_top.h"
#include "familyC/colour_profile_c.h"
#include "familyC/ht1_drivers_c.h"
#include "familyC/ht1_object_c.h"
#include "familyC/ht2_object_c.h"
#include "profile_c1.h"

namespace joblayer {

namespace {

// A colour output of the text-configured engine is halftoned by method 2, every other by method 1.
int32_t MethodOfOutput(const HalftoneParam&, const CmOutput& first) {
    return first.engineFlag == kCmEngineTextConfigured ? 2 : 1;
}

}  // namespace

void InstallHalftoneC1Library() {
    CmLutInstallProfile(familyC::kCmLutProfileC);
    gHalftoneMethodRule = MethodOfOutput;
    gHalftoneMethods[1] = familyC::Ht1MethodOps();
    gHalftoneMethods[2] = familyC::Ht2MethodOps();
    // Only the ic_data reader is replaced; the other steps keep the values a new CmIcTextSteps
    // starts with.
    CmIcTextSteps textSteps;
    textSteps.readIcData = familyC::CmIcReadIcData;
    CmIcInstallTextSteps(textSteps);
    familyC::Ht1InstallBandDrivers();
    EngineInstallFamily(kEngineFamilyC);
}

}  // namespace joblayer
