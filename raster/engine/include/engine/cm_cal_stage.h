#pragma once
// The printer-calibration stage of the lookup-table engine (option 514): per-patch values measured
// or stored in the printer, an index resource (991) that says which values belong to which ink and
// dot size, and a curve resource that turns them into correction factors. The factors, weighted by
// the dot-size amounts of the level table, move each ink's tone map.

#include <cstddef>
#include <cstdint>

#include "engine/cm_lut_profile.h"
#include "engine/cm_table.h"
#include "engine/mem.h"

struct CmLutEngine;

inline constexpr int32_t kCmCalMaxRows = 6;
inline constexpr int32_t kCmCalMaxColumns = 6;
inline constexpr int32_t kCmCalMaxLevels = 15;

struct CmCalStage {
    MemHandle self;
    int32_t state;  // 1 index, 2 curves
    CmLutEngine* engine;
    int32_t inkKind;
    int32_t outputBits;
    int32_t valueCount;
    int32_t values[kCmCalMaxValues];
    int32_t channelCount;
    int32_t inkCodes[kCmCalMaxChannels];
    int32_t rows;
    int32_t columns;
    int32_t chosenRow;
    // cells[column][channel]: the averaged value of the chosen row (format 2: one column per level).
    int32_t cells[kCmCalMaxLevels][kCmCalMaxChannels];
    int32_t channelColumns[kCmCalMaxChannels];
};

// Set-up from the option's `length` bytes (byte 1 = n + 1, the n values from byte 3): -1 in
// firstResource and no stage when the values are all 0 or the bytes hold fewer than n + 3 (values the
// engine cannot hold leave the job uncalibrated); 512 when the header row has no Micro name.
int32_t CmCalStageNew(CmLutEngine* engine, const uint8_t* printerValues, size_t length, int32_t* firstResource,
                      CmCalStage** stage);
int32_t CmCalStageSetResource(CmCalStage* stage, const uint8_t* block, size_t length, int32_t* next);
int32_t CmCalStageFree(CmCalStage* stage);

// Whether a single curve serves both amounts of the two-amount level tables: every table must
// carry one or two amounts a level, or (everyTable) exactly two.
bool CmCalWidenLevels(const CmLevelTable& levels, bool everyTable);
// The new tone-map value of a corrected amount within a rising reference curve of 256 levels.
int32_t CmCalPositionInCurve(const double reference[256], double corrected);
