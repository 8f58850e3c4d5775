/*
 * Answers the state and ink questions with the base control's rules, skipping those of GQ02, and
 * sends the short nozzle check.
 */
#include "engine_generations/xbapi_cntrl_gq03.h"

int32_t CXbapiCntrlGQ03::GetPrinterState() {
    return engine_cntrl::CXbapiCntrl::GetPrinterState();
}

Bool16 CXbapiCntrlGQ03::CheckInkForInkTypeChange(uint8_t threshold, char inkCode) {
    return engine_cntrl::CXbapiCntrl::CheckInkForInkTypeChange(threshold, inkCode);
}

Bool16 CXbapiCntrlGQ03::IsInkLow(uint8_t threshold) {
    return engine_cntrl::CXbapiCntrl::IsInkLow(threshold);
}

Bool16 CXbapiCntrlGQ03::IsInkType1Active() {
    // Nothing is read, so this holds even with the printer switched off.
    return kTrue;
}

int32_t CXbapiCntrlGQ03::SendNozzleCheckJob() {
    return SendShortNozzleCheckJob();
}
