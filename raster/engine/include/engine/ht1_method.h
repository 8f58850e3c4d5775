#pragma once
// Method 1, multi-level error diffusion: the object made from the halftone parameter record and one
// or two colour tables, its two resource steps (colour grid, then threshold matrix and dot tables),
// the band dispatcher that hands a checked band to a kernel group, and the information block.

#include <cstddef>
#include <cstdint>

#include "engine/cm_table.h"
#include "engine/dispatch.h"
#include "engine/halftone_library.h"
#include "engine/ht1_state.h"
#include "engine/ht_support.h"

inline constexpr int32_t kHt1BufferCount = 20;
// Buffer records in use.
enum Ht1Buffer : int32_t {
    kHt1BufState = 0,
    kHt1BufGrids = 1,
    kHt1BufErrorLines = 2,
    kHt1BufMatrix = 3,
    kHt1BufHistory = 4,
    kHt1BufInfo = 5,
};

// Object kinds: one-bit and two-bit output.
inline constexpr int32_t kHt1KindOneBit = 8;
inline constexpr int32_t kHt1KindTwoBit = 7;
inline constexpr int32_t kHt1GridNodes = 64 * 64 * 64;

struct Ht1Workers;  // the worker pool and the pre-drawn words of an object

// What a family changes in the method-1 object; an object without one behaves as family A's.
struct Ht1Family {
    // The kernels draw from the shift-register generator (shiftRandom), which each seeding reloads.
    bool shiftRegisterRandom = false;
    // In mode 1, the planes that take the diffusion kernel: row 0, or row 1 for sub-mode 1. Null: the
    // family has no such table and the flags stay 0.
    const int32_t (*inkAltFlags)[8] = nullptr;
    // A six- or seven-ink band leaves the output alone and succeeds; otherwise it is refused (512).
    bool sixSevenInksUntouched = false;
    // A ratio without a default matrix (H = 3V) and no matrix number in the colour table is refused
    // (768); otherwise the colour-table resource is offered again as the matrix.
    bool refuseRatioWithoutMatrix = false;
};

struct Ht1Object {
    HalftoneParam param;
    CmTable tables[2];  // the second is a copy of the first after set-up when only one was given
    HtBuffer buffers[kHt1BufferCount];
    Ht1State* state;
    int32_t tableCount;  // 1 or 2
    int32_t resourceStep;
    int32_t kind;
    int32_t gridStride;  // bytes between the two grids of the grid buffer
    MemHandle handle;
    Ht1Workers* workers;  // from creation to deletion
    const Ht1Family* family;  // null: family A's behaviour
};

int32_t Ht1KindFromBits(int32_t bits);
// Starts the object's workers (HtWorkerCount of them); false when they cannot be started.
bool Ht1StartWorkers(Ht1Object* object);
void Ht1StopWorkers(Ht1Object* object);
// Hands the state the object's pool and draw room for the state's line width.
void Ht1LendWorkers(Ht1Object* object, Ht1State* state);
// 4, 6, 7 or 8 inks for the ink-set types method 1 prints; -1 for the others.
int32_t Ht1InkCountFromSet(int32_t inkSetType);
// Dot-table slot of an ink id, -1 for an ink without one.
int32_t Ht1InkSlot(int32_t inkId);
// The threshold matrix to ask for: the table's own, else the default of the ratio; -1 when none.
int32_t Ht1MatrixResourceId(const CmTable& table, Ht1RatioMode ratio);
// The diffusion thresholds of a ratio and bits per dot; zero for combinations without a curve.
void Ht1MakeRatioCurve(int32_t out[256], Ht1RatioMode ratio, int32_t bits);

int32_t Ht1New(const HalftoneParam* param, const CmTable* const tables[2], int32_t* firstResource,
               Ht1Object** object);
// The family rules of an object (family A's when it names none).
const Ht1Family& Ht1FamilyOf(const Ht1Object& object);
// Ht1CreateOp for a family: the object made as Ht1New makes it, with the family's rules.
int32_t Ht1CreateForFamily(const Ht1Family& family, const HalftoneParam* param, CmOutput* const outputs[2],
                           int32_t* firstResource, void** object);
int32_t Ht1SetResource(Ht1Object* object, const uint8_t* block, size_t length, int32_t* nextResource);
int32_t Ht1Halftone(Ht1Object* object, const HalftoneBand& band);
int32_t Ht1Delete(Ht1Object* object);
int32_t Ht1Unlock(Ht1Object* object);
int32_t Ht1Lock(Ht1Object* object);
int32_t Ht1GetMemorySize(const Ht1Object* object);
int32_t Ht1SeedRandom(Ht1Object* object);

// Set-up pieces, each run by the resource steps.
int32_t Ht1ResampleColourTable(Ht1Object* object, int32_t table);
// Native words in place of the resampled channel bytes: one word a node for four inks, two else.
void Ht1UnpackGrid(uint8_t* grid, int32_t nodeBytes, int32_t inkCount);
int32_t Ht1LoadMatrix(Ht1State* state, HtBuffer* samples, const uint8_t* block, size_t length);
// The columns x rows 16-bit samples of a matrix resource into out (columns x rows + 2 entries): in
// order when straight (the two samples after them as stored), else with the two rows of each pair
// interleaved sample by sample and the first two samples repeated after the last. The caller has
// checked that the stored samples lie inside the block.
void Ht1ReadMatrixSamples(const uint8_t* in, int32_t columns, int32_t rows, bool straight, int16_t* out);
int32_t Ht1BuildDotTables(Ht1State* state, const CmLevelTable& levels, int32_t inkSetType, int32_t bits);
// Bytes of a set of step buffers (the flags and eight inks' step words) for a line width, and the
// nine buffers of such a set at `bytes`.
int64_t Ht1StepBufferBytes(int32_t lineWidth);
void Ht1PointStepBuffers(uint8_t* bytes, int32_t lineWidth, uint32_t* buffers[9]);
// Error lines and dot-history buffers for the state's line width (buffer records 2 and 4).
int32_t Ht1AllocLineBuffers(Ht1Object* object);
// Counters cleared, every line a body line.
void Ht1ResetZones(Ht1State* state);

// Whether a band's start column and first dot fit the horizontal conversion code (0, 1, 3, 7, 15):
// the start a multiple of code + 1 and the first dot on a whole input pixel.
bool Ht1AlignmentFits(int32_t code, int32_t startColumn, int32_t firstDot, int32_t bitsPerDot);
// The band check: 0 or 512.
int32_t Ht1CheckBand(const Ht1State& state, int32_t tableCount);
int32_t Ht1HalftoneBand(Ht1Object* object, const HalftoneBand& band);

// Information block.
void* Ht1GetInfo(Ht1Object* object, int32_t* length);
int32_t Ht1NewFromInfo(const uint8_t* info, size_t length, Ht1Object** object);
int32_t Ht1SetBand(Ht1Object* object, const HalftoneBandLayout& layout);

// The method's entry in the library's dispatch table.
int32_t Ht1CreateOp(const HalftoneParam* param, CmOutput* const outputs[2], int32_t reserved,
                    int32_t* firstResource, void** object);
int32_t Ht1CreateFromInfoOp(const uint8_t* info, size_t length, void** object);
int32_t Ht1SetResourceOp(void* object, const uint8_t* block, size_t length, int32_t* nextResource);
int32_t Ht1HalftoneOp(void* object, const HalftoneBand& band);
int32_t Ht1DeleteOp(void* object);
int32_t Ht1UnlockOp(void* object);
int32_t Ht1LockOp(void* object);
int32_t Ht1MemorySizeOp(void* object);
int32_t Ht1ResetRandomOp(void* object);
void* Ht1GetInfoOp(void* object, int32_t* length);
int32_t Ht1SetBandOp(void* object, const HalftoneBandLayout& layout);
