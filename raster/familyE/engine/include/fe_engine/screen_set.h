#pragma once
// Screen sets: one threshold matrix per ink of the job (inks may share one) and a per-ink offset into
// it. A set is named by one resource number: a set resource listing a matrix resource per ink, or a
// matrix resource every ink uses. An optional offsets resource gives the per-ink offsets as
// fractions of the matrix size.

#include <cstddef>
#include <cstdint>

#include "fe_engine/ink_set.h"
#include "fe_engine/pool.h"
#include "fe_engine/resource.h"

namespace familye {

inline constexpr uint32_t kScreenSetSignature = 0xB82EF9FC;     // FC F9 2E B8
inline constexpr uint32_t kThresholdMatrixSignature = 0x1E0DCBE7;  // E7 CB 0D 1E
inline constexpr uint32_t kPackedMatrixSignature = 0x472EF9CF;  // CF F9 2E 47
inline constexpr uint32_t kScreenOffsetsSignature = 0xFF0DCBE7;  // E7 CB 0D FF
inline constexpr int32_t kScreenSlots = 10;

// How a matrix is laid out in its slot.
enum ScreenMode : int32_t {
    kScreenRowPairs = 0,  // row-pair layout: (x, y) at (y & ~1) W + 2 x + (y & 1), two copies at the end
    kScreenAsStored = 2,  // thresholds and ranks as the resource stores them
};

struct ScreenSlot {
    int32_t* thresholds;
    int32_t width;
    int32_t height;
    int32_t xOffset;
    int32_t yOffset;
    int32_t* ranks;  // null in the row-pair layout and for packed matrices
    int32_t cellsAcross;
    int32_t cellsDown;
    int32_t cellWidth;
    int32_t cellHeight;
};

struct ScreenSet {
    ScreenSlot slots[kScreenSlots];
    int32_t inkSlot[kInkListChannels];
    int32_t slotCount;
    int32_t offsets[kInkListChannels][2];  // x, y per ink
};

// The ink that entry i of a per-ink list belongs to, for n inks.
int32_t ScreenListInk(int32_t entry, int32_t inks);

// Reads one matrix resource into a slot; per-ink offsets of a packed type-2 table go to inkOffsets
// (inkOffsetsSet tells whether there was one).
int32_t ScreenMatrixRead(ScreenSlot* slot, const uint8_t* data, size_t length, int32_t inks, int32_t mode,
                         EnginePool* pool, int32_t inkOffsets[kInkListChannels][2], bool* inkOffsetsSet);

ScreenSet* ScreenSetLoad(int32_t number, int32_t inks, int32_t mode, EnginePool* pool, EngineResource* reader,
                         int32_t* err);
// Every ink's offsets from an offsets resource: 0, 19 without set or reader, 23 for a bad resource.
int32_t ScreenOffsetsLoad(ScreenSet* set, int32_t number, int32_t inks, EngineResource* reader);
// Parses an offsets resource into the set (what ScreenOffsetsLoad does after the load).
int32_t ScreenOffsetsRead(ScreenSet* set, const uint8_t* data, size_t length, int32_t inks, EnginePool* pool);
void ScreenSetDelete(ScreenSet* set, EnginePool* pool);

}  // namespace familye
