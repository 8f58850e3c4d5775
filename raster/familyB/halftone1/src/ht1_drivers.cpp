// The one-bit band drivers of the family-B method 1: one body for every ink count (1, 4, 8, 10),
// the drivers of a body differing only in the kernels of their three selector slots.

#include "engine/ht_workers.h"
#include "engine/status.h"
#include "familyB/ht1_band.h"
#include "kernels2/ht_blocks.h"

namespace familyB {
namespace {

// Also the number of cell flags in a bitmap word, so it stays 32 at two bits per dot, where an
// output word holds 16 dots.
constexpr int32_t kDotsPerWord = 32;

// The screen kernels draw nothing; the others one word a call.
bool Draws(Ht1Kernel kernel) {
    return kernel != Ht1Screen1Bit && kernel != Ht1Screen2Bit;
}

// Every plane writes its own bytes only when the planes lie a band's bytes apart: a band writes the
// bytes of its dots (a pad column behind an odd end shares the last dot's byte).
bool PlanesApart(const Ht1State& s, int32_t bits) {
    // For example, offset 3 and width 30 at two bits give 33 dots, (66 + 7) / 8 = 9 bytes, so a
    // pitch of 8 is too small. The sum is made in 64 bits to avoid overflow. A negative pitch also
    // fails and leaves the planes to run one after another.
    const int64_t dots = static_cast<int64_t>(s.bitOffset) + s.bandWidth;
    return s.planeBytes >= (dots * bits + 7) / 8;
}

// These formats go through Ht1PrepareInput; Ht1BandOf sends the others to Ht1LineCells.
bool DirectInput(int32_t pixelFormat) {
    return pixelFormat == 4 || pixelFormat == 6 || pixelFormat == 8 || pixelFormat == 9 || pixelFormat == 10;
}

// The index is a plane's output flag: 0 diffusion, 1 screen, 2 hybrid. The four-ink variant of a
// set differs in the hybrid kernel alone.
constexpr Ht1Kernel kKernels1x1[3] = {Ht1Diffuse1Bit1x1, Ht1Screen1Bit, Ht1Hybrid1Bit1x1};
constexpr Ht1Kernel kKernels1x1Ink4[3] = {Ht1Diffuse1Bit1x1, Ht1Screen1Bit, Ht1Hybrid1Bit1x1Ink4};
constexpr Ht1Kernel kKernels2x1[3] = {Ht1Diffuse1Bit2x1, Ht1Screen1Bit, Ht1Hybrid1Bit2x1};
constexpr Ht1Kernel kKernels2x1Ink4[3] = {Ht1Diffuse1Bit2x1, Ht1Screen1Bit, Ht1Hybrid1Bit2x1Ink4};

// Two bits a dot: the diffusion kernel of the ratio, or the screen kernel.
constexpr Ht1Kernel kKernels2Bit1x1[3] = {Ht1Diffuse2Bit1x1, Ht1Screen2Bit, nullptr};
// At two bits the four-ink variant replaces the diffusion kernel. The null third entry must stay
// unreachable: KernelsFit refuses flag 2 at this depth.
constexpr Ht1Kernel kKernels2Bit1x1Ink4[3] = {Ht1Diffuse2Bit1x1Ink4, Ht1Screen2Bit, nullptr};
constexpr Ht1Kernel kKernels2Bit1x2[3] = {Ht1Diffuse2Bit1x2, Ht1Screen2Bit, nullptr};
constexpr Ht1Kernel kKernels2Bit2x1[3] = {Ht1Diffuse2Bit2x1, Ht1Screen2Bit, nullptr};
constexpr Ht1Kernel kKernels2Bit2x1Ink4[3] = {Ht1Diffuse2Bit2x1Ink4, Ht1Screen2Bit, nullptr};
constexpr Ht1Kernel kKernels2Bit4x1[3] = {Ht1Diffuse2Bit4x1, Ht1Screen2Bit, nullptr};

}  // namespace

namespace {

// Bit of each dot in its output word (the first dot in the top bits of the first byte), the masks of
// those bits by dot code (one-bit dots have code 1 only), and the single bits that walk a bitmap word.
struct DotLayout {
    // Arrays are sized for one-bit dots. Two-bit dots use the first 16 entries, and the zero
    // initialisers leave the masks without bits until they are filled.
    static constexpr int32_t kMaxDots = kDotsPerWord;
    int32_t bitList[kMaxDots + 3];
    uint32_t small[kMaxDots + 4] = {};
    uint32_t medium[kMaxDots + 4] = {};
    uint32_t large[kMaxDots + 4] = {};
    uint32_t bitTable[kDotsPerWord + 1];

    explicit DotLayout(int32_t bits) {
        const int32_t dots = kDotsPerWord / bits;
        const int32_t perByte = 8 / bits;
        // Bytes are stored from the low end of the word, but dots run from the top of each byte.
        // At one bit dot 0 is bit 7 and dot 8 is bit 15; at two bits dot 0 starts at bit 6 and dot
        // 4 at bit 14.
        for (int32_t d = 0; d < dots; ++d) bitList[d] = 8 * (d / perByte) + 8 - bits * (d % perByte + 1);
        // Three entries past the last dot hold -1, which is no bit position, so a look beyond the
        // word finds no dot.
        for (int32_t d = dots; d < dots + 3; ++d) bitList[d] = -1;
        for (int32_t d = 0; d < kDotsPerWord; ++d) bitTable[d] = 1u << d;
        // The extra zero entry lets a walk step past bit 31 without selecting a bit.
        bitTable[kDotsPerWord] = 0;
        if (bits == 1) {
            kernels2::HtBitMasks1(bitList, small);
        } else {
            kernels2::HtBitMasks2(bitList, small, medium, large);
        }
    }
};

}  // namespace

// Runs one band at either depth: choose the line's zone, handle a start inside a cell, turn the
// input into cell words, then run one kernel per plane. The ink count comes from the driver, not
// from the state, and the output flags must have passed KernelsFit.
int32_t Ht1BandOf(int32_t bits, Ht1State* s, Ht1BandWork* work, int32_t inks, const Ht1Kernel kernels[3]) {
    const Ht1Matrix& matrix = s->wideMatrix;
    uint32_t leadWords[2 * kHt1Planes] = {};
    uint8_t* out[2 * kHt1Planes] = {};
    Ht1KernelZone zones[5] = {};
    int32_t offsets[kHt1Planes] = {};
    const DotLayout layout(bits);
    int32_t firstColumn = s->startX;
    const int32_t firstDot = s->bitOffset;

    // This draw comes before the planes' own draws. Moving it would change the noise of the whole
    // band.
    const int32_t dither = Ht1DitherOffset(Ht1DrawRandom24(s));
    const int32_t lineZone = kernels2::HtLineZone(s->vZoneBounds, s->lineNumber);
    if (lineZone < 0) return kHtBadArgument;
    // In line zone 2 the cell walk reads table set 2, so the blend has to be done before the lead
    // cell or a kernel uses the tables. It also has to follow the rebuild of the body set made by
    // Ht1HalftoneBand.
    if (lineZone == 2) {
        (bits == 1 ? Ht1BlendTables1Bit : Ht1BlendTables2Bit)(s->vZoneBounds, s->lineNumber, s->vBlendBounds,
                                                              s->inkDotTables);
    }

    Ht1SetMatrixOffsets(offsets, matrix, firstColumn, s->lineNumber);
    Ht1SetChannelOffsets(out, s->outputLines, s->planeBytes, s->lineCount, inks);
    // Used as a bit mask to wrap matrix offsets, which works when the area is a power of two: 64
    // by 64 gives 4095, and offset 4096 wraps to 0.
    const int32_t matrixMask = matrix.width * matrix.height - 1;
    Ht1InputCursor cursor;
    Ht1InitLinePointers(&cursor, *s);
    int32_t cycle[9];
    ::Ht1GetStepCycle(s->alignMask, cycle);

    Ht1BuildColumnZones(s);
    // These zones are for the lead cell, which still sits at the band's original first column.
    if (const int32_t status = Ht1BandZones(firstColumn, zones, *s)) return status;

    int32_t position = 0;
    int32_t startDot = 0;
    if (firstDot != 0) {
        // An even start needs no lead cell, so its lead words are still zero when they reach the
        // merge below.
        if (firstDot & 1) {
            // The band starts on the right column of a cell: that column's dots come from a lead cell.
            if (inks == 1) {
                Ht1LeadPixel1(*s, cursor, dither, work->leadLevels);
                // The lead cell has used the input at the cursor. A zero first step means the next
                // cell starts from that same input position.
                if (cycle[0] != 0) Ht1StepCursor1(&cursor);
            } else {
                (bits == 1 ? Ht1LeadPixel1Bit : Ht1LeadPixel2Bit)(inks, cursor, *s, dither, firstColumn,
                                                                  zones, lineZone, work->leadLevels);
                if (cycle[0] != 0) Ht1StepCursor(&cursor);
            }
            // The left dot of the split cell. A start at dot 3 gives d = 2: the cell covers dots 2
            // and 3, one band column is used up, and whole cells resume at dot 4.
            const int32_t d = firstDot - 1;
            if (bits == 1) {
                Ht1LeadThreshold1Bit(inks, matrixMask, offsets, layout.small[d], layout.small[firstDot],
                                     matrix.values, work->leadLevels, leadWords);
            } else {
                // The pointers are shifted so that index 0 is the cell's left dot and index 1 its
                // right dot, for each dot code.
                const Ht1DotMasks masks{layout.small + d, layout.medium + d, layout.large + d};
                Ht1LeadThreshold2Bit(inks, matrixMask, offsets, masks, matrix.values, work->leadLevels,
                                     leadWords);
            }
            firstColumn += 1;
        }
        // The kernels begin with the lead words and store whole bytes, so what the first byte
        // holds left of the band must be in those words before a kernel runs.
        HtBitsFromCode(&position, firstDot, cycle, &startDot);
        (bits == 1 ? Ht1MergeLineBits : Ht1MergeLineBits2Bit)(inks, leadWords, out, firstDot, layout.bitList);
    }
    // Computed again because the lead cell may have moved the first column by one; with the
    // earlier zones the walk would place that column twice.
    if (const int32_t status = Ht1BandZones(firstColumn, zones, *s)) return status;

    // Both paths must finish before the planes start, since the kernels read their cell words and
    // the shared bitmap from the state.
    const int32_t status = DirectInput(s->channelOrder) ? Ht1PrepareInput(s)
                                                        : Ht1LineCells(inks, s->tableFlag == 1, s, position,
                                                                       firstColumn, &cursor, layout.bitTable);
    if (status != kHtOk) return status;

    // The diffusion and hybrid kernels take one generator draw a call: drawn here in plane order, so
    // that the planes can run on the workers in any order and leave the generator as one after the
    // other would.
    const int32_t planeCount = inks == 1 ? 1 : inks;
    // The kernels get pointers into these locals and into the zones, so every plane has to be done
    // before this function returns.
    uint32_t words[kHt1Planes] = {};
    Ht1KernelArgs args[kHt1Planes];
    Ht1Kernel planeKernels[kHt1Planes];
    Ht1UseSharedMatrix(s);
    for (int32_t n = 0; n < planeCount; ++n) {
        // The plane index selects flags, offsets, cell words, error rows and output rows; the dot
        // tables have their own slot order. One ink uses its special plane but table slot 0.
        const int32_t k = inks == 1 ? kHt1OneInkPlane : n;
        const int32_t slot = inks == 1 ? 0 : kHt1PlaneTableSlot[k];
        planeKernels[n] = kernels[s->outputFlags[k]];
        const bool draws = Draws(planeKernels[n]);
        // With flags 0, 1, 0, 2 for four inks, planes 0, 2 and 3 take one word each and the screen
        // plane 1 gets a null pointer.
        if (draws) words[n] = Ht1NextRandom(s);
        // At one bit a plane uses error row k. At two bits it uses row kHt1Planes + k and, as the
        // second, row k. No two planes share a row, which the parallel run depends on.
        args[n] = {s,
                   zones,
                   {leadWords[2 * k], leadWords[2 * k + 1]},
                   &s->inkDotTables[slot],
                   lineZone,
                   startDot,
                   offsets[k],
                   s->bitBuffers[k],
                   s->bitHeader,
                   {out[2 * k], out[2 * k + 1]},
                   s->errorRows[bits == 1 ? k : kHt1Planes + k],
                   bits == 1 ? nullptr : s->errorRows[k],
                   draws ? &words[n] : nullptr};
    }
    auto runPlane = [&](int32_t n) { planeKernels[n](args[n]); };
    HtWorkerPool* pool = s->workers;
    // Planes that overlap would be written by several threads at once, so they stay on this
    // thread, where a later plane's bytes are stored last. The random words are already drawn, so
    // both ways use the same noise.
    if (pool && pool->workers() > 1 && planeCount > 1 && PlanesApart(*s, bits)) {
        pool->ForEach(planeCount, runPlane);
    } else {
        for (int32_t n = 0; n < planeCount; ++n) runPlane(n);
    }
    return kHtOk;
}

// Fixes the depth at one bit; the kernel set passed in must be a one-bit set, because the depth
// also decides the masks and error rows.
int32_t Ht1Band1Bit(Ht1State* s, Ht1BandWork* work, int32_t inks, const Ht1Kernel kernels[3]) {
    return Ht1BandOf(1, s, work, inks, kernels);
}

int32_t Ht1Band2Bit(Ht1State* s, Ht1BandWork* work, int32_t inks, const Ht1Kernel kernels[3]) {
    return Ht1BandOf(2, s, work, inks, kernels);
}

// The ink count given here must match the driver's column in the table of ht1_band.cpp, as nothing
// further down compares it with the state.
int32_t Ht1Band1Bit1x1Ink1(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band1Bit(s, w, 1, kKernels1x1);
}
int32_t Ht1Band1Bit2x1Ink1(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band1Bit(s, w, 1, kKernels2x1);
}
// Four inks take the set with their own hybrid kernel; 1, 8 and 10 inks share the general one.
int32_t Ht1Band1Bit1x1Ink4(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band1Bit(s, w, 4, kKernels1x1Ink4);
}
int32_t Ht1Band1Bit2x1Ink4(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band1Bit(s, w, 4, kKernels2x1Ink4);
}
int32_t Ht1Band1Bit1x1Ink8(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band1Bit(s, w, 8, kKernels1x1);
}
int32_t Ht1Band1Bit2x1Ink8(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band1Bit(s, w, 8, kKernels2x1);
}
int32_t Ht1Band1Bit1x1Ink10(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band1Bit(s, w, 10, kKernels1x1);
}
int32_t Ht1Band1Bit2x1Ink10(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band1Bit(s, w, 10, kKernels2x1);
}

int32_t Ht1Band2Bit1x1Ink1(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 1, kKernels2Bit1x1);
}
// Four inks have their own diffusion kernel at this ratio and at 2x1.
int32_t Ht1Band2Bit1x1Ink4(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 4, kKernels2Bit1x1Ink4);
}
int32_t Ht1Band2Bit1x1Ink8(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 8, kKernels2Bit1x1);
}
int32_t Ht1Band2Bit1x1Ink10(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 10, kKernels2Bit1x1);
}
int32_t Ht1Band2Bit1x2Ink1(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 1, kKernels2Bit1x2);
}
// The 1x2 ratio has no four-ink variant, so all four ink counts share one kernel set.
int32_t Ht1Band2Bit1x2Ink4(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 4, kKernels2Bit1x2);
}
int32_t Ht1Band2Bit1x2Ink8(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 8, kKernels2Bit1x2);
}
int32_t Ht1Band2Bit1x2Ink10(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 10, kKernels2Bit1x2);
}
int32_t Ht1Band2Bit2x1Ink1(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 1, kKernels2Bit2x1);
}
int32_t Ht1Band2Bit2x1Ink4(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 4, kKernels2Bit2x1Ink4);
}
int32_t Ht1Band2Bit2x1Ink8(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 8, kKernels2Bit2x1);
}
int32_t Ht1Band2Bit2x1Ink10(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 10, kKernels2Bit2x1);
}
int32_t Ht1Band2Bit4x1Ink1(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 1, kKernels2Bit4x1);
}
// The 4x1 ratio likewise uses a single kernel set for every ink count.
int32_t Ht1Band2Bit4x1Ink4(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 4, kKernels2Bit4x1);
}
int32_t Ht1Band2Bit4x1Ink8(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 8, kKernels2Bit4x1);
}
int32_t Ht1Band2Bit4x1Ink10(Ht1State* s, Ht1BandWork* w) {
    return Ht1Band2Bit(s, w, 10, kKernels2Bit4x1);
}

}  // namespace familyB
