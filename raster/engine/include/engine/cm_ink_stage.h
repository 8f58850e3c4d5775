#pragma once
// The ink-conversion stage of the lookup-table engine: the printer's per-channel id values (option
// 512, code characters of option 513) are compared with reference values from a conversion block,
// and each channel's grid values are remapped through a correction curve chosen by the difference.

#include <cstddef>
#include <cstdint>

#include "engine/mem.h"

struct CmLutEngine;
struct CmTable;
struct CmLevelTable;

inline constexpr int32_t kCmInkMaxValues = 20;
inline constexpr int32_t kCmInkMaxRows = 4;

struct CmInkRows {
    int32_t length;  // values a row
    int32_t rows;
    int32_t values[kCmInkMaxRows][kCmInkMaxValues];
};

struct CmInkStage {
    MemHandle self;
    int32_t state;  // 1 channel order, 2 conversion block, 3 header table, 4 rank tables, 10 apply
    CmLutEngine* engine;
    CmTable* table;
    int32_t modeByte;
    uint8_t channelOrder[kCmInkMaxValues];
    CmInkRows ids;  // option 512
    CmInkRows current;
    CmInkRows tagIds;  // id rows of the tag text
    CmInkRows reference;
    int32_t rank[kCmInkMaxValues][256];
    int32_t rates[3];
    int32_t mode;  // 1 single or binary form, 2 dual, 3 kvdrate2, 4 kvdrate
    int32_t pairing;
    int32_t pairCount;
    uint8_t pairs[kCmInkMaxValues][2];
    uint8_t* maps;  // W x 256, held by the colour table
    int32_t fidRow;
    char codes[5];
    int32_t fid[5];
    int32_t step;
    int32_t noChangeRange;
    int32_t lowest;
    int32_t upperLimit;
    int32_t lowerLimit;
    int32_t acceptedConversion;
};

// Reads options 512 and 513 and allocates the stage: 0 with the first resource (980), or -1 when the
// options ask for nothing; 257, 258 from the memory manager.
int32_t CmInkStageNew(CmLutEngine* engine, int32_t* firstResource, CmInkStage** stage);
// One step of the stage's sequence; next -1 ends it.
int32_t CmInkStageSetResource(CmInkStage* stage, const uint8_t* block, size_t length, int32_t* next);
// Builds the channel maps from the curve table and remaps the grid and the secondary table.
int32_t CmInkApply(CmInkStage* stage, const uint8_t* curves, size_t length, CmTable* table);
int32_t CmInkStageFree(CmInkStage* stage);

// The tag-text form of the conversion block (after "zzzz"): 0 or 768.
int32_t CmInkReadTagText(CmInkStage* stage, const char* text, size_t length);
