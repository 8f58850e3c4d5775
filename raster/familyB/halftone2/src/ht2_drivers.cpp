// The method-2 band procedure of family B and its helpers, on the shared method-2 building blocks
// (dot positions and masks, zones, line zone, matrix walk, step pattern).

#include "familyB/ht2_drivers.h"

#include <cstring>

#include "engine/status.h"
#include "kernels2/ht_blocks.h"

namespace familyB {

// Runs one band of two-line halftoning for eight or ten ink planes. The dispatcher at the end
// picks a wrapper by bits, ratio and ink count, and every wrapper enters one shared routine with
// its own shape. That routine refuses bad bands first, then works out positions, screens a split
// first cell, packs grey input and calls one kernel a plane. Matrix indexes, start words and input
// cursors pass through the helpers by reference, so the helpers must run in that order. The kernel
// table starts out null, which is what the selector check tests for.
Ht2KernelTable gHt2Kernels{};

namespace {

constexpr int32_t kGreyPath = 0;
constexpr int32_t kColourPath = 1;
constexpr int32_t kPixelBytes = 3;

// The set picks the kernels, while the bits pick the masks, level tables and error rows handed to
// them, so the two must agree: a two-bit set paired with one bit would receive null for error row
// B and for two of its mask lists.
struct DriverShape {
    int32_t bits;
    int32_t inks;
    Ht2KernelSet set;
};

// Reads the history record as a flat array of 32-bit words, so the layout of that record must not
// change on its own.
int32_t LineZoneOf(const Ht2Object& o) {
    return kernels2::HtLineZone(reinterpret_cast<const int32_t*>(&o.bandHistory), o.bandWord);
}

// Rounds an odd width up, 5 to 6 for example, because cells are two columns wide.
int32_t LineWidthEven(const Ht2Object& o) {
    return o.lineWidth + (o.lineWidth & 1);
}

// Entry n, n + 2, n + 1, n + 3 of the row-pair matrix: left and right of line 0, then of line 1.
constexpr int32_t kCellOffset[4] = {0, 2, 1, 3};

// Every error return comes before the first kernel call, so a refused band leaves its output
// planes unwritten. The bit offset must lie inside the first output byte, since only that byte is
// merged with the dots already there.
int32_t Driver(Ht2Object* object, const DriverShape& shape) {
    Ht2Object& o = *object;
    const bool colour = o.pixelFormat == 9 || o.pixelFormat == 10;
    const int32_t path = colour ? kColourPath : kGreyPath;
    const int32_t maxSelector = shape.bits == 1 ? 2 : 1;
    // All eight planes are checked before any work, so a missing kernel cannot leave a band with
    // some planes done and others not. Selector 2 exists for one bit only.
    for (int32_t p = 0; p < 8; ++p) {
        const int32_t selector = o.inkKernel[p];
        if (selector < 0 || selector > maxSelector || !gHt2Kernels.kernels[shape.set][path][selector]) {
            return kHtBadData;
        }
    }
    const int32_t b = o.bitOffset;
    int32_t x0 = o.startColumn;
    const int32_t* positions = shape.bits == 2 ? kernels2::kHtPositions2Bit : kernels2::kHtPositions1Bit;
    uint32_t masks[3][33] = {};
    if (shape.bits == 2) {
        kernels2::HtBitMasks2(positions, masks[0], masks[1], masks[2]);
    } else {
        kernels2::HtBitMasks1(positions, masks[0]);
    }
    const uint32_t* const maskLists[3] = {masks[0], masks[1], masks[2]};

    Ht2KernelZone zones[5];
    if (Ht2ClipZones(x0, zones, object) != kHtOk) return kHtBadData;
    // The line zone first: a line past every zone is refused before its matrix row is worked out.
    const int32_t z = LineZoneOf(o);
    if (z < 0) return kHtBadArgument;

    // Matrix starts, one cell before the band's first cell; eight inks leave entries 8 and 9 at 0.
    const Ht2Dither& d = o.dither;
    const int32_t matrixMask = d.columns * d.rows - 1;
    int32_t starts[kHt2Inks] = {};
    for (int32_t k = 0; k < shape.inks; ++k) {
        // The 4 taken off is one cell of matrix entries, as users of the index advance before they
        // read. A start of -4 is valid: adding 4 and masking gives 0.
        starts[k] = kernels2::HtMatrixIndex(x0, o.bandWord, d.columns, d.rows, d.phases[k][0], d.phases[k][1]) - 4;
    }
    uint8_t* planes[kHt2Inks][2] = {};
    for (int32_t k = 0; k < shape.inks; ++k) {
        planes[k][0] = o.bandOut[0] + static_cast<ptrdiff_t>(k) * o.bandArg;
        // A one-line band still has two row pointers, both to the same row, so code that handles
        // cells of two lines needs no special case.
        planes[k][1] = (o.lineCount == 2 ? o.bandOut[1] : o.bandOut[0]) + static_cast<ptrdiff_t>(k) * o.bandArg;
    }
    const uint8_t* cursors[2] = {o.bandLines[0], o.bandLines[1]};
    int32_t steps[9];
    kernels2::HtStepPattern(o.alignMask, steps);


    uint32_t startWords[2 * kHt2Inks] = {};
    int32_t patternIndex = 0;
    int32_t firstDot = 0;
    if (b != 0) {
        // An odd offset splits a cell between the dots already in the byte and this band. With b =
        // 3, dots 2 and 3 are screened here, the merge below puts the existing dots 0 to 2 back,
        // and only dot 3 of the new cell survives. An even offset starts on a cell border and
        // needs no screening.
        if (b % 2 == 1) {
            const uint32_t l0 = Ht2Luminance(cursors[0]);
            const uint32_t l1 = Ht2Luminance(cursors[1]);
            // Both dots of a line take the same pixel, since only the right one belongs to the
            // band.
            const uint32_t luminance[4] = {l0, l0, l1, l1};
            if (steps[0] != 0) {
                cursors[0] += kPixelBytes;
                cursors[1] += kPixelBytes;
            }
            if (shape.bits == 2) {
                Ht2LevelTriple levels[kHt2Inks][4];
                Ht2FirstPixelLevels(z, o, luminance, levels);
                Ht2FirstPixelThreshold2Bit(starts, matrixMask, d.matrix, levels, startWords, maskLists, b);
            } else {
                int32_t levels[kHt2Inks][4];
                for (int32_t k = 0; k < kHt2Inks; ++k) {
                    for (int32_t s = 0; s < 4; ++s) levels[k][s] = o.collapsed[k][luminance[s]];
                }
                Ht2FirstPixelThreshold1Bit(starts, matrixMask, d.matrix, levels, startWords, masks[0], b);
            }
            x0 += 1;
        }
        // Continues the step pattern after the first byte's dots: offsets 1 and 2 at entry 1,
        // larger ones at entry 2. A negative entry marks the pattern's end and wraps to entry 0.
        patternIndex = b < 3 ? 1 : 2;
        if (steps[patternIndex] < 0) patternIndex = 0;
        // Rounds up to the next cell border: 3 becomes 4, and 4 stays 4.
        firstDot = (b + 1) & ~1;
        // Must follow the screening, whose dot b - 1 it replaces. The plane count matters because
        // with eight inks the pointers of planes 8 and 9 are null.
        Ht2MergeFirstByte10(startWords, planes, b, positions, shape.bits, shape.inks);
    }
    // Clipped again because the split cell may have moved the first column on by one.
    if (Ht2ClipZones(x0, zones, object) != kHtOk) return kHtBadData;

    if (colour) {
        if (const int32_t status = Ht2PrepareInput(object)) return status;
    } else if (shape.bits == 2) {
        Ht2LuminanceRow2Bit(object, cursors, patternIndex, x0);
    } else {
        Ht2LuminanceWords1Bit(object, cursors, patternIndex, x0);
    }
    for (int32_t p = 0; p < 8; ++p) {
        // Level tables are looked up by ink slot, whereas start words, matrix starts, error rows
        // and output go by plane number. Mixing the two indexes would screen a plane with another
        // ink's levels.
        const int32_t ink = kernels2::kHtPlaneSlot[p];
        const void* levels = colour            ? static_cast<const void*>(o.expanded[ink])
                             : shape.bits == 2 ? static_cast<const void*>(o.bandTables[ink])
                                               : static_cast<const void*>(o.collapsed[ink]);
        const Ht2KernelCall call{object,
                                 zones,
                                 startWords + 2 * p,
                                 levels,
                                 z,
                                 firstDot,
                                 starts[p],
                                 colour ? o.lineRows[p] : o.lineRows[0],
                                 planes[p],
                                 shape.bits == 2 ? o.errorRowB[p] : nullptr,
                                 o.errorRowA[p],
                                 {maskLists[0], shape.bits == 2 ? maskLists[1] : nullptr,
                                  shape.bits == 2 ? maskLists[2] : nullptr},
                                 p};
        gHt2Kernels.kernels[shape.set][path][o.inkKernel[p]](call);
    }
    if (shape.inks == kHt2Inks) {
        const int32_t bytes = shape.bits == 2 ? Ht2PlaneBytes2Bit(o) : Ht2PlaneBytes1Bit(o);
        for (int32_t k = 8; k < kHt2Inks; ++k) {
            memset(planes[k][0], 0, static_cast<size_t>(bytes));
            memset(planes[k][1], 0, static_cast<size_t>(bytes));
        }
    }
    return kHtOk;
}

}  // namespace

uint32_t Ht2Luminance(const uint8_t* pixel) {
    return kernels2::HtLuminance(pixel);
}

int32_t Ht2LuminanceWords1Bit(Ht2Object* object, const uint8_t* cursors[2], int32_t patternIndex,
                              int32_t firstColumn) {
    Ht2Object& o = *object;
    const int32_t end = o.startColumn + o.bandWidth;
    int32_t mask = o.alignMask;
    int32_t steps[9];
    kernels2::HtStepPattern(o.alignMask, steps);
    int32_t i = patternIndex;
    int32_t* word = o.lineRows[0];
    for (int32_t x = firstColumn; x < end; x += 2) {
        // Takes the shared-pixel branch for a lone last column, so no pixel to its right is read.
        if (x == end - 1) mask = 1;  // the last cell holds one column
        uint32_t l[4];
        if (mask == 0) {
            l[0] = Ht2Luminance(cursors[0]);
            l[1] = Ht2Luminance(cursors[0] + kPixelBytes);
            l[2] = Ht2Luminance(cursors[1]);
            l[3] = Ht2Luminance(cursors[1] + kPixelBytes);
            cursors[0] += 2 * kPixelBytes;
            cursors[1] += 2 * kPixelBytes;
        } else {
            l[0] = l[1] = Ht2Luminance(cursors[0]);
            l[2] = l[3] = Ht2Luminance(cursors[1]);
            if (steps[i] != 0) {
                cursors[0] += kPixelBytes;
                cursors[1] += kPixelBytes;
            }
            // The pattern says after which cells the input moves on. With entries 0, 1, negative,
            // a pixel would serve two cells, four columns, before the cursors advance.
            i = steps[i + 1] < 0 ? 0 : i + 1;
        }
        *word++ = static_cast<int32_t>(l[0] << 24 | l[1] << 16 | l[2] << 8 | l[3]);
    }
    return kHtOk;
}

int32_t Ht2LuminanceRow2Bit(Ht2Object* object, const uint8_t* cursors[2], int32_t patternIndex, int32_t firstColumn) {
    return Ht2LuminanceWords1Bit(object, cursors, patternIndex, firstColumn);
}

// Rebuilds the object's full-line zones on each call and then clips a copy, because kernels
// receive both. The last two widths are passed swapped, right edge before right transition.
int32_t Ht2ClipZones(int32_t firstColumn, Ht2KernelZone zones[5], Ht2Object* object) {
    Ht2Object& o = *object;
    const int32_t w = LineWidthEven(o);
    const int32_t end = o.startColumn + o.bandWidth;
    kernels2::HtColumnZones(o.zones, w, o.zoneWidths[0], o.zoneWidths[1], o.zoneWidths[3], o.zoneWidths[2]);
    return kernels2::HtClipZones(o.zones, zones, firstColumn, end, w, end) == 0 ? kHtOk : kHtBadData;
}

// Each table set takes 256 entries, so set 2 at luminance 10 reads entry 522.
void Ht2FirstPixelLevels(int32_t tableSet, const Ht2Object& object, const uint32_t luminance[4],
                         Ht2LevelTriple levels[kHt2Inks][4]) {
    for (int32_t k = 0; k < kHt2Inks; ++k) {
        for (int32_t s = 0; s < 4; ++s) levels[k][s] = object.bandTables[k][tableSet * 256 + luminance[s]];
    }
}

void Ht2FirstPixelThreshold2Bit(int32_t indexes[kHt2Inks], int32_t matrixMask, const int16_t* matrix,
                                const Ht2LevelTriple levels[kHt2Inks][4], uint32_t startWords[2 * kHt2Inks],
                                const uint32_t* const masks[3], int32_t bitOffset) {
    // The mask acts as a modulo only when columns x rows is a power of two. The indexes change in
    // place, leaving them one cell before the next cell the kernel handles.
    for (int32_t k = 0; k < kHt2Inks; ++k) indexes[k] = (indexes[k] + 4) & matrixMask;
    for (int32_t p = 0; p < 8; ++p) {
        const Ht2LevelTriple* cell = levels[kernels2::kHtPlaneSlot[p]];
        for (int32_t s = 0; s < 4; ++s) {
            // The offset can reach past the matrix size: from index size - 2 it reads up to size +
            // 1, which the two extra samples cover.
            const int32_t entry = matrix[indexes[p] + kCellOffset[s]];
            // Tests the largest dot first, as the amounts are cumulative. With a = 3000, b = 2000,
            // c = 1000, an entry of 1500 gives code 2 and one of 3000 gives no dot.
            const int32_t code = entry < cell[s].c ? 3 : entry < cell[s].b ? 2 : entry < cell[s].a ? 1 : 0;
            if (code == 0) continue;
            const int32_t dot = bitOffset - 1 + (s & 1);
            startWords[2 * p + s / 2] |= masks[code - 1][dot];
        }
    }
}

void Ht2FirstPixelThreshold1Bit(int32_t indexes[kHt2Inks], int32_t matrixMask, const int16_t* matrix,
                                const int32_t levels[kHt2Inks][4], uint32_t startWords[2 * kHt2Inks],
                                const uint32_t* masks, int32_t bitOffset) {
    for (int32_t k = 0; k < kHt2Inks; ++k) indexes[k] = (indexes[k] + 4) & matrixMask;
    for (int32_t p = 0; p < 8; ++p) {
        const int32_t* cell = levels[kernels2::kHtPlaneSlot[p]];
        for (int32_t s = 0; s < 4; ++s) {
            // The comparison is strict, so an entry equal to the level prints no dot.
            if (matrix[indexes[p] + kCellOffset[s]] < cell[s]) {
                startWords[2 * p + s / 2] |= masks[bitOffset - 1 + (s & 1)];
            }
        }
    }
}

void Ht2MergeFirstByte10(uint32_t startWords[2 * kHt2Inks], uint8_t* const planes[kHt2Inks][2], int32_t bitOffset,
                         const int32_t* positions, int32_t bitsPerDot, int32_t planeCount) {
    const uint32_t dot = bitsPerDot == 2 ? 3u : 1u;
    uint32_t mask = 0;
    for (int32_t n = 0; n < bitOffset; ++n) mask |= dot << positions[n];
    // Both lines' words are merged: with one line both point at the same output row, and a word
    // left unmerged would overwrite the neighbour's dots when the kernel writes it back.
    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t k = 0; k < planeCount; ++k) {
            uint32_t& word = startWords[2 * k + line];
            // Drops everything above the first byte, then takes the dots before the offset from
            // the output and the rest from the new screening.
            word = ((word & 0xFF) & ~mask) | (planes[k][line][0] & mask);
        }
    }
}

// Counts the offset dots too and rounds up: width 5 at offset 2 is 14 bits, so 2 bytes.
int32_t Ht2PlaneBytes2Bit(const Ht2Object& o) {
    return ((o.bandWidth + o.bitOffset) * 2 + 7) / 8;
}

int32_t Ht2PlaneBytes1Bit(const Ht2Object& o) {
    return (o.bandWidth + o.bitOffset + 7) / 8;
}

int32_t Ht2Band1Bit1x1Ink8(Ht2Object* o) { return Driver(o, {1, 8, kHt2Set1Bit1x1}); }
int32_t Ht2Band1Bit1x1Ink10(Ht2Object* o) { return Driver(o, {1, kHt2Inks, kHt2Set1Bit1x1}); }
int32_t Ht2Band1Bit2x1Ink8(Ht2Object* o) { return Driver(o, {1, 8, kHt2Set1Bit2x1}); }
int32_t Ht2Band1Bit2x1Ink10(Ht2Object* o) { return Driver(o, {1, kHt2Inks, kHt2Set1Bit2x1}); }
int32_t Ht2Band2Bit1x1Ink8(Ht2Object* o) { return Driver(o, {2, 8, kHt2Set2Bit1x1}); }
int32_t Ht2Band2Bit1x1Ink10(Ht2Object* o) { return Driver(o, {2, kHt2Inks, kHt2Set2Bit1x1}); }
int32_t Ht2Band2Bit2x1Ink8(Ht2Object* o) { return Driver(o, {2, 8, kHt2Set2Bit2x1}); }
int32_t Ht2Band2Bit2x1Ink10(Ht2Object* o) { return Driver(o, {2, kHt2Inks, kHt2Set2Bit2x1}); }
int32_t Ht2Band2Bit4x1Ink8(Ht2Object* o) { return Driver(o, {2, 8, kHt2Set2Bit4x1}); }
int32_t Ht2Band2Bit4x1Ink10(Ht2Object* o) { return Driver(o, {2, kHt2Inks, kHt2Set2Bit4x1}); }

int32_t Ht2RunDriver(Ht2Object* object) {
    using DriverFn = int32_t (*)(Ht2Object*);
    struct Entry {
        int32_t bits;
        int32_t ratio;
        DriverFn eight;
        DriverFn ten;
    };
    // Two-bit ratio codes 0 and 3 share their drivers. One bit has no entry for codes 2 and 3, so
    // those end in the bad-argument return.
    static constexpr Entry kDrivers[] = {
        {1, 0, Ht2Band1Bit1x1Ink8, Ht2Band1Bit1x1Ink10}, {1, 1, Ht2Band1Bit2x1Ink8, Ht2Band1Bit2x1Ink10},
        {2, 0, Ht2Band2Bit1x1Ink8, Ht2Band2Bit1x1Ink10}, {2, 3, Ht2Band2Bit1x1Ink8, Ht2Band2Bit1x1Ink10},
        {2, 1, Ht2Band2Bit2x1Ink8, Ht2Band2Bit2x1Ink10}, {2, 2, Ht2Band2Bit4x1Ink8, Ht2Band2Bit4x1Ink10},
    };
    for (const Entry& e : kDrivers) {
        if (e.bits != object->bitsPerDot || e.ratio != object->ratioCode) continue;
        if (object->inkCount == 8) return e.eight(object);
        if (object->inkCount == kHt2Inks) return e.ten(object);
        // The pair is known but the ink count is not, which counts as success with nothing
        // written.
        return kHtOk;
    }
    return kHtBadArgument;
}

}  // namespace familyB
