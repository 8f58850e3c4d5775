#pragma once
// Family D's method 1: block colour conversion through a resampled colour grid, followed by a
// dot-pattern screen. The object is made from the halftone parameter record and one or two colour
// tables, fed the method-1 resources of a plan read from the colour table, and then halftones bands
// through five drivers (one per ink count). Everything here lives in namespace familyd so that it
// sits beside the engine's own method 1 in one program.

#include <cstddef>
#include <cstdint>

#include "engine/cm_table.h"
#include "engine/dispatch.h"
#include "engine/halftone_library.h"
#include "engine/ht_resample.h"
#include "engine/ht_support.h"
#include "engine/ink_table_set.h"
#include "engine/mt19937.h"

class HtWorkerPool;

namespace familyd {

inline constexpr int32_t kBufferSlots = 20;
// Buffer slots of the object (slot numbers as the set-up counts them, from 1).
enum BufferSlot : int32_t {
    kSlotState = 1,
    kSlotGrids = 2,
    kSlotLines = 5,
    kSlotLevelToPattern = 6,
    kSlotPatterns = 7,
    kSlotPhases = 8,
    kSlotThresholds = 9,
    kSlotDotOrder = 10,
    kSlotLevelBytes = 12,
};

inline constexpr int32_t kKindOneBit = 8;
inline constexpr int32_t kKindMultiLevel = 7;
inline constexpr int32_t kOutputBitsPair = 34;  // two bits a dot with two extra planes
inline constexpr int32_t kMaxToneLevels = 64;
inline constexpr int32_t kDefaultToneLevels = 32;
inline constexpr int32_t kPlanEntries = 5;
inline constexpr int32_t kInkCodes = 15;
inline constexpr int32_t kInkSlots = 8;
inline constexpr int32_t kMaxScreens = 8;
inline constexpr uint8_t kSelectorGrid1 = 85;

// Step kinds of the resource plan; kind 5 with number -1 marks an empty entry.
enum StepKind : int32_t { kStepMain = 1, kStepDotOrder = 2, kStepPhases = 3, kStepGridInfo = 4, kStepNone = 5 };

struct PlanEntry {
    int32_t kind;
    int32_t number;
};

// A level table as the screen uses it: amounts rescaled to the screen's total and made cumulative
// (value j = amount of every dot of size j + 1 or larger).
struct LevelTable {
    int32_t total;
    int32_t dotCount;  // 1, 3 or 5
    int32_t dotValues[8];
    int32_t levels[256][8];
};

struct LevelTables {
    int32_t tableCount;
    int32_t inkCount;
    int32_t further;
    int32_t slotTable[kInkSlots];  // level-table index of each ink slot, -1 without an ink
    LevelTable tables[kCmMaxLevelTables];
    CmLevelEntry inks[kCmMaxLevelEntries];  // the per-ink 256-entry tables, in record order
};

// One screen per level table: the pattern of every sub-cell and level.
struct ScreenTable {
    int32_t kind;      // 0 three dot sizes, 1 five dot levels, 2 one dot size
    int32_t capacity;  // patterns per sub-cell: 32, or 48 for kind 1
    uint8_t* levelToPattern;  // subcells x 256
    uint32_t* patterns;       // subcells x capacity
};

struct InkScreen {
    int32_t screen;
    int32_t xPhase;
    int32_t yPhase;
};

struct Screen {
    int32_t reserved1;
    const uint16_t* thresholds;  // N x S entries: 12-bit threshold, 4-bit order code on top
    const uint32_t* dotOrder;    // (N + E) x S order words, or null
    const uint8_t* phases;       // 6 bytes a slot
    int32_t reserved2;
    int32_t phaseCount;
    int32_t extraSteps[16];
    int32_t extraSum;
    int32_t codeWidth;
    // The dot-gain curve and its inverse, left by the grid resampling; pattern merging reads them.
    int32_t curve[256];
    HtInverseEntry segments[256];
    int32_t topLevel;
    int32_t width;
    int32_t height;
    int32_t xShift;
    int32_t yShift;
    int32_t levelTotal;
    int32_t subWidth;
    int32_t subHeight;
    int32_t pixelsPerSub;  // N
    int32_t subcells;      // S
    int32_t subsPerRow;    // l
    int32_t screenCount;
    ScreenTable screens[kMaxScreens];
    int32_t inkCount;
    InkScreen inks[kInkSlots];
};

struct Ht1State {
    int32_t planIndex;
    PlanEntry plan[kPlanEntries];
    uint8_t* levelBytes[2];
    uint32_t* grids[2];
    int32_t channelPos[2][kInkCodes];
    int32_t inkCount;
    int32_t inkIds[8];
    int32_t levelMap[256];
    int32_t toneCount;
    int32_t toneLevels[kMaxToneLevels];
    LevelTables levelTables;
    HtMtState random;
    uint32_t noise1;
    int32_t counter1;
    uint32_t noise2;
    int32_t counter2;
    HtToneIndex toneIndex;
    uint32_t* lines[9];  // edge bitmap, then the word lines of planes 0-7

    // Band fields, stored before every band.
    int32_t inputLayout;
    int32_t lineWidth;
    int32_t outputBits;
    int32_t stepMode;
    int32_t word9;
    const uint8_t* const* input;
    uint8_t* const* output;
    int32_t planeStride;
    int32_t bitOffset;
    int32_t pixelCount;
    int32_t startPixel;
    int32_t lineCount;
    int32_t rowNumber;
    const uint8_t* inputRecord[4];  // set A lines 1 and 2, set B (selector) lines 1 and 2

    Screen screen;
    HtInkTableSet* inkTables;
    int32_t inkQ[kInkSlots][256];  // per-ink tables, copied from the set before every band
};

struct Ht1Object {
    HalftoneParam param;
    CmTable tables[2];
    HtBuffer buffers[kBufferSlots];
    Ht1State* state;
    int32_t tableCount;
    int32_t flag;
    int32_t kind;
    MemHandle handle;
    // Started with the object and stopped when it is deleted; null runs every band on the caller.
    HtWorkerPool* workers;
};

inline HtBuffer& Slot(Ht1Object* object, BufferSlot slot) {
    return object->buffers[slot - 1];
}

// Creation, resources, option, release (the object's life).
int32_t Ht1CheckParam(const HalftoneParam& param);
int32_t Ht1KindFromBits(int32_t bits);
int32_t Ht1Create(const HalftoneParam* param, const CmTable* const tables[2], int32_t* firstResource,
                  Ht1Object** object);
int32_t Ht1SetResourceIfKind78(Ht1Object* object, const uint8_t* block, size_t length, int32_t* next);
int32_t Ht1SetResourceStep(Ht1Object* object, const uint8_t* block, size_t length, int32_t* next);
int32_t Ht1MakeInkTableSet(Ht1Object* object, int32_t valueA, int32_t valueB);
int32_t Ht1Delete(Ht1Object* object);
void Ht1SeedRandom(Ht1State* state);
int32_t Ht1FreeBufferSlots(Ht1Object* object);

// Set-up steps of the main resource.
int32_t Ht1PickLevels(Ht1Object* object);
int32_t Ht1AllocGrids(Ht1Object* object);
int32_t Ht1ResampleColourTable(Ht1Object* object, int32_t table);
void Ht1UnpackGrid4(uint8_t* grid, int32_t levels);
void Ht1UnpackGrid6(uint8_t* grid, int32_t levels);
void Ht1UnpackGrid8(uint8_t* grid, int32_t levels);
int32_t Ht1ReadGridInfo(Ht1State* state, const uint8_t* block, size_t length);

// Family D's ink sets 0-14: ink count and ids in order; -1 for a type outside the table.
int32_t HtInkSetChannels(int32_t* ids, int32_t room, int32_t type);
// Ink-set types method 1 accepts.
bool Ht1InkSetAccepted(int32_t type);

// Band input support.
uint32_t Ht1Random24(HtMtState* random);
uint32_t Ht1Lift24(uint32_t draw);  // the draw, multiplied by 17 less 1 until it reaches 2^24
void Ht1InitLinePointers(const uint8_t* out[4], const Ht1State& state);
void Ht1SetChannelOffsets(int32_t out[16], const int32_t base[2], int32_t planeStride, int32_t lineCount,
                          int32_t inkCount, int32_t outputBits);
void Ht1GetStepCycle(int32_t mode, int32_t out[9]);
int32_t Ht1CheckBandStart(const Ht1State& state);
int32_t Ht1PrepareInput(Ht1State* state);

// The band's steps cut for the workers and one piece prepared, by the shared cut (Ht1CutSteps and
// Ht1PrepareInputPiece of the engine) over the band's input.
Ht1StepPieces Ht1CutSteps(const Ht1State& state, int32_t most);
int32_t Ht1PrepareInputPiece(Ht1State* state, const Ht1StepPieces& pieces, int32_t i);

// Band entry and drivers.
int32_t Ht1Halftone(Ht1Object* object, const HalftoneBand& band);
int32_t Ht1HalftoneBand(Ht1Object* object, const HalftoneBand& band);
int32_t Ht1CheckBand(const Ht1State& state);
int32_t Ht1BandInk1(Ht1Object* object);
int32_t Ht1BandInk4(Ht1Object* object);
int32_t Ht1BandInk6(Ht1Object* object);
int32_t Ht1BandInk7(Ht1Object* object);
int32_t Ht1BandInk8(Ht1Object* object);
// The block colour conversion of colour input into the state's word lines and edge bitmap; the
// eight-ink member serves seven inks too.
int32_t Ht1ConvertBlocks1(Ht1Object* object, const uint8_t* const lines[4]);
int32_t Ht1ConvertBlocks4(Ht1Object* object, const uint8_t* const lines[4]);
int32_t Ht1ConvertBlocks6(Ht1Object* object, const uint8_t* const lines[4]);
int32_t Ht1ConvertBlocks8(Ht1Object* object, const uint8_t* const lines[4]);

// The calibration stage's ink sets: black (or ink 12) first, then the set's order; -1 outside 0-14.
int32_t CalibrationInkSet(int32_t* ids, int32_t room, int32_t type);

// Installs family D's methods, method rule and band/reset/option operations into the engine.
void InstallFamilyDEngine();

}  // namespace familyd
