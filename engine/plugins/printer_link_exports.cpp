// The three exports of every engine plug-in. Each getter creates its one object on first use and
// hands out the same object afterwards; a failed allocation leaves nothing behind, so a later call
// tries again. At unload the engine-control object goes first, after its maintenance worker has
// stopped, then the driver-control object; objects never made are not touched.

#include <memory>

#include "printer_link_factory.h"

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

// The engine-control holder is a static made on first use, after the object was constructed: statics
// are destroyed in the reverse order of their making, so the holder goes before the driver-control
// object and before the platform's named-lock statics that the constructor made. The worker is thus
// stopped while everything it uses still exists.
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
    if (!driverControl) driverControl.reset(printer_link::NewDriverControl());
    if (!driverControl) return -1;
    *out = driverControl.get();
    return 0;
}

int32_t GetXbapiCntrl(CXbapiCntrl** out) {
    if (out == nullptr) return -1;
    if (!engineCreated) {
        auto* created = printer_link::NewEngineControl();
        if (created == nullptr) return -1;
        EngineControl().reset(created);
        engineCreated = true;
    }
    *out = EngineControl().get();
    return 0;
}

}  // extern "C"
