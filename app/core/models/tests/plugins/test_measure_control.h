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

#include "common/xcr_param.h"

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

    // The chart and the instrument's readings (test_measure_chart.h). With rampSteps
    // above 0 the chart is a ramp chart of that many steps per channel after
    // whitePatches paper-white patches, and patchCount follows from it.
    int32_t rampSteps = 0;
    int32_t whitePatches = 2;
    double dotGain = 0.0;                        // 0: the readings equal the targets
    double darkestCoverage = 0.0;                // above 0: no reading is darker than this coverage
    double measuredOffset[3] = {0.0, 0.0, 0.0};  // added to every reading but the paper white
    int16_t filter = 1;
    // The item list handed out with a chart record; the plug-in owns it and
    // overwrites it when it closes.
    std::vector<uint8_t> chartItems;
    std::string chartTemplate;  // the chart record's template image path

    // Answers chosen by a test: an operation's result (with detail bits) instead
    // of its work, and how many times the measure operation first asks to be
    // called again (100).
    uint32_t failOperation = 0;  // 0: none fails
    int32_t failResult = 0;
    int32_t failDetail = 0;
    int32_t measureAgainCount = 0;

    std::vector<uint32_t> operations;  // operations called, in order
    int deviceObjects = 0;             // device objects alive
    // What the plug-in saw on each call of the measure operation.
    std::vector<int32_t> detailOnMeasure;         // the block's error detail bits
    std::vector<std::string> directoryOnMeasure;  // the current directory
    std::vector<const void*> blocks;              // the block of every call
    XCR_PARAM blockAtMakeChart{};                 // the block as the make-chart operation got it
};

using TestMeasureControlFn = TestMeasureState* (*)();
