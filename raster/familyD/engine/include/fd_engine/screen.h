#pragma once
// The dot-pattern screen of method 1: the ink-slot map, the level tables copied from the colour
// table, the three screen resources (thresholds, phases, dot order), the pattern builder and the
// plane packers. The resource readers take the screen record and the buffer to fill, so that any
// engine holding a Screen can read the same layouts.

#include <cstddef>
#include <cstdint>

#include "fd_engine/ht1_object.h"

namespace familyd {

inline constexpr uint32_t kScreenSignature = 0x1E0DCBE7;    // E7 CB 0D 1E
inline constexpr uint32_t kPhaseSignature = 0xFF0DCBE7;     // E7 CB 0D FF
inline constexpr uint32_t kDotOrderSignature = 0xEA0DCBE7;  // E7 CB 0D EA

int32_t Ht1InkSlot(int32_t inkId);

int32_t Ht1CheckLevelTables(const CmLevelTable& record, int32_t inkSetType, int32_t outputBits);
int32_t Ht1RescaleLevels(int32_t (*levels)[8], int32_t dotCount, int32_t from, int32_t to);
int32_t Ht1RescaleInkLevels(LevelTables* tables, int32_t to);
int32_t Ht1CopyLevelTables(Ht1Object* object, LevelTables* out);

void Ht1ClearScreen(Screen* screen);
// Readers over a screen record; the buffer receives the table the record then points into.
int32_t ReadScreenResource(Screen* screen, HtBuffer* thresholds, const uint8_t* block, size_t length);
int32_t ReadPhaseResource(Screen* screen, HtBuffer* phases, const uint8_t* block, size_t length);
int32_t ReadDotOrderResource(Screen* screen, HtBuffer* order, const uint8_t* block, size_t length);
int32_t Ht1ReadScreen(Ht1Object* object, const uint8_t* block, size_t length);
int32_t Ht1ReadScreenPhases(Ht1Object* object, const uint8_t* block, size_t length);
int32_t Ht1ReadDotOrder(Ht1Object* object, const uint8_t* block, size_t length);

int32_t Ht1CheckPlan(const Ht1Object& object);
int32_t Ht1BuildScreens(Ht1Object* object);

// The patterns of one sub-cell for one level table.
struct SubcellPatterns {
    int32_t count;             // m
    uint32_t patterns[256];    // P_0 ... P_(m-1)
    int32_t lastLevel[256];    // b_k: the last level of P_k (k < m - 1)
};
struct SubcellInput {
    int32_t kind;
    uint32_t orderWord;
    const uint32_t* dotOrder;  // N + E entries of the sub-cell, or null
    const int32_t* extraSteps;
    const int32_t (*levels)[8];
    const int32_t* thresholds;  // N thresholds, rank order
    int32_t pixels;             // N
    int32_t topLevel;
    int32_t levelTotal;
};
int32_t Ht1BuildSubcellPatterns(const SubcellInput& in, SubcellPatterns* out);

// The packers: one call per plane and band.
struct PackerLines {
    uint8_t* first;   // first band line
    uint8_t* second;  // second band line (the first again with one line)
};
void Ht1ScreenPlane1Bit(const Screen& screen, int32_t pixelCount, int32_t startPixel, int32_t row,
                        int32_t bitOffset, const uint32_t* words, const uint32_t* bitmap, const uint32_t* masks,
                        PackerLines plane, const InkScreen& ink);
void Ht1ScreenPlane2Bit(const Screen& screen, int32_t pixelCount, int32_t startPixel, int32_t row,
                        const uint32_t* words, const uint32_t* bitmap, const uint32_t* masks, PackerLines plane,
                        const InkScreen& ink);
void Ht1ScreenPlanePair(const Screen& screen, int32_t pixelCount, int32_t startPixel, int32_t row,
                        const uint32_t* words, const uint32_t* bitmap, const uint32_t* masks, PackerLines second,
                        PackerLines first, const InkScreen& ink);

}  // namespace familyd
