#pragma once
// The printer model: the head, weave and command tables read from the three SV resources (model
// definition 256, its ink table and the weave resource of the print mode).

#include <cstdint>

#include "rasterconv/qoma.h"

inline constexpr uint32_t kQomaModelDefinitionNumber = 256;
inline constexpr int kQomaVariantCount = 5;
inline constexpr int kQomaSlotCount = 4;

// Which generation of the library reads the resources; the layouts and the plan rules differ by it.
enum QomaGeneration : int32_t { kQomaGenerationD = 0, kQomaGenerationE = 1 };

struct QomaSection {
    int16_t kind;  // 0 start, 1 main, 2 closing, 3 start cycle, 4 main cycle, 5 run-in length, 6 run-in,
                   // 7 and 8 mask overlap
    int32_t first;
    int32_t last;
    int16_t feedCount;
    int16_t* feeds;
    int16_t* nozzleRanges;  // feedCount pairs: first nozzle, end nozzle (exclusive)
    int16_t phaseACount;
    int16_t* phaseA;
    int16_t phaseBCount;
    int16_t* phaseB;
    int16_t feedStart;
    int16_t phaseAStart;
    int16_t phaseBStart;
    int16_t cycleFeed;
    int16_t* maskIndices;  // generation E: the mask-set record of each feed step's nozzles, or null
};

struct QomaWeaveEntry {
    uint16_t pitch;
    uint16_t positionOffset;
    uint32_t sectionCount;
    uint16_t countA;
    uint8_t secondReportFlag;
    uint8_t reportFlag;
    uint16_t flags;
    uint16_t countB;
    uint16_t countC;
    QomaSection* sections;
    uint16_t* cycleArrays;  // a, then b1 to b4, then c1 to c3, in one block
    const uint16_t* CycleA() const { return cycleArrays; }
    const uint16_t* CycleB(int i) const { return cycleArrays + countA + (i - 1) * countB; }
    const uint16_t* CycleC(int i) const { return cycleArrays + countA + 4 * countB + (i - 1) * countC; }
};

// Generation E: one mask-set record of the weave resource (flag bits in QomaMaskSetFlags).
struct QomaMaskSetRecord {
    uint16_t flags;
    uint16_t count;
    uint16_t* values;  // `count` values, null for cycle sets
};

enum QomaMaskSetFlags : uint16_t {
    kQomaMaskSetPattern = 0x0003,
    kQomaMaskSetCycle = 0x000C,
    kQomaMaskSetByteMask = 0x0030,
    kQomaMaskSetByteMaskAlternating = 0x0010,
    kQomaMaskSetRowShift = 0x8000,
};

// Generation E: the density-split block. Offsets hold inkCount rows of `offsetWidth` values.
struct QomaDensityBlock {
    uint8_t weights[3];  // of dot values 1, 2 and 3
    uint32_t lowerThreshold;
    uint32_t upperThreshold;
    uint16_t runLength;
    uint16_t window;
    uint16_t splitCount;
    uint8_t inkCount;
    uint16_t offsetWidth;
    uint8_t* codes;
    uint32_t* offsets;
};

struct QomaHeadTable {
    uint16_t dotResolution;
    uint16_t rowResolution;
    uint16_t bitsPerDot;
    uint16_t passesPerFeedGroup;
    uint32_t firstPrintableRow;
    uint32_t bottomRows;
    uint8_t blankSkip;
    uint8_t tailCheck;
    uint8_t setupEndFirst;
    uint32_t ringHeight;
    uint32_t closingOverride;
    uint32_t skipWindowStart;
    uint32_t skipWindowEnd;
    uint8_t twoPlanesPerRow;
    uint8_t planeSlots[4][2];
    uint8_t maskKind;
    uint8_t rowShifting;
    uint16_t mask1RowCount;
    uint8_t mask2Present;
    uint16_t mask2RowCount;
    uint16_t hPhaseCount;
    uint32_t shiftTableSize;
    uint16_t converterSelector;
    uint16_t columnMaskCount;
    uint16_t inputDivisor;
    int32_t inputBytesPerOutputByte;
    uint8_t staggered;
    uint16_t staggerScale;
    uint16_t staggerGroups;
    uint8_t switching;
    uint8_t planeCodeTablePresent;
    uint8_t feedScalingPresent;
    uint16_t* mask1Rows;
    uint16_t* mask2Rows;
    uint16_t* shiftTables;
    uint16_t* columnMasks;
    uint16_t* staggerLengths;
    uint16_t* staggerPositions;
    uint32_t switchLookAhead;
    uint32_t gapEnd;
    uint32_t blackGroupOffset;
    uint16_t monoPassesPerCheck;
    uint16_t blackCodeCount;
    uint8_t* blackCodes;
    uint16_t planeCodeWidth;
    uint8_t* planeCodes;
    uint16_t feedUnit;
    uint16_t feedScalingCount;
    int16_t* feedScaling;
    uint16_t weavePlaneCount;
    uint8_t* weavePlaneList;
    uint16_t inkCount;
    uint8_t* inkIds;
    uint8_t* inkCodes;
    int16_t headTop;
    int16_t headBottom;
    // Generation E blocks of the weave resource.
    uint16_t maskSetCount;
    QomaMaskSetRecord* maskSets;
    uint8_t switchFlags;
    uint16_t monoCodeCount;
    uint8_t* monoCodes;
    uint8_t repeatPlanePresent;
    uint8_t repeatPlaneCode;
    uint16_t repeatCount;
    uint8_t* repeatCodes;
    uint8_t dotSwitchPresent;
    uint8_t dotSwitchTrigger;
    uint8_t dotSwitchReplacement;
    uint16_t dotSwitchRecord;
    uint8_t densityPresent;
    QomaDensityBlock* density;
    // Mask data of the model definition.
    uint16_t maskPatternCount;
    uint16_t cyclePattern1Count;
    uint16_t cyclePattern2Count;
    uint16_t shift1Count;
    uint16_t shift2Count;
    uint16_t maskRowCount;
    uint16_t rowShiftCount;
    uint16_t maskRowBaseCount;
    uint32_t* maskPatterns;
    uint32_t* cyclePatterns1;
    uint32_t* cyclePatterns2;
    uint8_t* shiftList1;
    uint8_t* shiftList2;
    uint8_t* rowShifts;
    uint8_t* maskRowBases;
};

struct QomaWeaveTable {
    uint16_t planeCount;
    uint8_t* planeList;
    uint16_t* rowOffsets;
    int16_t slots[kQomaSlotCount];
    uint32_t entryCount;  // kept entries
    QomaWeaveEntry* entries;
    uint16_t planePositionCount;
    uint16_t* planePositions;
    uint32_t closingLength;
    uint16_t nozzlesPerPlane;
    uint16_t rowUnit;
    uint16_t topValue;
    uint16_t bottomValue;
    int32_t firstHeadRow;
    uint8_t correctionEnabled;
    uint8_t planeFilter;
    uint32_t planFlags;
    uint16_t rowResolution;
    uint16_t passesPerFeedGroup;
};

struct QomaCommandTable {
    uint8_t dotSize;
    uint8_t method;
    int8_t runLengthMin;
    uint16_t modeTableLength;
    uint8_t modeTable[255];
    uint16_t baseUnit;
    uint16_t hResolution;
    uint16_t vResolution;
    uint16_t bitsPerDot;
    uint16_t remapCount;
    uint8_t* remapCodes;
    uint8_t* remapReplacements;
};

struct QomaModel {
    const QomaCallbacks* callbacks;
    QomaGeneration generation;
    QomaHeadTable* head;
    QomaWeaveTable* weave;
    QomaCommandTable* command;
};

// The job start and memory sizes of a given generation; QOMA_StartJob and QOMA_GetMemorySize are
// those of generation D. A plug-in of family E starts its jobs through these.
int32_t Qoma_StartJobOf(QomaGeneration generation, QomaJob** handle, const QomaMode* mode,
                        const QomaGeometry* geometry, const QomaOptions* options, QomaHeadSize* headSize,
                        const QomaCallbacks* callbacks);
int32_t Qoma_GetMemorySizeOf(QomaGeneration generation, const QomaMode* mode, const QomaGeometry* geometry,
                             const QomaOptions* options, int32_t* sizes, const QomaCallbacks* callbacks);

// Loads the model of the mode; on failure frees everything and returns the code.
int32_t Model_New(const QomaMode* mode, const QomaCallbacks* callbacks, QomaGeneration generation,
                  QomaModel** model);
void Model_Delete(QomaModel* model);
const QomaHeadTable* Model_GetHeadTable(const QomaModel* model);
const QomaWeaveTable* Model_GetWeaveTable(const QomaModel* model);
const QomaCommandTable* Model_GetCommandTable(const QomaModel* model);
int32_t Model_MemorySize(const QomaModel* model);
