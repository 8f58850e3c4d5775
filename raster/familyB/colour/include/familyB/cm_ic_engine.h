#pragma once
// The family-B text-configured colour engine: a key-table text block selects, for the job, the
// numbers of the tagged colour block and of the method-2 resources; the tagged block (versions 5000
// and 5100) gives the ink data, a colour table of up to ten channels and the colour-balance record.
// The job's options (level scale, calibration file, printer data) and the operator's adjustments
// then shape the table, which a method-2 halftone object takes as its colour output. The text
// reader, row selection, tagged-record readers, tone ramp, balance and ink limit are the engine
// core's, read with this family's rules.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/cm_ic.h"
#include "engine/dispatch.h"
#include "engine/halftone_library.h"
#include "engine/mem.h"

namespace familyB {

inline constexpr int32_t kIcChannels = 10;
inline constexpr int32_t kIcInkdSlots = 25;  // slot s (1 to 25) at index s - 1
inline constexpr int32_t kIcInkLimitSlot = 13;
inline constexpr int32_t kIcDefaultScale = 1024;

// How the key table is read: names of up to 11 characters (49 for media), plain ASCII, no spare
// names; an ink_set column anywhere must follow OUT_BIT; the first of KVD-ID and cKVD-ID counts.
inline constexpr CmIcHeaderRules kCmIcHeaderRules{.maxListName = 11,
                                                  .maxMediaName = 49,
                                                  .oneSpareName = false,
                                                  .asciiNames = true,
                                                  .inkSetFirstChecked = true,
                                                  .firstLevelColumnWins = true};

enum IcCalibrationMode : int32_t { kIcNoCalibration = 0, kIcPrinterData = 1, kIcCalibrationFile = 2 };

// What the engine hands to method 2 beside the colour table.
struct IcSettings {
    const uint8_t* printerData;  // option 514, from its count byte on
    int32_t printerDataCount;
    int32_t inkTableId;          // the method-2 ink-table resource (INK-ID)
    int32_t triples[32][3];      // -1 until the method-2 kind-7 resource fills them
    uint8_t tableBytes[384];     // 0xFF until then
    int32_t tableCodes[32];      // 255 until then
    char inkSetName[12];
    char microName[12];
    int32_t inkSetType;
    int32_t bitsPerDot;
    int32_t calibrationMode;  // IcCalibrationMode
    int32_t componentCount;   // the kind-7 table layout
    int32_t tableLength;
    int32_t tablePositions[kIcChannels][3];
    int32_t hasPrinterData;  // -1 before the options are read, then 0 or 1
};

// The colour output. The colour table holds `rows` input levels (the text's `levels`) by `columns`
// channels (its `channels`), row r and channel c at levels[r][c].
struct CmIcOutput {
    int32_t word;
    int32_t kvdId;
    int32_t ditherId;
    int32_t phaseId;
    int32_t inkd[kIcInkdSlots];
    // "abwp"
    int32_t headerA;
    int32_t columns;
    int32_t levelValue;
    int32_t rows;
    int32_t baseGamma;
    int32_t headerByte11;
    int32_t maxLevel;  // 4080, 4095, 255 or 65280
    int32_t inputLevels[256];
    int32_t channelCodes[kIcChannels];  // 255 for none
    CmIcBalanceOf<kIcChannels> balance;  // "ctcn"
    uint16_t levels[256][kIcChannels];
    uint16_t work[256][kIcChannels];
    IcSettings settings;
    uint16_t inkCurves12[kIcChannels][256];  // i x 16 unless a calibration file replaces them
};

struct CmIcEngine {
    int32_t textVersion;
    int32_t mediaKey;
    int32_t engineKind;
    int32_t subTypeKey;
    int32_t levelScale;  // 1/1024
    int32_t cmmId;
    int32_t inkId;
    int32_t kvdId;
    int32_t ditherId;
    int32_t phaseId;
    int32_t state;  // 1 text block, 2 tagged block, 3 done, 0 failed
    CmIcOutput output;
    HalftoneParam param;
    CmIcHeaderRow row;
    CmAdjustParam adjust;
    char inkSetName[16];
    char microName[16];
    const CmOptionList* options;
    double ramp[256];
    MemHandle handle;
};

int32_t CmIcNew(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved, int32_t* nextResource,
                CmIcEngine** engine);
int32_t CmIcSetResource(CmIcEngine* engine, const uint8_t* block, size_t length, int32_t* nextResource);
CmIcOutput* CmIcGetOutput(CmIcEngine* engine);
int32_t CmIcDelete(CmIcEngine* engine);

// The number rule of the text: every character but '-' is a digit (code - 48); a '-' negates.
int32_t CmTokenToInt(const std::string& token);

// The pieces of the tagged-block step, in order.
int32_t CmIcReadTaggedBlock(CmIcOutput* output, const uint8_t* block, size_t length);
int32_t CmIcReadOptions(CmIcEngine* engine);
int32_t CmIcShapeTable(CmIcEngine* engine);

// The engine as the library's text-configured colour engine.
ColourEngineOps CmIcEngineOps();

}  // namespace familyB
