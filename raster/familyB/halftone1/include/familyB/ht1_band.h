#pragma once
// The family-B method-1 band call and what it runs: the band check, the body-table refresh, the
// band frame (cursor, output pointers, matrix offsets, step cycle, zones), the stages that turn a
// band's input into cell words (2 x 2 dots, P0 P1 on the first line, P2 P3 on the second), and the
// one-bit drivers with their screen, diffusion and hybrid kernels.
//
// Fields of the engine's Ht1State that this method reads, by their role here: channelCount is the
// ink count, mode the input mode (1 or 3), channelOrder the pixel format, bandWord8 the second-line
// flag, tableFlag the grid interpolation flag, outputFlags the per-ink kernel selector, grids the
// two colour grids (entries of gridNodeStride bytes), gridLevelMap the tone-to-grid map,
// diffusionThresholds the level thresholds, inkDotTables the dot tables, compactDotTables their
// source levels, wideMatrix the threshold matrix, hZones the column zones, vZoneBounds the line-zone
// bounds, vBlendBounds the line blend, bitHeader and bitBuffers the cell planes, errorRows[k] the
// one-bit error row of ink k, shiftRandom the generator (randomSource replaces it in tests).

#include <cstdint>

#include "engine/ht1_state.h"
#include "familyB/ht1_object.h"
#include "kernels2/ht_blocks.h"

namespace familyB {

inline constexpr int32_t kHt1Planes = kHt1WideSlots;
inline constexpr int32_t kHt1OneInkPlane = 3;

struct Ht1InputCursor {
    const uint8_t* pixelsFirst;
    const uint8_t* pixelsSecond;
    const uint8_t* selectFirst;
    const uint8_t* selectSecond;
};

struct Ht1KernelZone {
    int32_t start;
    int32_t end;
    int32_t blendWidth;
    int32_t flat;
};

struct Ht1OutRows {
    uint8_t* firstRow;
    uint8_t* secondRow;
};

struct Ht1PixelInks {
    int32_t ink[18];
};

// Per table slot the levels of the lead cell's four positions, as the shared first-group triples:
// t0 levelAny, t1 levelMedium, t2 levelLarge.
using Ht1LeadLevels = kernels2::HtTriple[kHt1WideDotSlots][4];
using Ht1SlotSets = Ht1DotLevel[kHt1WideDotSets][kHt1Levels];

struct Ht1CellPlanes {
    uint32_t* bitmap;
    uint32_t* planes[kHt1Planes];
};

// What one band call keeps on its stack and hands to its driver.
struct Ht1BandWork {
    const uint8_t* lines[4];  // the normalised input line set
    Ht1LeadLevels leadLevels;
    int32_t inkCurves[kHt1WideDotSlots * kHt1Levels];
};

// Table slot of output plane k: 1, 2, 3, 0, then k.
inline constexpr int32_t kHt1PlaneTableSlot[kHt1Planes] = {1, 2, 3, 0, 4, 5, 6, 7, 8, 9};

// --- band call ---
int32_t Ht1HalftoneBand(Ht1Object* object, const HalftoneBand& band);
int32_t Ht1CheckBand(const Ht1State& state);
int32_t Ht1LoadInkCurves(int32_t* inkCurves, const HtInkTableSet* inkTableSet);
int32_t Ht1RemapBodyTables(const int32_t* inkCurves, int32_t inkCount, Ht1SlotSets* dotTables,
                           const Ht1DotLevel (*sourceLevels)[kHt1Levels]);
int32_t Ht1RefreshBodyTables(Ht1State* state, int32_t* inkCurves);
int32_t HtInkSetAlias(int32_t type);
int32_t HtInkSetCount(int32_t type);
void HtBitsFromCode(int32_t* position, int32_t code, const int32_t stepCycle[9], int32_t* startDot);
int32_t Ht1UnlockBufferSlots(Ht1Object* object);
int32_t Ht1FreeBufferSlots(Ht1Object* object);

// The generator of the state (or the test's source), and its draw of at least 2^24.
uint32_t Ht1NextRandom(Ht1State* state);
uint32_t Ht1DrawRandom24(Ht1State* state);
// The dither offset of a draw: its top byte with bit 0 cleared.
inline int32_t Ht1DitherOffset(uint32_t v) {
    return static_cast<int32_t>((v >> 24) & 0xFEu);
}

// --- band frame ---
void Ht1InitLinePointers(Ht1InputCursor* cursor, const Ht1State& state);
void Ht1SetChannelOffsets(uint8_t* out[2 * kHt1Planes], uint8_t* const* outLines, int32_t channelStride,
                          int32_t lineCount, int32_t inkCount);
void Ht1SetMatrixOffsets(int32_t out[kHt1Planes], const Ht1Matrix& matrix, int32_t firstColumn,
                         int32_t lineY);
void Ht1WrapMatrixOffsets(int32_t offsets[kHt1Planes], int32_t mask);
void Ht1BuildColumnZones(Ht1State* state);
int32_t Ht1BandZones(int32_t firstColumn, Ht1KernelZone zones[5], const Ht1State& state);
void Ht1EvenZones(const Ht1State& state, Ht1KernelZone zones[5]);
void Ht1StepCursor(Ht1InputCursor* cursor);
void Ht1StepCursor1(Ht1InputCursor* cursor);
void Ht1BlendTables2Bit(const int32_t lineZoneBounds[6], int32_t lineY, const int32_t lineBlend[6],
                        Ht1SlotSets* dotTables);
int32_t Ht1LayoutChannels(int32_t pixelFormat);
int32_t Ht1CheckDirectBand(const Ht1State& state);
int32_t Ht1PrepareInput(Ht1State* state);

// --- lead cell and table stages ---
struct Ht1GridPixel {
    uint8_t c[3];
    uint8_t select;
};
void Ht1GridLookup(int32_t inks, int32_t m, const int32_t toneToGrid[256], const Ht1GridPixel pixels[4],
                   const Ht1State& state, Ht1PixelInks out[4]);
void Ht1CopyLevels(int32_t inks, int32_t set, const Ht1SlotSets* dotTables, const Ht1PixelInks inks4[4],
                   Ht1LeadLevels leadLevels);
void Ht1BlendLevels(int32_t setA, int32_t setB, int32_t wa, int32_t wb, const Ht1SlotSets& slotTables,
                    const int32_t levels[4], kernels2::HtTriple group[4], bool allAmounts);
void Ht1ZoneTables1Bit(int32_t inks, int32_t x, const Ht1KernelZone zones[5], Ht1LeadLevels leadLevels,
                       const Ht1PixelInks inks4[4], const Ht1State& state, int32_t tableSet);
void Ht1ZoneTables2Bit(int32_t inks, int32_t x, const Ht1KernelZone zones[5], Ht1LeadLevels leadLevels,
                       const Ht1PixelInks inks4[4], const Ht1State& state, int32_t tableSet);
void Ht1LeadPixel2Bit(int32_t inks, const Ht1InputCursor& cursor, const Ht1State& state, int32_t m, int32_t x,
                      const Ht1KernelZone zones[5], int32_t tableSet, Ht1LeadLevels leadLevels);
void Ht1LeadPixel1Bit(int32_t inks, const Ht1InputCursor& cursor, const Ht1State& state, int32_t m, int32_t x,
                      const Ht1KernelZone zones[5], int32_t tableSet, Ht1LeadLevels leadLevels);
void Ht1LeadPixel1(const Ht1State& state, const Ht1InputCursor& cursor, int32_t m, Ht1LeadLevels leadLevels);
void Ht1GridLookup1(const int32_t toneToGrid[256], const int32_t levels[4], int32_t m, const Ht1State& state,
                    Ht1PixelInks out[4]);
void Ht1CopyLevels1(const Ht1PixelInks inks4[4], const Ht1SlotSets* dotTables, kernels2::HtTriple group[4]);
// inks 1 uses plane position 3 and table slot 0 only.
void Ht1LeadThreshold1Bit(int32_t inks, int32_t matrixMask, int32_t offsets[kHt1Planes], uint32_t maskLeft,
                          uint32_t maskRight, const int16_t* matrix, const Ht1LeadLevels leadLevels,
                          uint32_t leadWords[2 * kHt1Planes]);
// Both lead words of every used plane take the dots in front of the band from their own output
// byte, one-line bands included (both pointers then address the same byte).
void Ht1MergeLineBits(int32_t inks, uint32_t leadWords[2 * kHt1Planes], uint8_t* const out[2 * kHt1Planes],
                      int32_t firstDot, const int32_t* bitList);
// Two-bit dots: the masks of codes 1, 2 and 3, each table from the dot it is handed at.
struct Ht1DotMasks {
    const uint32_t* small;
    const uint32_t* medium;
    const uint32_t* large;
};
// Places one of the three codes by the three amounts (the one-bit compare places one dot by levelAny).
void Ht1LeadThreshold2Bit(int32_t inks, int32_t matrixMask, int32_t offsets[kHt1Planes],
                          const Ht1DotMasks& masks, const int16_t* matrix, const Ht1LeadLevels leadLevels,
                          uint32_t leadWords[2 * kHt1Planes]);
void Ht1MergeLineBits2Bit(int32_t inks, uint32_t leadWords[2 * kHt1Planes],
                          uint8_t* const out[2 * kHt1Planes], int32_t firstDot, const int32_t* bitList);
void Ht1BlendTables1Bit(const int32_t lineZoneBounds[6], int32_t lineY, const int32_t lineBlend[6],
                        Ht1SlotSets* dotTables);

// --- line stages: cell words and the mixed-cell bitmap ---
int32_t Ht1LineCells(int32_t inks, bool interpolate, Ht1State* state, int32_t position, int32_t firstColumn,
                     Ht1InputCursor* cursor, const uint32_t* bitTable);

// --- kernels ---
struct Ht1KernelArgs {
    Ht1State* state;
    const Ht1KernelZone* zones;
    uint32_t startWords[2];
    const Ht1SlotSets* tables;
    int32_t lineZone;
    int32_t firstDot;
    int32_t matrixOffset;
    const uint32_t* cells;
    const uint32_t* bitmap;
    Ht1OutRows rows;
    int32_t* errorRow;
    int32_t* smallErrorRow = nullptr;  // two-bit dots: errorRow is the medium layer's row
    // A diffusion or hybrid kernel's generator draw, taken ahead in plane order; null: the kernel
    // draws it.
    const uint32_t* draw = nullptr;
};
using Ht1Kernel = void (*)(const Ht1KernelArgs& args);
// The kernels run on the shared plane kernels, which read the threshold matrix from the state's
// shared fields: points them at the wide matrix (nothing changes when they already do).
void Ht1UseSharedMatrix(Ht1State* state);
void Ht1Screen1Bit(const Ht1KernelArgs& args);
void Ht1Diffuse1Bit1x1(const Ht1KernelArgs& args);
void Ht1Hybrid1Bit1x1(const Ht1KernelArgs& args);
void Ht1Hybrid1Bit1x1Ink4(const Ht1KernelArgs& args);
void Ht1Diffuse1Bit2x1(const Ht1KernelArgs& args);
void Ht1Hybrid1Bit2x1(const Ht1KernelArgs& args);
void Ht1Hybrid1Bit2x1Ink4(const Ht1KernelArgs& args);
// Two-bit dots (code 1 small, 2 medium, 3 large): the screen-only kernel.
void Ht1Screen2Bit(const Ht1KernelArgs& args);
void Ht1Diffuse2Bit1x1(const Ht1KernelArgs& args);
void Ht1Diffuse2Bit1x1Ink4(const Ht1KernelArgs& args);
void Ht1Diffuse2Bit2x1(const Ht1KernelArgs& args);
void Ht1Diffuse2Bit2x1Ink4(const Ht1KernelArgs& args);
void Ht1Diffuse2Bit1x2(const Ht1KernelArgs& args);
void Ht1Diffuse2Bit4x1(const Ht1KernelArgs& args);

// --- drivers: one body per ink count, the kernels by ratio ---
// One body for both dot depths (bits 1 or 2).
int32_t Ht1BandOf(int32_t bits, Ht1State* state, Ht1BandWork* work, int32_t inks, const Ht1Kernel kernels[3]);
int32_t Ht1Band1Bit(Ht1State* state, Ht1BandWork* work, int32_t inks, const Ht1Kernel kernels[3]);
int32_t Ht1Band2Bit(Ht1State* state, Ht1BandWork* work, int32_t inks, const Ht1Kernel kernels[3]);
int32_t Ht1Band1Bit1x1Ink1(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band1Bit2x1Ink1(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band1Bit1x1Ink4(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band1Bit2x1Ink4(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band1Bit1x1Ink8(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band1Bit2x1Ink8(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band1Bit1x1Ink10(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band1Bit2x1Ink10(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit1x1Ink1(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit1x1Ink4(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit1x1Ink8(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit1x1Ink10(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit1x2Ink1(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit1x2Ink4(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit1x2Ink8(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit1x2Ink10(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit2x1Ink1(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit2x1Ink4(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit2x1Ink8(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit2x1Ink10(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit4x1Ink1(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit4x1Ink4(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit4x1Ink8(Ht1State* state, Ht1BandWork* work);
int32_t Ht1Band2Bit4x1Ink10(Ht1State* state, Ht1BandWork* work);

}  // namespace familyB
