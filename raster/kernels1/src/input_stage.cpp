// Colour input stage: converts the band's colour pixels with tags into a step word a step for each
// ink through the colour grids with noise, marking the steps that are not uniform.
//
// A step's conversion depends on the steps before it only through the noise word (v = 17v - 1 a
// step), the pixel position and cycle phase, and the smoothing memory of uniform steps, which a
// non-uniform step clears. With a worker pool the band is cut into equal pieces of whole flag words,
// each converted on a worker: a piece finds its noise word, position and phase from its first step's
// number alone, and reads the step before it to know whether the smoothing memory goes on. The
// memory itself (a uniform step's byte averaged with the step before it) runs through whole uniform
// runs, which may span every piece, so the pieces leave it marked and each plane then applies it
// in one pass of its own, giving the bytes of one pass over the band.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "engine/ht_workers.h"
#include "grid.h"
#include "input_stage.h"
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

// What a run of steps needs from the step before it: whether that step was uniform (a non-uniform
// step, or the band's start, leaves the smoothing memory fresh) and its first pixel's colour.
struct StepsBefore {
    bool fresh = true;
    int32_t colour[3] = {-9, -9, -9};
};

// Moves the cursor to step `first` (first > 0) and reads the step before it.
template <bool kTwoBit>
StepsBefore SeekPieceStart(const Stage& g, StepCursor& c, int32_t first) {
    SkipSteps<kTwoBit>(g, c, first - 1 - c.step);
    Ht1PixelReader in{c.lines};
    Ht1Pixel p[4];
    ReadStep<kTwoBit>(g, in, c.phase, c.x, p);
    c.v = 17u * c.v - 1u;
    ++c.step;
    c.x += 2;
    StepsBefore before;
    before.fresh = !Uniform(p);
    before.colour[0] = p[0].r;
    before.colour[1] = p[0].g;
    before.colour[2] = p[0].b;
    return before;
}

// Marks a uniform step's byte that is still to be averaged with the step before it.
constexpr uint32_t kSmoothLater = 0x100;

// Converts the steps from the cursor up to step `endStep` and writes their flag words (a run starts
// on a flag word's first step, so runs never share a word). kDeferSmoothing: a uniform step that
// takes the smoothing memory keeps its own byte, marked kSmoothLater, for SmoothPlane; otherwise
// the memory is applied here, which needs every step before it converted first.
template <bool kTwoBit, bool kDeferSmoothing>
int32_t ConvertSteps(const Stage& g, StepCursor from, int32_t endStep, const StepsBefore& before) {
    Ht1State* state = g.state;
    const Ht1Inks& inks = *g.inks;
    uint32_t v = from.v;
    int32_t phase = from.phase;
    int32_t previousColour[3] = {before.colour[0], before.colour[1], before.colour[2]};
    uint8_t previousBytes[8] = {};
    bool fresh = before.fresh;
    uint32_t flagWord = 0;
    uint32_t* flags = state->prepBuffers[0];
    uint32_t* words[8];
    for (int32_t p = 0; p < inks.count; ++p) words[p] = state->prepBuffers[1 + p];
    const int32_t unsmoothed = inks.nodeByte[2];
    Ht1PixelReader in{from.lines};

    int32_t step = from.step;
    for (int32_t x = from.x; step < endStep; ++step, x += 2) {
        const int32_t noise = static_cast<int32_t>((v >> 24) & 0xFE);
        const int32_t roundBit = static_cast<int32_t>((v >> 1) & 1);
        Ht1Pixel p[4];  // P0, P1, P2, P3
        if (const int32_t status = ReadStep<kTwoBit>(g, in, phase, x, p)) return status;
        const bool uniform = Uniform(p);
        if (!uniform) flagWord |= 1u << (step & 31);

        if (uniform) {
            const bool smooth = !fresh && std::abs(p[0].r - previousColour[0]) <= 8 &&
                                std::abs(p[0].g - previousColour[1]) <= 8 &&
                                std::abs(p[0].b - previousColour[2]) <= 20;
            const int32_t r = (p[0].r + p[1].r + p[2].r + p[3].r) >> 2;
            const int32_t gr = (p[0].g + p[1].g + p[2].g + p[3].g) >> 2;
            const int32_t b = (p[0].b + p[1].b + p[2].b + p[3].b) >> 2;
            Ht1Node node =
                Ht1LookupNode(inks.nodeWords, state->gridLevelMap, state->grids, noise, r, gr, b, p[0].tag);
            previousColour[0] = p[0].r;
            previousColour[1] = p[0].g;
            previousColour[2] = p[0].b;
            fresh = false;
            if constexpr (kDeferSmoothing) {
                for (int32_t plane = 0; plane < inks.count; ++plane) {
                    const int32_t byte = inks.nodeByte[plane];
                    words[plane][step] = node.bytes[byte] | (smooth && byte != unsmoothed ? kSmoothLater : 0u);
                }
            } else {
                if (smooth) {
                    // Plane 2's byte keeps its own value.
                    for (int32_t i = 0; i < 8; ++i) {
                        if (i == unsmoothed) continue;
                        node.bytes[i] =
                            static_cast<uint8_t>((previousBytes[i] + node.bytes[i] + roundBit) >> 1);
                    }
                }
                for (int32_t i = 0; i < 8; ++i) previousBytes[i] = node.bytes[i];
                for (int32_t plane = 0; plane < inks.count; ++plane)
                    words[plane][step] = node.bytes[inks.nodeByte[plane]];
            }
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
        if ((step & 31) == 31) {
            flags[step >> 5] = flagWord;
            flagWord = 0;
        }
    }
    if ((step & 31) != 0) flags[step >> 5] = flagWord;
    return 0;
}

// Applies the smoothing memory to one plane's marked steps, in step order: a marked step's byte
// becomes the mean of the step before it and its own, rounded by bit 1 of the step's noise word.
void SmoothPlane(uint32_t* words, const uint32_t* flags, int32_t steps, uint32_t v) {
    uint32_t previous = 0;  // the step before's byte, kept out of memory: the chain runs through it
    for (int32_t step = 0; step < steps; ++step, v = 17u * v - 1u) {
        const uint32_t word = words[step];
        const bool marked = (word & kSmoothLater) && !((flags[step >> 5] >> (step & 31)) & 1u);
        previous = marked ? (previous + (word & 0xFF) + ((v >> 1) & 1)) >> 1 : word;
        if (marked) words[step] = previous;
    }
}

// Converts the input and, with `planes`, runs the plane tasks after it.
template <bool kTwoBit>
int32_t ConvertInput(const Ht1Inks& inks, Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4],
                     const Ht1PlaneTasks* planes = nullptr) {
    Stage g{&inks, state, state->startX + state->bandWidth, state->stepCycleMode, {}};
    Ht1GetStepCycle(g.mode, g.cycle);
    const StepCursor start{0, x, Ht1Random24(state), phase, {lines[0], lines[1], lines[2], lines[3]}};

    HtWorkerPool* pool = state->workers;
    const int32_t steps = (g.end - x + 1) / 2;
    int32_t pieces = pool ? std::min(pool->workers(), kMaxPieces) : 1;
    if (steps / kMinPieceSteps < pieces) pieces = steps / kMinPieceSteps;
    // Step mode -1 of the one-bit stage refuses every step but the last: one pass reports it.
    if (pieces <= 1 || (!kTwoBit && g.mode == -1)) {
        const int32_t status = ConvertSteps<kTwoBit, false>(g, start, steps, {});
        if (status != 0 || !planes) return status;
        if (pool) {
            pool->Run(planes->count, planes->run, planes->context);
        } else {
            for (int32_t t = 0; t < planes->count; ++t) planes->run(planes->context, t);
        }
        return 0;
    }

    // Pieces of whole flag words, then the smoothing memory (a chain through every uniform run) a
    // plane at a time, in the same run of the pool: the pool hands out tasks in order, so every
    // piece is under way before a plane's task waits for the last of them.
    auto pieceStart = [&](int32_t i) { return i == pieces ? steps : i * steps / pieces & ~31; };
    std::atomic<int32_t> piecesLeft{pieces};
    auto task = [&](int32_t i) {
        if (i < pieces) {
            StepCursor from = start;
            const StepsBefore before = i > 0 ? SeekPieceStart<kTwoBit>(g, from, pieceStart(i)) : StepsBefore{};
            ConvertSteps<kTwoBit, true>(g, from, pieceStart(i + 1), before);
            if (piecesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) piecesLeft.notify_all();
            return;
        }
        const int32_t t = i - pieces;
        const int32_t plane = planes ? planes->inkPlanes[t] : t;
        Ht1WaitFor(piecesLeft, 0);
        if (inks.nodeByte[plane] != inks.nodeByte[2]) {
            SmoothPlane(state->prepBuffers[1 + plane], state->prepBuffers[0], steps, start.v);
        }
        if (planes) planes->run(planes->context, t);
    };
    pool->ForEach(pieces + inks.count, task);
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

int32_t Ht1ConvertInputThenPlanes(Ht1State* state, int32_t bits, int32_t inks, int32_t phase, int32_t x,
                                  const uint8_t* lines[4], const Ht1PlaneTasks& planes) {
    const Ht1Inks& set = inks == 4 ? kHt1FourInks : kHt1EightInks;
    return bits == 1 ? ConvertInput<false>(set, state, phase, x, lines, &planes)
                     : ConvertInput<true>(set, state, phase, x, lines, &planes);
}

}  // namespace kernels1
