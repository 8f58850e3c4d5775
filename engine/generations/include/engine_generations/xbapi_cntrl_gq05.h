#pragma once
// Fifth-generation engine control: a network printer that goes to sleep (status 19), with its own
// cleaning packet and the AL command.

#include <cstdint>
#include <memory>

#include "engine_generations/xbapi_cntrl_gq04.h"

class CXbapiCntrlGQ05 : public CXbapiCntrlGQ04 {
public:
    // A running worker may be inside this class's operations: it is stopped before they go.
    ~CXbapiCntrlGQ05() override { StopWorker(); }

    // Creates a CXbapiCommandGQ05.
    std::unique_ptr<CXbapiCommand> CreateCommand() override;
    // 19 (asleep) is passed on; 13 and 15 answer 1.
    int32_t GetPrinterState() override;
    // AL with value 0: 7 without a command object, else the sending's code.
    int32_t SendAlCommand(uint16_t checkReady, uint16_t rawJob, int32_t* jobId) override;
};
