/*
 * Supplies a CXbapiCntrlGQ05 through its base class, null without memory.
 */
#include <new>

#include "engine_generations/xbapi_cntrl_gq05.h"
#include "printer_link_factory.h"

engine_cntrl::CXbapiCntrl* printer_link::NewEngineControl() {
    return new (std::nothrow) CXbapiCntrlGQ05;
}
