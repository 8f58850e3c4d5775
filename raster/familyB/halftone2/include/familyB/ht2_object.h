#pragma once
// Family B's method-2 object: made from the text-configured engine's colour output, it walks a plan
// of method-2 resources (levels, dither matrix, phases, and with printer data the tagged parameters
// and the ink table), then expands each ink's 512 level triples into a wide table of one entry per
// 16-bit input. Per band it checks the band, builds the band's level tables from the ink curves and,
// on the 16-bit path, lays the input out in line rows for the drivers.

#include <cstddef>
#include <cstdint>

#include "engine/dispatch.h"
#include "engine/halftone_library.h"
#include "engine/ht2_object.h"
#include "engine/ht_support.h"
#include "engine/shift_register.h"
#include "familyB/cm_ic_engine.h"
#include "familyB/ht2_resources.h"

namespace familyB {

inline constexpr int32_t kHt2WideTableEntries = 65536;  // one per 16-bit input; 65408 on repeat 65407
inline constexpr int32_t kHt2ExpandedEntries = 65408;
inline constexpr int32_t kHt2PlanSteps = 9;
inline constexpr int32_t kHt2ErrorLead = 30;

enum Ht2BufferSlot : int32_t {
    kHt2ErrorRows = 0,
    kHt2Matrix = 1,
    kHt2LineBuffers = 2,
    kHt2CurveBuffer = 3,
    kHt2WideTables = 4,
    kHt2Transfer = 5,
};

enum Ht2ResourceKind : int32_t {
    kHt2KindLevels = 2,
    kHt2KindDither = 3,
    kHt2KindPhases = 4,
    kHt2KindTagged = 7,
    kHt2KindInkTable = 8,
    kHt2KindNone = 9
};

// One horizontal zone of a line.
struct Ht2KernelZone {
    int32_t start;
    int32_t end;
    int32_t length;
    int32_t flat;
};

// The transfer-table record made by the finalising call: inkCount x 256 words (entry i = i x 256)
// and the ink ids, with the word and record pointer the call was given.
struct Ht2Transfer {
    int32_t inkCount;
    int32_t inkIds[kHt2Inks];
    int32_t word;
    const void* record;
    int32_t tables[kHt2Inks][256];
};

struct Ht2Object {
    uint16_t* inkCurves;   // levels x channels values of the colour table, row-major
    uint16_t* bandLevels;  // the same layout, rewritten per band
    const CmIcOutput* colourTableRef;
    int32_t colourWord;
    int32_t ratioCode;  // Ht2RatioCode
    Ht2Dither dither;
    uint32_t errorRowsSize;
    int32_t* errorRowsBase;
    int32_t* errorRowA[kHt2Inks];  // first set (small-dot layer)
    int32_t* errorRowB[kHt2Inks];  // second set (medium-dot layer)
    int32_t ratioCurve[256];
    RandomState random;
    int32_t scratch[1024];
    int32_t inkCount;
    int32_t resourceStep;
    int32_t pixelFormat;  // 9 eight, 10 ten 16-bit input channels; else three-byte pixels
    int32_t lineWidth;
    int32_t paramWord;
    int32_t bitsPerDot;
    int32_t alignMask;
    int32_t needSecondLine;
    // Band fields, written by the band call.
    uint8_t* const* bandOut;
    const uint8_t* const* bandIn;
    int32_t bandArg;
    int32_t bitOffset;
    int32_t bandWidth;
    int32_t startColumn;
    int32_t lineCount;
    int32_t bandWord;
    int32_t bandWordPrevious;
    const uint8_t* bandLines[4];  // {line 0, line 1, line 0, line 1}
    int32_t halftoneMode;
    int32_t inkKernel[kHt2Inks];
    int32_t levelMode;
    HalftoneParam param;
    Ht2MinMax stats[2];
    Ht2MinMax bandHistory;  // read as line bounds 1 to 5 by HtLineZone
    HtBuffer buffers[20];
    uint32_t* lineBase;           // the bit-mask line (lineWidth / 32 + 1 words)
    int32_t* lineRows[kHt2Inks];  // lineWidth + 1 words each
    int32_t zoneWidths[4];        // left edge, left transition, right transition, right edge
    Ht2KernelZone zones[5];
    Ht2Levels levels;  // table A with its bases and table modes
    Ht2LevelTriple tableB[kHt2Inks][kHt2LevelEntries];
    Ht2LevelTriple tableC[kHt2Inks][kHt2LevelEntries];
    Ht2LevelTriple inkTarget[kHt2Inks];
    const Ht2LevelTriple (*currentLevels)[kHt2LevelEntries];
    Ht2LevelTriple* expanded[kHt2Inks];  // kHt2WideTableEntries triples an ink
    int32_t collapsed[kHt2Inks][kHt2LevelEntries];
    Ht2LevelTriple bandTables[kHt2Inks][768];
    uint16_t calibratedCurves[kHt2Inks][256];
    uint16_t inkCurves12[kHt2Inks][256];
    IcSettings colourSettings;
    int32_t hasCurves;  // a tagged level resource gave per-ink curves
    Ht2InkTables inkTables;
    int32_t resourcePlan[kHt2PlanSteps][2];  // {kind, resource number}
    Ht2Transfer* transfer;
    int32_t ramp[kHt2Inks][256];
    int32_t inkIds[kHt2Inks];
    MemHandle handle;
};

// The channel-to-table orders: kernel selectors, and the band levels.
inline constexpr int32_t kHt2KernelOrder[kHt2Inks] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9};
inline constexpr int32_t kHt2BandLevelOrder[kHt2Inks] = {1, 4, 2, 5, 3, 0, 6, 7, 8, 9};

int32_t Ht2New(const HalftoneParam* param, const CmOutput* const outputs[2], int32_t reserved,
               int32_t* nextResource, Ht2Object** object);
int32_t Ht2SetResource(Ht2Object* object, const uint8_t* block, size_t length, int32_t* nextResource);
int32_t Ht2Finalize(Ht2Object* object, int32_t value1, int32_t value2);
int32_t Ht2CheckBand(const Ht2Object& object);
int32_t Ht2PrepareLevels(Ht2Object* object);
int32_t Ht2PrepareInput(Ht2Object* object);
// Clears the error rows and reseeds the generator: after every page.
int32_t Ht2ResetPage(Ht2Object* object);
int32_t Ht2Delete(Ht2Object* object);

// Level table C from the ink table and the tagged parameters' targets (printer data given): each
// listed ink's slot is re-spread and `currentLevels` points at C; 768 for a target the ink table
// cannot give or amounts that do not rise.
int32_t Ht2BuildTableC(Ht2Object* object);

// The 512 triples into a wide table: entry 128 (s - 1) + i interpolates triples s - 1 and s; the
// entries from 65408 on repeat entry 65407.
void Ht2ExpandCurve(Ht2LevelTriple* wide, const Ht2LevelTriple triples[kHt2LevelEntries]);
// The default dither resource of a ratio code: 701 to 704 for codes 0 to 3, else -1.
int32_t Ht2DefaultDitherId(int32_t ditherId, int32_t ratioCode);

// The band call: stores the band, checks it, prepares the levels and runs the driver of the
// object's bits, ratio and ink count.
int32_t Ht2Halftone(Ht2Object* object, const HalftoneBand& band);

// The object as the library's method 2.
HalftoneMethodOps Ht2MethodOps();

}  // namespace familyB
