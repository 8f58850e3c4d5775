#pragma once
// The text-configured colour engine (colour engine 1, intent 7). Its output is one table of ink
// levels, 256 input levels by eight channels, built from its header table, a tagged colour table,
// and, when the printer's id rows are given, the ic_data block, a dot table and correction curves;
// the operator's tone adjustments, a total-ink limit, an id-driven correction, an ink scale and a
// fixed channel order are applied on the way. Method 2 copies the table.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/cm_ic_data.h"
#include "engine/halftone_library.h"
#include "engine/mem.h"

inline constexpr int32_t kCmIcColumns = 8;
inline constexpr int32_t kCmIcCalibrationWords = 823;
inline constexpr int32_t kCmIcFinished = -999;
inline constexpr int32_t kCmIcDataResource = 990;

// The colour-balance record ("ctcn") of a table of up to N channels.
template <int32_t N>
struct CmIcBalanceOf {
    int32_t codeCount;
    int32_t value;
    int32_t kind;
    int32_t type;         // 0, 1 or 2
    int32_t ranges[3][2];  // (maximum, minimum)
    int32_t points[N][4];
    int32_t curves[N][6];
    int32_t codes[N];
};
using CmIcBalance = CmIcBalanceOf<kCmIcColumns>;

// Words of the calibration record.
enum CmIcCalibrationWord : int32_t {
    kCalIdCount = 131,
    kCalCurveResource = 133,
    kCalInkSetName = 231,
    kCalMicroName = 235,
    kCalInkKind = 239,
    kCalAnyId = 240,
};

struct CmIcTable {
    int32_t sampleBits;
    uint32_t model;
    int32_t resolutions[2];
    int32_t media;
    int32_t firstResource;   // KVD-ID: method 2 starts with it
    int32_t ditherResource;  // yosk_dither
    int32_t inkd[19];        // six, the seventh twice, eleven; inkd[12] is the total-ink limit
    int32_t cdbg[2];
    uint32_t gamma;
    int32_t headerA;
    int32_t columns;  // N
    int32_t rows;     // M
    int32_t baseGamma;
    int32_t headerByte11;
    int32_t maxLevel;
    int32_t inputLevels[256];
    int32_t levelValue;
    int32_t channelCodes[kCmIcColumns];
    int32_t encd[5];
    CmIcBalance balance;
    uint16_t levels[256][kCmIcColumns];
    uint16_t work[256][kCmIcColumns];
    int32_t calibration[kCmIcCalibrationWords];
};

inline constexpr int32_t kCmIcInkLimitIndex = 12;

struct CmIcDotEntry {
    int32_t small;
    int32_t medium;
    int32_t large;
};
// A dot table of three dot-size amounts per level, 512 levels.
struct CmIcDotTable {
    CmIcDotEntry entries[512];
};

struct CmIcPrinterIds {
    int32_t valueCount;
    int32_t rowCount;  // at most 5
    int32_t code;
    int32_t rows[5][20];
};

struct CmIcHeaderRow {
    int32_t cmmId = -1;
    int32_t inkId = -1;
    int32_t kvdId = -1;
    int32_t yoskDither = -1;
    int32_t yoskVinfo = -1;
    int32_t halftone = -1;
    int32_t media = -1;
    int32_t docType = -1;
    int32_t hRes = -1;
    int32_t vRes = -1;
    int32_t subType = -1;
    int32_t outBit = -1;
    char inkSet[16] = {};
    char micro[16] = {};
};

struct CmIcEngine {
    int32_t headerVersion;
    int32_t media;
    int32_t documentType;
    int32_t cmSubType;
    int32_t inkScale;  // 1/1024
    int32_t cmmId;
    int32_t inkId;
    int32_t kvdId;
    int32_t yoskDither;
    int32_t state;  // 1 to 5, -999 when finished
    int32_t dotWeights[3];
    int32_t printerIdsGiven;
    CmIcPrinterIds printerIds;
    CmIcTable table;
    // The halftone parameter fields the engine reads.
    int32_t hRes;
    int32_t vRes;
    int32_t mode;
    int32_t outputBits;
    int32_t inputKind;
    int32_t inkKind;
    int32_t lineWidth;
    int32_t paramWord52;
    int32_t replicationMode;
    CmIcHeaderRow row;
    IcDataRecord icData;
    CmAdjustParam adjust;
    CmIcDotTable dotTables[kCmIcColumns];
    char inkSetName[16];
    char microName[16];
    const CmOptionList* options;
    double ramp[256];
    MemHandle handle;
};

int32_t CmIcNew(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved, int32_t* firstResource,
                CmIcEngine** engine);
int32_t CmIcSetResource(CmIcEngine* engine, const uint8_t* block, size_t length, int32_t* nextResource);
CmIcTable* CmIcGetOutput(CmIcEngine* engine);
int32_t CmIcDelete(CmIcEngine* engine);
int32_t CmIcGetMemorySize(const CmIcEngine* engine);
// The adjustment ranges: the balance pair within radius 75, gamma above 0, strengths -25 to 25,
// density -50 to 0, the scale flag 0 or 1.
bool CmIcAdjustInRange(const CmAdjustParam& adjust);
// levels[i] = levels[i] x scale / 1024, rounded, at most 65280.
void CmIcScaleLevels(uint16_t* levels, int32_t scale, int32_t count);

// The pieces of the resource steps.
// Reads the header table and selects the row for the engine's job.
int32_t CmIcReadHeaderTable(CmIcEngine* engine, const uint8_t* text, size_t length);

// How a header table is read where engines differ: the longest list name and media name, whether a
// list may carry one name more than it matches (ignored) or refuses it, whether names must be plain
// ASCII, whether an ink_set column in the first position is checked against OUT_BIT too, and which
// of KVD-ID and cKVD-ID counts when both are given.
struct CmIcHeaderRules {
    size_t maxListName = 31;
    size_t maxMediaName = 31;
    bool oneSpareName = true;
    bool asciiNames = false;
    bool inkSetFirstChecked = false;
    bool firstLevelColumnWins = false;
};
// What a row must match.
struct CmIcHeaderKeys {
    int32_t halftoneMode;
    int32_t media;
    int32_t subType;
    int32_t hRes;
    int32_t vRes;
    int32_t outputBits;
};
// Reads the text and gives the first row that matches the keys with a CMM-ID above 0: 0, or 768 for
// a format fault or no such row.
int32_t CmIcSelectHeaderRow(const CmIcHeaderRules& rules, const CmIcHeaderKeys& keys, const uint8_t* text,
                            size_t length, int32_t* version, CmIcHeaderRow* row);
// CmIcReadHeaderTable under another engine's header rules.
int32_t CmIcReadHeaderTableWith(const CmIcHeaderRules& rules, CmIcEngine* engine, const uint8_t* text,
                                size_t length);
// Reads the tagged colour-table block into the output record.
int32_t CmIcReadColourTable(CmIcTable* table, const uint8_t* block, size_t length);
int32_t CmIcReadOptions(CmIcEngine* engine, int32_t* next);
// How an engine reads the printer's id rows of option 512: the values a row may hold, what a value the
// row does not give reads as, and the status of a row longer than its buffer or of a row beyond the
// fifth. The engine's own rule: 20 characters with "CW:" and the code, so 16 values; 0; 512.
struct CmIcRowRules {
    int32_t maxValues = 16;
    int32_t missingValue = 0;
    int32_t overflowStatus = 512;
};
// Reads the rows of option 512; when the option gives its length, nothing past it is read (a row
// that runs past the end is a bad list, 512).
int32_t CmIcReadRows(const CmIcRowRules& rules, const CmOption& option, CmIcPrinterIds* rows);
// The option step on an option list: the ink scale (option 768, 128 to 8192, else 512), the
// calibration ids of option 514, or else the printer's id rows of option 512; the next resource is
// 990 after rows and -1 otherwise. CmIcReadOptions runs it on the engine's own fields.
int32_t CmIcReadOptionsWith(const CmIcRowRules& rules, const CmOptionList* options, CmIcEngine* engine,
                            CmIcPrinterIds* rows, int32_t* inkScale, int32_t* next);
// The tone ramp from the adjustments; true when any step applied.
bool CmIcMakeToneRamp(const CmAdjustParam& adjust, int32_t baseGamma, double ramp[256]);
void CmIcResampleLevels(CmIcTable* table, const double ramp[256]);
int32_t CmIcColourBalance(CmIcTable* table, const CmAdjustParam& adjust);
// The three balance offsets of (a, b), clamped to -75..75.
void CmIcBalanceOffsets(int32_t a, int32_t b, double offsets[3]);
void CmIcInkLimit(CmIcTable* table);
int32_t CmIcReadIcData(CmIcEngine* engine, const uint8_t* block, size_t length);
// The dot table (level-table block forms 3 and 4) read into channel slots; one reader for this
// engine and for method 2, whose rules differ: method 2 takes form 3 in its direct 512-entry form
// only, rescales every value to 4080 a full dot, takes each form-4 channel's own weights, and makes a
// ninth slot from a black channel without small dots.
inline constexpr int32_t kCmDotSlots = 9;
struct CmDotTableSet {
    CmIcDotTable tables[kCmDotSlots];
    int32_t weights[kCmDotSlots][3];
    int32_t slotsFilled;        // 8, or 9 with the ninth slot
    int32_t blackWithoutSmall;  // method 2: slot 8 was made from slot 0
};
enum class CmDotTableRules { kTextEngine, kMethod2 };
int32_t CmReadDotTableSet(CmDotTableRules rules, int32_t inkKind, const uint8_t* block, size_t length,
                          CmDotTableSet* out);
// One channel of a form-4 dot table: its ink id, whether it has small dots, its 512 entries (on
// method 2's scale under the method-2 rules) and its weights / 10 (method 2: the channel's own, the
// text engine: the table's shared ones).
struct CmDotChannel {
    int32_t ink;
    bool hasSmall;
    const CmIcDotEntry* entries;
    int32_t weights[3];
};
// Walks the channels of a form-4 dot table, checking the table and each channel before `take` sees
// it: 0, 768 for a bad table, or the first status `take` returns.
int32_t CmReadDotChannels(CmDotTableRules rules, const uint8_t* block, size_t length,
                          const std::function<int32_t(const CmDotChannel&)>& take);
// The slot of an ink id (0-3: 0-3; 4, 8: 4; 5, 9: 5; 6, 7, 10: 6; 11: 7), or -1.
int32_t CmDotSlotOfInk(int32_t ink);
// The engine's reading: the one weight triple serves every slot.
int32_t CmIcReadDotTable(CmIcDotTable tables[kCmIcColumns], int32_t weights[3], int32_t inkKind,
                         const uint8_t* block, size_t length);
int32_t CmIcApplyIdCorrection(CmIcEngine* engine, const uint8_t* curves, size_t length);
int32_t CmIcFinish(CmIcEngine* engine);

// The text steps of the resource sequence: the header table (state 1), the option step of the colour
// table (state 2) and the ic_data block (state 3). An engine built on this one installs its own
// readers; by default they are the ones above.
struct CmIcTextSteps {
    int32_t (*readHeader)(CmIcEngine* engine, const uint8_t* text, size_t length) = CmIcReadHeaderTable;
    int32_t (*readOptions)(CmIcEngine* engine, int32_t* next) = CmIcReadOptions;
    int32_t (*readIcData)(CmIcEngine* engine, const uint8_t* block, size_t length) = CmIcReadIcData;
};
extern CmIcTextSteps gCmIcTextSteps;
void CmIcInstallTextSteps(const CmIcTextSteps& steps);

// The engine's entry in the library's dispatch table.
int32_t CmIcCreateOp(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved, int32_t* firstResource,
                     void** engine);
int32_t CmIcSetResourceOp(void* engine, const uint8_t* block, size_t length, int32_t* nextResource);
void* CmIcOutputOp(void* engine);
int32_t CmIcDeleteOp(void* engine);
int32_t CmIcUnlockOp(void* engine);
int32_t CmIcLockOp(void* engine);
int32_t CmIcMemorySizeOp(void* engine);
