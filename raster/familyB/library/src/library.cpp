#include "familyB/library.h"

#include "engine/dispatch.h"
#include "engine/engine_top.h"
#include "engine/status.h"
#include "familyB/cm_ic_engine.h"
#include "familyB/colour_profile.h"
#include "familyB/ht1_object.h"

namespace familyB {
namespace {

int32_t MethodOfOutput(const HalftoneParam&, const CmOutput& first) {
    return first.engineFlag == kCmEngineTextConfigured ? 2 : 1;
}

// Until the family's method-2 object is installed, a text-configured colour output is refused here
// rather than read by another family's method 2, whose colour output has another layout.
HalftoneMethodOps RefusedMethod2() {
    HalftoneMethodOps ops{};
    ops.create = [](const HalftoneParam*, CmOutput* const*, int32_t, int32_t*, void**) {
        return static_cast<int32_t>(kHtBadData);
    };
    return ops;
}

}  // namespace

void InstallLibrary() {
    CmLutInstallProfile(kColourProfile);
    gColourEngines[kCmEngineTextConfigured] = CmIcEngineOps();
    gHalftoneMethods[2] = RefusedMethod2();
    gHalftoneMethods[1] = Ht1MethodOps();
    gHalftoneMethodRule = MethodOfOutput;
    EngineInstallFamily(kEngineFamilyB);
}

}  // namespace familyB
