#pragma once
// The lookup-table colour engine's record and the steps its resource sequence is made of. The record
// lives in a block of the memory manager, zero-filled at creation, so it holds only plain fields.

#include <cstddef>
#include <cstdint>

#include "engine/cm_lut.h"
#include "engine/cm_profile.h"
#include "engine/cm_table.h"
#include "engine/halftone_library.h"
#include "engine/mem.h"

// An input LUT: a 3-in grid whose first three outputs replace the three components.
struct CmInputLut {
    MemHandle gridHandle;
    uint8_t* grid;
    int32_t outputs;
    int32_t sizes[3];
    uint8_t breakpoints[3][kCmMaxGridSize];
};

// Steps of the resource sequence.
enum CmLutStep : int32_t {
    kCmStepHeader = 0,
    kCmStepFirstLut = 2,
    kCmStepSecondLut = 3,
    kCmStepMatrix = 4,
    kCmStepProfile = 5,
    kCmStepColourTable = 6,
    kCmStepLevelTable = 7,
    kCmStepStage = 8,
    kCmStepDone = 100,
};

struct CmLutEngine {
    MemHandle self;
    CmLutProfile family;  // the family's differences, taken at creation
    CmParam cmParam;
    HalftoneParam param;
    int32_t step;
    CmTable* table;
    MemHandle tableHandle;
    uint8_t* colourGray;  // channels bytes per grid step of axis 1
    MemHandle colourGrayHandle;
    int32_t kindCode;
    int32_t tableKind;   // kind byte of the colour table
    int32_t blackIndex;  // -1: none
    int32_t pixelStep;
    int32_t positions[3];
    int32_t maxExcess[4];
    int32_t minExcess[3];
    int32_t shift[3];
    int32_t saturationBoost;
    int32_t headerVersion;
    uint8_t grayCurve[256];
    int32_t grayCurvePresent;
    int32_t thousandsBase;
    int32_t gamma;  // the table's gamma x 100
    int32_t tableMatrix[9];
    int32_t matrixRead;
    int32_t blockGamma;
    int32_t blockMatrix[9];
    // The selected header row.
    int32_t stageColumn;
    int32_t firstInputLut;
    int32_t secondInputLut;
    int32_t matrixBlock;
    int32_t sourceProfile;
    int32_t offsetCount;
    int32_t offsets[3];
    char inkSet[16];
    char micro[16];
    CmInputLut* inputLuts[2];
    MemHandle inputLutHandles[2];
    int32_t inputLutRead[2];
    uint8_t blackTable[kCmMaxGridSize];  // black amount of each neutral grid step
    int32_t blackTablePresent;
    int32_t tagged;               // the colour table came in the tagged form
    struct CmInkStage* inkStage;  // the post-LUT stage while it reads its resources
    struct CmCalStage* calStage;
    CmProfile* profile;  // the source profile, when the row names one
    MemHandle profileHandle;
};

// The colour table (step 6): reads either form and composes the adjustments into the grid.
int32_t CmLutReadColourTable(CmLutEngine* engine, const uint8_t* block, size_t length);
// An input LUT block (steps 2 and 3).
int32_t CmLutReadInputLut(CmInputLut* lut, const uint8_t* block, size_t length);
// The matrix block (step 4).
int32_t CmLutReadMatrixBlock(CmLutEngine* engine, const uint8_t* block, size_t length);
// A work copy of the colour table's grid, released when it goes out of scope.
struct CmWorkCopy {
    MemHandle handle{};
    uint8_t* cells = nullptr;
    CmWorkCopy() = default;
    CmWorkCopy(const CmWorkCopy&) = delete;
    CmWorkCopy& operator=(const CmWorkCopy&) = delete;
    ~CmWorkCopy();
};
int32_t CmCopyGrid(const CmTable& table, CmWorkCopy* copy);
// Frees the secondary table and its record.
void CmDropSecondary(CmTable* table);

// The source profile's pass over the colour table (after the black-axis steps): 0 or a status.
int32_t CmLutProfilePass(CmLutEngine* engine);
// The finishing steps once the sequence has ended: table type, option 768, option 1024, black curve.
int32_t CmLutFinish(CmLutEngine* engine);

// A tag of a tagged block: the offset of its data (the tag copy, then the payload); the later
// entry of a repeated tag wins. False when the block has no such tag.
bool CmFindTag(const uint8_t* block, size_t length, const char tag[4], size_t* offset);
// Visits the directory entries in order: visit(tag, offset).
template <typename Visit>
bool CmForEachTag(const uint8_t* block, size_t length, Visit visit);

// A breakpoint list this engine can interpolate through: 0 first, 255 last, strictly rising.
bool CmValidBreakpoints(const uint8_t* list, int32_t count);
// The grid of the colour table as an interpolation view.
struct CmGridView;
void CmTableView(const CmTable& table, const uint8_t* cells, CmGridView* view);

#include "cm_tags.h"
