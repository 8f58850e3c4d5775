/*
 * Supports halftoning with level tables, ink lists, matrix offsets, locked buffers and, as its
 * largest part, the preparation of input bands. A band arrives as two lines of interleaved bytes
 * and leaves as one array of 32-bit words per channel, each word holding a block two pixels wide
 * and two lines high. Ht1CutSteps may first divide a band into pieces, which Ht1PrepareInputPiece
 * narrows to smaller bands and passes to Ht1PrepareInput, so whole and divided bands go through
 * the same loop. Matrix offsets need two calls in order: they are set four entries early, then
 * wrapped forward. Buffers come from the engine's memory manager and are handed out locked.
 */
#include "engine/ht_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/le_fields.h"
#include "engine/status.h"

const uint8_t kHt1GridLevels[64] = {0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,
                                    58,  62,  66,  71,  75,  79,  83,  88,  92,  96,  100, 105, 109,
                                    113, 117, 122, 126, 130, 134, 139, 143, 147, 151, 156, 160, 164,
                                    168, 173, 177, 181, 185, 190, 194, 198, 202, 207, 211, 215, 219,
                                    223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};

// Fills all 256 entries by straight lines between breakpoints, scaled by 2^shift. It needs at
// least two breakpoints in ascending order, since levels[1] is read at once. Entries outside the
// first and last level continue the nearest segment's line.
void HtInterpolateBreakpoints(const uint8_t* levels, const int32_t* values, int32_t count, int32_t shift,
                              int32_t out[256]) {
    const double scale = std::ldexp(1.0, shift);
    int32_t k = 1;
    for (int32_t i = 0; i < 256; ++i) {
        while (k < count - 1 && i > levels[k]) ++k;
        const double x0 = levels[k - 1];
        const double x1 = levels[k];
        const double y0 = values[k - 1] * scale;
        const double y1 = values[k] * scale;
        // Two equal levels would divide by zero, so the later value is taken.
        const double y = x1 == x0 ? y1 : y0 + (y1 - y0) * (i - x0) / (x1 - x0);
        // Halves round upwards, for negative values too: 2.5 gives 3 and -2.5 gives -2.
        out[i] = static_cast<int32_t>(std::floor(y + 0.5));
    }
}

// Turns each byte value into a position among ascending levels, in 256ths of a level. With levels
// 0 and 5, value 5 gives 256 and value 3 gives 256 - 2 * 255 / 5 = 154.
void Ht1MakeLevelMap(int32_t map[256], const uint8_t* levels, int32_t count) {
    int32_t k = 0;
    for (int32_t v = 0; v < 256; ++v) {
        while (k < count - 1 && levels[k] < v) ++k;
        // Values at or below the first level have no lower neighbour to blend with and map to 0.
        if (levels[k] == v || k == 0) {
            map[v] = k * 256;
        } else {
            // The factor 255 instead of 256 keeps a value between two levels above the lower
            // level's exact position.
            map[v] = k * 256 - (levels[k] - v) * 255 / (levels[k] - levels[k - 1]);
        }
    }
}

Ht1RatioMode HtResolutionRatio(int32_t hRes, int32_t vRes) {
    // In 64 bits the products below cannot overflow, whatever the two resolutions are.
    const int64_t h = hRes;
    const int64_t v = vRes;
    if (h == v) return kRatioEqual;
    if (h == 2 * v) return kRatioHDouble;
    if (h == 4 * v) return kRatioHQuad;
    if (2 * h == v) return kRatioVDouble;
    if (h == 3 * v) return kRatioHTriple;
    return kRatioOther;
}

namespace {
// Unused places in ids are zero, and 0 is also a real id, so only count tells where a set ends.
struct InkSet {
    int32_t count;
    int32_t ids[10];
};
constexpr InkSet kInkSets[12] = {
    {1, {0}},
    {4, {1, 2, 3, 0}},
    {3, {1, 2, 3}},
    {6, {1, 2, 3, 0, 4, 5}},
    {7, {1, 2, 3, 0, 4, 5, 6}},
    {4, {1, 2, 3, 0}},
    {7, {1, 2, 3, 0, 4, 5, 7}},
    {7, {1, 2, 3, 0, 8, 9, 10}},
    {6, {1, 2, 3, 0, 8, 9}},
    {8, {1, 2, 3, 0, 4, 5, 7, 11}},
    {8, {1, 2, 3, 12, 8, 9, 10, 13}},
    {6, {1, 2, 3, 0, 4, 5}},
};
}  // namespace

// An unknown type gives 0, which both functions below turn into a failure before they index the
// table.
int32_t HtInkSetCount(int32_t type) {
    return type >= 0 && type < 12 ? kInkSets[type].count : 0;
}

// room counts ids, not bytes. On failure ids is left untouched.
int32_t HtInkSetChannels(int32_t* ids, int32_t room, int32_t type) {
    const int32_t count = HtInkSetCount(type);
    if (count == 0 || !ids || room < count) return -1;
    memcpy(ids, kInkSets[type].ids, sizeof(int32_t) * count);
    return 0;
}

// The caller must set recordType to 1 beforehand. An unknown type still clears the record, so a
// caller who ignores the -1 finds an empty set.
int32_t HtInkSetChannelBytes(HtInkChannelBytes* record, int32_t type) {
    if (!record || record->recordType != 1) return kHtBadArgument;
    const int32_t count = HtInkSetCount(type);
    record->count = count;
    memset(record->ids, 0, sizeof record->ids);
    for (int32_t i = 0; i < count; ++i) record->ids[i] = static_cast<uint8_t>(kInkSets[type].ids[i]);
    return count == 0 ? -1 : kHtOk;
}

// On success the block is locked once and the record holds its handle, ready for HtFreeHandle. On
// either failure the record stays empty.
int32_t HtAllocBuffer(HtBuffer* record, int32_t size, int32_t zeroFill) {
    *record = HtBuffer{};
    const MemHandle handle = MemAlloc(size, zeroFill);
    if (handle == MemHandle{}) return kHtAllocFailed;
    void* address = MemLock(handle);
    if (!address) {
        // The handle has not reached the record yet, so the block must be freed here or it would
        // be lost.
        MemFree(handle);
        return kHtLockFailed;
    }
    *record = HtBuffer{size, address, handle};
    return kHtOk;
}

// Works like HtAllocBuffer but returns the address and reports through status. After a failure the
// holder has the null handle, which HtFreeHandle accepts as nothing to do.
void* HtAllocLocked(MemHandle* holder, int32_t* status, int32_t size, int32_t zeroFill) {
    *holder = MemAlloc(size, zeroFill);
    if (*holder == MemHandle{}) {
        *status = kHtAllocFailed;
        return nullptr;
    }
    void* address = MemLock(*holder);
    if (!address) {
        MemFree(*holder);
        *holder = MemHandle{};
        *status = kHtLockFailed;
        return nullptr;
    }
    *status = kHtOk;
    return address;
}

// Expects exactly one lock on the block: with two, the single unlock leaves it locked and MemFree
// refuses it. The free is tried even when the unlock fails, and the unlock's error is the one
// returned.
int32_t HtFreeHandle(MemHandle handle) {
    if (handle == MemHandle{}) return kHtOk;
    const int32_t unlocked = MemUnLock(handle);
    const int32_t freed = MemFree(handle);
    return unlocked != kHtOk ? unlocked : freed;
}

int32_t HtMatchCountedString(const uint8_t* countedString, const uint8_t* block, size_t blockLength) {
    const size_t length = countedString[0];
    // The length is compared first so that memcmp cannot read past the block. This is a prefix
    // match: a counted "abc" matches a block "abcd", and a length of 0 matches every block.
    return length <= blockLength && memcmp(countedString + 1, block, length) == 0 ? 1 : 0;
}

// Gives the index of a pixel's entry in a matrix stored by pairs of rows, two entries to a column.
// Each full matrix width to the right moves two rows down. With 8 columns, 4 rows, no shift, x =
// 10 and y = 1, a is 10 and r is 3, so the result is 8 * 2 + 2 * 2 = 20.
int32_t Ht1MatrixPos(int32_t x, int32_t y, int32_t columns, int32_t rows, int32_t dx, int32_t dy) {
    int32_t a = x + dx;
    // Division and remainder keep the sign of a negative a, so it is raised to zero or more before
    // they use it.
    while (a < 0) {
        a += 2 * columns;
        y -= 2;
    }
    int32_t r = dy + 2 * (a / columns) + y;
    while (r < 0) r += rows;
    // The mask drops the lowest bit, giving the first row of a pair, and wraps r into the matrix;
    // the wrap needs rows to be a power of two.
    return columns * (r & (rows - 2)) + 2 * (a % columns);
}

// shifts holds eight pairs of dx and dy. The offsets start 4 too low, and may be -4, because
// Ht1WrapMatrixOffsets adds 4 before it masks; they must pass through it once before use.
void Ht1SetMatrixOffsets(int32_t out[8], int32_t columns, int32_t rows, const int32_t shifts[16],
                         int32_t startPixel, int32_t lineNumber) {
    for (int32_t k = 0; k < 8; ++k) {
        out[k] = Ht1MatrixPos(startPixel, lineNumber, columns, rows, shifts[2 * k], shifts[2 * k + 1]) - 4;
    }
}

// Moves on by four entries, which is two pixels or one step. The mask must be a power of two minus
// one for the offsets to wrap to the start.
void Ht1WrapMatrixOffsets(int32_t offsets[8], int32_t mask) {
    for (int32_t k = 0; k < 8; ++k) offsets[k] = (offsets[k] + 4) & mask;
}

// Each code tells how many input pixels one step, two output pixels wide, moves on. Mode 7 has 0,
// 0, 0, 1, so one input pixel covers eight output pixels. An unknown mode leaves every code at -1,
// so a negative first code means no cycle.
void Ht1GetStepCycle(int32_t mode, int32_t out[9]) {
    struct Cycle {
        int32_t mode;
        int32_t steps[9];
    };
    static const Cycle kCycles[] = {
        {0, {2, 2, 2, 2, -1, -1, -1, -1, -1}},  {1, {1, 1, 1, 1, -1, -1, -1, -1, -1}},
        {2, {0, 1, 1, -1, -1, -1, -1, -1, -1}}, {3, {0, 1, 0, 1, -1, -1, -1, -1, -1}},
        {7, {0, 0, 0, 1, -1, -1, -1, -1, -1}},  {15, {0, 0, 0, 0, 0, 0, 0, 1, -1}},
    };
    for (int32_t i = 0; i < 9; ++i) out[i] = -1;
    for (const Cycle& cycle : kCycles) {
        if (cycle.mode == mode) memcpy(out, cycle.steps, sizeof cycle.steps);
    }
}

int32_t Ht1LayoutChannels(int32_t layout) {
    switch (layout) {
        case 4:
            return 4;
        case 6:
            return 6;
        case 8:
        case 9:
            return 8;
        default:
            return -1;
    }
}

// Even places point into the first line and odd places into the second, one plane per ink. With a
// single line both places of an ink share one address, and places beyond the clamped ink count
// stay null.
void Ht1SetChannelOffsets(uint8_t* out[16], uint8_t* const* lines, int32_t planePitch, int32_t lineCount,
                          int32_t inkCount) {
    for (int32_t i = 0; i < 16; ++i) out[i] = nullptr;
    const int32_t channels = inkCount < 0 ? 0 : inkCount > 8 ? 8 : inkCount;
    for (int32_t k = 0; k < channels; ++k) {
        out[2 * k] = lines[0] + static_cast<intptr_t>(k) * planePitch;
        out[2 * k + 1] = lineCount == 2 ? lines[1] + static_cast<intptr_t>(k) * planePitch : out[2 * k];
    }
}

// With one line, the second pointer of each pair repeats the first, so users of the pointers can
// always read two.
void Ht1InitLinePointers(const uint8_t* out[4], const uint8_t* const arranged[4], int32_t lineCount) {
    const bool twoLines = lineCount == 2;
    out[0] = arranged[0];
    out[1] = twoLines ? arranged[1] : arranged[0];
    out[2] = arranged[2];
    out[3] = twoLines ? arranged[3] : arranged[2];
}

namespace {
// The 2 x 2 word of channel c at input pixel x: A[x], A[x+1], B[x], B[x+1] from the high byte down.
uint32_t BlockWord(const Ht1InputBand& band, int32_t bytesPerPixel, int32_t x, int32_t c) {
    // Pixel x + 1 is read from both lines as well, so for an odd width the lines must extend one
    // pixel past the band.
    const size_t at = static_cast<size_t>(x) * bytesPerPixel + c;
    return static_cast<uint32_t>(band.lineA[at]) << 24 |
           static_cast<uint32_t>(band.lineA[at + bytesPerPixel]) << 16 |
           static_cast<uint32_t>(band.lineB[at]) << 8 | band.lineB[at + bytesPerPixel];
}
}  // namespace

// Gives the word BlockWord would give for two equal neighbours: 0x12 and 0x34 become 0x12123434.
uint32_t Ht1GatherConstant(uint8_t rowA, uint8_t rowB) {
    return rowA * 0x01010000u + rowB * 0x0101u;
}

namespace {
// The band's step cycle (codes as Ht1GetStepCycle gives them) and whether the preparation takes
// the band at all.
struct BandCycle {
    int32_t codes[9];
    bool accepted;
};

// A band with its own stepCycle may have an odd width or a single line; one without needs an even
// width and two lines.
BandCycle CycleOf(const Ht1InputBand& band) {
    const int32_t mode = band.replicationMode;
    BandCycle cycle{};
    bool knownMode;
    bool shapeOk;
    if (band.stepCycle) {
        band.stepCycle(mode, cycle.codes);
        knownMode = mode == -1 || cycle.codes[0] >= 0;
        shapeOk = band.pixelCount >= 0 && (band.lineCount == 1 || band.lineCount == 2);
    } else {
        // Mode 0 gathers pixels (code 2), every other mode repeats them (codes 0 and 1).
        Ht1GetStepCycle(mode < 0 ? 0 : mode, cycle.codes);
        // Mode 2 is in the built-in table but not taken here.
        knownMode = mode == -1 || mode == 0 || mode == 1 || mode == 3 || mode == 7 || mode == 15;
        shapeOk = band.pixelCount >= 0 && band.pixelCount % 2 == 0 && band.lineCount == 2;
    }
    cycle.accepted = band.startPixel == 0 && shapeOk && Ht1LayoutChannels(band.inputKind) >= 0 && knownMode;
    return cycle;
}

uint32_t HistoryBytesOf(const Ht1InputBand& band) {
    return band.historyBytes > 0
               ? static_cast<uint32_t>(band.historyBytes)
               : HtRoundUp4(static_cast<uint32_t>(band.startPixel + band.pixelCount) / 8 + 1);
}
}  // namespace

// Writes one word per channel and step, so each channel buffer in use needs (pixelCount + 1) / 2
// words. A refused band leaves the mask and buffers untouched.
int32_t Ht1PrepareInput(const Ht1InputBand& band) {
    const int32_t bytesPerPixel = Ht1LayoutChannels(band.inputKind);
    const int32_t mode = band.replicationMode;
    const BandCycle bandCycle = CycleOf(band);
    if (!bandCycle.accepted) return kHtBadData;
    const int32_t* cycle = bandCycle.codes;
    memset(band.historyMask, 0xFF, HistoryBytesOf(band));

    // Channel c of the input goes to buffer kBuffer[c] (layout 4: buffers 1-4 in order).
    static const int32_t kBuffer[8] = {0, 4, 1, 5, 2, 3, 6, 7};
    // Layouts 8 and 9 both have eight bytes a pixel, but layout 8 leaves its last byte unread.
    const int32_t channelCount = band.inputKind == 8 ? 7 : bytesPerPixel;
    int32_t position = 0;
    int32_t x = 0;
    const int32_t steps = (band.pixelCount + 1) / 2;
    for (int32_t step = 0; step < steps; ++step) {
        const int32_t code = mode == -1 ? -1 : cycle[position];
        for (int32_t c = 0; c < channelCount; ++c) {
            uint32_t word;
            if (mode == -1) {
                // Mode -1 consumes four pixels a step and keeps the outer two: the first mask
                // takes pixel x from both lines, the second pixel x + 3.
                word = (BlockWord(band, bytesPerPixel, x, c) & 0xFF00FF00u) |
                       (BlockWord(band, bytesPerPixel, x + 2, c) & 0x00FF00FFu);
            } else if (code >= 2) {
                word = BlockWord(band, bytesPerPixel, x, c);
            } else {
                const size_t at = static_cast<size_t>(x) * bytesPerPixel + c;
                word = Ht1GatherConstant(band.lineA[at], band.lineB[at]);
            }
            band.channels[band.inputKind == 4 ? c : kBuffer[c]][step] = word;
        }
        if (mode == -1) {
            x += 4;
            continue;
        }
        // Code 3 gathers two pixels but moves on by one, so neighbouring steps overlap.
        x += code == 3 ? 1 : code;
        if (cycle[++position] < 0 || position == 9) position = 0;
    }
    return kHtOk;
}

namespace {

// A piece of the band holds whole words of a bit a step, and so whole step cycles too: every cycle
// the preparation takes is 1, 2, 4 or 8 steps long.
constexpr int32_t kPieceSteps = 32;

// The steps of one cycle and the input pixels they move over; 0 steps when the mode has no cycle.
struct CycleSpan {
    int32_t steps;
    int32_t pixels;
};

CycleSpan SpanOf(const Ht1InputBand& band, const BandCycle& cycle) {
    if (band.replicationMode == -1) return CycleSpan{1, 4};
    CycleSpan span{0, 0};
    for (int32_t i = 0; i < 9 && cycle.codes[i] >= 0; ++i) {
        ++span.steps;
        span.pixels += cycle.codes[i] == 3 ? 1 : cycle.codes[i];
    }
    return span;
}

}  // namespace

// Returns a single piece for a band that cannot be cut, including a refused one, whose error then
// comes from Ht1PrepareInput.
Ht1StepPieces Ht1CutSteps(const Ht1InputBand& band, int32_t most) {
    const int32_t steps = (band.pixelCount + 1) / 2;
    const BandCycle cycle = CycleOf(band);
    const CycleSpan span = SpanOf(band, cycle);
    most = std::min(most, kHt1MostStepPieces);
    if (!cycle.accepted || most < 2 || steps <= kPieceSteps || span.steps == 0 ||
        kPieceSteps % span.steps != 0)
        return Ht1StepPieces{steps, steps, 1};
    // Rounds the piece up to whole units of 32 steps: 100 steps in at most 2 pieces give pieces of
    // 64 and 36 steps.
    const int32_t pieceSteps = (steps + most * kPieceSteps - 1) / (most * kPieceSteps) * kPieceSteps;
    return Ht1StepPieces{steps, pieceSteps, (steps + pieceSteps - 1) / pieceSteps};
}

// pieces must come from Ht1CutSteps for the same band. Each piece writes its own words and mask
// bytes, so their order does not matter.
int32_t Ht1PrepareInputPiece(const Ht1InputBand& band, const Ht1StepPieces& pieces, int32_t i) {
    if (pieces.count == 1) return Ht1PrepareInput(band);
    const int32_t bytesPerPixel = Ht1LayoutChannels(band.inputKind);
    if (bytesPerPixel < 0) return kHtBadData;
    const CycleSpan span = SpanOf(band, CycleOf(band));
    const int32_t first = i * pieces.pieceSteps;
    const bool last = i == pieces.count - 1;
    // first is a whole number of cycles, so each piece can start its cycle afresh. In mode 3, 32
    // steps are 8 cycles of 2 pixels, so 16 pixels are skipped.
    const size_t skipped = static_cast<size_t>(first / span.steps) * span.pixels * bytesPerPixel;
    Ht1InputBand piece = band;
    piece.lineA += skipped;
    piece.lineB += skipped;
    // The last piece keeps an odd width: of 199 pixels, a start at step 64 leaves 71, which make
    // 36 steps.
    piece.pixelCount = last ? band.pixelCount - 2 * first : 2 * pieces.pieceSteps;
    for (uint32_t*& channel : piece.channels) {
        if (channel) channel += first;
    }
    // The pieces share the mask out in runs of a byte for eight steps; the last takes the rest.
    const int32_t maskBytes = static_cast<int32_t>(HistoryBytesOf(band));
    piece.historyMask += first / 8;
    piece.historyBytes = last ? maskBytes - first / 8 : pieces.pieceSteps / 8;
    return Ht1PrepareInput(piece);
}

namespace {
// Curve 0 = 32640 (i / 255)^0.753 (entry 1: 502); curve 1 = 4080 (i / 255)^1.25 (entry 1: 4).
struct BuiltInCurves {
    int32_t values[2][257];
    BuiltInCurves() {
        for (int32_t i = 0; i < 256; ++i) {
            values[0][i] = static_cast<int32_t>(std::lround(32640.0 * std::pow(i / 255.0, 0.753)));
            values[1][i] = static_cast<int32_t>(std::lround(4080.0 * std::pow(i / 255.0, 1.25)));
        }
        // x = 255 blends entry 255 with itself.
        values[0][256] = values[0][255];
        values[1][256] = values[1][255];
    }
};
}  // namespace

int32_t HtCurveValue(double x, int32_t which) {
    static const BuiltInCurves curves;
    // Written as a negated range test so that a NaN is refused too.
    if ((which != 0 && which != 1) || !(x >= 0.0 && x <= 255.0)) return 0;
    const int32_t n = static_cast<int32_t>(x);
    const int32_t f = static_cast<int32_t>((x - n) * 256.0);
    const int32_t* curve = curves.values[which];
    const int64_t blended = static_cast<int64_t>(f) * curve[n + 1] + static_cast<int64_t>(256 - f) * curve[n];
    // The weights add up to 256, so the divisors bring both curves to 255 at x = 255: 32640 * 256
    // / 32768 and 4080 * 256 / 4096. The division drops the fraction.
    return static_cast<int32_t>(blended / (which == 0 ? 32768 : 4096));
}
