#pragma once
// Building blocks of the method-1 kernel groups: zones, line blend, the colour input stage, the
// first-step routines for a band that starts inside an output byte, and the per-plane kernels.
//
// A step is two columns of the band's two lines: P0 (line 0, x), P1 (line 0, x+1), P2 (line 1, x),
// P3 (line 1, x+1). Levels are on the scale 4080 = one full dot.

#include <cstdint>

#include "engine/ht1_state.h"
#include "kernels2/ht_blocks.h"

namespace kernels1 {

inline constexpr int32_t kHt1FullDot = 4080;
inline constexpr int32_t kHt1BadBand = 512;  // line outside every line zone
inline constexpr int32_t kHt1BadData = 768;  // band outside the column zones, refused step mode

// Plane p reads its dot tables from slot kHt1PlaneSlot[p] (four inks: planes 0-3 only) and its level
// from a byte of the grid node (byte i of word i / 4, bits 8 (i mod 4) up): kHt1NodeByte[p] of the
// eight-ink node of two words, kHt1NodeByte4[p] of the four-ink node of one word.
inline constexpr int32_t kHt1PlaneSlot[8] = {1, 2, 3, 0, 4, 5, 6, 7};
inline constexpr int32_t kHt1NodeByte[8] = {3, 1, 6, 7, 2, 0, 5, 4};
inline constexpr int32_t kHt1NodeByte4[4] = {3, 2, 1, 0};

// What tells the four-ink blocks from the eight-ink ones. Plane 2's byte is never smoothed.
struct Ht1Inks {
    int32_t count;            // 4 or 8 planes
    int32_t nodeWords;        // 32-bit words a grid node
    const int32_t* nodeByte;  // node byte of each plane
};
inline constexpr Ht1Inks kHt1FourInks{4, 1, kHt1NodeByte4};
inline constexpr Ht1Inks kHt1EightInks{8, 2, kHt1NodeByte};
// The plane whose level a slot's prologue triples are looked up with (slot 8 repeats slot 0).
inline constexpr int32_t kHt1SlotPlane[9] = {3, 0, 1, 2, 4, 5, 6, 7, 3};

// The blocks both kernel libraries share.
using kernels2::Ht2Threshold2Bit;
using kernels2::HtBitMasks1;
using kernels2::HtBitMasks2;
using kernels2::HtEvenZones;
using kernels2::HtLineZone;
using kernels2::HtMergeBits;
using kernels2::HtMergeBits2;
using kernels2::kHtPositions1Bit;
using kernels2::kHtPositions2Bit;

using Ht1SlotTables = Ht1LevelRecord[kHt1TablesPerSlot][kHt1Levels];

using Ht1Triple = kernels2::HtTriple;
// Prologue level groups: per table slot the triples of P0..P3.
using Ht1LevelGroups = kernels2::HtLevelGroups;
// Prologue levels: per position, entry p = twice plane p's level (entries 8-13 unused).
using Ht1DoubledLevels = int32_t[4][14];

struct Ht1Pixel {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t tag;
};

// The first-byte merge over the eight bytes of four planes.
void Ht1MergeBits4(const int32_t* positions, uint8_t bytes[8], uint8_t* const sources[8], int32_t count,
                   int32_t lines);
void Ht1MergeBits2Bit4(const int32_t* positions, uint8_t bytes[8], uint8_t* const sources[8], int32_t count,
                       int32_t lines);

// A generator value of at least 2^24 (v = 17v - 1 while below).
uint32_t Ht1Random24(Ht1State* state);
// The word Ht1Random24 makes of a number the generator drew.
uint32_t Ht1Random24Of(uint32_t drawn);

// hZones from the line width and the four zone widths.
void Ht1SetupZones(Ht1State* state);
// hZones clipped to the columns x .. startX + bandWidth: 0 or 768.
int32_t Ht1ClipZones(const Ht1State* state, Ht1Zone zones[5], int32_t x);
// Clears all error rows after a jump of more than two lines, and the entries past the band's end
// on every sixteenth consecutive line (the rows of slots 0-3, or 0-7).
void Ht1ClearErrorRows4(Ht1State* state);
void Ht1ClearErrorRows8(Ht1State* state);
// Rewrites table 2 of every slot as the blend of tables 0 and 1 for a line in a blend band; the
// one-bit form blends t2 only.
void Ht1BlendTables1Bit4(const int32_t vZoneBounds[6], int32_t line, const int32_t vBlendBounds[6],
                         Ht1SlotTables dotTables[kHt1TableSlots]);
void Ht1BlendTables2Bit4(const int32_t vZoneBounds[6], int32_t line, const int32_t vBlendBounds[6],
                         Ht1SlotTables dotTables[kHt1TableSlots]);

// Colour input stage: eight step words a step into prepBuffers[1..8] and the step flags, from
// column x with the step cycle at phase; advances lines {colour 0, colour 1, tag 0, tag 1}.
// The one-bit stage refuses step mode -1 (768); the two-bit stage keeps the darker of two pixels.
// The four-ink stages write four step words a step into prepBuffers[1..4].
int32_t Ht1ConvertInput4(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]);
int32_t Ht1ConvertInput2Bit4(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]);
int32_t Ht1ConvertInput8(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]);
int32_t Ht1ConvertInput2Bit8(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]);

// Prologue step: grid look-up of the four positions (no averaging), level triples by column zone,
// threshold compare of the planes, and the merge of the first output byte. The four-ink forms fill
// and use planes 0-3 (the doubled levels of planes 4-7 are 0).
void Ht1GridLookup4(int32_t noise, const int32_t levelMap[256], const Ht1Pixel pixels[4],
                    const uint32_t* const grids[2], Ht1DoubledLevels doubled);
void Ht1GridLookup8(int32_t noise, const int32_t levelMap[256], const Ht1Pixel pixels[4],
                    const uint32_t* const grids[2], Ht1DoubledLevels doubled);
// Triples from one table of every slot.
void Ht1StepLevels4(int32_t table, const Ht1SlotTables dotTables[kHt1TableSlots],
                    const Ht1DoubledLevels doubled, Ht1LevelGroups groups);
void Ht1StepLevels8(int32_t table, const Ht1SlotTables dotTables[kHt1TableSlots],
                    const Ht1DoubledLevels doubled, Ht1LevelGroups groups);
// Triples blended from table `from` (weight 32 - weightTo) and table `to` (weightTo) of every slot;
// the one-bit form blends t2 only.
void Ht1StepLevelsBlend(int32_t from, int32_t to, int32_t weightTo,
                        const Ht1SlotTables dotTables[kHt1TableSlots], const Ht1DoubledLevels doubled,
                        Ht1LevelGroups groups);
void Ht1StepLevelsBlend2(int32_t from, int32_t to, int32_t weightTo,
                         const Ht1SlotTables dotTables[kHt1TableSlots], const Ht1DoubledLevels doubled,
                         Ht1LevelGroups groups);
void Ht1ZoneTables1Bit4(int32_t x, const Ht1Zone bandZones[5], const Ht1Zone hZones[5], int32_t lineKind,
                        const Ht1DoubledLevels doubled, const Ht1SlotTables dotTables[kHt1TableSlots],
                        Ht1LevelGroups groups);
void Ht1ZoneTables2Bit4(int32_t x, const Ht1Zone bandZones[5], const Ht1Zone hZones[5], int32_t lineKind,
                        const Ht1DoubledLevels doubled, const Ht1SlotTables dotTables[kHt1TableSlots],
                        Ht1LevelGroups groups);
void Ht1ZoneTables1Bit8(int32_t x, const Ht1Zone bandZones[5], const Ht1Zone hZones[5], int32_t lineKind,
                        const Ht1DoubledLevels doubled, const Ht1SlotTables dotTables[kHt1TableSlots],
                        Ht1LevelGroups groups);
void Ht1ZoneTables2Bit8(int32_t x, const Ht1Zone bandZones[5], const Ht1Zone hZones[5], int32_t lineKind,
                        const Ht1DoubledLevels doubled, const Ht1SlotTables dotTables[kHt1TableSlots],
                        Ht1LevelGroups groups);
// Dot when t2 > matrix value; P0, P1 with masks mask0, mask1 into word 2p, P2, P3 into word 2p+1.
void Ht1Threshold1Bit4(uint32_t words[8], const Ht1LevelGroups groups, const int32_t offsets[8],
                       const int16_t* matrix, uint32_t mask0, uint32_t mask1);
void Ht1Threshold1Bit8(uint32_t words[16], const Ht1LevelGroups groups, const int32_t offsets[8],
                       const int16_t* matrix, uint32_t mask0, uint32_t mask1);
// Code 3 when the matrix value is below t2, else 2 below t1, else 1 below t0; the mask pointers
// point at the step's first dot position.
void Ht1Threshold2Bit4(uint32_t words[8], const Ht1LevelGroups groups, const uint32_t* large,
                       const uint32_t* medium, const uint32_t* small, const int32_t offsets[8],
                       const int16_t* matrix);
// The low byte of each word takes its first count positions from the plane line's first byte;
// the upper 24 bits become 0.
void Ht1MergeLineBits4(uint32_t words[8], uint8_t* const planes[8], int32_t count, const int32_t* positions,
                       int32_t lines);
void Ht1MergeLineBits2Bit4(uint32_t words[8], uint8_t* const planes[8], int32_t count,
                           const int32_t* positions, int32_t lines);
void Ht1MergeLineBits8(uint32_t words[16], uint8_t* const planes[16], int32_t count, const int32_t* positions,
                       int32_t lines);
void Ht1MergeLineBits2Bit8(uint32_t words[16], uint8_t* const planes[16], int32_t count,
                           const int32_t* positions, int32_t lines);

// What a per-plane kernel is handed for one plane.
struct Ht1PlaneArgs {
    int32_t lineKind;             // HtLineZone of the band's line
    const Ht1Zone* bandZones;     // the five zones clipped to the band
    const Ht1SlotTables* tables;  // the plane's slot
    int32_t matrixOffset;         // the plane's channel, before the first step's advance
    const uint32_t* stepWords;
    const uint32_t* stepFlags;
    uint8_t* lines[2];  // the plane in output line 0 and line 1
    uint32_t words[2];  // accumulator pair holding the prologue's dots
    int32_t dotIndex;   // position of the first step's dots in the first word
    // A diffused plane's random words in the order it takes them, drawn before the planes run in
    // parallel; null: the plane draws from the generator itself.
    const uint32_t* draws;
};

// Matrix screening of one plane over the whole band.
void Ht1ScreenPlane1Bit(const Ht1State* state, const Ht1PlaneArgs& plane);
void Ht1ScreenPlane2Bit(const Ht1State* state, const Ht1PlaneArgs& plane);

// How a diffusion routine takes its random bits. kWordWhenEmpty: four fresh bits a layer step from a
// generator word, a new word whenever the bits run out (and one at entry where the routine draws
// there). kWordPerCall: one generator word a call, which the routine then steps as its own 32-bit
// generator whenever the four-bit pool runs out: x 17 - 1 for a one-bit layer and the medium layer,
// x 9 - 1 for the small layer.
enum class Ht1Noise { kWordWhenEmpty, kWordPerCall };

// Error diffusion of one plane over the whole band; the rows carry the error to the next band.
// Equal resolutions, two bits: large dots from the matrix, medium and small dots diffused. The
// four-ink form draws its first word at entry; its light blocks spread by the dot's position and
// its middle blocks raise a threshold only on random bits 1-2.
void Ht1DiffusePlane2Bit(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                         Ht1Noise noise = Ht1Noise::kWordWhenEmpty);
void Ht1DiffusePlane2Bit8(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                          Ht1Noise noise = Ht1Noise::kWordWhenEmpty);
// H = 2V, one bit.
void Ht1Diffuse1Bit2x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* row,
                       Ht1Noise noise = Ht1Noise::kWordWhenEmpty);
// H = 2V, two bits: large dots from the matrix, medium and small dots diffused. The four-ink form
// draws its first word at entry, decides its 577..832 blocks dot by dot without jitter, raises the
// thresholds of blocks up to 3072 only on random bits 1-2, and spreads a single dot at P0 farther.
void Ht1Diffuse2Bit2x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                       Ht1Noise noise = Ht1Noise::kWordWhenEmpty);
void Ht1Diffuse2Bit2x1Ink4(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                           Ht1Noise noise = Ht1Noise::kWordWhenEmpty);
// V = 2H, two bits; draws its first word at entry. Up to 1280 a layer's dot takes the layer's code
// whatever the position holds.
void Ht1Diffuse2Bit1x2(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                       Ht1Noise noise = Ht1Noise::kWordWhenEmpty);
// H = 4V, two bits; returns the largest zone end met.
int32_t Ht1Diffuse2Bit4x1(Ht1State* state, const Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow,
                          Ht1Noise noise = Ht1Noise::kWordWhenEmpty);

// The error layer of a diffused plane: equal resolutions (the four-ink rules or the others), H = 2V
// with light blocks up to 575 or 576 (and the four-ink two-bit rules), V = 2H, H = 4V.
enum class Ht1LayerKind { kEqual, kEqualInk4, kWide575, kWide576, kWide576Ink4, kTall, kWidest };

// A diffused plane of a family that stores a plane's two rows line 0 first (where both lines are one
// row, line 1's word stays) and leaves its layers' last carries behind the last step. It takes one
// word a call, plane.draws[0]. Two bits: large dots from the matrix, then the medium and the small
// layer; one bit: the large amount diffused, or (hybrid) the medium amount screened and the any-size
// amount diffused around it.
struct Ht1RowPairPlane {
    int32_t bits;
    Ht1LayerKind layer;
    bool hybrid;
    int32_t* mediumRow;  // one bit: the layer's row
    int32_t* smallRow;
};
void Ht1DiffuseRowPairPlane(Ht1State* state, const Ht1PlaneArgs& plane, const Ht1RowPairPlane& rules);

// The calls for random bits a diffused plane makes: `layers` for each step that is not blank. The
// count needs no random word, so that planes count at once and only the drawing goes one by one.
int32_t Ht1CountPlaneDraws(const Ht1State* state, const Ht1PlaneArgs& plane, int32_t layers);

// The random words that `draws` calls for bits take, in order, into out (room for 1 + draws);
// returns their count. Takes them from the generator exactly as the plane's routine would.
int32_t Ht1DrawWords(Ht1State* state, int32_t draws, bool drawAtEntry, uint32_t* out);

}  // namespace kernels1
