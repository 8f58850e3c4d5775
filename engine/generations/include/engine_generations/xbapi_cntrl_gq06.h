#pragma once
// Sixth-generation engine control: its own cleaning packet, and ink judged by the printer's warnings.

#include <cstdint>
#include <memory>

#include "engine_generations/xbapi_cntrl_gq04.h"

class CXbapiCntrlGQ06 : public CXbapiCntrlGQ04 {
public:
    // A running worker may be inside this class's operations: it is stopped before they go.
    ~CXbapiCntrlGQ06() override { StopWorker(); }

    // Creates a CXbapiCommandGQ06.
    std::unique_ptr<CXbapiCommand> CreateCommand() override;
    // Asks the warnings 0x51-0x59 (CStatusReplyGQ06); the threshold is not used.
    Bool16 CheckInkForInkTypeChange(uint8_t threshold, char inkCode) override;
};
