#pragma once
// The halftone library: colour objects (CmNew ... CmDelete) read the colour resources and produce a
// colour table; halftone objects (HalftoneNew ... HalftoneDelete) take one or two colour tables and
// the halftone resources and turn bands of input lines into dot lines. Calling order: MemInit once
// per job; CmNew, CmSetResource until the next number is -1, CmGetOutput; HalftoneNew,
// HalftoneSetResource likewise; Halftone once per band; HalftoneDelete, then CmDelete.
//
// Resource blocks are handed over whole with their length; the library keeps nothing of a block
// after the call.

#include <cstddef>
#include <cstdint>

#include "engine/status.h"

// The halftone parameter record the front end fills; twenty 32-bit fields.
struct HalftoneParam {
    int32_t mode;        // 1 or 3
    int32_t subMode;     // halftone sub-type
    int32_t inputKind;   // input layout: 0, 1, 2, 3, 7 colour; 4, 6, 8, 9 ink channels
    int32_t inkSetType;  // ink kind 0-11; 0 and 5 select method 0
    int32_t hRes;        // dots per inch
    int32_t vRes;
    int32_t outputBits;       // 1 or 2 bits per dot
    int32_t replicationMode;  // horizontal conversion: 0, 1, 3, 7, 15 or -1
    int32_t secondOutput;     // vertical conversion 0 or 1
    int32_t lineCapacity;     // longest line a band call may address, in pixels
    int32_t edgeValue;
    int32_t recordVersion;  // 0x50000 from the front end
    int32_t word12;
    int32_t paramWord52;  // output line count
    int32_t borderFlag;
    int32_t borderNumbers[4];
    int32_t extraResource;  // non-zero: method 1 takes one further resource after its matrix
};
static_assert(sizeof(HalftoneParam) == 80);

// An option of the colour-option list: its code, its data and the number of bytes at data, so that an
// engine never reads past what the caller holds (0: the caller gave no bytes).
struct CmOption {
    int32_t code;
    const void* data;
    size_t length = 0;
};
struct CmOptionList {
    int32_t count;
    const CmOption* entries;
};
// The operator's tone adjustments for the text-configured engine; the front end's defaults are
// 0, 0, 220 and six zeros.
struct CmAdjustParam {
    int32_t balanceA;     // a, b: a point within radius 75
    int32_t balanceB;
    int32_t gamma;        // x 100, above 0
    int32_t midTone;      // strengths -25 to 25
    int32_t contrast;
    int32_t lowRange;
    int32_t highRange;
    int32_t density;      // -50 to 0
    int32_t scaleFlag;    // 0 or 1
};

// The colour parameter record, one per colour table. Intent 7 selects the text-configured engine.
struct CmParam {
    int32_t reserved;
    int32_t brightness;
    int32_t contrast;
    int32_t saturation;
    int32_t redAdjust;
    int32_t greenAdjust;
    int32_t blueAdjust;
    int32_t cmSubType;
    int32_t mediaKind;
    int32_t cmKind;
    int32_t intent;
    int32_t blackInkPercent;
    int32_t word48;
    int32_t word52;
    const CmOptionList* optionList;
    CmAdjustParam* adjustment;
};

inline constexpr int32_t kCmIntentTextConfigured = 7;
inline constexpr int32_t kCmEngineLookupTable = 0;
inline constexpr int32_t kCmEngineTextConfigured = 1;
inline constexpr int32_t kNoResource = -1;

// What CmGetOutput names: the engine flag and the engine's current output table.
struct CmOutput {
    int32_t engineFlag;
    void* colourTable;
};

struct CmObject;
struct HalftoneObject;

// The band of the call after this one, named to this call (HalftoneBesideNext) so that the library may
// convert its input while this band's dots are made. Its input lines must keep their pixels until
// that call; a next call with other arguments has its input converted again, so the dots never change.
struct HalftoneNextInput {
    const uint8_t* const* input;
    int32_t bitOffset;
    int32_t pixelCount;
    int32_t startPixel;
    int32_t lineCount;
};

extern "C" {

int32_t CmNew(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved, int32_t* firstResource,
              CmObject** object);
int32_t CmSetResource(CmObject* object, const void* block, size_t length, int32_t* nextResource);
CmOutput* CmGetOutput(CmObject* object);
int32_t CmDelete(CmObject* object);
int32_t CmUnlockOutput(CmObject* object);
int32_t CmLockOutput(CmObject* object);
int32_t CmGetMemorySize(CmObject* object);

int32_t HalftoneNew(const HalftoneParam* param, CmOutput* const outputs[2], int32_t reserved,
                    int32_t* firstResource, HalftoneObject** object);
int32_t HalftoneSetResource(HalftoneObject* object, const void* block, size_t length, int32_t* nextResource);
int32_t Halftone(HalftoneObject* object, const uint8_t* const* input, uint8_t* const* output,
                 int32_t planePitch, int32_t bitOffset, int32_t pixelCount, int32_t startPixel,
                 int32_t lineCount, int32_t lineNumber, int32_t reserved1, int32_t reserved2);
// Halftone with the next band's input named: the same dots and the same random draws as Halftone.
int32_t HalftoneBesideNext(HalftoneObject* object, const uint8_t* const* input, uint8_t* const* output,
                           int32_t planePitch, int32_t bitOffset, int32_t pixelCount, int32_t startPixel,
                           int32_t lineCount, int32_t lineNumber, const HalftoneNextInput* next);
int32_t HalftoneDelete(HalftoneObject* object);
int32_t HalftoneUnlock(HalftoneObject* object);
int32_t HalftoneLock(HalftoneObject* object);
int32_t HalftoneGetMemorySize(HalftoneObject* object);
int32_t HalftoneResetRandom(HalftoneObject* object);
void* HalftoneGetInfo(HalftoneObject* object, int32_t* length);
int32_t HalftoneNewFromResource(HalftoneObject** object, const void* info, size_t length);
int32_t HalftoneSetBand(HalftoneObject* object, int32_t hRes, int32_t vRes, int32_t replicationMode,
                        int32_t reserved1, int32_t lineCapacity, int32_t mode, int32_t reserved2,
                        int32_t inputKind);
int32_t HalftoneSetOption(HalftoneObject* object, int32_t option1, int32_t option2);
// The finishing call after the last halftone resource, with the two finishing values of the engine's
// parameters: 0 for a null object, 1 for an unknown method, else the method's own result.
int32_t HalftoneFinalize(HalftoneObject* object, int32_t value1, int32_t value2);

}  // extern "C"
