// The three exports of the engine plug-in. Each getter creates its one object on first use and hands
// out the same object afterwards; both are deleted when the library is unloaded, the engine-control
// object first, after its maintenance worker has stopped.

#include <memory>
#include <new>

#include "engine_core/drv_ctrl.h"
#include "engine_core/xbapi_cntrl.h"

namespace {

// A worker still running at unload is stopped before the object (and the library's code) goes.
struct StopThenDelete {
    void operator()(engine_cntrl::CXbapiCntrl* control) const {
        control->StopWorker();
        delete control;
    }
};

using EngineHolder = std::unique_ptr<engine_cntrl::CXbapiCntrl, StopThenDelete>;

std::unique_ptr<engine_drv::CDrvCtrl> driverControl;

// The engine-control object's holder is a static made on first use, after the object was
// constructed: statics are destroyed in the reverse order of their making, so the holder goes before
// the driver-control object and before the platform's named-lock statics, which the constructor's
// first use of the shared lock made. The worker is stopped while everything it uses still exists.
EngineHolder& EngineControl() {
    static EngineHolder holder;
    return holder;
}
bool engineCreated = false;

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
    if (!engineCreated) {
        auto* created = new (std::nothrow) engine_cntrl::CXbapiCntrl;
        if (created == nullptr) return -1;
        EngineControl().reset(created);
        engineCreated = true;
    }
    *out = EngineControl().get();
    return 0;
}

}  // extern "C"
