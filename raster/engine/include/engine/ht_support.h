#pragma once
// Small functions and built-in tables that the halftone methods share: breakpoint interpolation, the
// level map, the resolution-ratio code, the ink-set table, buffer records over the memory manager
// and the matrix and step-cycle helpers of the method-1 kernels.

#include <cstdint>

#include "engine/mem.h"

// The 64 levels of the method-1 colour grid (the same on all three axes).
extern const uint8_t kHt1GridLevels[64];

// out[i] for i = 0..255: linear interpolation between the breakpoints (levels[k], values[k] << shift),
// rounded half up. levels rise from 0 to 255; count >= 2.
void HtInterpolateBreakpoints(const uint8_t* levels, const int32_t* values, int32_t count, int32_t shift,
                              int32_t out[256]);

// map[v] = grid segment of v x 256 plus a fraction, over `count` (2-64) rising grid levels from 0 to 255.
void Ht1MakeLevelMap(int32_t map[256], const uint8_t* levels, int32_t count = 64);

// Method-1 resolution-ratio code (ratioMode).
enum Ht1RatioMode : int32_t {
    kRatioEqual = 0,    // H = V
    kRatioVDouble = 1,  // V = 2H
    kRatioHDouble = 2,  // H = 2V
    kRatioHQuad = 3,    // H = 4V
    kRatioHTriple = 4,  // H = 3V
    kRatioOther = 5,
};
Ht1RatioMode HtResolutionRatio(int32_t hRes, int32_t vRes);

// Ink sets 0-11: channel count and ink codes in channel order.
int32_t HtInkSetCount(int32_t type);
// Copies the ink codes of the type into ids; -1 when the type has no channels or room is too small.
int32_t HtInkSetChannels(int32_t* ids, int32_t room, int32_t type);
// A caller's record that takes an ink set's codes as bytes; only record type 1 is known.
struct HtInkChannelBytes {
    int32_t recordType;  // 1
    int32_t count;       // channels of the ink set
    uint8_t ids[10];     // ink codes in channel order, the rest 0
};
// Fills a type-1 record with the ink codes of the type: 0; 512 for a null record or another record
// type (the record is left as it was); -1 when the type has no channels (count 0, ids 0).
int32_t HtInkSetChannelBytes(HtInkChannelBytes* record, int32_t type);

// A block of the memory manager with its address. An empty record is all zero.
struct HtBuffer {
    int32_t size;
    void* address;
    MemHandle handle;
};
// Allocates and locks: 0, 257 (record left empty) or 258 (block freed, handle cleared).
int32_t HtAllocBuffer(HtBuffer* record, int32_t size, int32_t zeroFill);
// Allocates and locks, keeps the handle in holder and gives the address; status 257 or 258.
void* HtAllocLocked(MemHandle* holder, int32_t* status, int32_t size, int32_t zeroFill);
// Unlocks then frees; 0 for no handle; an unlock failure is returned after the block is freed anyway.
int32_t HtFreeHandle(MemHandle handle);

// Sample index of the cell shifted by (dx, dy) in the row-pair interleaved matrix (columns and rows
// powers of two); the odd row's sample follows the even row's.
int32_t Ht1MatrixPos(int32_t x, int32_t y, int32_t columns, int32_t rows, int32_t dx, int32_t dy);
// out[k] = Ht1MatrixPos(start, line, columns, rows, dx_k, dy_k) - 4 for the eight (dx, dy) pairs.
void Ht1SetMatrixOffsets(int32_t out[8], int32_t columns, int32_t rows, const int32_t shifts[16],
                         int32_t startPixel, int32_t lineNumber);
void Ht1WrapMatrixOffsets(int32_t offsets[8], int32_t mask);
// Input advance per step of two output pixels for a horizontal conversion, closed by -1.
void Ht1GetStepCycle(int32_t mode, int32_t out[9]);
// Bytes per input pixel of an ink-input layout, -1 for others.
int32_t Ht1LayoutChannels(int32_t layout);
// Entry 2k + i = output line i + k x pitch, over 4, 6, 7 or 8 channels; one-line calls copy line 0.
void Ht1SetChannelOffsets(uint8_t* out[16], uint8_t* const* lines, int32_t planePitch, int32_t lineCount,
                          int32_t inkCount);

// {A, B, C, D} for two-line calls, {A, A, C, C} for one-line calls, from the arranged input lines.
void Ht1InitLinePointers(const uint8_t* out[4], const uint8_t* const arranged[4], int32_t lineCount);

// One band of ink input as the method-1 input preparation reads it.
struct Ht1InputBand {
    const uint8_t* lineA;  // the two arranged input lines
    const uint8_t* lineB;
    int32_t startPixel;
    int32_t pixelCount;
    int32_t lineCount;
    int32_t inputKind;        // layout 4, 6, 8 (seven inks in eight bytes) or 9
    int32_t replicationMode;  // 0, 1, 3, 7, 15 or -1
    uint8_t* historyMask;     // dot-history mask: (start + count) / 8 + 1 bytes, rounded up to 4, set to 0xFF
    uint32_t* channels[8];    // channel buffers 1-8; one word per step of two output pixels
    // A family's own step cycles (codes 0/1: constant gather advancing 0/1 pixel; 2/3: pixel gather
    // advancing 2/1 pixels); null takes Ht1GetStepCycle and its modes. With a cycle table of its own
    // the band may have one line (lineB repeats lineA) and historyBytes sets the mask bytes filled.
    void (*stepCycle)(int32_t mode, int32_t out[9]) = nullptr;
    int32_t historyBytes = 0;
};
// Packs each channel's 2 x 2 blocks (or replicated pixels) into one word per step: 0 or 768.
int32_t Ht1PrepareInput(const Ht1InputBand& band);
// A band's steps cut into at most `most` runs for the workers, each run but the last `pieceSteps`
// long: a multiple of 32 steps (whole words of a bit a step), so that every run starts on a step
// cycle's first step. One piece, the whole band, when the band is short, its cycle does not fit or
// Ht1PrepareInput would refuse it.
inline constexpr int32_t kHt1MostStepPieces = 64;
struct Ht1StepPieces {
    int32_t steps;       // of the whole band
    int32_t pieceSteps;  // of every piece but the last
    int32_t count;
};
Ht1StepPieces Ht1CutSteps(const Ht1InputBand& band, int32_t most);
// Prepares piece i of the cut only: its steps' channel words and its share of the history mask, so
// that the pieces together write what Ht1PrepareInput writes for the band (of one piece: the band).
int32_t Ht1PrepareInputPiece(const Ht1InputBand& band, const Ht1StepPieces& pieces, int32_t i);
// The 2 x 2 word of one replicated input pixel: row A's byte in the top two positions and row B's in
// the bottom two, so that a band whose two lines differ prints both.
uint32_t Ht1GatherConstant(uint8_t rowA, uint8_t rowB);

// Two built-in 256-entry curves: 0 rises from 0 to 32640, 1 from 0 to 4080. The value at x blends the
// entries around it by the fraction of x in 1/256 steps; 0 for another curve or x outside 0-255.
int32_t HtCurveValue(double x, int32_t which);
