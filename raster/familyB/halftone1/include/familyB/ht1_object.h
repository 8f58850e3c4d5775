#pragma once
// The family-B method-1 object: made from the halftone parameter record and one or two colour tables,
// it reads its resources one step at a time (the first halftone resource, the threshold matrix and,
// when the colour table names one, the channel-phase resource), builds the colour grids and the
// per-slot dot tables of up to ten inks, and finally collects the per-ink level tables into an
// ink-table set. Installed as method 1 of the library by InstallLibrary (familyB/library.h).

#include <cstddef>
#include <cstdint>

#include "engine/cm_table.h"
#include "engine/dispatch.h"
#include "engine/halftone_library.h"
#include "engine/ht1_state.h"
#include "engine/ht_support.h"
#include "engine/ink_table_set.h"
#include "engine/shift_register.h"
#include "familyB/ht1_resources.h"

namespace familyB {

inline constexpr int32_t kHt1BufferSlots = 20;
inline constexpr int32_t kHt1DotSlots = kHt1WideDotSlots;
inline constexpr int32_t kHt1ErrorRows = kHt1WideErrorRows;
inline constexpr int32_t kHt1StepCount = 9;

enum Ht1BufferSlot : int32_t {
    kHt1SlotState = 0,
    kHt1SlotGrids = 1,
    kHt1SlotErrorRows = 2,
    kHt1SlotMatrix = 3,
    kHt1SlotBitBuffers = 4,
};

enum Ht1StepKind : int32_t {
    kHt1StepFirst = 1,   // the first halftone resource: only its arrival is used
    kHt1StepMatrix = 3,  // the threshold matrix
    kHt1StepPhases = 4,  // the channel-phase resource
    kHt1StepNone = 9,
};

// The method-1 working state is the engine's, widened to ten inks.
using ::Ht1DotLevel;
using ::Ht1State;

struct Ht1Step {
    int32_t kind;
    int32_t resource;
};

struct Ht1Object {
    HalftoneParam param;
    CmTable tables[2];
    HtBuffer buffers[kHt1BufferSlots];
    Ht1State* state;
    int32_t tableCount;
    int32_t stepCounter;
    int32_t one;
    int32_t kind;  // 8 one bit, 7 two bits; 10 and 11 halftone nothing
    MemHandle handle;
    Ht1Step steps[kHt1StepCount];
    // The planes of a band run on this pool (made with the object, stopped when it is deleted); null:
    // on the caller's thread.
    HtWorkerPool* workers;
};

// The ink ids of the family's ink-set types (0-16, type 11 read as 3): the count, or -1 when the type
// has none or room is too small.
int32_t HtInkSetChannels(int32_t* ids, int32_t room, int32_t type);

int32_t Ht1Create(const HalftoneParam* param, const CmTable* const tables[2], int32_t* firstResource,
                  Ht1Object** object);
// Kinds 7 and 8 run the next step; other kinds take nothing. After the first step the generator is
// seeded.
int32_t Ht1SetResource(Ht1Object* object, const uint8_t* block, size_t length, int32_t* nextResource);
int32_t Ht1SetResourceStep(Ht1Object* object, const uint8_t* block, size_t length, int32_t* nextResource);
// The indexed colour table resampled onto the 64-level cube into its stretch of the grid slot: 0 or
// 768 for a table whose channel count does not fit the ink-set type.
int32_t Ht1ResampleColourTable(Ht1Object* object, int32_t table);
int32_t Ht1BuildDotTables(Ht1State* state, const CmLevelTable& levels);
int32_t Ht1Finish(Ht1Object* object, int32_t value1, int32_t value2);
// The gate of the band call: kinds 7 and 8 halftone through Ht1HalftoneBand, kinds 10
// and 11 leave the output alone (0), other kinds 768.
int32_t Ht1Halftone(Ht1Object* object, const HalftoneBand& band);
int32_t Ht1SeedRandom(Ht1Object* object);
int32_t Ht1Delete(Ht1Object* object);

// The method's entry in the library's dispatch table.
HalftoneMethodOps Ht1MethodOps();

}  // namespace familyB
