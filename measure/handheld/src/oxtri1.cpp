// The hand-held instrument's measuring plug-in: the shared core with the hand-held
// instrument's names. Its measurement is not part of this library yet: Measure
// answers "invalid call" and Open reports the first instrument generation.

#include <memory>

#include "common/xcr_param.h"
#include "measure/core/measure_device.h"

namespace {

constexpr PlugInTraits kHandHeld = {"OXTRi1", "Eye-One", "i1.tif", "eye-one", 1};

std::unique_ptr<IXCRPlug> gDevice;

std::unique_ptr<IXCRPlug> CreateDevice() {
    return std::make_unique<CEyeOne>(kHandHeld);
}

}  // namespace

extern "C" TRESSELON_PLUGIN_EXPORT void XCREntry(uint32_t operation, XCR_PARAM* param, int32_t* result) {
    RunXcrEntry(operation, param, result, gDevice, CreateDevice);
}
