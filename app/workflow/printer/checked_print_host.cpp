/*
 * Lets the printing code reach the application through one host object: printer state comes from
 * app_, opening the channel and readiness checks go to checks_, and closing goes to window_. The
 * engine may be absent, so the methods that call it directly test engineControl first.
 */
#include "workflow/printer/checked_print_host.h"

#include "app/core/calib_app.h"
#include "common/prn_engine.h"

namespace workflow {

bool CheckedPrintHost::IsPrinterInstalled() {
    return app_.IsPrinterInstalled(app_.currentPrinter.c_str()) != 0;
}

void CheckedPrintHost::ClosePrinterGone() {
    // Cleared before the window closes, the same order as in RunMaintenance.
    app_.initOk = 0;
    window_.ClosePrinterGone();
}

bool CheckedPrintHost::HasEngineControl() {
    return app_.engineControl != nullptr;
}

int32_t CheckedPrintHost::OpenPrinterChannel() {
    return checks_.OpenPrinterChannel(app_.currentDriver, app_.currentPrinter, app_.title, 0);
}

void CheckedPrintHost::CloseChannel() {
    if (app_.engineControl != nullptr) app_.engineControl->CloseChannel();
}

int16_t CheckedPrintHost::GetType32Data(uint8_t* buffer, uint32_t size, int32_t withHeader) {
    if (app_.engineControl == nullptr) return 0;
    return app_.engineControl->GetType32Data(reinterpret_cast<char*>(buffer), static_cast<uint8_t>(size),
                                             static_cast<uint16_t>(withHeader));
}

Bool16 CheckedPrintHost::CheckPrinterReady() {
    return checks_.CheckPrinterReady();
}

void CheckedPrintHost::ShowPrinterError(int32_t code) {
    checks_.ShowPrinterError(code);
}

}  // namespace workflow
