#pragma once
// The two objects an engine plug-in makes. The exports create them through these functions: the
// driver-control object is the same in every plug-in, the engine-control object is the class of the
// plug-in's printer generation, defined in the plug-in's own source. Both answer null when the
// object cannot be allocated.

#include "engine_core/drv_ctrl.h"
#include "engine_core/xbapi_cntrl.h"

namespace printer_link {

engine_drv::CDrvCtrl* NewDriverControl();
engine_cntrl::CXbapiCntrl* NewEngineControl();

}  // namespace printer_link
