#pragma once
// Method 0, single-ink line halftoning: the object made from the parameter record and the colour
// table, its three resource steps (resource list, threshold matrix, level tables), the per-level
// tables the line kernels read, and the seven line kernels. Each line is one left-to-right pass that
// carries its error to the right and down to the next line, so the method runs on one thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/cm_table.h"
#include "engine/dispatch.h"
#include "engine/halftone_library.h"
#include "engine/ht_support.h"

inline constexpr int32_t kHt0BufferCount = 19;
enum Ht0Buffer : int32_t {
    kHt0BufLevelPairs = 1,
    kHt0BufErrorLine = 3,
    kHt0BufMatrix = 7,
    kHt0BufWork = 9,
};

// Object kinds.
inline constexpr int32_t kHt0KindUsable = 12;
inline constexpr int32_t kHt0KindBlackTwoBitKind5 = 10;

// Room on each side of the error line for the widest spread.
inline constexpr int32_t kHt0ErrorMargin = 40;

// The six built-in base-threshold tables.
enum Ht0BaseTable : int32_t { kB360, kB720, kB1440a, kB1440b, kB2880a, kB2880b };
extern const std::array<std::array<int16_t, 256>, 6> kHt0BaseThresholds;

struct Ht0LevelRecord {
    int32_t small;
    int32_t medium;
    int32_t large;
};

// The level pair of one input byte: M the ink to place, A = M - 256 x base the value compared.
struct Ht0LevelPair {
    int32_t a;
    int32_t m;
};

struct Ht0Object {
    HalftoneParam param;  // line width raised by one
    int16_t resourceList[16];
    int32_t tableCount;
    CmTable tables[2];
    HtBuffer buffers[kHt0BufferCount];
    int32_t previousLine;
    int32_t previousEnd;
    int32_t errorLineCount;
    int32_t resourceStep;
    MemHandle handle;
    int32_t setUp;
    int32_t kind;
    int32_t tablesBuilt;  // 1 once the level tables are read and the per-level tables built
    int32_t matrixColumns;
    int32_t matrixRows;
    int32_t matrixCells;
    int32_t thresholdRange;
    int32_t baseVariant;
    int16_t baseThresholds[256];
    int32_t dotSizeMode;
    uint32_t packedThresholds[256];  // X: T2 << 16 | T1
    int32_t secondThresholds[256];   // T2
    int32_t firstThresholds[256];    // T1
    int32_t shares[256];             // S
    Ht0LevelRecord levelTables[2][256];
};

int32_t Ht0KindFromParam(const HalftoneParam& param);
// Index of the resource-list entry for a resolution pair (1-4).
int32_t Ht0ListEntryForResolution(int32_t hRes, int32_t vRes);
// The base table for a resolution pair and variant flag, or -1 (768).
int32_t Ht0SelectBaseThresholds(int32_t hRes, int32_t vRes, int32_t variant);

int32_t Ht0New(const HalftoneParam* param, const CmTable* const tables[2], int32_t reserved,
               int32_t* firstResource, Ht0Object** object);
int32_t Ht0SetResource(Ht0Object* object, const uint8_t* block, size_t length, int32_t* nextResource);
int32_t Ht0Halftone(Ht0Object* object, const HalftoneBand& band);
int32_t Ht0Delete(Ht0Object* object);
int32_t Ht0Unlock(Ht0Object* object);
int32_t Ht0Lock(Ht0Object* object);
int32_t Ht0GetMemorySize(const Ht0Object* object);

// Resource readers, each checked against the block's length.
int32_t Ht0ReadResourceList(int16_t list[16], const uint8_t* block, size_t length);
// Matrix form and size into the object, samples into buffer record 7.
int32_t Ht0ReadMatrix(Ht0Object* object, const uint8_t* block, size_t length);
// The next number from the colour table's extra block (the tone record): -1 when absent or not taken.
int32_t Ht0NextFromToneRecord(const CmTable& table, int32_t* next, int32_t* variant);
// Reads one or two level tables scaled to 0-65535; *secondType is the second table's type (0: none).
int32_t Ht0ReadLevelTables(Ht0LevelRecord tables[2][256], int32_t* secondType, int32_t* firstSampleBytes,
                           int32_t outputBits, const uint8_t* block, size_t length);
void Ht0ApplyToneMap(Ht0LevelRecord table[256], const int32_t toneMap[256]);
int32_t Ht0BuildKernelTables(Ht0Object* object);

// Line kernels and their choice.
struct Ht0LineArgs {
    const uint8_t* input;
    uint8_t* output;
    int32_t bitOffset;
    int32_t pixelCount;
    int32_t startPixel;
    int32_t lineNumber;
};
using Ht0LineKernel = void (*)(Ht0Object* object, const Ht0LineArgs& line);
// The kernel for the object's resolutions, bits and dot-size mode; null when there is none.
Ht0LineKernel Ht0SelectKernel(const Ht0Object& object);
void Ht0Line1Bit(Ht0Object* object, const Ht0LineArgs& line);
void Ht0Line1Bit2x1(Ht0Object* object, const Ht0LineArgs& line);
void Ht0Line2Bit2x1(Ht0Object* object, const Ht0LineArgs& line);
void Ht0Line2Bit4x1(Ht0Object* object, const Ht0LineArgs& line);
void Ht0Line2Bit2880(Ht0Object* object, const Ht0LineArgs& line);
void Ht0Line2BitSingle(Ht0Object* object, const Ht0LineArgs& line);
void Ht0Line2BitSingle1x2(Ht0Object* object, const Ht0LineArgs& line);
// Clears the error line for a new line by the continuity rules and records the line.
void Ht0PrepareErrorLine(Ht0Object* object, int32_t lineNumber, int32_t startPixel, int32_t pixelCount);

// One way of spreading a pixel's error: units of o >> shift, remainder o AND remainderMask.
struct Ht0Spread {
    int32_t shift;
    int32_t remainderMask;
    int32_t right;
    int32_t tapCount;
    int8_t offsets[56];
    int8_t weights[56];
};
// Spreads o from pixel x over the error line and gives e for the pixel on the right: the entry at
// x + 1 is read, then overwritten with its own share; the right pixel gets the remainder, its share
// and what the entry held. One function per spread, its taps unrolled.
using Ht0SpreadFn = int32_t (*)(int32_t* errors, int32_t x, int32_t o);
// The spreads of one case (dot or no dot): spread k serves M up to upper[k]; the last serves the rest.
struct Ht0SpreadClass {
    int32_t count;
    int32_t upper[6];
    const Ht0Spread* spreads[6];
    Ht0SpreadFn apply[6];
};
struct Ht0KernelSpreads {
    Ht0SpreadClass noDot;
    Ht0SpreadClass dot;
};
enum Ht0KernelId : int32_t { kK1Bit, kK1Bit2x1, kK2Bit4x1, kK2Bit2880, kK2BitSingle, kK2BitSingle1x2 };
const Ht0KernelSpreads& Ht0SpreadsOf(Ht0KernelId kernel);
// Divisor of a spread: 1 << shift.
inline int32_t Ht0Divisor(const Ht0Spread& spread) {
    return 1 << spread.shift;
}

// The method's entry in the library's dispatch table.
int32_t Ht0CreateOp(const HalftoneParam* param, CmOutput* const outputs[2], int32_t reserved,
                    int32_t* firstResource, void** object);
int32_t Ht0SetResourceOp(void* object, const uint8_t* block, size_t length, int32_t* nextResource);
int32_t Ht0HalftoneOp(void* object, const HalftoneBand& band);
int32_t Ht0DeleteOp(void* object);
int32_t Ht0UnlockOp(void* object);
int32_t Ht0LockOp(void* object);
int32_t Ht0MemorySizeOp(void* object);
