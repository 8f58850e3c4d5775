// The band frame of the family-B method-1 drivers: input cursor, output pointers, matrix offsets,
// column zones clipped to the band, the two-bit transition set, and the direct packing of ink-level
// input into cell words.

#include <algorithm>

#include "engine/status.h"
#include "familyB/ht1_band.h"
#include "kernels2/ht_blocks.h"

namespace familyB {
namespace {

// Cells are two columns wide, so an odd line width is rounded up to close the last cell: 101
// becomes 102, 100 stays.
int32_t EvenWidth(const Ht1State& state) {
    return state.lineWidth + (state.lineWidth & 1);
}

// Planes of the direct input channels, by pixel format.
struct DirectLayout {
    int32_t format;
    int32_t channels;  // channels read
    // Entry c is the index in bitBuffers that receives input channel c. Entries past the channel
    // count are zero filler and must not be read as plane 0.
    int32_t planes[10];
};
// In format 6, input channel 1 goes to plane 4 and channel 2 to plane 1, so input order and plane
// order differ. Format 8 reads seven channels; the distance between pixels comes separately from
// Ht1LayoutChannels.
constexpr DirectLayout kDirectLayouts[] = {
    {4, 4, {0, 1, 2, 3}},
    {6, 6, {0, 4, 1, 5, 2, 3}},
    {8, 7, {0, 4, 1, 5, 2, 3, 6}},
    {9, 8, {0, 4, 1, 5, 2, 3, 6, 7}},
    {10, 10, {0, 4, 1, 5, 2, 3, 6, 7, 8, 9}},
};

// Formats without a row, such as 5 or 7, give null, which Ht1PrepareInput turns into kHtBadData.
const DirectLayout* DirectLayoutOf(int32_t format) {
    for (const DirectLayout& layout : kDirectLayouts) {
        if (layout.format == format) return &layout;
    }
    return nullptr;
}

// The blend weight of a transition line, or -1 when the blend has no width (the body set is kept).
kernels2::HtLineBlend LineBlendOf(const int32_t lineZoneBounds[6], int32_t lineY,
                                  const int32_t lineBlend[6]) {
    // Lines before bound 2 measure their blend between entries 1 and 2, later lines between
    // entries 3 and 4.
    const bool upper = lineY < lineZoneBounds[2];
    const int32_t width = upper ? lineBlend[2] - lineBlend[1] : lineBlend[4] - lineBlend[3];
    // Set 1 stands at both ends of the mix here, so set 2 is filled from set 1 alone and
    // HtLineBlendOf never sees a zero width.
    if (width == 0) return {1, 1, 0};
    return kernels2::HtLineBlendOf(lineZoneBounds, lineY, lineBlend);
}

// Packs each channel's cell words: P0 P1 from the first line, P2 P3 from the second. A cell of a
// stepped layout reads one pixel a line for both of its columns.
template <bool kOnePixelACell>
void PackCells(const Ht1State& state, const DirectLayout& layout, int32_t n, int32_t cells,
               uint32_t* const planes[kHt1Planes]) {
    const uint8_t* p1 = state.inputLines[0];
    const uint8_t* p2 = state.inputLines[1];
    // The cycle lists pixel steps and ends at a negative entry. A cycle of 1, 2, -1 would advance
    // the cells by 1, 2, 1, 2 pixels and so on.
    int32_t cycle[9];
    ::Ht1GetStepCycle(state.alignMask, cycle);
    int32_t position = 0;
    for (int32_t cell = 0; cell < cells; ++cell) {
        for (int32_t c = 0; c < layout.channels; ++c) {
            const uint32_t left1 = p1[c];
            const uint32_t left2 = p2[c];
            const uint32_t right1 = kOnePixelACell ? left1 : p1[n + c];
            const uint32_t right2 = kOnePixelACell ? left2 : p2[n + c];
            // The first line fills the high half and the left column the higher byte of each half.
            // Samples 0x10, 0x20 over 0x30, 0x40 give 0x10203040; with one pixel a cell the same
            // left samples give 0x10103030.
            planes[c][cell] = left1 << 24 | right1 << 16 | left2 << 8 | right2;
        }
        // The step is counted in n samples a pixel, not in channels read, because a layout may
        // read fewer channels than a pixel holds.
        p1 += n * cycle[position];
        p2 += n * cycle[position];
        // Looking one entry ahead restarts the cycle before its negative end mark could be used as
        // a step.
        position = cycle[position + 1] < 0 ? 0 : position + 1;
    }
}

// PackCells for the layouts of the common charts when every cell steps by the same pixels (two, or one
// when each pixel fills a cell alone): the channel counts known to the compiler, no step cycle to walk.
template <int32_t kChannels, int32_t kN, bool kOnePixelACell>
void PackEvenCells(const Ht1State& state, int32_t cells, uint32_t* const planes[kHt1Planes]) {
    const uint8_t* p1 = state.inputLines[0];
    const uint8_t* p2 = state.inputLines[1];
    // Samples to the next cell: with eight channels, 16 for two pixels or 8 when one pixel fills
    // the cell.
    constexpr int32_t kStep = kOnePixelACell ? kN : 2 * kN;
    uint32_t* out[kChannels];
    for (int32_t c = 0; c < kChannels; ++c) out[c] = planes[c];
    for (int32_t cell = 0; cell < cells; ++cell, p1 += kStep, p2 += kStep) {
        for (int32_t c = 0; c < kChannels; ++c) {
            const uint32_t left1 = p1[c];
            const uint32_t left2 = p2[c];
            const uint32_t right1 = kOnePixelACell ? left1 : p1[kN + c];
            const uint32_t right2 = kOnePixelACell ? left2 : p2[kN + c];
            out[c][cell] = left1 << 24 | right1 << 16 | left2 << 8 | right2;
        }
    }
}

// False means nothing was written, so the caller can try further shapes in turn and fall back to
// PackCells. Masks other than 0 and 1 are refused because their steps must come from the cycle.
template <int32_t kChannels, int32_t kN>
bool PackEvenCellsOf(const Ht1State& state, const DirectLayout& layout, int32_t n, int32_t cells,
                     uint32_t* const planes[kHt1Planes]) {
    if (layout.channels != kChannels || n != kN) return false;
    if (state.alignMask == 0) {
        PackEvenCells<kChannels, kN, false>(state, cells, planes);
    } else if (state.alignMask == 1) {
        PackEvenCells<kChannels, kN, true>(state, cells, planes);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// With a single line the second-line pointers repeat the first-line ones, so the step functions
// can advance all four without testing the line count.
void Ht1InitLinePointers(Ht1InputCursor* cursor, const Ht1State& state) {
    const uint8_t* const* in = state.inputLines;
    const bool two = state.lineCount == 2;
    *cursor = {in[0], two ? in[1] : in[0], in[2], two ? in[3] : in[2]};
}

void Ht1SetChannelOffsets(uint8_t* out[2 * kHt1Planes], uint8_t* const* outLines, int32_t channelStride,
                          int32_t lineCount, int32_t inkCount) {
    std::fill_n(out, 2 * kHt1Planes, nullptr);
    const int32_t lines = std::clamp(lineCount, 0, 2);
    if (inkCount == 1) {
        for (int32_t l = 0; l < lines; ++l) out[2 * kHt1OneInkPlane + l] = outLines[l];
    } else if (inkCount == 4 || (inkCount >= 6 && inkCount <= 8) || inkCount == 10) {
        for (int32_t l = 0; l < lines; ++l) {
            for (int32_t k = 0; k < inkCount; ++k)
                out[2 * k + l] = outLines[l] + static_cast<ptrdiff_t>(k) * channelStride;
        }
    }
    // Both rows of an ink become the same pointer when there is one line. The one-line case is
    // recognised by this equality in the screen kernels, which compare firstRow with secondRow.
    if (lineCount == 1) {
        for (int32_t k = 0; k < kHt1Planes; ++k) out[2 * k + 1] = out[2 * k];
    }
}

// Offsets start one cell early because the cell walk adds 4 before it reads the matrix: index 0 is
// stored as -4 and the first advance brings it back to 0.
void Ht1SetMatrixOffsets(int32_t out[kHt1Planes], const Ht1Matrix& matrix, int32_t firstColumn,
                         int32_t lineY) {
    for (int32_t k = 0; k < kHt1Planes; ++k) {
        out[k] = kernels2::HtMatrixIndex(firstColumn, lineY, matrix.width, matrix.height, matrix.phases[k][0],
                                         matrix.phases[k][1]) -
                 4;
    }
}

// Makes that first advance for all planes at once. The mask must be a power of two less one for
// the wrap to work: with 1023, offset 1020 becomes 0 and -4 also becomes 0.
void Ht1WrapMatrixOffsets(int32_t offsets[kHt1Planes], int32_t mask) {
    for (int32_t k = 0; k < kHt1Planes; ++k) offsets[k] = (offsets[k] + 4) & mask;
}

// Fills hZones for the whole line; Ht1BandZones reads them, so this has to run first.
void Ht1BuildColumnZones(Ht1State* state) {
    kernels2::HtColumnZones(state->hZones, EvenWidth(*state), state->leftEdgeWidth, state->leftBlendWidth,
                            state->rightEdgeWidth, state->rightBlendWidth);
}

int32_t Ht1BandZones(int32_t firstColumn, Ht1KernelZone zones[5], const Ht1State& state) {
    // Clipping works on a copy, which leaves the line's zones in the state intact for the next
    // band.
    Ht1KernelZone line[5];
    for (int32_t z = 0; z < 5; ++z) {
        const Ht1Zone& c = state.hZones[z];
        line[z] = {c.start, c.end, c.width, c.isFlat};
    }
    const int32_t end = state.startX + state.bandWidth;
    return kernels2::HtClipZones(line, zones, firstColumn, end, EvenWidth(state), end);
}

// Depends on the band's start and width alone, so hZones need not have been built.
void Ht1EvenZones(const Ht1State& state, Ht1KernelZone zones[5]) {
    kernels2::HtEvenZones(zones, state.startX + state.bandWidth);
}

// Pixels advance by three bytes and selectors by one, which keeps both on the same pixel for
// three-byte input.
void Ht1StepCursor(Ht1InputCursor* cursor) {
    cursor->pixelsFirst += 3;
    cursor->pixelsSecond += 3;
    cursor->selectFirst += 1;
    cursor->selectSecond += 1;
}

void Ht1StepCursor1(Ht1InputCursor* cursor) {
    cursor->pixelsFirst += 1;
    cursor->pixelsSecond += 1;
    cursor->selectFirst += 1;
    cursor->selectSecond += 1;
}

// Set 2 is scratch for the current transition line and is overwritten in all slots by each call.
// It must be rebuilt for each such line before a kernel reads it.
void Ht1BlendTables2Bit(const int32_t lineZoneBounds[6], int32_t lineY, const int32_t lineBlend[6],
                        Ht1SlotSets* dotTables) {
    const kernels2::HtLineBlend blend = LineBlendOf(lineZoneBounds, lineY, lineBlend);
    for (int32_t t = 0; t < kHt1WideDotSlots; ++t) {
        for (int32_t v = 0; v < kHt1Levels; ++v) {
            const Ht1DotLevel& from = dotTables[t][blend.from][v];
            const Ht1DotLevel& to = dotTables[t][blend.to][v];
            dotTables[t][2][v] = {kernels2::HtMix(from.levelAny, to.levelAny, blend.weight),
                                  kernels2::HtMix(from.levelMedium, to.levelMedium, blend.weight),
                                  kernels2::HtMix(from.levelLarge, to.levelLarge, blend.weight)};
        }
    }
}

// Only levelLarge is mixed; the other two levels of set 2 keep their earlier values, so they must
// not be read as blended.
void Ht1BlendTables1Bit(const int32_t lineZoneBounds[6], int32_t lineY, const int32_t lineBlend[6],
                        Ht1SlotSets* dotTables) {
    const kernels2::HtLineBlend blend = LineBlendOf(lineZoneBounds, lineY, lineBlend);
    for (int32_t t = 0; t < kHt1WideDotSlots; ++t) {
        for (int32_t v = 0; v < kHt1Levels; ++v) {
            dotTables[t][2][v].levelLarge = kernels2::HtMix(
                dotTables[t][blend.from][v].levelLarge, dotTables[t][blend.to][v].levelLarge, blend.weight);
        }
    }
}

int32_t Ht1LayoutChannels(int32_t pixelFormat) {
    // The leading :: reaches the engine's function of the same name; without it this one would
    // call itself.
    return pixelFormat == 10 ? 10 : ::Ht1LayoutChannels(pixelFormat);
}

// Packing reads from the start of the input lines and fills whole two-column cells, hence the
// demand for a zero start and an even width.
int32_t Ht1CheckDirectBand(const Ht1State& state) {
    return state.startX != 0 || (state.bandWidth & 1) != 0 ? kHtBadData : kHtOk;
}

// Checks come before any write, so a refused band leaves the bit header and planes untouched.
int32_t Ht1PrepareInput(Ht1State* state) {
    const DirectLayout* layout = DirectLayoutOf(state->channelOrder);
    const int32_t n = Ht1LayoutChannels(state->channelOrder);
    if (Ht1CheckDirectBand(*state) != kHtOk || !layout || n < 0) return kHtBadData;
    const int32_t cells = (state->bandWidth + 1) / 2;
    // Whole words are set, spare bits included: a width of 70 gives 35 cells, hence two words with
    // 29 spare ones.
    std::fill_n(state->bitHeader, (cells + 31) / 32, ~0u);
    uint32_t* planes[kHt1Planes];
    // Only the first layout->channels pointers are set; the packers must stay below that count.
    for (int32_t c = 0; c < layout->channels; ++c) planes[c] = state->bitBuffers[layout->planes[c]];
    // Evaluation stops at the first shape that matches. Format 8 reads seven channels, so it
    // matches neither and takes the general walk.
    if (PackEvenCellsOf<10, 10>(*state, *layout, n, cells, planes) ||
        PackEvenCellsOf<8, 8>(*state, *layout, n, cells, planes)) {
        return kHtOk;
    }
    if (state->alignMask == 0) {
        PackCells<false>(*state, *layout, n, cells, planes);
    } else {
        // Each nonzero mask reads one pixel a cell, with the advance taken from the step cycle.
        PackCells<true>(*state, *layout, n, cells, planes);
    }
    return kHtOk;
}

}  // namespace familyB
