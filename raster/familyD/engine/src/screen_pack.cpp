// The plane packers: for every unit of four pixels the two block steps' levels are looked up in the
// ink's screen, the unit's sub-cell pattern is put together and written to the plane's lines. The
// three forms differ only in the pattern layout and the output bytes.

#include "fd_engine/screen.h"

namespace familyd {

namespace {

// Turns a band's level words and edge bitmap into halftoned bytes for two lines of a plane.
// PackUnits finds the starting sub-cell, then moves through words, edge flags and sub-cells in
// step and hands each finished pattern to a callback, with which the public functions split it
// into bytes. The masks that build a pattern and the shifts that take it apart must agree on where
// each position's bits lie.
enum class Layout { kOneBit, kTwoBit, kPair };

// The bits of position p (0-7) in a pattern of the layout.
uint32_t PositionMask(Layout layout, int32_t p) {
    // Position 0 takes the highest bits; in the two-bit layout position 5 gives 3 << 4, or 0x30.
    // The pair layout repeats the mask in both 16-bit halves, so position 0 gives 0xC000C000.
    switch (layout) {
        case Layout::kOneBit:
            return 1u << (7 - p);
        case Layout::kTwoBit:
            return 3u << (14 - 2 * p);
        default:
            return 0x30003u << (14 - 2 * p);
    }
}

// Covers positions 0, 1, 4 and 5, the left two columns of both rows, which belong to the unit's
// first step.
uint32_t LeftMask(Layout layout) {
    return layout == Layout::kOneBit ? 0xCCu : layout == Layout::kTwoBit ? 0xF0F0u : 0xF0F0F0F0u;
}

// The sub-cell the band's first pixel falls in.
int32_t FirstSubcell(const Screen& screen, int32_t startPixel, int32_t row, const InkScreen& ink) {
    const int64_t w = screen.width, h = screen.height;
    const int64_t px = static_cast<int64_t>(startPixel) + ink.xPhase;
    const int64_t py = static_cast<int64_t>(row) + ink.yPhase;
    int64_t x, y;
    if (screen.yShift > 0) {
        x = px % w;
        // Each repeat to the right starts yShift rows further on: with w 16, h 8 and yShift 4,
        // pixel 20 of row 6 gives x 4 and y (6 + 4) % 8 = 2.
        y = (py + (px / w) * screen.yShift) % h;
    } else if (screen.xShift > 0) {
        y = py % h;
        x = ((py / h) * screen.xShift + px) % w;
    } else {
        x = px % w;
        y = py % h;
    }
    return static_cast<int32_t>((y / screen.subHeight) * screen.subsPerRow + x / screen.subWidth);
}

// Calls write(unit, pattern) for every unit of four pixels of the band.
template <typename Write>
void PackUnits(const Screen& screen, Layout layout, int32_t pixelCount, int32_t startPixel, int32_t row,
               const uint32_t* words, const uint32_t* bitmap, const uint32_t* masks, const InkScreen& ink,
               Write write) {
    // An ink with no valid screen number writes nothing, so the lines keep what they held.
    if (ink.screen < 0 || ink.screen >= screen.screenCount) return;
    const ScreenTable& table = screen.screens[ink.screen];
    const int32_t l = screen.subsPerRow;
    int32_t s = FirstSubcell(screen, startPixel, row, ink);
    auto lookup = [&](int32_t level) {
        return table.patterns[static_cast<size_t>(s) * table.capacity +
                              table.levelToPattern[static_cast<size_t>(s) * 256 + level]];
    };
    int32_t maskIndex = 0;
    const uint32_t* bits = bitmap;
    // Takes one flag per step and must be called in step order. A zero ends the mask list;
    // reaching it restarts the list on the next bitmap word.
    auto nextEdge = [&]() {
        const bool edge = (*bits & masks[maskIndex]) != 0;
        if (masks[++maskIndex] == 0) {
            maskIndex = 0;
            ++bits;
        }
        return edge;
    };
    const int32_t units = pixelCount / 4;
    for (int32_t unit = 0; unit < units; ++unit) {
        const uint32_t w1 = words[2 * unit];
        const uint32_t w2 = words[2 * unit + 1];
        // Both flags are read up front; a call inside the || would be skipped when the first is
        // set, and later flags would slip.
        const bool edge1 = nextEdge();
        const bool edge2 = nextEdge();
        uint32_t pattern = 0;
        if (edge1 || edge2) {
            // Levels of positions 0-7: first row A1 B1 A2 B2, second row C1 D1 C2 D2.
            auto levels = [](uint32_t w, bool edge, int32_t which) {
                // An edge word holds four levels from the high byte down: 0x10203040 gives A 0x10
                // and D 0x40. Otherwise the low byte serves all four positions.
                return edge ? static_cast<int32_t>((w >> (24 - 8 * which)) & 255) : static_cast<int32_t>(w & 255);
            };
            const int32_t level[8] = {levels(w1, edge1, 0), levels(w1, edge1, 1), levels(w2, edge2, 0),
                                      levels(w2, edge2, 1), levels(w1, edge1, 2), levels(w1, edge1, 3),
                                      levels(w2, edge2, 2), levels(w2, edge2, 3)};
            for (int32_t p = 0; p < 8; ++p) pattern |= lookup(level[p]) & PositionMask(layout, p);
        } else {
            const uint32_t left = LeftMask(layout);
            const uint32_t right = layout == Layout::kOneBit ? 0x33u : layout == Layout::kTwoBit ? 0x0F0Fu : 0x0F0F0F0Fu;
            pattern = (lookup(static_cast<int32_t>(w1 & 255)) & left) | (lookup(static_cast<int32_t>(w2 & 255)) & right);
        }
        write(unit, pattern);
        ++s;
        // The mask test finds the end of a sub-cell row only if l is a power of two.
        if ((s & (l - 1)) == 0) {
            if (screen.yShift > 0) {
                // s has already moved down one row, hence the - 1. With l 4, subHeight 2, yShift 4
                // and 16 sub-cells, 3 steps to 4 and then to 8; 15 steps to 16, reaches 20 and
                // wraps to 4.
                s = (s + (screen.yShift / screen.subHeight - 1) * l) % screen.subcells;
            } else {
                s -= l;
            }
        }
    }
}

}  // namespace

void Ht1ScreenPlane1Bit(const Screen& screen, int32_t pixelCount, int32_t startPixel, int32_t row,
                        int32_t bitOffset, const uint32_t* words, const uint32_t* bitmap, const uint32_t* masks,
                        PackerLines plane, const InkScreen& ink) {
    const int32_t first = bitOffset == 4 ? 1 : 0;  // a bit offset of 4 starts in the low nibble
    PackUnits(screen, Layout::kOneBit, pixelCount, startPixel, row, words, bitmap, masks, ink,
              [&](int32_t unit, uint32_t pattern) {
                  const int32_t half = unit + first;
                  const size_t at = static_cast<size_t>(half / 2);
                  const uint8_t top = static_cast<uint8_t>(pattern >> 4 & 15);
                  const uint8_t bottom = static_cast<uint8_t>(pattern & 15);
                  // The second row first, so that a one-line band keeps the first row.
                  if (half % 2 == 0) {
                      plane.second[at] = static_cast<uint8_t>(bottom << 4);
                      plane.first[at] = static_cast<uint8_t>(top << 4);
                  } else {
                      // Keeps the high nibble: the previous unit's bits or, for the first unit at
                      // bit offset 4, what the byte held before.
                      plane.second[at] = static_cast<uint8_t>((plane.second[at] & 0xF0) | bottom);
                      plane.first[at] = static_cast<uint8_t>((plane.first[at] & 0xF0) | top);
                  }
              });
}

void Ht1ScreenPlane2Bit(const Screen& screen, int32_t pixelCount, int32_t startPixel, int32_t row,
                        const uint32_t* words, const uint32_t* bitmap, const uint32_t* masks, PackerLines plane,
                        const InkScreen& ink) {
    PackUnits(screen, Layout::kTwoBit, pixelCount, startPixel, row, words, bitmap, masks, ink,
              [&](int32_t unit, uint32_t pattern) {
                  plane.second[unit] = static_cast<uint8_t>(pattern);
                  plane.first[unit] = static_cast<uint8_t>(pattern >> 8);
              });
}

// One lookup serves both planes: the low 16 bits of the pattern go to second and the high 16 to
// first.
void Ht1ScreenPlanePair(const Screen& screen, int32_t pixelCount, int32_t startPixel, int32_t row,
                        const uint32_t* words, const uint32_t* bitmap, const uint32_t* masks, PackerLines second,
                        PackerLines first, const InkScreen& ink) {
    PackUnits(screen, Layout::kPair, pixelCount, startPixel, row, words, bitmap, masks, ink,
              [&](int32_t unit, uint32_t pattern) {
                  second.second[unit] = static_cast<uint8_t>(pattern);
                  second.first[unit] = static_cast<uint8_t>(pattern >> 8);
                  first.second[unit] = static_cast<uint8_t>(pattern >> 16);
                  first.first[unit] = static_cast<uint8_t>(pattern >> 24);
              });
}

}  // namespace familyd
