#pragma once
// Fourth-generation engine control: the second generation with a shorter nozzle-check job.

#include <cstdint>

#include "engine_generations/xbapi_cntrl_gq02.h"

class CXbapiCntrlGQ04 : public CXbapiCntrlGQ02 {
public:
    // A running worker may be inside this class's operations: it is stopped before they go.
    ~CXbapiCntrlGQ04() override { StopWorker(); }

    int32_t SendNozzleCheckJob() override;
};
