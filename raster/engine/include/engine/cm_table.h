#pragma once
// The colour table of the lookup-table colour engine: a 3-D (or 4-D) grid of 8-bit ink amounts indexed
// by 8-bit input colour, its breakpoints, the black-axis curve, an optional 16-bit secondary table and
// the level-table record of the halftone side. CmGetOutput names it; halftone methods 0 and 1 copy it.

#include <cstddef>
#include <cstdint>

#include "engine/level_table.h"
#include "engine/mem.h"

// Option codes of the colour-option list that the lookup-table engine reads.
enum CmOptionCode : int32_t {
    kCmOptionGamma = 1,             // 32-bit gamma x 100
    kCmOptionToneCurve = 256,       // 768-byte R, G, B tone table ("PELO" data: at the offset at byte 100)
    kCmOptionFirstLut = 272,        // first byte: enable the first input LUT
    kCmOptionFirstLutOffset = 288,  // first byte: which offset of the header table's list
    kCmOptionInkIds = 512,          // ink-conversion id rows
    kCmOptionIdCodes = 513,         // ink-conversion code characters
    kCmOptionPrinterCalib = 514,    // printer calibration values
    kCmOptionCalibFile = 560,       // the main program's calibration file, its bytes and length
    kCmOptionDuty = 768,            // 32-bit duty factor, 1024 = unity
    kCmOptionClearOff = 1024,       // one byte: 1 clears the channel of ink code 10
};

// The first option of that code in the parameter record's list, or null; the first form gives its data.
struct CmParam;
struct CmOption;
const void* CmGetOption(const CmParam* param, int32_t code);
const CmOption* CmFindOption(const CmParam* param, int32_t code);

inline constexpr int32_t kCmMaxChannels = 16;
inline constexpr int32_t kCmMaxGridSize = 64;
inline constexpr int32_t kCmCalMaxChannels = 12;

// The 16-bit secondary table (tag "egry"): entries x columns values, one row per key byte.
struct CmSecondaryTable {
    int32_t kind;  // 8 + fraction bits of the values
    int32_t entryCount;
    int32_t columnCount;
    int32_t keyValue;
    int32_t scaleFlag;  // 1: values clamp at 255, 0: at 4079
    uint8_t keys[255];
    MemHandle valuesHandle;
    uint16_t* values;
};

// Calibration tables composed with the tone maps of the level table.
struct CmCalTable {
    int32_t channelCount;
    int32_t fractionBits;  // 4 for the calibration file, 8 for the calibration stage
    int32_t inkCodes[kCmCalMaxChannels];
    int32_t tables[kCmCalMaxChannels][256];
};

struct CmTable {
    int32_t tableType;  // 1-10 or 32
    int32_t channelCount;
    int32_t compositeGray;  // 0: the neutral axis prints with black alone
    int32_t fixedValues[4];
    int32_t dotGainStart;  // s
    int32_t dotGainEnd;    // e
    uint8_t inkCodes[kCmMaxChannels];
    int32_t gridSizes[4];  // axis 4 is 1 for a 3-D table
    uint8_t breakpoints[4][kCmMaxGridSize];
    uint8_t blackCurve[256];
    uint8_t* grid;  // axis 1 outermost, channels innermost
    MemHandle gridHandle;
    int32_t rowNumber;
    int32_t htId;
    int32_t levelTableNumber;
    int32_t bKvdId;
    int32_t upper;
    int32_t lower;
    int32_t left;
    int32_t right;
    int32_t colourOrGrayValue;
    int32_t scaleMode;
    int32_t encodingValues[2];
    int32_t reserved[2];
    uint8_t* extraBlock;  // the fixed-header form's extra block (method 0's tone record)
    MemHandle extraHandle;
    int32_t extraLength;
    MemHandle self;
    MemHandle secondaryHandle;
    CmSecondaryTable* secondary;
    int16_t headerVersion;
    int32_t calibrated;  // 1 when the calibration file was applied
    CmCalTable* calibration;
    MemHandle calibrationHandle;
    MemHandle furtherHandle;
    CmLevelTable levelTable;
    int32_t yoskDither;
    int32_t yoskExtbl;
    int32_t yoskVinfo;
    int32_t yoskTmp;
    int32_t curveCount;
    int32_t curvePresent;
    int32_t curve[64];
};

// Bytes of one grid: the product of the four sizes times the channel count.
inline size_t CmGridBytes(const CmTable& table) {
    return static_cast<size_t>(table.gridSizes[0]) * table.gridSizes[1] * table.gridSizes[2] *
           table.gridSizes[3] * table.channelCount;
}
