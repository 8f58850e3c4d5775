#pragma once
// The method-2 resource readers of family B: the level table (kind 2), the dither matrix (kind 3),
// the phase pairs (kind 4) and the ink table (kind 8). Each checks its block before it stores
// anything; every count and offset is checked against the block's length, and a failed check gives
// 768 (512 for a reader's unsupported bits or ink count, or a buffer already present).

#include <cstddef>
#include <cstdint>

#include "engine/ht_support.h"
#include "engine/le_fields.h"

namespace familyB {

inline constexpr int32_t kHt2Inks = 10;
inline constexpr int32_t kHt2LevelEntries = 512;
inline constexpr int32_t kHt2InkTables = 32;

// Dot amounts of one level: any size, medium or large, large (4080 a dot at every position).
struct Ht2LevelTriple {
    int32_t a;
    int32_t b;
    int32_t c;
};

// The dither header: the matrix size, the kept words, ten per-ink phase pairs and the matrix (row
// pairs, columns x rows + 2 samples, in its buffer slot).
struct Ht2Dither {
    int32_t columns;
    int32_t rows;
    int32_t keptByte;  // byte 24
    int32_t format;    // byte 9
    int32_t layout;    // byte 25
    int32_t phases[kHt2Inks][2];
    const int16_t* matrix;
};

// What a level resource gives: per ink 512 triples, a base triple and a table mode (1, 2 or 3),
// and the level mode of a tagged resource (0 for sub-formats 3 and 4); a tagged resource can add
// per-ink curves (256 values of at most 255 << shift).
struct Ht2Levels {
    Ht2LevelTriple tables[kHt2Inks][kHt2LevelEntries];
    Ht2LevelTriple inkBase[kHt2Inks];
    int32_t inkTableMode[kHt2Inks];
    int32_t levelMode;
    int32_t hasCurves;
    int32_t curveShift[kHt2Inks];
    int32_t curves[kHt2Inks][256];
};

// The ink tables of a kind-8 resource, evaluated for every input 0 to 255 and at most three rows.
struct Ht2InkTables {
    int32_t count;
    int32_t rowCount;
    int32_t ids[kHt2InkTables];  // -1 for a slot not given
    uint8_t outputs[kHt2InkTables][3][256];
};

// The phase slot of the pairs in resource order (ink order 1, 2, 3, 0, 4 ... 9).
inline constexpr int32_t kHt2PhaseSlotOrder[kHt2Inks] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9};

// Scales 512 triples to 4080 a dot: with the flag v becomes (4080 v + d / 2) / d, d = (256 << shift)
// - 1; without it v << (4 - shift). 768 for a shift the rule cannot take.
int32_t Ht2ScaleTable(int32_t shift, Ht2LevelTriple* triples, int32_t count, bool scaleFlag);

// Sub-format 3 (one table for every ink), 4 (a table per channel; the ink set's channels required)
// or 5 (tagged levels), by the u32 at bytes 8-11.
int32_t Ht2LoadLevels(const HtBytes& block, int32_t bitsPerDot, int32_t inkSetType, Ht2Levels* levels);
// Sub-format 5: the ink set's slots each from one table (at most ten tables), with their curves.
int32_t Ht2LoadTaggedLevels(const HtBytes& block, int32_t bitsPerDot, int32_t inkSetType, Ht2Levels* levels);
// The matrix goes into `matrixSlot`, which must be empty.
int32_t Ht2LoadDither(const HtBytes& block, int32_t inkCount, Ht2Dither* dither, HtBuffer* matrixSlot);
int32_t Ht2LoadPhases(const HtBytes& block, int32_t inkCount, Ht2Dither* dither);
int32_t Ht2LoadInkTable(const HtBytes& block, int32_t inkCount, int32_t bitsPerDot, Ht2InkTables* tables);
// The level slot of a channel code (0 and 12 share slot 0; 4 and 8, 5 and 9, 6, 7 and 10, 11 and 13
// share theirs), or -1.
int32_t Ht2LevelSlotOfCode(int32_t code);
// The slot of a table id, or -1.
int32_t Ht2FindTableIndex(const Ht2InkTables& tables, int32_t id);

}  // namespace familyB
