// Colour input stage: converts the band's colour pixels with tags into a step word a step for each
// ink through the colour grids with noise, marking the steps that are not uniform.
//
// A step's conversion depends on the steps before it only through the noise word (v = 17v - 1 a
// step), the pixel position and cycle phase, and the smoothing memory of uniform steps, which a
// non-uniform step clears. With a worker pool the band is cut into pieces, each converted on a worker,
// that give the bytes of one pass: a piece starts right after the first non-uniform step at or after
// its share of the steps, and ends where the next piece starts by the same rule. Each piece finds
// its own start (the noise word, position and phase there follow from the step number alone) and its
// own end while it converts, so no pass over the whole band comes first.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "engine/ht_workers.h"
#include "grid.h"
#include "kernels1/ht1_blocks.h"

namespace kernels1 {

namespace {

constexpr int32_t kUniformTolerance = 25;
constexpr int32_t kMaxPieces = 8;
constexpr int32_t kMinPieceSteps = 512;  // below this a piece costs more to hand out than it saves

bool Near(const Ht1Pixel& a, const Ht1Pixel& b) {
    return std::abs(a.r - b.r) <= kUniformTolerance && std::abs(a.g - b.g) <= kUniformTolerance &&
           std::abs(a.b - b.b) <= kUniformTolerance;
}

bool Uniform(const Ht1Pixel p[4]) {
    return Near(p[0], p[3]) && Near(p[1], p[0]) && Near(p[1], p[2]);
}

// Where a run of steps starts: the first step, its column, the noise word, the pixel position and
// the cycle phase.
struct StepCursor {
    int32_t step;
    int32_t x;
    uint32_t v;
    int32_t phase;
    const uint8_t* lines[4];
};

struct Stage {
    const Ht1Inks* inks;
    Ht1State* state;
    int32_t end;
    int32_t mode;
    int32_t cycle[9];
};

// Reads the step at column x and advances the reader: 0, or 768 for step mode -1 in the one-bit
// stage. kTwoBit: step mode -1 keeps the darker pixel of each pair.
template <bool kTwoBit>
int32_t ReadStep(const Stage& g, Ht1PixelReader& in, int32_t& phase, int32_t x, Ht1Pixel p[4]) {
    if (g.mode == -1 && kTwoBit) {
        const bool last = x == g.end - 1;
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
    } else if (x == g.end - 1 || g.mode != 0) {
        if (g.mode == -1 && x != g.end - 1) return kHt1BadData;
        p[0] = p[1] = in.Peek(0, 0);
        p[2] = p[3] = in.Peek(1, 0);
        if (g.cycle[phase] != 0) in.Advance(1);
        phase = g.cycle[phase + 1] < 0 ? 0 : phase + 1;
    } else {
        p[0] = in.Peek(0, 0);
        p[1] = in.Peek(0, 1);
        p[2] = in.Peek(1, 0);
        p[3] = in.Peek(1, 1);
        in.Advance(2);
    }
    return 0;
}

// The noise word `count` steps on: the step v -> 17v - 1 raised to the count by squaring (its powers
// commute, so the order of composing them does not matter).
uint32_t NoiseAfter(uint32_t v, int32_t count) {
    uint32_t stepA = 17u, stepB = ~0u;  // v -> stepA v + stepB
    uint32_t a = 1u, b = 0u;
    for (; count > 0; count >>= 1) {
        if (count & 1) {
            b = stepA * b + stepB;
            a = stepA * a;
        }
        stepB = stepA * stepB + stepB;
        stepA = stepA * stepA;
    }
    return a * v + b;
}

// Moves the cursor `count` steps on without reading a pixel, as ReadStep moves it over steps before
// the band's last. Not for step mode -1 of the one-bit stage, which refuses such steps.
template <bool kTwoBit>
void SkipSteps(const Stage& g, StepCursor& c, int32_t count) {
    int32_t pixels = 0;
    if (kTwoBit && g.mode == -1) {
        pixels = 4 * count;
    } else if (g.mode != 0) {
        auto step = [&g](int32_t& phase, int32_t& advanced) {
            if (g.cycle[phase] != 0) ++advanced;
            phase = g.cycle[phase + 1] < 0 ? 0 : phase + 1;
        };
        int32_t left = count;
        for (; left > 0 && c.phase != 0; --left) step(c.phase, pixels);
        if (left > 0) {
            // Whole cycles from phase 0, then the rest.
            int32_t period = 0, perCycle = 0, phase = 0;
            do {
                step(phase, perCycle);
                ++period;
            } while (phase != 0);
            pixels += left / period * perCycle;
            for (left %= period; left > 0; --left) step(c.phase, pixels);
        }
    } else {
        pixels = 2 * count;
    }
    c.v = NoiseAfter(c.v, count);
    Ht1PixelReader in{c.lines};
    in.Advance(pixels);
    c.step += count;
    c.x += 2 * count;
}

// Where a piece whose share starts at step `share` begins: right after the first non-uniform step
// at or after share - 1. False when none is left before the band's end.
template <bool kTwoBit>
bool FindPieceStart(const Stage& g, StepCursor& c, int32_t share) {
    SkipSteps<kTwoBit>(g, c, share - 1 - c.step);
    Ht1PixelReader in{c.lines};
    for (; c.x < g.end;) {
        Ht1Pixel p[4];
        ReadStep<kTwoBit>(g, in, c.phase, c.x, p);
        c.v = 17u * c.v - 1u;
        ++c.step;
        c.x += 2;
        if (!Uniform(p)) return c.x < g.end;
    }
    return false;
}

// Converts the steps from `from` up to the step at column `endX`, or with `nextShare`, up to the first
// step at or after that step number that follows a non-uniform step. kScan: the steps are judged
// here and their flags written; otherwise the flags of the scan say which steps are uniform. With
// `shared` flags the piece ORs its flag words into words the other pieces fill too.
template <bool kTwoBit, bool kScan>
int32_t ConvertSteps(const Stage& g, StepCursor from, int32_t endX, int32_t nextShare = INT32_MAX,
                     bool shared = false) {
    Ht1State* state = g.state;
    const Ht1Inks& inks = *g.inks;
    uint32_t v = from.v;
    int32_t phase = from.phase;
    int32_t previousColour[3] = {-9, -9, -9};
    uint8_t previousBytes[8] = {};
    bool fresh = true;
    uint32_t flagWord = 0;
    uint32_t* flags = state->prepBuffers[0];
    auto putFlags = [&](int32_t word) {
        if (shared) {
            if (flagWord != 0) std::atomic_ref<uint32_t>(flags[word]).fetch_or(flagWord);
        } else {
            flags[word] = flagWord;
        }
        flagWord = 0;
    };
    uint32_t* words[8];
    for (int32_t p = 0; p < inks.count; ++p) words[p] = state->prepBuffers[1 + p];
    const int32_t unsmoothed = inks.nodeByte[2];
    Ht1PixelReader in{from.lines};

    int32_t step = from.step;
    for (int32_t x = from.x; x < endX; ++step, x += 2) {
        if (step >= nextShare && fresh) break;
        const int32_t noise = static_cast<int32_t>((v >> 24) & 0xFE);
        const int32_t roundBit = static_cast<int32_t>((v >> 1) & 1);
        Ht1Pixel p[4];  // P0, P1, P2, P3
        if (const int32_t status = ReadStep<kTwoBit>(g, in, phase, x, p)) return status;
        bool uniform;
        if constexpr (kScan) {
            uniform = Uniform(p);
            if (!uniform) flagWord |= 1u << (step & 31);
        } else {
            uniform = ((flags[step >> 5] >> (step & 31)) & 1u) == 0;
        }

        if (uniform) {
            const bool smooth = !fresh && std::abs(p[0].r - previousColour[0]) <= 8 &&
                                std::abs(p[0].g - previousColour[1]) <= 8 &&
                                std::abs(p[0].b - previousColour[2]) <= 20;
            const int32_t r = (p[0].r + p[1].r + p[2].r + p[3].r) >> 2;
            const int32_t gr = (p[0].g + p[1].g + p[2].g + p[3].g) >> 2;
            const int32_t b = (p[0].b + p[1].b + p[2].b + p[3].b) >> 2;
            Ht1Node node =
                Ht1LookupNode(inks.nodeWords, state->gridLevelMap, state->grids, noise, r, gr, b, p[0].tag);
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
        if (kScan && (step & 31) == 31) putFlags(step >> 5);
    }
    if (kScan && (step & 31) != 0) putFlags(step >> 5);
    return 0;
}

template <bool kTwoBit>
int32_t ConvertInput(const Ht1Inks& inks, Ht1State* state, int32_t phase, int32_t x,
                     const uint8_t* lines[4]) {
    Stage g{&inks, state, state->startX + state->bandWidth, state->stepCycleMode, {}};
    Ht1GetStepCycle(g.mode, g.cycle);
    StepCursor start{0, x, Ht1Random24(state), phase, {lines[0], lines[1], lines[2], lines[3]}};

    HtWorkerPool* pool = state->workers;
    const int32_t steps = (g.end - x + 1) / 2;
    int32_t pieces = pool ? std::min(pool->workers(), kMaxPieces) : 1;
    if (steps / kMinPieceSteps < pieces) pieces = steps / kMinPieceSteps;
    if (pieces <= 1) return ConvertSteps<kTwoBit, true>(g, start, g.end);

    // Step mode -1 of the one-bit stage refuses every step but the last: one pass reports it.
    if (!kTwoBit && g.mode == -1) return ConvertSteps<kTwoBit, true>(g, start, g.end);

    std::fill(state->prepBuffers[0], state->prepBuffers[0] + (steps + 31) / 32, 0u);
    auto convert = [&](int32_t i) {
        StepCursor from = start;
        if (i > 0 && !FindPieceStart<kTwoBit>(g, from, i * steps / pieces)) return;
        ConvertSteps<kTwoBit, true>(g, from, g.end, i + 1 < pieces ? (i + 1) * steps / pieces : INT32_MAX,
                                    true);
    };
    pool->ForEach(pieces, convert);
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
