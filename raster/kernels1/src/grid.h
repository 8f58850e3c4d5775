#pragma once
// Colour-grid look-up shared by the input stage and the prologue step.

#include <cstdint>

#include "engine/ht1_state.h"
#include "kernels1/ht1_blocks.h"

namespace kernels1 {

// The bytes of a grid node; byte i comes from word i / 4, bits 8 (i mod 4) up. A four-ink node is
// one word: bytes 4-7 are 0.
struct Ht1Node {
    uint8_t bytes[8];
};

inline int32_t Ht1GridCoordinate(const int32_t levelMap[256], uint8_t value, int32_t noise) {
    return (levelMap[value] + noise) >> 8;
}

// Node of a colour (r, g, b) with noise, in the grid that the tag chooses; nodeWords 1 or 2.
inline Ht1Node Ht1LookupNode(int32_t nodeWords, const int32_t levelMap[256], const uint32_t* const grids[2],
                             int32_t noise, int32_t r, int32_t g, int32_t b, uint8_t tag) {
    const uint32_t* grid = tag == 85 ? grids[0] : grids[1];
    const int32_t index = (Ht1GridCoordinate(levelMap, static_cast<uint8_t>(r), noise) * 64 +
                           Ht1GridCoordinate(levelMap, static_cast<uint8_t>(g), noise)) *
                              64 +
                          Ht1GridCoordinate(levelMap, static_cast<uint8_t>(b), noise);
    const uint32_t w0 = grid[nodeWords * index];
    const uint32_t w1 = nodeWords == 2 ? grid[2 * index + 1] : 0;
    Ht1Node node;
    for (int32_t i = 0; i < 4; ++i) {
        node.bytes[i] = static_cast<uint8_t>(w0 >> (8 * i));
        node.bytes[4 + i] = static_cast<uint8_t>(w1 >> (8 * i));
    }
    return node;
}

// Reads pixels off the line pointer record {colour 0, colour 1, tag 0, tag 1}, advancing it.
struct Ht1PixelReader {
    const uint8_t** lines;

    Ht1Pixel Peek(int32_t line, int32_t offset) const {
        const uint8_t* colour = lines[line] + 3 * offset;
        return {colour[0], colour[1], colour[2], lines[2 + line][offset]};
    }
    void Advance(int32_t pixels) {
        for (int32_t i = 0; i < 2; ++i) {
            lines[i] += 3 * pixels;
            lines[2 + i] += pixels;
        }
    }
    // The darker of two neighbours (smaller 4R + 8G + B, the first on a tie), with its tag.
    Ht1Pixel Darker(int32_t line, int32_t offset) const {
        const Ht1Pixel a = Peek(line, offset);
        const Ht1Pixel b = Peek(line, offset + 1);
        return 4 * b.r + 8 * b.g + b.b < 4 * a.r + 8 * a.g + a.b ? b : a;
    }
};

}  // namespace kernels1
