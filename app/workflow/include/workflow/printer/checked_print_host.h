/*
 * Adapts the main window's printer checks to the PrintHost interface, so that printing code can
 * query, open and close the printer without depending on the window. It holds three references and
 * owns nothing, so the application, the checks and the window must outlive it.
 */
#pragma once
// The print road's view of the printer, served by the main window's printer checks.

#include "workflow/print/print_road.h"
#include "workflow/printer/printer_checks.h"

class CCalibApp;

namespace workflow {

class CheckedPrintHost : public PrintHost {
public:
    CheckedPrintHost(CCalibApp& app, CPrinterChecks& checks, PrinterCheckWindow& window)
        : app_(app), checks_(checks), window_(window) {}

    bool IsPrinterInstalled() override;
    void ClosePrinterGone() override;
    bool HasEngineControl() override;
    int32_t OpenPrinterChannel() override;
    void CloseChannel() override;
    int16_t GetType32Data(uint8_t* buffer, uint32_t size, int32_t withHeader) override;
    Bool16 CheckPrinterReady() override;
    void ShowPrinterError(int32_t code) override;

private:
    CCalibApp& app_;
    CPrinterChecks& checks_;
    PrinterCheckWindow& window_;
};

}  // namespace workflow
