/*
 * Creates the GQ06 command and runs the shared ink check on a GQ06 reply, whose rules go by the
 * warnings, not the levels.
 */
#include "engine_generations/xbapi_cntrl_gq06.h"

#include <new>

std::unique_ptr<CXbapiCommand> CXbapiCntrlGQ06::CreateCommand() {
    return std::unique_ptr<CXbapiCommand>(new (std::nothrow) CXbapiCommandGQ06);
}

Bool16 CXbapiCntrlGQ06::CheckInkForInkTypeChange(uint8_t threshold, char inkCode) {
    return CheckInkWith(std::unique_ptr<CStatusReplyGQ02>(new (std::nothrow) CStatusReplyGQ06), threshold,
                        inkCode);
}
