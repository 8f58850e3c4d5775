#pragma once
// The method-1 working state: filled by the method-1 set-up, stored into by the band dispatcher and
// handed to every method-1 kernel group as its only argument. One declaration for the set-up and
// all kernel groups. Allocated zero-filled; what outlives a band call lives here.
// The ten-ink method-1 object (raster/familyB) uses the same state with its own fields at the end.

#include <cstdint>

#include "engine/ht_resample.h"
#include "engine/ht_support.h"
#include "engine/mt19937.h"
#include "engine/shift_register.h"

struct HtInkTableSet;

// One level of a dot table: two identical triples on the scale 4080 = one full dot.
// t0: dots of any size, t1: medium or large dots, t2: large dots (one dot size: all three equal).
struct Ht1LevelRecord {
    int32_t t0;
    int32_t t1;
    int32_t t2;
    int32_t t0Copy;
    int32_t t1Copy;
    int32_t t2Copy;
};

// A column zone in pixels. Zones 0-4: left edge, left blend, body, right blend, right edge.
struct Ht1Zone {
    int32_t start;
    int32_t end;
    int32_t width;
    int32_t isFlat;
};

class HtWorkerPool;

// The next band of a band call that names it: its arranged input lines and where it lies.
struct Ht1NextBand {
    bool named;
    const uint8_t* lines[4];
    int32_t startX;
    int32_t bandWidth;
    int32_t bitOffset;
    int32_t lineCount;
};

// A band's colour input converted during the band call before it, in the spare step buffers: where
// its steps start and end and the noise word they began with. The call it was converted for takes
// it only when all of these match its own.
struct Ht1InputAhead {
    bool ready;
    const uint8_t* lines[4];
    int32_t x;
    int32_t phase;
    int32_t end;
    uint32_t drawn;  // the generator's number the noise word came from
};

// Random numbers drawn ahead of their turn (the next band's, drawn while this band's planes run): the
// generator hands these out first, so every use still takes the numbers in the one-thread order.
inline constexpr int32_t kHt1MostDrawnAhead = 2;

inline constexpr int32_t kHt1TableSlots = 9;
inline constexpr int32_t kHt1TablesPerSlot = 3;  // 0 edge, 1 body, 2 line blend
inline constexpr int32_t kHt1Levels = 256;

// The ten-ink objects: ink slots 0-9, dot-table slots 0-10, and ink ids 0-16.
inline constexpr int32_t kHt1WideSlots = 10;
inline constexpr int32_t kHt1WideDotSlots = 11;
inline constexpr int32_t kHt1WideDotSets = 3;  // 0 edge, 1 body, 2 transition
inline constexpr int32_t kHt1MaxInkIds = 17;
inline constexpr int32_t kHt1WideErrorRows = 20;

// One level of a ten-ink dot table, in units where 4080 is a dot at every position: dots of any size,
// of medium or large size, of large size (two-bit tables are cumulative).
struct Ht1DotLevel {
    int32_t levelAny;
    int32_t levelMedium;
    int32_t levelLarge;
};

// The ten-ink threshold matrix: size, the kept header bytes (24 and 26), a phase pair {x, y} per ink
// slot and the samples (width x height + 2 entries in a block of the memory manager).
struct Ht1Matrix {
    int32_t width;
    int32_t height;
    int32_t keptBytes[2];
    int32_t phases[kHt1WideSlots][2];
    HtBuffer samples;
    const int16_t* values;
};

struct Ht1State {
    // Colour grids of 64 x 64 x 64 nodes at (c0 x 64 + c1) x 64 + c2. Eight inks: two words a node,
    // c0<<24 | c1<<16 | c2<<8 | c3 and c5<<24 | c4<<16 | c6<<8 | c7; four inks: the first word only.
    // The ten-ink object packs its channels in order, three words a node for ten.
    // grids[1] equals grids[0] with one colour table; tag 85 selects grids[0].
    const uint32_t* grids[2];
    int32_t gridNodeBytes;  // output channels of the colour table
    int32_t inkCount;       // 4, 6, 7 or 8
    // Input level to grid segment x 256 + fraction.
    int32_t gridLevelMap[kHt1Levels];
    // Diffusion threshold of a 2 x 2 block whose summed amount T (0..16320) gives T >> 6.
    int32_t diffusionThresholds[kHt1Levels];
    Ht1RatioMode ratioMode;
    // Per table slot: edge, body and line-blend tables. The set-up fills the body tables.
    Ht1LevelRecord dotTables[kHt1TableSlots][kHt1TablesPerSlot][kHt1Levels];
    // The set-up's per-ink level tables (first three values: the dot-size amounts).
    int32_t inkLevelTables[kHt1TableSlots][kHt1Levels][8];

    // Threshold matrix: word 0 width, word 1 height (powers of two), words 2-4 kept values,
    // words 5 + 2c and 6 + 2c the column and row shift of matrix channel c.
    int32_t matrixHeader[21];
    // width x height signed thresholds in interleaved row pairs, then entries 0 and 1 again.
    const int16_t* matrix;

    HtMtState random;
    HtToneIndex gridToneIndex;  // of the colour table resampled last, taken before resampling

    // Sixteen arrays of (lineWidth + 60) rounded up to 4 entries; the error rows point 30 entries in.
    int32_t lineBufferBytes;
    int32_t* lineBufferBlock;
    int32_t* errorRowA[8];  // small-dot layer (one-bit diffusion uses this one)
    int32_t* errorRowB[8];  // medium-dot layer

    // [0] step flags (bit k of word w: step 32w + k is not uniform), [1..8] step words of inks 0-7.
    uint32_t* prepBuffers[9];

    int32_t blendCounters[2][4];
    Ht1Zone hZones[5];
    int32_t rightEdgeWidth;
    int32_t leftEdgeWidth;
    int32_t rightBlendWidth;
    int32_t leftBlendWidth;
    int32_t vBlendBounds[6];
    int32_t vZoneBounds[6];

    // Band layout from the halftone parameter record.
    int32_t inputLayout;  // 4, 6, 8, 9: ink input; any other value: colour pixels with tag lines
    int32_t lineWidth;
    int32_t outputLineCount;
    int32_t bitsPerDot;          // 1 or 2 (also the ten-ink object's)
    int32_t stepCycleMode;       // 0, 1, 3, 7, 15 or -1
    int32_t verticalConversion;  // the band-layout flag, 0 or 1

    // Band call, stored by the dispatcher before a group runs.
    const uint8_t* const* inputLines;  // {colour line 0, colour line 1, tag line 0, tag line 1}
    uint8_t* const* outputLines;
    int32_t planeBytes;
    int32_t bitOffset;
    int32_t bandWidth;
    int32_t startX;
    int32_t lineCount;
    int32_t lineNumber;
    int32_t previousLineNumber;
    int32_t halftoneMode;  // 1: selected inks diffused, 3: every ink screened
    int32_t endX;

    // Set by the band dispatcher: the object's worker pool, and room for the random words the
    // diffused planes take, drawn before the planes run. Without a pool, or with too little room,
    // the planes run one after the other on the caller's thread.
    HtWorkerPool* workers;
    uint32_t* drawWords;
    int32_t drawWordCount;
    // With the pool, a second set of step buffers like prepBuffers, lent once: the next band's input
    // is converted into it while this band's planes read prepBuffers, and a band that finds its
    // input there swaps the two sets. Null: no input is converted ahead.
    uint32_t* spareBuffers[9];
    Ht1NextBand nextBand;  // stored by the dispatcher for one band call
    Ht1InputAhead inputAhead;
    uint32_t drawnAhead[kHt1MostDrawnAhead];
    int32_t drawnAheadLeft;  // the last this many of drawnAhead are still to be handed out

    // When set, replaces the generator (tests inject their own sequence).
    uint32_t (*randomSource)(void* context);
    void* randomContext;

    // The ten-ink object's own fields. It shares the grids, the level map, the diffusion thresholds,
    // the ratio mode, the line width and the bits per dot above.
    int32_t channelCount;
    int32_t channelIds[kHt1MaxInkIds];
    int32_t gridNodeStride;  // channels per node raised to a multiple of 4
    Ht1DotLevel inkDotTables[kHt1WideDotSlots][kHt1WideDotSets][kHt1Levels];
    Ht1DotLevel compactDotTables[kHt1WideDotSlots][kHt1Levels];  // what every band rebuilds its tables from
    int32_t valueCounts[kHt1WideDotSlots];                       // values a level of the slot's ink (1 to 3)
    Ht1Matrix wideMatrix;
    int32_t levelForm;
    int32_t outputFlags[kHt1WideSlots];
    int32_t* errorRows[kHt1WideErrorRows];  // current and next line of each of ten channels
    uint32_t* bitBuffers[kHt1WideSlots];
    uint32_t* bitHeader;
    // Band fields of the parameter record.
    int32_t mode;
    int32_t channelOrder;
    int32_t alignMask;
    int32_t bandWord8;
    int32_t bandWord13;
    int32_t tableFlag;        // 0 when the colour table's fourth method-1 header value is 1, else 1
    RandomState shiftRandom;  // the ten-ink object's generator
    int32_t lineState;
    HtInkTableSet* inkTables;
    // Per ink slot, 1 when the slot's plane takes the diffusion kernel in mode 1 (families with an
    // ink table for it; set at the first resource step).
    int32_t inkAltFlags[8];
};

// Room for the pre-drawn random words of a band: three diffused planes of one word at entry and
// up to two layers' words for every step of a line (odd zones made even add up to three steps).
inline int32_t Ht1DrawWordsPerPlane(int32_t lineWidth) {
    return 2 + 2 * ((lineWidth + 1) / 2 + 3);
}
inline constexpr int32_t kHt1DrawnPlanes = 3;

// The next number of the method-1 generator.
inline uint32_t Ht1Random(Ht1State* state) {
    if (state->drawnAheadLeft > 0) [[unlikely]] {
        return state->drawnAhead[kHt1MostDrawnAhead - state->drawnAheadLeft--];
    }
    return state->randomSource ? state->randomSource(state->randomContext) : HtMtNext(&state->random);
}
