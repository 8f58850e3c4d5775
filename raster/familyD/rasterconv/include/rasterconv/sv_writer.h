#pragma once
// Writing the SV resources (model definition, ink table, weave resource) from a plain description, in
// the layouts the model loader reads. The tests build their fixtures with it and the installation data
// are authored through it.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

struct SvSection {
    int16_t kind = 1;
    int32_t first = 0;
    int32_t last = 0;
    std::vector<int16_t> feeds;
    std::vector<std::pair<int16_t, int16_t>> nozzleRanges;  // first nozzle, end nozzle per feed step
    std::vector<int16_t> phaseA = {1};
    std::vector<int16_t> phaseB = {1};
    int16_t feedStart = 0;
    int16_t phaseAStart = 0;
    int16_t phaseBStart = 0;           // written in version 2 only (generation D)
    std::vector<int16_t> maskIndices;  // generation E: one per feed step, or none
};

// Generation E: a mask-set record; cycle sets (flag bit 2 or 3) carry no values.
struct SvMaskSet {
    uint16_t flags = 0;
    uint16_t count = 0;
    std::vector<uint16_t> values;
};

struct SvWeaveEntry {
    uint16_t pitch = 1;
    uint16_t positionOffset = 0;
    uint8_t secondReportFlag = 0;
    uint8_t reportFlag = 1;
    uint16_t flags = 0;
    std::vector<SvSection> sections;
    std::vector<uint16_t> cycleA;
    std::array<std::vector<uint16_t>, 4> cycleB = {{{1}, {0}, {0}, {0}}};
    std::array<std::vector<uint16_t>, 3> cycleC;
};

struct SvVariant {
    uint8_t blankSkip = 0;
    uint8_t tailCheck = 0;
    uint8_t setupEndFirst = 0;
    uint32_t ringHeight = 0;
    uint32_t closingOverride = 0;
};

struct SvWeave {
    uint16_t version = 2;
    uint16_t dotResolution = 720;
    uint16_t rowResolution = 720;
    uint16_t bitsPerDot = 2;
    uint16_t passesPerFeedGroup = 1;
    std::array<uint32_t, 5> firstPrintableRow = {};
    std::array<uint32_t, 5> bottomRows = {};
    std::array<SvVariant, 5> variants = {};
    uint32_t skipWindowStart = 0;
    uint32_t skipWindowEnd = 0;
    uint32_t planFlags = 0;  // version 2 only
    uint8_t correctionEnabled = 0;
    uint8_t twoPlanesPerRow = 0;
    std::array<uint8_t, 8> planeSlots = {};
    uint8_t maskKind = 0;
    uint8_t rowShifting = 0;
    std::vector<uint16_t> mask1Rows;
    bool mask2Present = false;
    std::vector<uint16_t> mask2Rows;
    uint16_t hPhaseCount = 1;
    std::vector<uint16_t> shiftTables;
    uint16_t converterSelector = 0;
    std::vector<uint16_t> columnMasks;
    uint16_t inputDivisor = 720;
    bool staggered = false;
    uint16_t staggerScale = 0;
    std::vector<uint16_t> staggerLengths;
    std::vector<uint16_t> staggerPositions;
    bool switching = false;
    uint32_t switchLookAhead = 0;
    uint32_t gapEnd = 0;
    uint32_t blackGroupOffset = 0;
    uint16_t monoPassesPerCheck = 0;
    std::vector<uint8_t> blackCodes;
    bool planeCodeTable = false;
    uint16_t planeCodeWidth = 0;
    std::vector<uint8_t> planeCodes;
    bool feedScaling = false;  // version 2 only
    uint16_t feedUnit = 0;
    std::vector<int16_t> feedCorrections;
    uint8_t dotSize = 0;
    uint8_t method = 0;
    int8_t runLengthMin = 2;
    std::vector<uint8_t> modeTable;
    uint16_t baseUnit = 2880;
    uint16_t hResolution = 720;
    uint16_t vResolution = 720;
    bool remap = false;
    std::vector<uint8_t> remapCodes;
    std::vector<uint8_t> remapReplacements;
    std::vector<uint8_t> planeList;
    std::vector<uint16_t> rowOffsets;
    std::array<std::array<int16_t, 4>, 5> slots = {};
    std::array<uint32_t, 5> firstHeadRow = {};
    std::vector<SvWeaveEntry> entries;
    // Generation E only (SvWriteWeaveE); version 0 or 1 there.
    std::vector<SvMaskSet> maskSets;
    uint8_t switchFlags = 0;
    std::vector<uint8_t> monoCodes;
    bool repeatPlane = false;
    uint8_t repeatPlaneCode = 0;
    std::vector<uint8_t> repeatCodes;
    bool dotSwitch = false;  // version 1 only
    uint8_t dotSwitchTrigger = 0;
    uint8_t dotSwitchReplacement = 0;
    uint16_t dotSwitchRecord = 0;
    bool density = false;
    std::array<uint8_t, 3> densityWeights = {1, 2, 3};
    uint32_t densityLower = 0;
    uint32_t densityUpper = 0;
    uint16_t densityRunLength = 0;
    uint16_t densityWindow = 0;
    uint16_t densitySplitCount = 2;
    std::vector<uint8_t> densityCodes;
    std::vector<uint32_t> densityOffsets;  // codes x K values
};

struct SvModelDefinition {
    uint16_t format = 2;  // 4 for generation E
    uint16_t version = 2;
    uint16_t rowUnit = 720;
    uint32_t closingLength = 0;
    std::vector<uint16_t> planePositions;
    uint16_t nozzlesPerPlane = 180;
    uint16_t topValue = 0;
    uint16_t bottomValue = 0;
    std::vector<uint32_t> maskPatterns;
    std::vector<uint32_t> cyclePatterns1;
    std::vector<uint32_t> cyclePatterns2;
    std::vector<uint8_t> shiftList1;
    std::vector<uint8_t> shiftList2;
    std::vector<uint8_t> maskRows;
    std::vector<uint8_t> rowShifts;
    std::vector<uint8_t> maskRowBases;
    std::vector<std::pair<uint8_t, uint32_t>> modes;  // mode number, weave resource number
    uint32_t inkTable = 0x101;
};

struct SvInkTable {
    uint16_t format = 2;  // 4 for generation E
    uint16_t version = 2;
    std::vector<uint8_t> ids;
    std::vector<uint8_t> colourCodes;
};

std::vector<uint8_t> SvWriteModelDefinition(const SvModelDefinition& model);
std::vector<uint8_t> SvWriteInkTable(const SvInkTable& inks);
std::vector<uint8_t> SvWriteWeave(const SvWeave& weave);
// Generation E's weave layout (format 4); the generation-D mask fields of `weave` are not written.
std::vector<uint8_t> SvWriteWeaveE(const SvWeave& weave);
