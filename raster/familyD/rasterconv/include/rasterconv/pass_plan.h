#pragma once
// The pass planner: from the weave entry of the selected slot it builds a page plan of four parts
// (start, main, closing run-in, closing) and computes, for any pass and plane, where the head stands,
// which nozzles print and how each printing nozzle's row is converted.

#include <cstdint>

#include "rasterconv/line_ring.h"
#include "rasterconv/model.h"

// One row of the closing and run-in tables.
struct QomaPassTableRow {
    int16_t firstNozzle;
    int16_t endNozzle;
    uint8_t phaseA;
    uint8_t phaseB;
};

struct QomaPagePlan {
    QomaPassTableRow* closingTable;
    QomaPassTableRow* runInTable;
    int32_t lengths[4];  // start L1, main L2, closing run-in L3, closing L4
    int32_t runInCount;
    // The selected weave entry's header.
    uint16_t pitch;
    uint16_t positionOffset;
    uint32_t sectionCount;
    const QomaWeaveEntry* entry;
    uint8_t reportFlag;
    QomaSection* sections;  // the entry's sections, copied so that the plan can move them
    int32_t mainFirst;
    int32_t runInFirst;
    int32_t closingFirst;
    int32_t phaseOrigin;
    int16_t nozzleCount;
    int16_t largestReach;
    int32_t topLimit;
    int32_t bottomLimit;
    int32_t planeShift;  // b: the smallest plane offset, at most 0
    uint16_t flags;      // generation E: the planner flags (QomaPlannerFlags), cleared at page start
};

// Generation E's planner flags, set and cleared by the pass emitter.
enum QomaPlannerFlags : uint16_t {
    kQomaPlanCycleWait = 1,        // blank-row skipping waits for the rows of a cycle section
    kQomaPlanCycleContinue = 2,    // blank-row skipping continues its window after such a wait
    kQomaPlanGapAtFirstRow = 4,    // the colour/monochrome gap begins at row 0
};

struct QomaPass {
    int32_t headRow;
    int16_t phaseA;
    int16_t phaseB;
    int32_t parity;
    int32_t closingCounter;
    int32_t runInCounter;
    int32_t* rowOffsets;
    uint8_t* markings;
    int16_t* maskIndices;  // generation E: the mask-set record of each nozzle, -1 when none
};

struct QomaPassPlan {
    const int16_t* correction;
    const QomaCallbacks* callbacks;
    int32_t closingRow;
    const QomaWeaveTable* weave;
    int16_t planeOffsets[kQomaMaxPlanes];
    int16_t planeGroups[kQomaMaxPlanes];
    int32_t minPlane;
    int32_t maxPlane;
    int32_t currentRow;
    int32_t passNumber;
    int32_t restartShift;
    QomaPagePlan plan;
    int32_t bottomRow;
    QomaPass pass;
    uint32_t closingLengthOverride;
    int32_t arraysCapacity;  // nozzles the pass record's arrays hold
    QomaGeneration generation;
    int32_t planEnd;  // generation E: the closing row, computed at page start
};

int32_t PassPlan_New(const QomaCallbacks* callbacks, const int16_t* correction, const QomaModel* model,
                     QomaPassPlan** planner);
void PassPlan_Delete(QomaPassPlan* planner);
int32_t PassPlan_StartPage(QomaPassPlan* planner, int32_t lastPrintableRow, int32_t planeCount,
                           const uint8_t* colourCodes, int16_t planeSet, int32_t* firstHeadRow);
int32_t PassPlan_SelectEntry(QomaPassPlan* planner, int32_t slot, int32_t* headRow);
void PassPlan_EndPage(QomaPassPlan* planner);
int32_t PassPlan_CurrentRow(const QomaPassPlan* planner);
int32_t PassPlan_GetPass(QomaPassPlan* planner, int32_t plane, const QomaPass** pass, int32_t* nozzleCount,
                         int32_t* pitch);
int32_t PassPlan_NextPass(QomaPassPlan* planner, int32_t* headRow, bool* end);
int32_t PassPlan_Restart(QomaPassPlan* planner, int32_t slot, int32_t row, int32_t* headRow);
int32_t PassPlan_TailStart(QomaPassPlan* planner, int32_t* headRow, bool* flag);
// The closing window; generation E takes the closing row computed at page start and measures the head
// with `multiplier` times the nozzles of a plane.
int32_t PassPlan_TailWindow(QomaPassPlan* planner, int32_t* start, int32_t* length, int32_t multiplier = 1);
void PassPlan_SetLimits(QomaPassPlan* planner, int32_t top, int32_t bottom);
// Rows from the first to the last nozzle row of the head, with `multiplier` times the nozzles of a plane
// and the spread of the plane offsets; `negatedSpread` receives smallest - largest offset.
int32_t PassPlan_HeadSpan(const QomaPassPlan* planner, int32_t multiplier = 1, int32_t* negatedSpread = nullptr);
// The rows the line ring must hold: the head's span, or the reach of a weave entry's nozzles when that
// is larger.
int32_t PassPlan_RowsNeeded(const QomaPassPlan* planner, int32_t multiplier = 1);
int32_t PassPlan_MemorySize(QomaPassPlan* planner, int32_t bottomRow);
int32_t PassPlan_PlaneOffset(const QomaPassPlan* planner, int32_t plane);
int32_t PassPlan_PlaneGroup(const QomaPassPlan* planner, int32_t plane);
int32_t PassPlan_MinOffset(const QomaPassPlan* planner);
int32_t PassPlan_MaxOffsetPlane(const QomaPassPlan* planner);
int32_t PassPlan_InkRowOffset(const QomaPassPlan* planner, uint8_t colourCode);
int32_t PassPlan_Kind1Feed(const QomaPassPlan* planner);
int32_t PassPlan_CycleLength(const QomaPassPlan* planner, int32_t* length);
int32_t PassPlan_PassCount(const QomaPassPlan* planner);
bool PassPlan_HasKind0(const QomaPassPlan* planner);
bool PassPlan_HasKind2(const QomaPassPlan* planner);
bool PassPlan_EntryFlagA(const QomaPassPlan* planner);
bool PassPlan_EntryFlagB(const QomaPassPlan* planner);
bool PassPlan_HasFourthSlot(const QomaPassPlan* planner);

// Generation E.
void PassPlan_ComputePlanEnd(QomaPassPlan* planner);
int32_t PassPlan_PlanEnd(const QomaPassPlan* planner);
int32_t PassPlan_TailSpan(const QomaPassPlan* planner, int32_t multiplier);
int32_t PassPlan_MainStart(const QomaPassPlan* planner);
void PassPlan_SetFlag(QomaPassPlan* planner, uint16_t bit, bool on);
int32_t PassPlan_NozzlesPerPlane(const QomaPassPlan* planner);
int32_t PassPlan_RowPitch(const QomaPassPlan* planner);
// Feeds of the first main section of the first kept entry; 0 when none, -1 when slot 0 names no entry.
int32_t PassPlan_Kind1Length(const QomaPassPlan* planner);
int32_t PassPlan_Kind3Span(const QomaPassPlan* planner, int32_t step);
int32_t PassPlan_SectionStartRow(const QomaPassPlan* planner, int32_t step);
int32_t PassPlan_SectionEndRow(const QomaPassPlan* planner, int32_t step);
int32_t PassPlan_Part12Length(const QomaPassPlan* planner);

// The weave-pattern operations the planner is built from.
int32_t Weave_SelectPattern(QomaPassPlan* planner, int32_t slot);
int32_t Weave_BuildPlan(QomaPassPlan* planner, int32_t bottomRow, int32_t planeShift, bool buildTables);
void Weave_BuildRowMap(QomaPassPlan* planner, const QomaSection* runIn, const QomaSection* closing,
                       int32_t basePass, int32_t shift);
void Weave_PlanSections(QomaPassPlan* planner);
// Frees the page plan's tables, the section copy and the pass record's arrays.
void Weave_FreePlan(QomaPassPlan* planner);
// Computes pass n with plane offset o into the pass record; false when the plan holds no pass n.
bool Weave_PassRows(QomaPassPlan* planner, int32_t n, int32_t offset);
void Weave_ClearOutsideRows(QomaPassPlan* planner, int32_t offset);

// Pass i of a section: its head row, feed step and phases.
int32_t Weave_SectionRow(const QomaSection* section, int32_t i);
int32_t Weave_SectionStep(const QomaSection* section, int32_t i);
int32_t Weave_SectionPhaseA(const QomaSection* section, int32_t i);
int32_t Weave_SectionPhaseB(const QomaSection* section, int32_t i);
