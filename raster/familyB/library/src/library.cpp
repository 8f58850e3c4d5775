#include "familyB/library.h"

#include "engine/dispatch.h"
#include "engine/engine_top.h"
#include "engine/status.h"
#include "familyB/colour_profile.h"
#include "familyB/ht1_object.h"

namespace familyB {
namespace {

int32_t MethodOfOutput(const HalftoneParam&, const CmOutput& first) {
    return first.engineFlag == kCmEngineTextConfigured ? 2 : 1;
}

ColourEngineOps RefusedEngine() {
    ColourEngineOps ops{};
    ops.create = [](const CmParam*, const HalftoneParam*, int32_t, int32_t*, void**) {
        return static_cast<int32_t>(kHtBadArgument);
    };
    return ops;
}

}  // namespace

void InstallLibrary() {
    CmLutInstallProfile(kColourProfile);
    gColourEngines[kCmEngineTextConfigured] = RefusedEngine();
    gHalftoneMethods[1] = Ht1MethodOps();
    gHalftoneMethodRule = MethodOfOutput;
    EngineInstallFamily(kEngineFamilyB);
}

}  // namespace familyB
