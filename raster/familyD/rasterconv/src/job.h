#pragma once
// The job record of the raster-conversion library and its states.

#include <cstdint>

#include "rasterconv/cmd_out.h"
#include "rasterconv/line_ring.h"
#include "rasterconv/model.h"
#include "rasterconv/pass_plan.h"
#include "rasterconv/qoma.h"

enum QomaJobState : int32_t {
    kQomaJobOpen = 1,
    kQomaPageOpen = 2,
    kQomaPageFailed = 3,
    kQomaJobFailed = 4,
};

struct QomaPageBlock {
    int32_t bytesPerRow;
    int32_t pageRows;
    int16_t planeCount;
    uint8_t colourCodes[kQomaMaxPlanes];
    int32_t leftOffset;
    int32_t stepBytes;
    int32_t bandBytesPerRow;
    uint8_t* bandBuffer;
    uint8_t* blankRow;
    int32_t inputBytesPerOutputByte;
    int32_t ringStride;
    int32_t currentHeadRow;
    int32_t flushLimit;
};

struct QomaJob {
    QomaCallbacks callbacks;
    const QomaHeadTable* head;
    int32_t modeNumber;
    int32_t variant;
    QomaGeneration generation;
    int16_t correction;
    const int8_t* perPlane;
    uint32_t flags;
    int32_t state;
    QomaPageBlock page;
    // Page counters, in page rows.
    int32_t rowsReceived;
    int32_t rowsStored;
    int32_t nextRow;
    int32_t lastPrintableRow;
    uint8_t blankSkip;
    uint8_t tailCheck;
    uint8_t firstFeed;
    int32_t ringHeight;
    QomaModel* model;
    QomaPassPlan* planner;
    QomaCmdOut* cmdOut;
    QomaLineRing* lineRing;
};
