// Colour input stage: converts the band's colour pixels with tags into a step word a step for each
// ink through the colour grids with noise, marking the steps that are not uniform.

#include <cstdint>
#include <cstdlib>

#include "grid.h"
#include "kernels1/ht1_blocks.h"

namespace kernels1 {

namespace {

constexpr int32_t kUniformTolerance = 25;

bool Near(const Ht1Pixel& a, const Ht1Pixel& b) {
    return std::abs(a.r - b.r) <= kUniformTolerance && std::abs(a.g - b.g) <= kUniformTolerance &&
           std::abs(a.b - b.b) <= kUniformTolerance;
}

// kTwoBit: step mode -1 keeps the darker pixel of each pair; the one-bit stage refuses it.
template <bool kTwoBit>
int32_t ConvertInput(const Ht1Inks& inks, Ht1State* state, int32_t phase, int32_t x,
                     const uint8_t* lines[4]) {
    const int32_t end = state->startX + state->bandWidth;
    const int32_t mode = state->stepCycleMode;
    int32_t cycle[9];
    Ht1GetStepCycle(mode, cycle);
    uint32_t v = Ht1Random24(state);
    int32_t previousColour[3] = {-9, -9, -9};
    uint8_t previousBytes[8] = {};
    bool fresh = true;
    uint32_t flagWord = 0;
    int32_t flagBit = 0;
    uint32_t* flags = state->prepBuffers[0];
    uint32_t* words[8];
    for (int32_t p = 0; p < inks.count; ++p) words[p] = state->prepBuffers[1 + p];
    const int32_t unsmoothed = inks.nodeByte[2];
    Ht1PixelReader in{lines};

    for (int32_t step = 0; x < end; ++step, x += 2) {
        const int32_t noise = static_cast<int32_t>((v >> 24) & 0xFE);
        const int32_t roundBit = static_cast<int32_t>((v >> 1) & 1);
        Ht1Pixel p[4];  // P0, P1, P2, P3
        if (mode == -1 && kTwoBit) {
            const bool last = x == end - 1;
            p[0] = in.Darker(0, 0);
            p[2] = in.Darker(1, 0);
            if (last) {
                p[1] = {255, 255, 255, p[0].tag};
                p[3] = {255, 255, 255, p[2].tag};
            } else {
                p[1] = in.Darker(0, 2);
                p[3] = in.Darker(1, 2);
            }
            in.Advance(last ? 2 : 4);
        } else if (x == end - 1 || mode != 0) {
            if (mode == -1 && x != end - 1) return kHt1BadData;
            p[0] = p[1] = in.Peek(0, 0);
            p[2] = p[3] = in.Peek(1, 0);
            if (cycle[phase] != 0) in.Advance(1);
            phase = cycle[phase + 1] < 0 ? 0 : phase + 1;
        } else {
            p[0] = in.Peek(0, 0);
            p[1] = in.Peek(0, 1);
            p[2] = in.Peek(1, 0);
            p[3] = in.Peek(1, 1);
            in.Advance(2);
        }

        const bool uniform = Near(p[0], p[3]) && Near(p[1], p[0]) && Near(p[1], p[2]);
        if (uniform) {
            const bool smooth = !fresh && std::abs(p[0].r - previousColour[0]) <= 8 &&
                                std::abs(p[0].g - previousColour[1]) <= 8 &&
                                std::abs(p[0].b - previousColour[2]) <= 20;
            const int32_t r = (p[0].r + p[1].r + p[2].r + p[3].r) >> 2;
            const int32_t g = (p[0].g + p[1].g + p[2].g + p[3].g) >> 2;
            const int32_t b = (p[0].b + p[1].b + p[2].b + p[3].b) >> 2;
            Ht1Node node =
                Ht1LookupNode(inks.nodeWords, state->gridLevelMap, state->grids, noise, r, g, b, p[0].tag);
            if (smooth) {
                // Plane 2's byte keeps its own value.
                for (int32_t i = 0; i < 8; ++i) {
                    if (i == unsmoothed) continue;
                    node.bytes[i] = static_cast<uint8_t>((previousBytes[i] + node.bytes[i] + roundBit) >> 1);
                }
            }
            for (int32_t i = 0; i < 8; ++i) previousBytes[i] = node.bytes[i];
            previousColour[0] = p[0].r;
            previousColour[1] = p[0].g;
            previousColour[2] = p[0].b;
            fresh = false;
            for (int32_t plane = 0; plane < inks.count; ++plane)
                words[plane][step] = node.bytes[inks.nodeByte[plane]];
        } else {
            flagWord |= 1u << flagBit;
            fresh = true;
            Ht1Node nodes[4];
            for (int32_t i = 0; i < 4; ++i) {
                nodes[i] = Ht1LookupNode(inks.nodeWords, state->gridLevelMap, state->grids, noise, p[i].r,
                                         p[i].g, p[i].b, p[i].tag);
            }
            for (int32_t plane = 0; plane < inks.count; ++plane) {
                const int32_t byte = inks.nodeByte[plane];
                words[plane][step] = static_cast<uint32_t>(nodes[0].bytes[byte]) << 24 |
                                     static_cast<uint32_t>(nodes[1].bytes[byte]) << 16 |
                                     static_cast<uint32_t>(nodes[2].bytes[byte]) << 8 | nodes[3].bytes[byte];
            }
        }
        v = 17u * v - 1u;
        if (++flagBit == 32) {
            *flags++ = flagWord;
            flagWord = 0;
            flagBit = 0;
        }
    }
    if (flagBit != 0) *flags = flagWord;
    return 0;
}

}  // namespace

int32_t Ht1ConvertInput4(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]) {
    return ConvertInput<false>(kHt1FourInks, state, phase, x, lines);
}

int32_t Ht1ConvertInput2Bit4(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]) {
    return ConvertInput<true>(kHt1FourInks, state, phase, x, lines);
}

int32_t Ht1ConvertInput8(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]) {
    return ConvertInput<false>(kHt1EightInks, state, phase, x, lines);
}

int32_t Ht1ConvertInput2Bit8(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]) {
    return ConvertInput<true>(kHt1EightInks, state, phase, x, lines);
}

}  // namespace kernels1
