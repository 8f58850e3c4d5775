#pragma once
// Family B's method-2 band drivers: one band procedure for eight and ten inks at one or two bits
// per dot. A driver lays out the band's geometry (zones, line zone, matrix starts, masks, plane
// pointers), screens a first pixel that starts inside an output byte, keeps the dots already in the
// first output byte, prepares the input (16-bit line rows, or one luminance word per cell) and then
// calls one kernel per plane, 0 to 7; ten-ink bands leave planes 8 and 9 blank. The kernels come
// from a table by kernel set, input path and the plane's kernel selector.

#include <cstdint>

#include "familyB/ht2_object.h"

namespace familyB {

// Which kernels a driver calls: by bits per dot and resolution ratio.
enum Ht2KernelSet : int32_t {
    kHt2Set1Bit1x1 = 0,
    kHt2Set1Bit2x1 = 1,
    kHt2Set2Bit1x1 = 2,  // ratio codes 0 and 3
    kHt2Set2Bit2x1 = 3,
    kHt2Set2Bit4x1 = 4,
    kHt2KernelSetCount = 5,
};

// One kernel call. The level table is the ink's `expanded` block (16-bit path), its `bandTables`
// (two bits, grey) or its `collapsed` values (one bit, grey); `errorB` is null for one-bit kernels,
// and `masks` holds the code-1, code-2 and code-3 masks (one-bit: the code-1 masks only).
struct Ht2KernelCall {
    Ht2Object* object;
    const Ht2KernelZone* zones;
    uint32_t* startWords;  // line 0, line 1
    const void* levels;
    int32_t tableSet;      // the line zone: 0 edge, 1 body, 2 transition
    int32_t firstDot;
    int32_t matrixStart;
    const int32_t* input;  // grey words, or the plane's channel row
    uint8_t* const* out;   // line 0, line 1
    int32_t* errorB;       // medium-dot row (second set)
    int32_t* errorA;       // small-dot row (first set)
    const uint32_t* masks[3];
    int32_t plane;
};
using Ht2Kernel = void (*)(const Ht2KernelCall& call);

// Per kernel set and input path (0 grey, 1 16-bit), the kernel of selector 0, 1 and 2.
struct Ht2KernelTable {
    Ht2Kernel kernels[kHt2KernelSetCount][2][3];
};
// Filled by the kernel library the plug-in links; a band whose kernel is missing is refused (768)
// before anything is written.
extern Ht2KernelTable gHt2Kernels;

// The driver of the object's bits, ratio and ink count: 512 for another bits-ratio pair, 0 without
// work for an ink count other than 8 and 10.
int32_t Ht2RunDriver(Ht2Object* object);

int32_t Ht2Band1Bit1x1Ink8(Ht2Object* object);
int32_t Ht2Band1Bit1x1Ink10(Ht2Object* object);
int32_t Ht2Band1Bit2x1Ink8(Ht2Object* object);
int32_t Ht2Band1Bit2x1Ink10(Ht2Object* object);
int32_t Ht2Band2Bit1x1Ink8(Ht2Object* object);
int32_t Ht2Band2Bit1x1Ink10(Ht2Object* object);
int32_t Ht2Band2Bit2x1Ink8(Ht2Object* object);
int32_t Ht2Band2Bit2x1Ink10(Ht2Object* object);
int32_t Ht2Band2Bit4x1Ink8(Ht2Object* object);
int32_t Ht2Band2Bit4x1Ink10(Ht2Object* object);

// Helpers the drivers share.
// The luminance (30 c0 + 59 c1 + 11 c2) / 100 of a three-byte pixel.
uint32_t Ht2Luminance(const uint8_t* pixel);
// Grey words of the band from `cursors` (line 0, line 1; advanced) into line row 0 from the first
// column, with the step pattern from index `patternIndex`: 0.
int32_t Ht2LuminanceWords1Bit(Ht2Object* object, const uint8_t* cursors[2], int32_t patternIndex, int32_t firstColumn);
int32_t Ht2LuminanceRow2Bit(Ht2Object* object, const uint8_t* cursors[2], int32_t patternIndex, int32_t firstColumn);
// The object's zone template clipped to the band from `firstColumn`: 0 or 768.
int32_t Ht2ClipZones(int32_t firstColumn, Ht2KernelZone zones[5], Ht2Object* object);
// Ten inks x four cell positions of level triples: entry z x 256 + l(s) of each ink's bandTables.
void Ht2FirstPixelLevels(int32_t tableSet, const Ht2Object& object, const uint32_t luminance[4],
                         Ht2LevelTriple levels[kHt2Inks][4]);
// The first cell screened into the start words at dots b - 1 and b of planes 0 to 7; the matrix
// indexes advance by one cell first.
void Ht2FirstPixelThreshold2Bit(int32_t indexes[kHt2Inks], int32_t matrixMask, const int16_t* matrix,
                                const Ht2LevelTriple levels[kHt2Inks][4], uint32_t startWords[2 * kHt2Inks],
                                const uint32_t* const masks[3], int32_t bitOffset);
void Ht2FirstPixelThreshold1Bit(int32_t indexes[kHt2Inks], int32_t matrixMask, const int16_t* matrix,
                                const int32_t levels[kHt2Inks][4], uint32_t startWords[2 * kHt2Inks],
                                const uint32_t* masks, int32_t bitOffset);
// The first `bitOffset` dots of each plane's first output byte, both lines, into the start words.
void Ht2MergeFirstByte10(uint32_t startWords[2 * kHt2Inks], uint8_t* const planes[kHt2Inks][2], int32_t bitOffset,
                         const int32_t* positions, int32_t bitsPerDot, int32_t planeCount);
int32_t Ht2PlaneBytes2Bit(const Ht2Object& object);
int32_t Ht2PlaneBytes1Bit(const Ht2Object& object);

}  // namespace familyB
