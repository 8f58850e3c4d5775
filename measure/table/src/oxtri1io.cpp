// The scanning table's measuring plug-in.

#include <memory>

#include "common/xcr_param.h"
#include "measure/table/eyeone_io.h"

namespace {

std::unique_ptr<IXCRPlug> gDevice;

std::unique_ptr<IXCRPlug> CreateDevice() {
    return std::make_unique<CEyeOneiO>();
}

}  // namespace

// The unique_ptr cannot be copied, so RunXcrEntry works on gDevice itself, and a device kept there
// outlives a single call.
extern "C" TRESSELON_PLUGIN_EXPORT void XCREntry(uint32_t operation, XCR_PARAM* param, int32_t* result) {
    RunXcrEntry(operation, param, result, gDevice, CreateDevice);
}
