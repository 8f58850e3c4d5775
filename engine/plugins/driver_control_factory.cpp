/*
 * Allocates the driver-control object, answering null when memory runs out.
 */
#include <new>

#include "printer_link_factory.h"

namespace printer_link {

engine_drv::CDrvCtrl* NewDriverControl() {
    return new (std::nothrow) engine_drv::CDrvCtrl;
}

}  // namespace printer_link
