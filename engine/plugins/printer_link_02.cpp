/*
 * Supplies a plain CXbapiCntrl, or null when memory runs out.
 */
#include <new>

#include "printer_link_factory.h"

engine_cntrl::CXbapiCntrl* printer_link::NewEngineControl() {
    return new (std::nothrow) engine_cntrl::CXbapiCntrl;
}
