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
// in one pass of its own, giving the bytes of one pass over the band. Input converted ahead for
// the next band is smoothed in the same run, a task a plane once its pieces are done, so that the
// next band's planes start at once.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <utility>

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
    uint32_t* const* buffers;  // the step flags and step words written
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
    uint32_t* flags = g.buffers[0];
    uint32_t* words[8];
    for (int32_t p = 0; p < inks.count; ++p) words[p] = g.buffers[1 + p];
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
                    words[plane][step] =
                        node.bytes[byte] | (smooth && byte != unsmoothed ? kSmoothLater : 0u);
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

// One piece of a band's input is converted: the last wakes the smoothing passes waiting for them all.
void PieceDone(std::atomic<int32_t>& piecesLeft) {
    if (piecesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) piecesLeft.notify_all();
}

Stage StageOf(const Ht1Inks& inks, Ht1State* state, uint32_t* const* buffers, int32_t end) {
    Stage g{&inks, state, buffers, end, state->stepCycleMode, {}};
    Ht1GetStepCycle(g.mode, g.cycle);
    return g;
}

// A plane's smoothing pass over the stage's step buffers once every piece is converted; the plane
// of the unsmoothed node byte has none. The start's noise word is read after the wait: the next
// band's first piece draws it.
void SmoothPlaneOncePiecesDone(const Stage& g, int32_t plane, int32_t steps, const StepCursor& start,
                               const std::atomic<int32_t>& piecesLeft) {
    Ht1WaitFor(piecesLeft, 0);
    if (g.inks->nodeByte[plane] != g.inks->nodeByte[2])
        SmoothPlane(g.buffers[1 + plane], g.buffers[0], steps, start.v);
}

// The pieces a band of `steps` steps is cut into (1: converted in one pass).
int32_t PiecesOf(const HtWorkerPool* pool, int32_t steps) {
    const int32_t pieces = pool ? std::min(pool->workers(), kMaxPieces) : 1;
    return std::min(pieces, steps / kMinPieceSteps);
}

// Pieces of whole flag words: piece i starts at step PieceStart(i, ...).
int32_t PieceStart(int32_t i, int32_t pieces, int32_t steps) {
    return i == pieces ? steps : i * steps / pieces & ~31;
}

// Converts piece i of a band cut into pieces, the smoothing memory left marked.
template <bool kTwoBit>
void ConvertPiece(const Stage& g, const StepCursor& start, int32_t i, int32_t pieces, int32_t steps) {
    StepCursor from = start;
    const StepsBefore before =
        i > 0 ? SeekPieceStart<kTwoBit>(g, from, PieceStart(i, pieces, steps)) : StepsBefore{};
    ConvertSteps<kTwoBit, true>(g, from, PieceStart(i + 1, pieces, steps), before);
}

// The next band's input, converted in pieces into the spare step buffers by the last tasks of this
// band's run, then smoothed a plane a task. Its noise word is drawn by its first piece once this
// band's planes have drawn theirs, after the number the next band's first column takes; the other
// pieces wait for it.
template <bool kTwoBit>
struct InputAhead {
    Stage g;
    StepCursor start;
    int32_t steps = 0;
    int32_t pieces = 0;
    uint32_t drawn = 0;
    std::atomic<int32_t> noiseDrawn{0};
    std::atomic<int32_t> piecesLeft{0};

    // The tasks after this band's planes: the pieces, then a smoothing pass for each plane.
    int32_t Tasks() const { return pieces > 0 ? pieces + g.inks->count : 0; }

    void RunTask(const Ht1PlaneTasks& planes, int32_t i) {
        if (i < pieces) {
            RunPiece(planes, i);
            PieceDone(piecesLeft);
            return;
        }
        SmoothPlaneOncePiecesDone(g, i - pieces, steps, start, piecesLeft);
    }

    void RunPiece(const Ht1PlaneTasks& planes, int32_t i) {
        Ht1State* state = g.state;
        if (i == 0) {
            Ht1WaitFor(*planes.drawn, planes.draws);
            state->drawnAhead[0] = Ht1Random(state);
            state->drawnAhead[1] = drawn = Ht1Random(state);
            state->drawnAheadLeft = kHt1MostDrawnAhead;
            start.v = Ht1Random24Of(drawn);
            noiseDrawn.store(1, std::memory_order_release);
            noiseDrawn.notify_all();
        } else {
            Ht1WaitFor(noiseDrawn, 1);
        }
        ConvertPiece<kTwoBit>(g, start, i, pieces, steps);
    }
};

// Converts the input and, with `planes`, runs the plane tasks after it (see Ht1ConvertInputThenPlanes).
template <bool kTwoBit>
int32_t ConvertInput(const Ht1Inks& inks, Ht1State* state, const Ht1InputStart& at,
                     const Ht1PlaneTasks* planes = nullptr, bool converted = false) {
    const Stage g = StageOf(inks, state, state->prepBuffers, state->startX + state->bandWidth);
    const StepCursor start{
        0, at.x, Ht1Random24(state), at.phase, {at.lines[0], at.lines[1], at.lines[2], at.lines[3]}};

    HtWorkerPool* pool = state->workers;
    const int32_t steps = (g.end - at.x + 1) / 2;
    // Step mode -1 of the one-bit stage refuses every step but the last: one pass reports it.
    const bool refuses = !kTwoBit && g.mode == -1;
    // Input converted ahead comes smoothed.
    int32_t pieces = converted ? 0 : PiecesOf(pool, steps);
    const bool smoothLater = pieces > 1 && !refuses;
    if (!converted && !smoothLater) {
        const int32_t status = ConvertSteps<kTwoBit, false>(g, start, steps, {});
        if (status != 0 || !planes) return status;
        pieces = 0;
    }

    InputAhead<kTwoBit> ahead;
    const Ht1NextBand& next = state->nextBand;
    if (planes && planes->drawn && next.named && state->spareBuffers[0] && state->drawnAheadLeft == 0 &&
        !refuses) {
        ahead.g = StageOf(inks, state, state->spareBuffers, next.startX + next.bandWidth);
        const Ht1InputStart nextAt =
            Ht1StartOfInput(next.lines, next.lineCount, next.startX, next.bitOffset, g.mode, kTwoBit ? 2 : 1);
        ahead.start = {0,
                       nextAt.x,
                       0,
                       nextAt.phase,
                       {nextAt.lines[0], nextAt.lines[1], nextAt.lines[2], nextAt.lines[3]}};
        ahead.steps = (ahead.g.end - nextAt.x + 1) / 2;
        // A band too short for pieces converts its own input.
        if (const int32_t nextPieces = PiecesOf(pool, ahead.steps); nextPieces > 1) {
            ahead.pieces = nextPieces;
            ahead.piecesLeft.store(nextPieces, std::memory_order_relaxed);
        }
    }

    // This band's pieces, then the planes, each smoothing its own step words (a chain through every
    // uniform run) once the pieces are done, then the next band's pieces and smoothing passes: the
    // pool hands out tasks in order, so every task a task waits for is under way before it.
    const int32_t planeTasks = planes ? planes->count : inks.count;
    std::atomic<int32_t> piecesLeft{pieces};
    auto task = [&](int32_t i) {
        if (i < pieces) {
            ConvertPiece<kTwoBit>(g, start, i, pieces, steps);
            PieceDone(piecesLeft);
            return;
        }
        const int32_t t = i - pieces;
        if (t >= planeTasks) return ahead.RunTask(*planes, t - planeTasks);
        const int32_t plane = planes ? planes->inkPlanes[t] : t;
        if (smoothLater) SmoothPlaneOncePiecesDone(g, plane, steps, start, piecesLeft);
        if (planes) planes->run(planes->context, t);
    };
    const int32_t tasks = pieces + planeTasks + ahead.Tasks();
    if (pool) {
        pool->ForEach(tasks, task);
    } else {
        for (int32_t i = 0; i < tasks; ++i) task(i);
    }
    if (ahead.pieces > 0) {
        state->inputAhead = {
            true,
            {ahead.start.lines[0], ahead.start.lines[1], ahead.start.lines[2], ahead.start.lines[3]},
            ahead.start.x,
            ahead.start.phase,
            ahead.g.end,
            ahead.drawn};
    }
    return 0;
}

Ht1InputStart StartAt(int32_t phase, int32_t x, const uint8_t* lines[4]) {
    return {x, phase, {lines[0], lines[1], lines[2], lines[3]}};
}

}  // namespace

int32_t Ht1ConvertInput4(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]) {
    return ConvertInput<false>(kHt1FourInks, state, StartAt(phase, x, lines));
}

int32_t Ht1ConvertInput2Bit4(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]) {
    return ConvertInput<true>(kHt1FourInks, state, StartAt(phase, x, lines));
}

int32_t Ht1ConvertInput8(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]) {
    return ConvertInput<false>(kHt1EightInks, state, StartAt(phase, x, lines));
}

int32_t Ht1ConvertInput2Bit8(Ht1State* state, int32_t phase, int32_t x, const uint8_t* lines[4]) {
    return ConvertInput<true>(kHt1EightInks, state, StartAt(phase, x, lines));
}

Ht1InputStart Ht1StartOfInput(const uint8_t* const* inputLines, int32_t lineCount, int32_t startX,
                              int32_t bitOffset, int32_t stepCycleMode, int32_t bits) {
    Ht1InputStart at{startX, 0, {}};
    Ht1InitLinePointers(at.lines, inputLines, lineCount);
    if (bitOffset == 0) return at;
    int32_t cycle[9];
    Ht1GetStepCycle(stepCycleMode, cycle);
    if (bitOffset & 1) {
        // The first column takes the first pixel (the darker of the first pair in step mode -1).
        Ht1PixelReader in{at.lines};
        in.Advance(bits == 2 && stepCycleMode == -1 ? 2 : cycle[0] != 0 ? 1 : 0);
        at.x = startX + 1;
    }
    at.phase = bitOffset <= 2 ? (cycle[1] >= 0 ? 1 : 0) : (cycle[2] >= 0 ? 2 : 0);
    return at;
}

bool Ht1TakeInputAhead(Ht1State* state, const Ht1InputAhead& ahead, const Ht1InputStart& start) {
    const bool match = ahead.ready && state->drawnAheadLeft == 1 &&
                       state->drawnAhead[kHt1MostDrawnAhead - 1] == ahead.drawn && ahead.x == start.x &&
                       ahead.phase == start.phase && ahead.end == state->startX + state->bandWidth &&
                       std::equal(start.lines, start.lines + 4, ahead.lines);
    if (match) std::swap_ranges(state->prepBuffers, state->prepBuffers + 9, state->spareBuffers);
    return match;
}

int32_t Ht1ConvertInputThenPlanes(Ht1State* state, int32_t bits, int32_t inks, const Ht1InputStart& start,
                                  bool converted, const Ht1PlaneTasks& planes) {
    const Ht1Inks& set = inks == 4 ? kHt1FourInks : kHt1EightInks;
    return bits == 1 ? ConvertInput<false>(set, state, start, &planes, converted)
                     : ConvertInput<true>(set, state, start, &planes, converted);
}

}  // namespace kernels1
