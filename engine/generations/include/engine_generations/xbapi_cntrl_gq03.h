#pragma once
// Third-generation engine control: the second generation's commands and ink-type change with the
// base class's printer state and ink checks, the short nozzle-check job, and black ink type 1 always
// active.

#include <cstdint>

#include "engine_generations/xbapi_cntrl_gq02.h"

class CXbapiCntrlGQ03 : public CXbapiCntrlGQ02 {
public:
    // A running worker may be inside this class's operations: it is stopped before they go.
    ~CXbapiCntrlGQ03() override { StopWorker(); }

    int32_t GetPrinterState() override;
    Bool16 CheckInkForInkTypeChange(uint8_t threshold, char inkCode) override;
    Bool16 IsInkLow(uint8_t threshold) override;
    // 1 without asking the printer.
    Bool16 IsInkType1Active() override;
    int32_t SendNozzleCheckJob() override;
};
