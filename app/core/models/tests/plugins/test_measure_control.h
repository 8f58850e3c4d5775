#pragma once
// The answers of the test measuring plug-in, chosen by a test (see
// test_engine_control.h for how a test reaches them). Initial values from the
// environment:
//   TRESSELON_TEST_MEASURE_DEVICE   device name (default "Test Meter")
//   TRESSELON_TEST_MEASURE_MODELS   comma-separated driver names served (default: any)
//   TRESSELON_TEST_MEASURE_INDEXES  comma-separated six-digit indexes it has data for

#include <cstdint>
#include <string>
#include <vector>

struct TestMeasureState {
    std::string deviceName = "Test Meter";
    int16_t deviceKind = 1;
    int32_t generation = 1;
    std::vector<std::string> models;   // empty: every printer model is served
    std::vector<std::string> indexes;  // calibration indexes ("%06d") it supports
    int32_t patchCount = 4;
    int32_t inkCountCode = 1;  // 4 channels
    bool writeMagic = true;
    int16_t blockSizeAfterOpen = 0;  // non-zero: overwrite the block size on open

    std::vector<uint32_t> operations;  // operations called, in order
    int deviceObjects = 0;             // device objects alive
};

using TestMeasureControlFn = TestMeasureState* (*)();
