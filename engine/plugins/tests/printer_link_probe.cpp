// The engine plug-in's exports over objects that report their deletion and an allocator that can be
// told to fail.

#include "common/prn_engine.h"
#include "printer_link_factory.h"
#include "printer_link_probe.h"

namespace {

PrinterLinkProbe* probe = nullptr;

bool Refuse() {
    if (probe == nullptr || probe->refusedAllocations == 0) return false;
    --probe->refusedAllocations;
    return true;
}

void LogDeleted(char kind) {
    if (probe != nullptr) probe->deleted += kind;
}

class ProbeEngineControl final : public engine_cntrl::CXbapiCntrl {
public:
    ~ProbeEngineControl() override { LogDeleted('E'); }
};

class ProbeDriverControl final : public engine_drv::CDrvCtrl {
public:
    ~ProbeDriverControl() override { LogDeleted('D'); }
};

}  // namespace

engine_cntrl::CXbapiCntrl* printer_link::NewEngineControl() {
    return Refuse() ? nullptr : new ProbeEngineControl;
}

engine_drv::CDrvCtrl* printer_link::NewDriverControl() {
    return Refuse() ? nullptr : new ProbeDriverControl;
}

extern "C" TRESSELON_PLUGIN_EXPORT void SetPrinterLinkProbe(PrinterLinkProbe* given) {
    probe = given;
}
