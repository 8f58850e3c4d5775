#pragma once
// The job record of the raster-conversion library and its states.

#include <cstdint>

#include "rasterconv/cmd_out.h"
#include "rasterconv/convert.h"
#include "rasterconv/line_ring.h"
#include "rasterconv/model.h"
#include "rasterconv/pass_plan.h"
#include "rasterconv/qoma.h"
#include "pass_state_e.h"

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
    // Horizontal set-up of the page.
    int32_t wholeStepLeft;
    uint8_t partialByte;
    // Plane slots of two-planes-per-row heads, in page order after Page_OrderPlanes.
    int16_t planeSet;
    uint8_t slotCodes[4][2];
    int32_t slotPlane[4];  // the stored plane of each slot
    int32_t sharedSlot;
    int32_t sharedHalf;
    // The weave plane of each page plane, for heads with the plane code table.
    int32_t weaveIndex[kQomaMaxPlanes];
};

// One of the two colour/monochrome switch records.
struct QomaSwitchRecord {
    int32_t target;  // 0 colour, 1 monochrome
    int32_t switchRow;
    int32_t restartRow;
    int32_t searchStart;
};

inline constexpr int32_t kQomaNoSwitchRow = 0x7FFFFFFF;

// Generation E: the tables of one mask set, built from a pattern or cycle mask-set record.
struct QomaMaskSetTables {
    int32_t tableSize;  // rows x 64 bytes; a pattern set holds one such table per mask row of the model
    int32_t rows;
    uint8_t* table;
    uint8_t* inverted;
};

// Generation E: the density-split state of one plane.
struct QomaDensityRecord {
    uint8_t active;
    uint8_t index;  // in the density block's code list
    int16_t unused;
    int32_t lowerOffset;
    int32_t upperOffset;
    int32_t leftEdge;
    int32_t rightEdge;
};

// Generation E: the dot-switch record, with one entry per feed step of the first main section in each
// array.
struct QomaDotSwitchRecord {
    int32_t count;   // of the mask-set record the dot-switch block names
    int32_t column;  // the code column of the trigger, from 1
    int32_t feedSteps;
    int32_t* cycleSpan;
    int32_t* phase;
    int32_t* mark;
    int32_t* start;
    int32_t* end;
};

// Generation E: colour/monochrome switching beyond the state, plane and gap fields both generations
// keep in the job record.
struct QomaSwitchingE {
    int32_t restartSlot;
    int32_t nextSwitchRow;
    int32_t restartRow;
    int32_t searchStartRow;
    int32_t nozzlesPerPlane;
    int32_t largestMainFeed;
    bool pendingTarget;
};

// What a generation-E job holds beyond the generation-D record.
struct QomaJobE {
    // Page shift tables: the base set, a set A per byte mask, then a set B per byte mask.
    uint16_t* pageTables;
    int32_t phaseCount;
    int32_t byteMaskCount;
    const uint16_t* byteMasks;  // the values of the first byte-mask record
    uint16_t* byteMaskComplement;
    int32_t maskSetCount;
    QomaMaskSetTables* maskSets;
    // Colour-code rows: one row of `colourCodeWidth` codes per plane.
    int32_t colourCodeWidth;
    int32_t subRowCount;
    int32_t planeCodeIndex[kQomaMaxPlanes];
    uint8_t* colourCodes;
    int16_t* repeatPlane;  // the repeat plane's index, -1 when none
    int32_t monoCodeWidth;
    uint8_t* monoCodes;
    QomaDensityRecord* density;
    QomaDotSwitchRecord* dotSwitch;
    QomaSwitchingE switching;
    int32_t blankSkipStartRow;
    int32_t blankSkipCycleState;
    int32_t passCounter;  // since page start, the last restart after blank rows or the last switch
    int32_t colourSplit;  // W: the plane code table's width when the head has one, else 1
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
    // Page flow.
    bool plannerEnd;
    bool closing;  // the page end has been reached
    bool grow;
    bool setupEndPending;
    bool pageBlankSkip;
    int32_t skipState;
    int32_t passesSinceSkip;
    int32_t closingStart;
    bool closingKnown;
    bool pageTailCheck;
    int32_t tailStart;
    int32_t tailLength;
    int32_t switchState;
    int32_t passesPerCheck;
    int32_t passesSinceSwitch;
    int32_t gapLength;
    int32_t largestMainFeed;
    int32_t blackPlane;
    int32_t blackOffset;
    int32_t lastEmittedHeadRow;
    QomaSwitchRecord switches[2];
    int32_t writeSwitch;
    int32_t readSwitch;
    int32_t feedCounter;
    int32_t feedLastHeadRow;
    int32_t rowGroup;
    int32_t passesInGroup;
    // Converters and their tables.
    QomaConverterState convert;
    const QomaConverter* converters;
    bool mergeInstalled;
    QomaModel* model;
    QomaPassPlan* planner;
    QomaCmdOut* cmdOut;
    QomaLineRing* lineRing;
    QomaJobE e;
    QomaPassStateE passE;
};
