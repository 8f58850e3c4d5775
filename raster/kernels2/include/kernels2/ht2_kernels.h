#pragma once
// Method-2 kernels: the blocks on the method-2 object, the per-plane kernels
// and the band roots of one and two bits per dot. A root takes the object with the band stored in
// it and writes the band's dots into the eight output planes: 0, 512 (line outside every line
// zone), 768 (band outside the column zones, refused step mode or input) or a status of the 16-bit
// input preparation.

#include <cstdint>

#include "engine/ht2_object.h"
#include "kernels2/ht_blocks.h"

namespace kernels2 {

// hZones from the line width and the four zone widths.
void Ht2ColumnZones(Ht2Object* object);
// Makes every clipped zone even (later zones move right) and clamps zone ends to endX.
void Ht2EvenZones(const Ht2Object* object, Ht2Zone clipped[5]);
// hZones clipped to the columns x .. endX: 0 or 768.
int32_t Ht2ClipZones(Ht2Zone clipped[5], const Ht2Object* object, int32_t x);
// Clears the error rows, whole or in part, when the band does not continue the previous one.
void Ht2ClearErrorRows(Ht2Object* object);
// Table 2 of slots 0-7 as the blend of tables 0 and 1 for a line y in a transition band.
void Ht2BlendTables1Bit(const int32_t vZoneBounds[6], int32_t y, const int32_t vBlendBounds[6],
                        int32_t levelTableSets[kHt2Slots][3][256]);
void Ht2BlendTables2Bit(const int32_t vZoneBounds[6], int32_t y, const int32_t vBlendBounds[6],
                        Ht2Triple tripleTableSets[kHt2Slots][3][256]);

// {line 1, line 2, line 1, line 2} of the band's 8-bit input; the last two move one byte a pixel
// with the first two and are never read.
void Ht2InputCursors(const Ht2Object* object, const uint8_t* cursors[4]);
// The luminance word of a group from its twelve colour bytes (byte 0 of A, B, C, D, then byte 1,
// then byte 2): A in byte 3, B in 2, C in 1, D in 0; values gets the four luminances.
uint32_t HtLuminance4(const uint8_t bytes[12], int32_t values[4]);
// The luminance words of the band from column x to endX into prepBuffers[1], the step pattern
// starting at stepPosition; 0, or 768 for step mode -1.
int32_t Ht2PackLuminance(Ht2Object* object, const uint8_t* cursors[4], int32_t stepPosition, int32_t x);

// The first group's levels of every slot for column x by its column zone: one bit fills every
// value of a triple with the slot's level, two bits the slot's triple.
void Ht2ZoneTables1Bit(int32_t x, HtLevelGroups groups, const int32_t values[4], const Ht2Zone clipped[5],
                       const Ht2Zone zones[5], int32_t lineKind,
                       const int32_t levelTableSets[kHt2Slots][3][256]);
void Ht2ZoneTables2Bit(int32_t x, HtLevelGroups groups, const int32_t values[4], const Ht2Zone clipped[5],
                       const Ht2Zone zones[5], int32_t lineKind,
                       const Ht2Triple tripleTableSets[kHt2Slots][3][256]);
// One-bit compare of a group in all eight planes: A, B into word 2k at mask0, mask1; C, D into
// word 2k + 1. A threshold equal to the level sets no dot.
void Ht2Threshold1Bit(uint32_t words[16], const HtLevelGroups groups, uint32_t mask0, uint32_t mask1,
                      const int32_t indexes[8], const int16_t* matrix);

// What a plane kernel is handed for one plane.
struct Ht2PlaneArgs {
    int32_t lineKind;        // HtLineZone of the band's line
    const Ht2Zone* clipped;  // the five zones clipped to the band
    int32_t slot;            // the plane's table slot
    int32_t matrixIndex;     // before the first group's step
    const uint32_t* input;   // luminance words, or the plane's sample words
    uint8_t* lines[2];       // the plane in output line 1 and line 2
    uint32_t words[2];       // accumulator pair holding the first group's dots
    int32_t n;               // dot position of the first group in the first word
    // A diffused plane's random words in the order it takes them, drawn before the planes run in
    // parallel; null: the plane draws from the object's generator.
    const uint32_t* draws;
};

// Screening of one plane over the band from luminance words (8-bit tables) or sample words (wide
// tables).
void Ht2ScreenPlane1Bit(const Ht2Object* object, const Ht2PlaneArgs& plane);
void Ht2ScreenPlane1BitIn16(const Ht2Object* object, const Ht2PlaneArgs& plane);
void Ht2ScreenPlane2Bit(const Ht2Object* object, const Ht2PlaneArgs& plane);
void Ht2ScreenPlane2BitIn16(const Ht2Object* object, const Ht2PlaneArgs& plane);
// Error diffusion of one plane; the rows carry the error to the next band. Two bits: large dots by
// screening, medium and small dots by two stacked diffusion layers on mediumRow and smallRow. The
// layer follows the resolution ratio: equal, H = 2V (2x1) or H = 4V (4x1).
void Ht2DiffusePlane2Bit(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow);
void Ht2DiffusePlane2BitIn16(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                             int32_t* smallRow);
void Ht2DiffusePlane1Bit2x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* row);
void Ht2DiffusePlane1Bit2x1In16(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* row);
void Ht2DiffusePlane2Bit2x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                            int32_t* smallRow);
void Ht2DiffusePlane2Bit2x1In16(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                                int32_t* smallRow);
void Ht2DiffusePlane2Bit4x1(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                            int32_t* smallRow);
void Ht2DiffusePlane2Bit4x1In16(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                                int32_t* smallRow);
// The random words a diffused plane of `passes` layers takes, in order, from the object's generator
// into out (room for Ht1DrawWordsPerPlane(lineWidth)); returns their count.
int32_t Ht2DrawPlaneWords(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t passes, uint32_t* out);

// What a family sets in a band root: its plane kernels, where the diffused planes' generator words
// come from, the upkeep of the error rows, and the bit offsets a band of 16-bit input may start at.
using Ht2ScreenKernel = void (*)(const Ht2Object* object, const Ht2PlaneArgs& plane);
using Ht2DiffuseKernel = void (*)(Ht2Object* object, const Ht2PlaneArgs& plane, int32_t* mediumRow,
                                  int32_t* smallRow);
struct Ht2BandPlan {
    Ht2ScreenKernel screen;  // luminance words
    Ht2ScreenKernel screenSamples;  // 16-bit sample words
    // Planes 4-6 in halftone mode 1; null: every plane is screened in every mode.
    Ht2DiffuseKernel diffuse;
    Ht2DiffuseKernel diffuseSamples;
    // The generator words a diffused plane takes, in order, into out; returns their count.
    int32_t (*draw)(Ht2Object* object, const Ht2PlaneArgs& plane, uint32_t* out);
    // 1 to 4: every band draws each diffused plane's words (at most this many) before the planes
    // run; 0: only when the planes run in parallel, into the object's room for them.
    int32_t wordsEveryBand;
    void (*clearRows)(Ht2Object* object);  // before the band's leading group
    int32_t sampleOffsetBits;  // 16-bit input whose bit offset has one of these bits: 768
};
int32_t Ht2BandRoot1Bit(Ht2Object* object, const Ht2BandPlan& plan);
int32_t Ht2BandRoot2Bit(Ht2Object* object, const Ht2BandPlan& plan);

// The band roots of one and two bits at each resolution ratio. In halftone mode 1 planes 4-6 are
// diffused (every set but the one-bit equal-resolution one); every other plane is screened.
int32_t Ht2Band1Bit1x1(Ht2Object* object);
int32_t Ht2Band2Bit1x1(Ht2Object* object);
int32_t Ht2Band1Bit2x1(Ht2Object* object);
int32_t Ht2Band2Bit2x1(Ht2Object* object);
int32_t Ht2Band2Bit4x1(Ht2Object* object);

}  // namespace kernels2
