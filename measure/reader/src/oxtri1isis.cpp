// The chart reader's measuring plug-in.

#include <memory>

#include "common/xcr_param.h"
#include "measure/reader/eyeone_isis.h"

namespace {

// Kept between XCREntry calls, so the operations of one measurement can work on the same device.
std::unique_ptr<IXCRPlug> gDevice;

std::unique_ptr<IXCRPlug> CreateDevice() {
    return std::make_unique<CEyeOneiSis>();
}

}  // namespace

// RunXcrEntry gets the factory along with the slot.
extern "C" TRESSELON_PLUGIN_EXPORT void XCREntry(uint32_t operation, XCR_PARAM* param, int32_t* result) {
    RunXcrEntry(operation, param, result, gDevice, CreateDevice);
}
