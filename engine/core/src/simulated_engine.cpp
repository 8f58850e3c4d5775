// The three exports of the engine plug-in. Each getter creates its one object on
// first use and hands out the same object afterwards; both are deleted when the
// library is unloaded, the engine-control object first.

#include <memory>
#include <new>

#include "engine_core/drv_ctrl.h"
#include "simulated_engine.h"

namespace {

// Declared in this order so that unloading deletes the engine-control object first.
std::unique_ptr<engine_drv::CDrvCtrl> driverControl;
std::unique_ptr<simulated_engine::EngineControl> engineControl;

}  // namespace

extern "C" {

uint16_t GetPrnEngIFVer() {
    return kPrnEngInterfaceVersion;
}

int32_t GetDrvCtrl(CDrvCtrl** out) {
    if (out == nullptr) return -1;
    if (!driverControl) driverControl.reset(new (std::nothrow) engine_drv::CDrvCtrl);
    if (!driverControl) return -1;
    *out = driverControl.get();
    return 0;
}

int32_t GetXbapiCntrl(CXbapiCntrl** out) {
    if (out == nullptr) return -1;
    if (!engineControl) engineControl.reset(new (std::nothrow) simulated_engine::EngineControl);
    if (!engineControl) return -1;
    *out = engineControl.get();
    return 0;
}

}  // extern "C"
