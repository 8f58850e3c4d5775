// The one-bit stages of the family-B method-1 drivers: colour-grid lookups, the lead cell of a band
// that starts on the right column of a cell, the merge of the dots in front of the band, the
// transition-set blends, and the line stages that turn a band's input into cell words.

#include <algorithm>
#include <cstdlib>

#include "familyB/ht1_band.h"
#include "kernels2/ht_blocks.h"

namespace familyB {
namespace {

// Turns colour or tone pixels into ink amounts through the packed 64-node grids, for cells of two
// columns by two lines. For the lead cell, Ht1LeadPixel1Bit and its siblings turn grid bytes into
// dot levels, the threshold stage compares those with the matrix to make lead words, and the merge
// adds the dots in front of the band. Ht1LineCells handles the band itself: it stores one averaged
// byte per ink for a flat cell and four bytes for a mixed one, with a bitmap bit to tell them
// apart. Grids, level map and dot tables come from the shared state, which must be set up first.
constexpr int32_t kGridSelector = 85;  // selects the first colour grid
// Largest difference per channel at which two pixels of a cell still count as alike.
constexpr int32_t kFlatTolerance = 25;
// How far a flat cell may lie from the flat cell before it, per channel, and still continue its
// run: in the first two channels a step of 8 continues it and a step of 9 starts a new one.
constexpr int32_t kRunTolerance[3] = {8, 8, 20};

// Entry byte of each plane: four-ink entries, eight- and ten-ink entries (bytes 8 and 10 unused).
constexpr int32_t kFourInkByte[4] = {3, 2, 1, 0};
// The offsets rest on little-endian storage of the packed words, where the first node byte of a
// word sits at offset 3. Planes 0 to 9 thus read node bytes 0, 2, 4, 5, 1, 3, 6, 7, 8 and 9. A
// change to the packing in PackGrid must be matched here.
constexpr int32_t kWideInkByte[kHt1Planes] = {3, 1, 7, 6, 2, 0, 5, 4, 11, 9};

// The planes of an ink count: one ink prints at plane position 3 from entry byte 3 and table slot 0.
struct Planes {
    int32_t count;
    int32_t first;
    int32_t Plane(int32_t i) const { return first + i; }
};
Planes PlanesOf(int32_t inks) {
    return inks == 1 ? Planes{1, kHt1OneInkPlane} : Planes{inks, 0};
}
int32_t EntryByte(int32_t inks, int32_t plane) {
    return inks == 1 ? 3 : inks == 4 ? kFourInkByte[plane] : kWideInkByte[plane];
}
// Entry bytes and cell words are ordered by plane, dot tables and lead levels by table slot; this
// leads from one order to the other.
int32_t TableSlot(int32_t inks, int32_t plane) {
    return inks == 1 ? 0 : kHt1PlaneTableSlot[plane];
}

// A dot-table record as the shared first-group triple.
kernels2::HtTriple TripleOf(const Ht1DotLevel& level) {
    return {level.levelAny, level.levelMedium, level.levelLarge};
}

// The first index moves slowest and the stride counts bytes: indexes 1, 2, 3 give node 4096 + 128
// + 3 = 4227, which at a stride of 12 starts at byte 50724. Nothing is clamped, so each index must
// be 0 to 63.
const uint8_t* GridEntry(const Ht1State& state, int32_t grid, int32_t i0, int32_t i1, int32_t i2) {
    const auto* base = reinterpret_cast<const uint8_t*>(state.grids[grid]);
    return base + static_cast<ptrdiff_t>((i0 * 64 + i1) * 64 + i2) * state.gridNodeStride;
}

// The map holds grid positions with eight fraction bits, and the dither offset m decides whether a
// position moves up to the next node. An entry of 2624 stands for 10.25: m = 191 gives node 10, m
// = 192 gives node 11.
int32_t GridIndex(const int32_t toneToGrid[256], int32_t value, int32_t m) {
    return (toneToGrid[value] + m) >> 8;
}

// A zone-table blend with no width takes the line's set instead of dividing by zero.
int32_t BlendWeight(int32_t x, int32_t origin, int32_t width) {
    // The weight counts in 32nds: 10 columns into a width of 40 gives 320 / 40 = 8. The caller
    // takes a negative weight as a sign to copy instead of blend.
    return width == 0 ? -1 : ((x - origin) * 32) / width;
}

}  // namespace

// Fills the planes in use for the four pixels of a cell; the others keep their content. A selector
// other than 85 takes the second grid, which is the same memory as the first when the object has a
// single table.
void Ht1GridLookup(int32_t inks, int32_t m, const int32_t toneToGrid[256], const Ht1GridPixel pixels[4],
                   const Ht1State& state, Ht1PixelInks out[4]) {
    const Planes planes = PlanesOf(inks);
    for (int32_t p = 0; p < 4; ++p) {
        const Ht1GridPixel& px = pixels[p];
        const uint8_t* entry =
            GridEntry(state, px.select == kGridSelector ? 0 : 1, GridIndex(toneToGrid, px.c[0], m),
                      GridIndex(toneToGrid, px.c[1], m), GridIndex(toneToGrid, px.c[2], m));
        for (int32_t i = 0; i < planes.count; ++i) {
            const int32_t k = planes.Plane(i);
            out[p].ink[k] = entry[EntryByte(inks, k)];
        }
    }
}

// The result is indexed by table slot and then by pixel, as the threshold stage reads it, while
// the ink amounts come in by plane.
void Ht1CopyLevels(int32_t inks, int32_t set, const Ht1SlotSets* dotTables, const Ht1PixelInks inks4[4],
                   Ht1LeadLevels leadLevels) {
    const Planes planes = PlanesOf(inks);
    for (int32_t i = 0; i < planes.count; ++i) {
        const int32_t k = planes.Plane(i);
        const int32_t t = TableSlot(inks, k);
        for (int32_t p = 0; p < 4; ++p) leadLevels[t][p] = TripleOf(dotTables[t][set][inks4[p].ink[k]]);
    }
}

// Mixes two table sets per pixel. The weights must add up to 32: levels 320 and 64 with weights 8
// and 24 give (2560 + 1536) / 32 = 128. Without allAmounts just t2 is written, and t1 and t0 keep
// what the group held.
void Ht1BlendLevels(int32_t setA, int32_t setB, int32_t wa, int32_t wb, const Ht1SlotSets& slotTables,
                    const int32_t levels[4], kernels2::HtTriple group[4], bool allAmounts) {
    const auto mix = [&](int32_t p, int32_t Ht1DotLevel::*field) {
        return (slotTables[setA][levels[p]].*field * wa + slotTables[setB][levels[p]].*field * wb) / 32;
    };
    for (int32_t p = 0; p < 4; ++p) {
        group[p].t2 = mix(p, &Ht1DotLevel::levelLarge);
        if (!allAmounts) continue;
        group[p].t1 = mix(p, &Ht1DotLevel::levelMedium);
        group[p].t0 = mix(p, &Ht1DotLevel::levelAny);
    }
}

namespace {

// The one-bit tables blend the large amount only; the two-bit ones blend all three amounts.
void ZoneTables(bool allAmounts, int32_t inks, int32_t x, const Ht1KernelZone zones[5],
                Ht1LeadLevels leadLevels, const Ht1PixelInks inks4[4], const Ht1State& state,
                int32_t tableSet) {
    const Planes planes = PlanesOf(inks);
    // The weight belongs to setA and the rest of the 32 to setB, so the order of the sets decides
    // which of them fades in as x grows.
    auto blend = [&](int32_t setA, int32_t setB, int32_t w) {
        if (w < 0) return Ht1CopyLevels(inks, tableSet, state.inkDotTables, inks4, leadLevels);
        for (int32_t i = 0; i < planes.count; ++i) {
            const int32_t k = planes.Plane(i);
            const int32_t t = TableSlot(inks, k);
            const int32_t levels[4] = {inks4[0].ink[k], inks4[1].ink[k], inks4[2].ink[k], inks4[3].ink[k]};
            Ht1BlendLevels(setA, setB, w, 32 - w, state.inkDotTables[t], levels, leadLevels[t], allAmounts);
        }
    };
    // The tests rely on zone ends in rising order. The outer zones use set 0 and the middle one
    // the line's set. Zone 1 passes from set 0 to the line's set and zone 3 back again. At or past
    // the end of zone 4 leadLevels is left untouched.
    if (x < zones[0].end) {
        Ht1CopyLevels(inks, 0, state.inkDotTables, inks4, leadLevels);
    } else if (x < zones[1].end) {
        blend(tableSet, 0, BlendWeight(x, state.hZones[1].start, zones[1].blendWidth));
    } else if (x < zones[2].end) {
        Ht1CopyLevels(inks, tableSet, state.inkDotTables, inks4, leadLevels);
    } else if (x < zones[3].end) {
        blend(0, tableSet, BlendWeight(x, state.hZones[3].start, state.hZones[3].width));
    } else if (x < zones[4].end) {
        Ht1CopyLevels(inks, 0, state.inkDotTables, inks4, leadLevels);
    }
}

// The lead cell has input for one column, so the pixel of each line stands for both columns, in
// the order first line, then second line. The cursor is read but not moved.
void LeadPixel(bool allAmounts, int32_t inks, const Ht1InputCursor& cursor, const Ht1State& state, int32_t m,
               int32_t x, const Ht1KernelZone zones[5], int32_t tableSet, Ht1LeadLevels leadLevels) {
    const Ht1GridPixel first{{cursor.pixelsFirst[0], cursor.pixelsFirst[1], cursor.pixelsFirst[2]},
                             *cursor.selectFirst};
    const Ht1GridPixel second{{cursor.pixelsSecond[0], cursor.pixelsSecond[1], cursor.pixelsSecond[2]},
                              *cursor.selectSecond};
    const Ht1GridPixel pixels[4] = {first, first, second, second};
    Ht1PixelInks inks4[4] = {};
    Ht1GridLookup(inks, m, state.gridLevelMap, pixels, state, inks4);
    ZoneTables(allAmounts, inks, x, zones, leadLevels, inks4, state, tableSet);
}

// The dots in front of the band come from their own output byte in both lead words of every used
// plane, one-line bands included (both pointers then address the same byte).
void MergeLineBits(int32_t bits, int32_t inks, uint32_t leadWords[2 * kHt1Planes],
                   uint8_t* const out[2 * kHt1Planes], int32_t firstDot, const int32_t* bitList) {
    const Planes planes = PlanesOf(inks);
    // Each plane has two lead words and two output pointers, hence the factor 2. One ink starts at
    // its own plane, not at plane 0.
    const int32_t k = planes.Plane(0);
    kernels2::HtMergeLineBitsOf(planes.count, bits, leadWords + 2 * k, out + 2 * k, firstDot, bitList, 2);
}

// The lead cell's planes for the shared compares: plane k reads group t(k) and matrix offset k; one
// ink is plane position 3 of group 0.
constexpr int32_t kOneInkSlot[1] = {0};
// The one-ink slot list must agree with TableSlot, which puts the levels of a single ink in group
// 0.
kernels2::HtGroupPlanes LeadPlanes(int32_t inks, const Ht1LeadLevels leadLevels) {
    return inks == 1 ? kernels2::HtGroupPlanes{1, kOneInkSlot, leadLevels}
                     : kernels2::HtGroupPlanes{inks, kHt1PlaneTableSlot, leadLevels};
}

}  // namespace

void Ht1ZoneTables1Bit(int32_t inks, int32_t x, const Ht1KernelZone zones[5], Ht1LeadLevels leadLevels,
                       const Ht1PixelInks inks4[4], const Ht1State& state, int32_t tableSet) {
    ZoneTables(false, inks, x, zones, leadLevels, inks4, state, tableSet);
}

void Ht1ZoneTables2Bit(int32_t inks, int32_t x, const Ht1KernelZone zones[5], Ht1LeadLevels leadLevels,
                       const Ht1PixelInks inks4[4], const Ht1State& state, int32_t tableSet) {
    ZoneTables(true, inks, x, zones, leadLevels, inks4, state, tableSet);
}

void Ht1LeadPixel1Bit(int32_t inks, const Ht1InputCursor& cursor, const Ht1State& state, int32_t m, int32_t x,
                      const Ht1KernelZone zones[5], int32_t tableSet, Ht1LeadLevels leadLevels) {
    LeadPixel(false, inks, cursor, state, m, x, zones, tableSet, leadLevels);
}

void Ht1LeadPixel2Bit(int32_t inks, const Ht1InputCursor& cursor, const Ht1State& state, int32_t m, int32_t x,
                      const Ht1KernelZone zones[5], int32_t tableSet, Ht1LeadLevels leadLevels) {
    LeadPixel(true, inks, cursor, state, m, x, zones, tableSet, leadLevels);
}

// A tone value serves as index on all three axes, so the lookup runs along the diagonal of the
// first grid. The ink amount is in byte 3, the top byte of the packed word.
void Ht1GridLookup1(const int32_t toneToGrid[256], const int32_t levels[4], int32_t m, const Ht1State& state,
                    Ht1PixelInks out[4]) {
    for (int32_t p = 0; p < 4; ++p) {
        const int32_t i = GridIndex(toneToGrid, levels[p], m);
        out[p].ink[kHt1OneInkPlane] = GridEntry(state, 0, i, i, i)[3];
    }
}

// One-ink levels come from set 1 of table slot 0, whatever the column.
void Ht1CopyLevels1(const Ht1PixelInks inks4[4], const Ht1SlotSets* dotTables, kernels2::HtTriple group[4]) {
    for (int32_t p = 0; p < 4; ++p) group[p] = TripleOf(dotTables[0][1][inks4[p].ink[kHt1OneInkPlane]]);
}

// The one-ink lead cell needs neither selectors nor zones: it doubles the tone of each line over
// both columns and copies its levels without a blend.
void Ht1LeadPixel1(const Ht1State& state, const Ht1InputCursor& cursor, int32_t m, Ht1LeadLevels leadLevels) {
    const int32_t a = *cursor.pixelsFirst;
    const int32_t b = *cursor.pixelsSecond;
    const int32_t levels[4] = {a, a, b, b};
    Ht1PixelInks inks4[4] = {};
    Ht1GridLookup1(state.gridLevelMap, levels, m, state, inks4);
    Ht1CopyLevels1(inks4, state.inkDotTables, leadLevels[0]);
}

// The one-bit lead cell places a dot by levelAny (the one-bit kernels screen by levelLarge).
void Ht1LeadThreshold1Bit(int32_t inks, int32_t matrixMask, int32_t offsets[kHt1Planes], uint32_t maskLeft,
                          uint32_t maskRight, const int16_t* matrix, const Ht1LeadLevels leadLevels,
                          uint32_t leadWords[2 * kHt1Planes]) {
    // The offsets are wrapped in place, before the compares use them to index the matrix. The
    // caller's array is changed by this.
    Ht1WrapMatrixOffsets(offsets, matrixMask);
    const int32_t k = PlanesOf(inks).Plane(0);
    kernels2::HtThreshold1BitPlanes(LeadPlanes(inks, leadLevels), &kernels2::HtTriple::t0, leadWords + 2 * k,
                                    offsets + k, matrix, maskLeft, maskRight);
}

void Ht1LeadThreshold2Bit(int32_t inks, int32_t matrixMask, int32_t offsets[kHt1Planes],
                          const Ht1DotMasks& masks, const int16_t* matrix, const Ht1LeadLevels leadLevels,
                          uint32_t leadWords[2 * kHt1Planes]) {
    // As in the one-bit stage, wrapping has to come before the compares. Offsets start at plane k
    // and lead words at 2 * k, so a single ink uses the entries of its own plane.
    Ht1WrapMatrixOffsets(offsets, matrixMask);
    const int32_t k = PlanesOf(inks).Plane(0);
    kernels2::HtThreshold2BitPlanes(LeadPlanes(inks, leadLevels), leadWords + 2 * k, masks.large,
                                    masks.medium, masks.small, offsets + k, matrix);
}

void Ht1MergeLineBits(int32_t inks, uint32_t leadWords[2 * kHt1Planes], uint8_t* const out[2 * kHt1Planes],
                      int32_t firstDot, const int32_t* bitList) {
    MergeLineBits(1, inks, leadWords, out, firstDot, bitList);
}

void Ht1MergeLineBits2Bit(int32_t inks, uint32_t leadWords[2 * kHt1Planes],
                          uint8_t* const out[2 * kHt1Planes], int32_t firstDot, const int32_t* bitList) {
    MergeLineBits(2, inks, leadWords, out, firstDot, bitList);
}

namespace {

// One input pixel of a line stage: three colour channels and a selector, or one tone byte.
struct CellPixel {
    int32_t c[3];
    uint8_t select;
};

// Hides the difference between tone and colour input from the line loop. With tone input the
// second and third channel stay 0 and the selector is fixed at the first grid, so loops over three
// channels still work on defined values.
struct LineReader {
    bool tone;
    int32_t channels;
    int32_t pixelBytes;

    CellPixel Read(const uint8_t* pixels, const uint8_t* select, int32_t n) const {
        CellPixel p{};
        for (int32_t c = 0; c < channels; ++c) p.c[c] = pixels[n * pixelBytes + c];
        p.select = tone ? static_cast<uint8_t>(kGridSelector) : select[n];
        return p;
    }
    void Advance(Ht1InputCursor* cursor, int32_t n) const {
        cursor->pixelsFirst += n * pixelBytes;
        cursor->pixelsSecond += n * pixelBytes;
        if (tone) return;  // one-ink input has no selector bytes
        cursor->selectFirst += n;
        cursor->selectSecond += n;
    }
    // Compares colour channels alone: pixels with different selectors can still be close. A
    // difference of 25 passes and 26 does not.
    bool Close(const CellPixel& a, const CellPixel& b) const {
        for (int32_t c = 0; c < channels; ++c) {
            if (std::abs(a.c[c] - b.c[c]) > kFlatTolerance) return false;
        }
        return true;
    }
    const uint8_t* Entry(const Ht1State& state, int32_t grid, const int32_t index[3]) const {
        return tone ? GridEntry(state, 0, index[0], index[0], index[0])
                    : GridEntry(state, grid, index[0], index[1], index[2]);
    }
};

}  // namespace

// Converts one band line pair, two columns at a time, into bitmap words and one cell word per
// plane. The cursor is moved for the caller, whereas position is a copy and its progress ends with
// the call. Random state v, run state and bitmap word carry over from cell to cell, so cells must
// be taken in order.
int32_t Ht1LineCells(int32_t inks, bool interpolate, Ht1State* state, int32_t position, int32_t firstColumn,
                     Ht1InputCursor* cursor, const uint32_t* bitTable) {
    const bool tone = inks == 1;
    const LineReader reader{tone, tone ? 1 : 3, tone ? 1 : 3};
    const Planes planes = PlanesOf(inks);
    const int32_t* toneToGrid = state->gridLevelMap;
    const int32_t end = state->startX + state->bandWidth;
    int32_t cycle[9];
    ::Ht1GetStepCycle(state->alignMask, cycle);
    uint32_t v = Ht1DrawRandom24(state);
    // Gives the first cell a stored offset to work from, since with interpolation it may be a cell
    // that derives its offset instead of taking a new one.
    int32_t mStored = Ht1DitherOffset(v);
    uint32_t* bitmap = state->bitHeader;
    uint32_t* const* cellPlanes = state->bitBuffers;

    int32_t prev[3] = {-9, -9, -9};
    bool afterMixed = true;
    int32_t prevBytes[kHt1Planes] = {};
    uint32_t w = 0;
    int32_t j = 0;
    int32_t wordIndex = 0;
    int32_t cell = 0;
    for (int32_t a = firstColumn; a < end; a += 2, ++cell) {
        int32_t m;
        if (interpolate && (a & 2) != 0) {
            // Every second cell takes the offset half the range away from its neighbour's, so a
            // pair of cells balances out: 40 becomes 168 and 200 becomes 72.
            m = mStored < 128 ? mStored + 128 : mStored - 128;
        } else {
            m = Ht1DitherOffset(v);
            mStored = m;
        }
        // A random bit for the rounding of run averages. It must be taken before v moves on at the
        // end of the cell.
        const int32_t r = static_cast<int32_t>((v >> 1) & 1u);

        CellPixel px[4];
        bool flat;
        // One input pixel per line covers both columns here. In the last column a second pixel
        // would lie outside the band, and with an alignment mask the step cycle governs the input
        // instead.
        if (a == end - 1 || state->alignMask != 0) {
            px[0] = px[1] = reader.Read(cursor->pixelsFirst, cursor->selectFirst, 0);
            px[2] = px[3] = reader.Read(cursor->pixelsSecond, cursor->selectSecond, 0);
            // A zero step keeps the cursor in place, so the next cell reads the same input again.
            // A negative entry marks the end of the cycle and sends the position back to 0.
            if (cycle[position] != 0) reader.Advance(cursor, 1);
            position = cycle[position + 1] < 0 ? 0 : position + 1;
            flat = reader.Close(px[0], px[2]);
        } else {
            px[0] = reader.Read(cursor->pixelsFirst, cursor->selectFirst, 0);
            px[1] = reader.Read(cursor->pixelsFirst, cursor->selectFirst, 1);
            px[2] = reader.Read(cursor->pixelsSecond, cursor->selectSecond, 0);
            px[3] = reader.Read(cursor->pixelsSecond, cursor->selectSecond, 1);
            reader.Advance(cursor, 2);
            // Three comparisons link all four pixels, but the tolerance applies to the compared
            // pairs, so the second line's two pixels may differ by more than 25.
            flat = reader.Close(px[0], px[3]) && reader.Close(px[1], px[0]) && reader.Close(px[1], px[2]);
        }

        if (!flat) {
            // A set bit marks a cell word that holds four pixels; a clear bit marks one byte for
            // the whole cell. Readers of the cell words need this bitmap to tell them apart.
            w |= bitTable[j];
            const uint8_t* entries[4];
            for (int32_t p = 0; p < 4; ++p) {
                int32_t index[3];
                for (int32_t c = 0; c < 3; ++c) index[c] = GridIndex(toneToGrid, px[p].c[c], m);
                entries[p] = reader.Entry(*state, px[p].select == kGridSelector ? 0 : 1, index);
            }
            for (int32_t i = 0; i < planes.count; ++i) {
                const int32_t k = planes.Plane(i);
                const int32_t b = EntryByte(inks, k);
                // Pixel 0 goes in the top byte and pixel 3 in the lowest, which is first line
                // left, first line right, then the second line.
                cellPlanes[k][cell] = static_cast<uint32_t>(entries[0][b]) << 24 |
                                      static_cast<uint32_t>(entries[1][b]) << 16 |
                                      static_cast<uint32_t>(entries[2][b]) << 8 | entries[3][b];
            }
            afterMixed = true;
        } else {
            // A mixed cell ends a run, so the flat cell after it starts afresh and stale values in
            // prevBytes are not averaged in. The first cell of the line is treated the same way.
            bool newRun = afterMixed;
            for (int32_t c = 0; c < reader.channels; ++c)
                newRun = newRun || std::abs(px[0].c[c] - prev[c]) > kRunTolerance[c];
            // The reference follows each flat cell, so a slow drift stays in one run: 100, 107,
            // 114 continues although the ends differ by 14.
            for (int32_t c = 0; c < reader.channels; ++c) prev[c] = px[0].c[c];
            afterMixed = false;

            int32_t g[3] = {};
            // The four pixels are averaged before the map is applied, so g is one grid position
            // per channel with eight fraction bits.
            for (int32_t c = 0; c < reader.channels; ++c)
                g[c] = toneToGrid[(px[0].c[c] + px[1].c[c] + px[2].c[c] + px[3].c[c]) >> 2];
            int32_t bytes[kHt1Planes] = {};
            if (!interpolate) {
                int32_t index[3];
                for (int32_t c = 0; c < 3; ++c) index[c] = (g[c] + m) >> 8;
                const uint8_t* entry = reader.Entry(*state, px[0].select == kGridSelector ? 0 : 1, index);
                for (int32_t i = 0; i < planes.count; ++i)
                    bytes[planes.Plane(i)] = entry[EntryByte(inks, planes.Plane(i))];
            } else {
                // Interpolation dithers by half the offset and looks up a second node 127 further
                // on. For position 2624 and m = 200, h is 100: 2724 gives node 10 and 2851 gives
                // node 11, so the two are averaged. With m = 100 both give node 10 and one lookup
                // is enough. This path reads the first grid whatever the selector.
                const int32_t h = m >> 1;
                int32_t index[3];
                int32_t rounded[3];
                bool differs = false;
                for (int32_t c = 0; c < 3; ++c) {
                    index[c] = (g[c] + h) >> 8;
                    rounded[c] = (g[c] + h + 127) >> 8;
                    differs = differs || (c < reader.channels && rounded[c] != index[c]);
                }
                const uint8_t* e1 = reader.Entry(*state, 0, index);
                const uint8_t* e2 = differs ? reader.Entry(*state, 0, rounded) : nullptr;
                // Bit 6 of the offset decides whether an odd sum of two entries rounds up or down:
                // m = 200 gives 1 and rounds up.
                const int32_t q = (m >> 6) & 1;
                for (int32_t i = 0; i < planes.count; ++i) {
                    const int32_t k = planes.Plane(i);
                    const int32_t b = EntryByte(inks, k);
                    bytes[k] = e2 ? (e1[b] + e2[b] + q) >> 1 : e1[b];
                }
            }
            for (int32_t i = 0; i < planes.count; ++i) {
                const int32_t k = planes.Plane(i);
                // Within a run the byte is averaged with the one stored for the cell before, which
                // smooths the dither noise. A new 103 after 100 gives 101 or 102, depending on r.
                // The result is stored for the next cell, so older cells keep a fading share.
                if (!newRun) bytes[k] = (bytes[k] + prevBytes[k] + r) >> 1;
                prevBytes[k] = bytes[k];
                cellPlanes[k][cell] = static_cast<uint32_t>(bytes[k]);
            }
        }

        // Advances the random sequence once per cell, mixed or flat, so the dither of a cell does
        // not depend on what kind the cells before it were.
        v = v * 17u - 1u;
        ++j;
        // A zero ends the mask table, so its length sets how many cells go in a bitmap word. The
        // table must have that zero after its last mask.
        if (bitTable[j] == 0) {
            bitmap[wordIndex++] = w;
            w = 0;
            j = 0;
        }
    }
    // Stores a partly filled last word. With j at 0 the last word has been written already, and
    // nothing is added behind it.
    if (j != 0) bitmap[wordIndex] = w;
    return 0;
}

}  // namespace familyB
