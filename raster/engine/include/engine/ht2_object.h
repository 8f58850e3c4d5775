#pragma once
// The method-2 object: made from the text-configured engine's output table, it reads its dot
// tables, dither matrix and optional calibration, derives the tables the kernel sets read, checks
// each band and hands it to the kernel set of its bits and resolution ratio. One declaration for the
// engine core and every method-2 kernel set; the kernel sets live above the engine and are installed
// by the program that links them.

#include <cstddef>
#include <cstdint>

#include "engine/cm_ic.h"
#include "engine/dispatch.h"
#include "engine/halftone_library.h"
#include "engine/ht_support.h"
#include "engine/le_fields.h"
#include "engine/mt19937.h"
#include "engine/shift_register.h"

class HtWorkerPool;
struct Ht2Workers;

// The method-2 resolution ratio (not the method-1 numbering).
enum Ht2RatioCode : int32_t {
    kHt2RatioEqual = 0,    // H = V
    kHt2RatioHDouble = 1,  // H = 2V
    kHt2RatioHQuad = 2,    // H = 4V
    kHt2RatioVDouble = 3,  // V = 2H
    kHt2RatioOther = 4,
};
Ht2RatioCode Ht2ResolutionRatio(int32_t hRes, int32_t vRes);

inline constexpr int32_t kHt2Slots = 9;
inline constexpr int32_t kHt2Channels = 8;
inline constexpr int32_t kHt2DotEntries = 512;
// Expanded (wide) tables: one entry per 16-bit level; entries from 65408 on repeat entry 65407.
inline constexpr int32_t kHt2WideEntries = 65536;
inline constexpr int32_t kHt2WideFilled = 65408;
inline constexpr int32_t kHt2BufferSlots = 20;
inline constexpr int32_t kHt2ErrorRowLead = 30;
inline constexpr int32_t kHt2CalibrationResource = 991;

enum Ht2Slot : int32_t {
    kHt2BufWork = 0,
    kHt2BufMatrix = 1,
    kHt2BufLines = 2,
    kHt2BufLevels = 3,
    kHt2BufInfo = 4,
    kHt2BufInfoStage1 = 5,
    kHt2BufInfoStage2 = 6,
    kHt2BufWide = 7,
};

// Cumulative dot amounts of one level: any dot, medium or large, large.
struct Ht2Triple {
    int32_t t0;
    int32_t t1;
    int32_t t2;
};

struct Ht2Zone {
    int32_t start;
    int32_t end;
    int32_t width;
    int32_t isFlat;
};

struct Ht2MinMax {
    int32_t sums[3];
    int32_t minima[3];
    int32_t copy[6];
};

// The calibration grid and the records of resource 991.
struct Ht2Calibration {
    int32_t gridSizes[3];   // d0, d1, d2
    int32_t axisCodes[3];   // per grid position: 0, 1 or 2
    int32_t inputOrder[3];  // input position of each averaged component
    int32_t entryCount;
    int32_t entries[256][3];  // ink id, a, b
    int32_t selector;         // the row of the grid
    int32_t grid[6][32][3];
};

// A calibration table of the INK-ID resource, as outputs for the inputs 0-255; a form-1 line with
// x0 = x1 cannot be evaluated.
struct Ht2CalTable {
    int32_t id;
    int32_t degenerate;
    int32_t outputs[3][256];
};

struct Ht2Object;
// The kernel sets, by bits per dot and ratio code; a set not installed answers 512.
using Ht2BandSet = int32_t (*)(Ht2Object* object);

// What a rasterizer family changes in the set-up and the band call; an object without one follows
// the engine core.
struct Ht2Profile {
    int32_t defaultDither[4];          // the dither resource by ratio code when the colour table names none
    const char* calibrationSignature;  // the bytes resource 991 begins with
    size_t calibrationSignatureLength;
    Ht2BandSet bandSets[2][3];  // by bits per dot - 1 and ratio code; null: the installed set
};

struct Ht2Object {
    // What the kernel sets read.
    Ht2RatioCode ratioCode;
    int32_t matrixHeader[19];  // width, height, byte 24 of the resource, then shift x and y of planes 0-7
    const int16_t* matrix;     // rows in interleaved pairs, entries 0 and 1 repeated after the last
    int32_t lineBufferBytes;
    uint8_t* lineBufferBlock;
    int32_t* errorRowA[kHt2Channels];  // small-dot layer
    int32_t* errorRowB[kHt2Channels];  // medium-dot layer
    int32_t ratioCurve[256];
    HtMtState random;
    int32_t inkCount;
    int32_t inputLayout;
    int32_t lineWidth;
    int32_t bitsPerDot;
    int32_t stepCycleMode;
    int32_t halftoneMode;
    int32_t verticalConversion;
    // Band fields of the current call.
    const uint8_t* const* inputLines;
    uint8_t* const* outputLines;
    int32_t planeBytes;
    int32_t bitOffset;
    int32_t bandWidth;
    int32_t startX;
    int32_t endX;
    int32_t lineCount;
    int32_t lineNumber;
    int32_t previousLineNumber;
    int32_t leftEdgeWidth;
    int32_t leftBlendWidth;
    int32_t rightEdgeWidth;
    int32_t rightBlendWidth;
    int32_t vBlendBounds[6];
    int32_t vZoneBounds[6];
    uint8_t* prepBuffers[9];  // the bit row, then channel buffers 1-8
    int32_t levelTableSets[kHt2Slots][3][256];     // one bit: the large amount of the level lookup
    Ht2Triple tripleTableSets[kHt2Slots][3][256];  // the level lookup (table 1 of each set)
    const Ht2Triple* wideTableSets[kHt2Slots][3];  // edge: no dots; body and blend: the slot's expanded table
    Ht2Zone hZones[5];
    // Lent to each band: the object's worker pool and room for the random words of the diffused
    // planes, drawn before the planes run in parallel. Without them the planes run one after the
    // other on the caller's thread.
    HtWorkerPool* pool;
    uint32_t* drawWords;
    int32_t drawWordCount;
    uint8_t stats[32];
    Ht2MinMax minMax;

    // Set-up.
    HalftoneParam param;
    const int32_t* channelCodes;  // of the colour table, which outlives the object
    int32_t ditherResource;
    int32_t ditherByte26;
    int32_t resourceState;
    int32_t sequenceEnded;
    HtBuffer buffers[kHt2BufferSlots];
    int32_t weights[kHt2Slots][3];
    int32_t calibrationResult[3];
    int32_t blackWithoutSmall;
    int32_t slotsFilled;
    CmIcDotEntry dotTables[kHt2Slots][3][kHt2DotEntries];  // 0 calibrated, 1 as read, 2 unused
    int32_t calibrated;
    int32_t calTableCount;
    Ht2CalTable calTables[32];
    int32_t calibration[kCmIcCalibrationWords];
    Ht2Calibration calib;
    Ht2Workers* workers;        // from creation to deletion
    const Ht2Profile* profile;  // null: the engine core's
    // The shift-register source of the family kernels that draw from it; seeded with the generator.
    RandomState noise;
    MemHandle handle;
};

void Ht2SetBandSet(int32_t bits, Ht2RatioCode ratio, Ht2BandSet set);
Ht2BandSet Ht2GetBandSet(int32_t bits, Ht2RatioCode ratio);

int32_t Ht2New(const HalftoneParam* param, const CmIcTable* const tables[2], int32_t* firstResource,
               Ht2Object** object);
// Ht2New for a family's object; the profile outlives the object.
int32_t Ht2NewWithProfile(const Ht2Profile* profile, const HalftoneParam* param,
                          const CmIcTable* const tables[2], int32_t* firstResource, Ht2Object** object);
int32_t Ht2SetResource(Ht2Object* object, const uint8_t* block, size_t length, int32_t* nextResource);
int32_t Ht2Halftone(Ht2Object* object, const HalftoneBand& band);
int32_t Ht2CheckBand(const Ht2Object& object);
int32_t Ht2Delete(Ht2Object* object);
int32_t Ht2Unlock(Ht2Object* object);
int32_t Ht2Lock(Ht2Object* object);
int32_t Ht2GetMemorySize(const Ht2Object* object);
int32_t Ht2ResetRandom(Ht2Object* object);
int32_t Ht2SetBand(Ht2Object* object, const HalftoneBandLayout& layout);
void* Ht2GetInfo(Ht2Object* object, int32_t* length);
int32_t Ht2NewFromInfo(const uint8_t* info, size_t length, Ht2Object** object);

// Resource pieces.
int32_t Ht2ReadDitherMatrix(Ht2Object* object, const uint8_t* block, size_t length);
// Whether a dither resource's samples must not be negative, or are taken as given.
enum Ht2MatrixLayout : int32_t { kHt2MatrixUnsigned, kHt2MatrixSigned };
// Reads a width x height matrix of plain rows (powers of two, at least two rows) at `offset` into a
// new block in `slot`, in row pairs with samples 0 and 1 repeated after the last row: 0, 768 for a
// bad size, short data or a refused sample, 512 when the slot holds a block already, 257 or 258 from
// the allocation.
int32_t Ht2LoadMatrixSamples(const HtBytes& bytes, size_t offset, int32_t width, int32_t height,
                             Ht2MatrixLayout layout, HtBuffer* slot, const int16_t** matrix);
int32_t Ht2ReadCalibrationHeader(Ht2Object* object, const uint8_t* block, size_t length);
int32_t Ht2BuildIdGrid(Ht2Object* object);
int32_t Ht2ReadCalibrationTables(Ht2Object* object, const uint8_t* block, size_t length);
int32_t Ht2CalibrateDotTables(Ht2Object* object);
// Expands a 512-entry table into a slot's wide table of cumulative amounts.
void Ht2ExpandTable(const CmIcDotEntry table[kHt2DotEntries], Ht2Triple* wide);
int32_t Ht2BuildLevelLookup(Ht2Object* object);

// Starts the object's workers (HtWorkerCount of them); false when they cannot be started. Stopping
// them is part of Ht2Delete.
bool Ht2StartWorkers(Ht2Object* object);
void Ht2StopWorkers(Ht2Object* object);

// Band buffers, input preparation, random source and small helpers.
int32_t Ht2AllocLineBuffers(Ht2Object* object, int32_t lineWidth);
int32_t Ht2PrepareInput(Ht2Object* object);
uint32_t Ht2Random(HtMtState* state);
void Ht2InitByArray(const uint32_t* key, int32_t keyLength, HtMtState* state);
void Ht2Seed(Ht2Object* object);
// Points a slot's three wide tables (for 16-bit samples) at the expanded table `body`, except the
// edge table, which holds no dots as the 8-bit edge table does.
void Ht2ViewWideTables(Ht2Object* object, int32_t slot, const Ht2Triple* body);
void HtMemSet(void* destination, int32_t value, size_t count);
void HtMemCopy(void* destination, const void* source, size_t count);
int32_t HtMemCompare(const void* a, const void* b, size_t count);
void Ht2ClearStats(uint8_t stats[32]);
void Ht2ResetMinMax(Ht2MinMax* record);

// The tone curve of a ratio code and bits per dot; leaves out alone for a code without a list.
void Ht2MakeRatioCurve(Ht2RatioCode ratio, int32_t bits, int32_t out[256]);

// The method's entry in the library's dispatch table.
int32_t Ht2CreateOp(const HalftoneParam* param, CmOutput* const outputs[2], int32_t reserved,
                    int32_t* firstResource, void** object);
int32_t Ht2CreateFromInfoOp(const uint8_t* info, size_t length, void** object);
int32_t Ht2SetResourceOp(void* object, const uint8_t* block, size_t length, int32_t* nextResource);
int32_t Ht2HalftoneOp(void* object, const HalftoneBand& band);
int32_t Ht2DeleteOp(void* object);
int32_t Ht2UnlockOp(void* object);
int32_t Ht2LockOp(void* object);
int32_t Ht2MemorySizeOp(void* object);
int32_t Ht2ResetRandomOp(void* object);
void* Ht2GetInfoOp(void* object, int32_t* length);
int32_t Ht2SetBandOp(void* object, const HalftoneBandLayout& layout);
