// Pipeline B's cell converters and column routines. The flat/detail test, the run test of the
// smoothing and the generator chain are the method-1 line stage's; family E adds its rounding bits
// (bits 23-24 before averaging, bit 22 between two grid entries, bit 20 for the smoothing) and its
// 32-position grid.

#include "fe_engine/pb_cells.h"

#include <algorithm>

#include "engine/ht1_line_stage.h"
#include "engine/ht_workers.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Positions along each axis of the tone grid; an entry number is (first * kGrid + second) * kGrid
// + third.
constexpr int32_t kGrid = kToneGridSize;
// Distance between entries whose three positions are equal, which is how a single grey channel
// walks through the three-axis grid.
constexpr int32_t kDiagonalStep = kGrid * kGrid + kGrid + 1;
// The first eight planes stay within bytes 0 to 7, that is two words; planes 8 and 9 need the
// third word of an entry.
constexpr int32_t kWideInkBytes[kCellMaxPlanes] = {3, 1, 7, 5, 2, 0, 6, 4, 11, 9};
// Cut off at any length from 6 to 10, the list holds each channel below that length once, so one
// table serves all these ink counts.
constexpr int32_t kWideDirectOrder[kCellMaxPlanes] = {0, 2, 4, 5, 1, 3, 6, 7, 8, 9};

// Where each plane's byte lies in a grid entry.
struct EntryShape {
    // Grid words per entry, the stride used by EntryByte.
    int32_t words;
    int32_t channels;  // input channels: 1 grey, 3 colour
    int32_t planes;
    const int32_t* bytes;
};

// The byte tables are static because the returned shape points into them. Any plane count other
// than 1 or 4 uses the wide table.
EntryShape ShapeFor(int32_t planes) {
    static constexpr int32_t kGreyBytes[1] = {3};
    static constexpr int32_t kFourBytes[4] = {3, 2, 1, 0};
    const int32_t* bytes = planes == 1 ? kGreyBytes : planes == 4 ? kFourBytes : kWideInkBytes;
    return {ColourGridEntryWords(planes), planes == 1 ? 1 : 3, planes, bytes};
}

// Byte 0 is the lowest byte of the entry's first word, so byte 7 is found in word 1 after a shift
// by 24.
uint32_t EntryByte(const PipelineBToneGrid& grid, const EntryShape& shape, int32_t index, int32_t plane) {
    const int32_t byte = shape.bytes[plane];
    return (grid.grid[index * shape.words + byte / 4] >> (8 * (byte % 4))) & 0xFF;
}

// The grid entry of a pixel with the noise base added to each channel's position.
int32_t PixelIndex(const PipelineBToneGrid& grid, const EntryShape& shape, int32_t base, const int32_t* px) {
    // Tone values are 8.8 positions, and the noise decides whether the fraction carries to the
    // next one. A tone of 0x0380 with base 100 gives 996 >> 8 = 3, with base 200 it gives 1096 >>
    // 8 = 4. Nothing is clamped here, so the tone table must leave room for the largest base.
    auto g = [&](int32_t v) { return (base + grid.tone[v]) >> 8; };
    if (shape.channels == 1) return g(px[0]) * kDiagonalStep;
    return (g(px[0]) * kGrid + g(px[1])) * kGrid + g(px[2]);
}

// The entry at the grid positions p (8.8) of each channel, the position rounded when `half` is 128.
int32_t PositionIndex(const EntryShape& shape, const int32_t* p, int32_t half) {
    auto g = [&](int32_t k) { return (p[k] + half) >> 8; };
    if (shape.channels == 1) return g(0) * kDiagonalStep;
    return (g(0) * kGrid + g(1)) * kGrid + g(2);
}

uint32_t Bit(uint32_t c, int32_t bit) {
    return (c >> bit) & 1;
}

// Takes bits 25 to 31 and clears the lowest bit, giving an even base from 0 to 254. Bit 24 stays
// out of it and is used for rounding the mean in FlatValues.
uint32_t EvenBase(uint32_t c) {
    return (c >> 24) & 0xFE;
}

// Moves the base by half its range without leaving 0 to 254: 40 becomes 168 and 200 becomes 72.
// Neighbouring cells then round in opposing directions more often than with independent bases.
uint32_t Opposite(uint32_t base) {
    return base < 128 ? base + 128 : base - 128;
}

// Cells at columns with bit 1 clear draw a base and remember it; the cell beside takes its opposite.
struct NoiseBase {
    // Must be set before the first call, because a range may begin at a column with bit 1 set,
    // which reads it without drawing.
    uint32_t remembered;
    uint32_t For(uint32_t c, int32_t x) {
        if ((x & 2) == 0) return remembered = EvenBase(c);
        return Opposite(remembered);
    }
};

// Collects the detail bits of a group of 32 cells and stores them with one write; bits of cells
// before the first one in its group are kept, bits above the last cell become 0.
struct DetailWriter {
    CellBuffer* cells;
    // -1 means that no group is open; the next Put then opens one and loads the bits to keep.
    int32_t word = -1;
    uint32_t bits = 0;
    // Cells must come in ascending order without gaps, since the group's word is chosen just once,
    // when it is opened.
    void Put(int32_t x, bool detail) {
        const int32_t bit = (x / 2) % 32;
        if (word < 0) {
            word = x / 64;
            bits = bit ? cells->detail[word] & ((1u << bit) - 1) : 0;
        }
        if (detail) bits |= 1u << bit;
        if (bit == 31) Finish();
    }
    // May be called when no group is open, as happens after a range that ends exactly on a group's
    // last cell.
    void Finish() {
        if (word >= 0) cells->detail[word] = bits;
        word = -1;
    }
};

// Marks the cells from first to end as detail; the other bits of the words touched become 0.
void MarkAllDetail(CellBuffer* cells, int32_t first, int32_t end) {
    DetailWriter writer{cells};
    for (int32_t x = first; x < end; x += 2) {
        // Put would otherwise keep the bits of cells before first. For first 8 it keeps bits 0 to
        // 3, which are zero by then.
        if (writer.word < 0) cells->detail[x / 64] = 0;
        writer.Put(x, true);
    }
    writer.Finish();
}

void ReadPixel(const uint8_t* at, int32_t channels, int32_t* px) {
    for (int32_t k = 0; k < channels; ++k) px[k] = at[k];
}

// The value of a flat block: the mean of its four pixels (with bits 23-24 of c), located on the grid
// with half the noise, the floor and rounded entries averaged with bit 22 when they differ.
void FlatValues(const PipelineBToneGrid& grid, const EntryShape& shape, const int32_t (*px)[3], uint32_t c,
                uint32_t base, uint32_t* values) {
    int32_t p[3];
    for (int32_t k = 0; k < shape.channels; ++k) {
        // The two noise bits add 0 to 3 before the division, so the fraction is rounded at random:
        // a sum of 401 gives 101 when 3 is added and 100 otherwise.
        const int32_t mean =
            static_cast<int32_t>((px[0][k] + px[1][k] + px[2][k] + px[3][k] + ((c >> 23) & 3)) >> 2);
        // The base is halved because the rounded lookup adds another 128; together they stay below
        // 256, the same reach as in PixelIndex.
        p[k] = static_cast<int32_t>(base / 2) + grid.tone[mean];
    }
    // For a tone of 832 and base 200 the position is 932, which gives 3 as floor and 1060 >> 8 = 4
    // rounded, so two entries are averaged. With base 100 both give 3 and the entry is used as it
    // is.
    const int32_t e0 = PositionIndex(shape, p, 0), e1 = PositionIndex(shape, p, 128);
    for (int32_t k = 0; k < shape.planes; ++k) {
        const uint32_t b0 = EntryByte(grid, shape, e0, k);
        values[k] = e0 != e1 ? (b0 + EntryByte(grid, shape, e1, k) + Bit(c, 22)) >> 1 : b0;
    }
}

// The 2 x 2 converter shared by the grey and colour members: pixels P00, P01, P10, P11 per cell.
void ConvertCells(CellBuffer* cells, uint32_t* generator, LineSet* lines, const StepPattern* steps,
                  const PipelineBToneGrid* grid, int32_t first, int32_t end, bool greyHalving) {
    const EntryShape shape = ShapeFor(cells->planes);
    const int32_t ch = shape.channels;
    uint32_t c = *generator;
    NoiseBase noise{EvenBase(c)};
    StepCursor cursor{steps};
    DetailWriter writer{cells};
    bool previousFlat = false;
    int32_t previousP00[3] = {};
    uint32_t previous[kCellMaxPlanes] = {};
    for (int32_t x = first; x < end; x += 2) {
        int32_t px[4][3] = {};
        if (greyHalving) {
            for (int32_t r = 0; r < 2; ++r) {
                const uint8_t* row = lines->rows[r];
                // Halving grey takes the smaller value of two neighbouring pixels, so a thin line
                // of low values is kept instead of being averaged away.
                px[2 * r][0] = std::min(row[0], row[1]);
                px[2 * r + 1][0] = std::min(row[2], row[3]);
                lines->rows[r] += 4;
            }
        } else {
            // A cell that reads one input pixel uses it for both columns. The advance is separate
            // and may be 0, in which case the next cell reads the same pixel again.
            const int32_t second = cursor.Read() == 1 ? 0 : ch;
            for (int32_t r = 0; r < 2; ++r) {
                ReadPixel(lines->rows[r], ch, px[2 * r]);
                ReadPixel(lines->rows[r] + second, ch, px[2 * r + 1]);
                lines->rows[r] += cursor.Advance() * ch;
            }
            // The cursor moves after both rows are read, so that they advance by the same number
            // of pixels.
            cursor.Next();
        }
        const bool detail = Ht1IsEdgeBlock(px[0], px[1], px[2], px[3], ch);
        const uint32_t base = noise.For(c, x);
        uint32_t* word = cells->words + x / 2;
        // A detail cell holds four bytes per plane: row 0 left, row 0 right, row 1 left, row 1
        // right. A flat cell holds one value in the low byte. The two cannot be told apart from
        // the word, so the detail bit must be written along with it.
        if (detail) {
            int32_t index[4];
            for (int32_t q = 0; q < 4; ++q)
                index[q] = PixelIndex(*grid, shape, static_cast<int32_t>(base), px[q]);
            for (int32_t k = 0; k < shape.planes; ++k) {
                word[k * cells->wordsPerPlane] =
                    EntryByte(*grid, shape, index[0], k) << 24 | EntryByte(*grid, shape, index[1], k) << 16 |
                    EntryByte(*grid, shape, index[2], k) << 8 | EntryByte(*grid, shape, index[3], k);
            }
            // A detail cell ends the run, so the next flat cell starts from its own value.
            previousFlat = false;
        } else {
            uint32_t values[kCellMaxPlanes];
            FlatValues(*grid, shape, px, c, base, values);
            // Along a run of flat cells each value is averaged with the one before, which is
            // itself already smoothed. After 100, two cells of 104 become 102 and then 103 when
            // bit 20 is clear. The run test compares the first pixel with that of the neighbouring
            // cell, not with the start of the run.
            if (previousFlat && !Ht1RunBroken(px[0], previousP00, ch)) {
                for (int32_t k = 0; k < shape.planes; ++k)
                    values[k] = (values[k] + previous[k] + Bit(c, 20)) >> 1;
            }
            for (int32_t k = 0; k < shape.planes; ++k) {
                word[k * cells->wordsPerPlane] = values[k];
                previous[k] = values[k];
            }
            std::copy(px[0], px[0] + 3, previousP00);
            previousFlat = true;
        }
        writer.Put(x, detail);
        // One step per cell, whether flat or detail, keeps the noise sequence independent of the
        // content.
        c = Ht1NextLevelNoise(c);
    }
    writer.Finish();
    *generator = c;
}

// One output column of a halving colour cell: two input pixels of each row.
void HalfColumn(const PipelineBToneGrid& grid, const EntryShape& shape, const int32_t (*px)[3], uint32_t c,
                uint32_t base, uint32_t* row0, uint32_t* row1) {
    // In a detail block the pixels go through the grid first and their ink values are averaged per
    // row. In a flat block the pixels are averaged first and both rows get the same values.
    if (Ht1IsEdgeBlock(px[0], px[1], px[2], px[3], shape.channels)) {
        int32_t index[4];
        for (int32_t q = 0; q < 4; ++q) index[q] = PixelIndex(grid, shape, static_cast<int32_t>(base), px[q]);
        for (int32_t k = 0; k < shape.planes; ++k) {
            row0[k] = (EntryByte(grid, shape, index[0], k) + EntryByte(grid, shape, index[1], k)) >> 1;
            row1[k] = (EntryByte(grid, shape, index[2], k) + EntryByte(grid, shape, index[3], k)) >> 1;
        }
        return;
    }
    FlatValues(grid, shape, px, c, base, row0);
    std::copy(row0, row0 + shape.planes, row1);
}

// Up to five inks the input channels are already in plane order.
int32_t DirectChannel(int32_t inks, int32_t plane) {
    return inks <= 5 ? plane : kWideDirectOrder[plane];
}

// Rounds down; inputs are byte values, so the sum cannot overflow.
uint32_t Average(uint32_t a, uint32_t b) {
    return (a + b) >> 1;
}

}  // namespace

CellBuffer* CellBufferNew(int32_t maxWidth, int32_t planes, EnginePool* pool, int32_t* err) {
    // The converters keep per-plane values in arrays of kCellMaxPlanes, so a larger count must not
    // get past this point.
    if (planes < 1 || planes > kCellMaxPlanes) {
        *err = kFeUnsupported;
        return nullptr;
    }
    // The upper limit keeps planes * wordsPerPlane well inside 32 bits.
    if (maxWidth < 0 || maxWidth > (1 << 24)) {
        *err = kFeMissing;
        return nullptr;
    }
    auto* cells = EnginePoolNewArray<CellBuffer>(pool, 1, err);
    if (!cells) return nullptr;
    cells->planes = planes;
    // One word covers two columns, and the width is padded by 9 to 12 columns up to a multiple of
    // 4. A width of 100 gives 112 columns, hence 56 words per plane and 2 detail words.
    cells->wordsPerPlane = ((maxWidth + 12) & ~3) / 2;
    cells->detailWords = (cells->wordsPerPlane + 31) / 32;
    cells->words = EnginePoolNewArray<uint32_t>(pool, planes * cells->wordsPerPlane, err);
    if (!cells->words) return nullptr;
    cells->detail = EnginePoolNewArray<uint32_t>(pool, cells->detailWords, err);
    return cells->detail ? cells : nullptr;
}

// Takes a column, not a cell number, and both columns of a cell give the same answer. Column 70 is
// in cell 35, which is bit 3 of word 1.
bool CellDetail(const CellBuffer& cells, int32_t x) {
    return (cells.detail[x / 64] >> ((x / 2) % 32)) & 1;
}

void CellSetDetail(CellBuffer* cells, int32_t x) {
    cells->detail[x / 64] |= 1u << ((x / 2) % 32);
}

// An even column owns the first and third byte of the word from the top, an odd one the second and
// fourth. These masks assume the four-byte layout, and marking the cell as detail makes readers
// take it that way.
void CellBlankColumn(CellBuffer* cells, int32_t x) {
    const uint32_t keep = (x & 1) ? 0xFF00FF00u : 0x00FF00FFu;
    for (int32_t k = 0; k < cells->planes; ++k) cells->words[k * cells->wordsPerPlane + x / 2] &= keep;
    CellSetDetail(cells, x);
}

// Each hex digit stands for one cell, which is two output columns. Code 2 advances 4 pixels in 6
// cells, so 4 pixels fill 12 columns and the image is enlarged three times; code -1 takes 4 pixels
// per cell and halves it. For an unknown code the output is left untouched.
int32_t StepPatternFor(int32_t scaleCode, StepPattern* out) {
    struct Row {
        int32_t code;
        uint32_t read, advance;
        int32_t length;
    };
    static constexpr Row kRows[] = {
        {0, 0x22222222, 0x22222222, 8},    {1, 0x11111111, 0x11111111, 8},    {2, 0x121121, 0x110110, 6},
        {3, 0x11111111, 0x10101010, 8},    {7, 0x11111111, 0x10001000, 8},    {15, 0x11111111, 0x10000000, 8},
        {1027, 0x12121212, 0x12121212, 8}, {2051, 0x11211121, 0x11101110, 8}, {-1, 0x44444444, 0x44444444, 8},
    };
    for (const Row& row : kRows) {
        if (row.code != scaleCode) continue;
        *out = StepPattern{row.code, row.read, row.advance, row.length};
        return kFeOk;
    }
    return kFeUnsupported;
}

// Pixels of seven inks occupy eight bytes, so the pixel stride differs from the ink count there.
int32_t DirectPixelBytes(int32_t inks) {
    return inks == 7 ? 8 : inks;
}

void CellConvertGrey(CellBuffer* cells, uint32_t* generator, LineSet* lines, const StepPattern* steps,
                     const PipelineBToneGrid* grid, int32_t first, int32_t end) {
    ConvertCells(cells, generator, lines, steps, grid, first, end, false);
}

void CellConvertGreyHalf(CellBuffer* cells, uint32_t* generator, LineSet* lines, const StepPattern* steps,
                         const PipelineBToneGrid* grid, int32_t first, int32_t end) {
    ConvertCells(cells, generator, lines, steps, grid, first, end, true);
}

// Makes the same call as CellConvertGrey; the buffer's plane count decides whether one or three
// channels are read per pixel.
void CellConvertColour(CellBuffer* cells, uint32_t* generator, LineSet* lines, const StepPattern* steps,
                       const PipelineBToneGrid* grid, int32_t first, int32_t end) {
    ConvertCells(cells, generator, lines, steps, grid, first, end, false);
}

void CellConvertColourHalf(CellBuffer* cells, uint32_t* generator, LineSet* lines, const StepPattern*,
                           const PipelineBToneGrid* grid, int32_t first, int32_t end) {
    const EntryShape shape = ShapeFor(cells->planes);
    const int32_t ch = shape.channels;
    // Each cell gets four separate bytes here, even where the input is flat, so all of them carry
    // the detail mark.
    MarkAllDetail(cells, first, end);
    uint32_t c = *generator;
    uint32_t remembered = EvenBase(c);
    for (int32_t x = first; x < end; x += 2) {
        uint32_t left[2][kCellMaxPlanes], right[2][kCellMaxPlanes];
        for (int32_t half = 0; half < 2; ++half) {
            int32_t px[4][3] = {};
            for (int32_t r = 0; r < 2; ++r) {
                ReadPixel(lines->rows[r] + 2 * half * ch, ch, px[2 * r]);
                ReadPixel(lines->rows[r] + (2 * half + 1) * ch, ch, px[2 * r + 1]);
            }
            // The left column takes the opposite of the base used by the right column of the
            // previous cell, and the right column draws a new one. The first cell has no
            // predecessor, so its two columns are opposites of each other.
            const uint32_t base = half == 0 ? Opposite(remembered) : EvenBase(c);
            uint32_t(*out)[kCellMaxPlanes] = half == 0 ? left : right;
            HalfColumn(*grid, shape, px, c, base, out[0], out[1]);
        }
        // Has to happen before the generator steps on, as the next cell needs the base just used.
        remembered = EvenBase(c);
        for (int32_t k = 0; k < shape.planes; ++k) {
            cells->words[k * cells->wordsPerPlane + x / 2] =
                left[0][k] << 24 | right[0][k] << 16 | left[1][k] << 8 | right[1][k];
        }
        lines->rows[0] += 4 * ch;
        lines->rows[1] += 4 * ch;
        c = Ht1NextLevelNoise(c);
    }
    *generator = c;
}

namespace {

// Plane k's words of the cells from first to end, read from the rows; the rows moved past the
// cells' pixels.
LineSet PackDirectPlane(CellBuffer* cells, int32_t k, LineSet lines, const StepPattern* steps, int32_t first,
                        int32_t end) {
    const int32_t n = cells->planes, bytes = DirectPixelBytes(n), b = DirectChannel(n, k);
    uint32_t* words = cells->words + k * cells->wordsPerPlane;
    StepCursor cursor{steps};
    for (int32_t x = first; x < end; x += 2) {
        const uint8_t* r0 = lines.rows[0];
        const uint8_t* r1 = lines.rows[1];
        const int32_t second = cursor.Read() == 1 ? 0 : bytes;
        words[x / 2] =
            uint32_t{r0[b]} << 24 | uint32_t{r0[second + b]} << 16 | uint32_t{r1[b]} << 8 | r1[second + b];
        lines.rows[0] += cursor.Advance() * bytes;
        lines.rows[1] += cursor.Advance() * bytes;
        cursor.Next();
    }
    return lines;
}

LineSet PackDirectHalfPlane(CellBuffer* cells, int32_t k, LineSet lines, const StepPattern*, int32_t first,
                            int32_t end) {
    const int32_t n = cells->planes, bytes = DirectPixelBytes(n), b = DirectChannel(n, k);
    uint32_t* words = cells->words + k * cells->wordsPerPlane;
    for (int32_t x = first; x < end; x += 2) {
        // Averages input pixels i and i + 1 of a row; pairs 0 and 2 make the two output columns
        // out of four pixels.
        auto pair = [&](const uint8_t* row, int32_t i) {
            return Average(row[i * bytes + b], row[(i + 1) * bytes + b]);
        };
        words[x / 2] = pair(lines.rows[0], 0) << 24 | pair(lines.rows[0], 2) << 16 |
                       pair(lines.rows[1], 0) << 8 | pair(lines.rows[1], 2);
        lines.rows[0] += 4 * bytes;
        lines.rows[1] += 4 * bytes;
    }
    return lines;
}

using PlanePacker = LineSet (*)(CellBuffer*, int32_t, LineSet, const StepPattern*, int32_t, int32_t);

// A direct packer over every plane: each plane reads only the input and writes only its own words, so
// with workers the planes are packed at once.
void PackDirectPlanes(PlanePacker packPlane, HtWorkerPool* workers, CellBuffer* cells, LineSet* lines,
                      const StepPattern* steps, int32_t first, int32_t end) {
    // Marking starts at column 0 rather than at first, so cells to the left of the range become
    // detail as well.
    MarkAllDetail(cells, 0, end);
    LineSet moved = *lines;
    auto pack = [&](int32_t k) {
        const LineSet after = packPlane(cells, k, *lines, steps, first, end);
        // All planes move the rows equally, so the result of plane 0 stands for the others, and
        // with workers just one task writes the variable.
        if (k == 0) moved = after;
    };
    // The caller's row pointers are read by each plane while packing and are replaced after the
    // planes are done.
    if (workers) {
        workers->ForEach(cells->planes, pack);
    } else {
        for (int32_t k = 0; k < cells->planes; ++k) pack(k);
    }
    *lines = moved;
}

void PackDirectOn(HtWorkerPool* workers, CellBuffer* cells, LineSet* lines, const StepPattern* steps,
                  int32_t first, int32_t end) {
    PackDirectPlanes(PackDirectPlane, workers, cells, lines, steps, first, end);
}

void PackDirectHalfOn(HtWorkerPool* workers, CellBuffer* cells, LineSet* lines, const StepPattern* steps,
                      int32_t first, int32_t end) {
    PackDirectPlanes(PackDirectHalfPlane, workers, cells, lines, steps, first, end);
}

}  // namespace

void CellPackDirect(CellBuffer* cells, uint32_t*, LineSet* lines, const StepPattern* steps,
                    const PipelineBToneGrid*, int32_t first, int32_t end) {
    PackDirectOn(nullptr, cells, lines, steps, first, end);
}

void CellPackDirectHalf(CellBuffer* cells, uint32_t*, LineSet* lines, const StepPattern* steps,
                        const PipelineBToneGrid*, int32_t first, int32_t end) {
    PackDirectHalfOn(nullptr, cells, lines, steps, first, end);
}

// Converters are recognised by address. Null tells the caller that there is no plane-by-plane
// form, as for the converters that pass noise and smoothing from cell to cell.
CellPlanesConverter CellPlanesFor(CellConverter converter) {
    if (converter == CellPackDirect) return PackDirectOn;
    if (converter == CellPackDirectHalf) return PackDirectHalfOn;
    return nullptr;
}

// The returned packers neither move the caller's rows nor mark detail. The caller has to do both,
// the marking through CellMarkAllDetail.
CellPlanePacker CellPlanePackerFor(CellConverter converter) {
    if (converter == CellPackDirect) {
        return [](CellBuffer* cells, int32_t plane, const LineSet& lines, const StepPattern* steps,
                  int32_t first, int32_t end) { PackDirectPlane(cells, plane, lines, steps, first, end); };
    }
    if (converter == CellPackDirectHalf) {
        return [](CellBuffer* cells, int32_t plane, const LineSet& lines, const StepPattern* steps,
                  int32_t first, int32_t end) {
            PackDirectHalfPlane(cells, plane, lines, steps, first, end);
        };
    }
    return nullptr;
}

void CellMarkAllDetail(CellBuffer* cells, int32_t first, int32_t end) {
    MarkAllDetail(cells, first, end);
}

// Fills a cell with one output column repeated: row 0 goes to the upper two bytes and row 1 to the
// lower two, so 0x12 over 0x34 becomes 0x12123434. The rows are not moved; the return value is the
// number of bytes per row the caller has to skip.
int32_t ColumnConvert(uint32_t* out, const LineSet* lines, int32_t, int32_t inks,
                      const PipelineBToneGrid* grid, uint32_t generator) {
    const EntryShape shape = ShapeFor(inks);
    const int32_t base = static_cast<int32_t>(EvenBase(generator));
    int32_t px[2][3] = {};
    ReadPixel(lines->rows[0], shape.channels, px[0]);
    ReadPixel(lines->rows[1], shape.channels, px[1]);
    const int32_t i0 = PixelIndex(*grid, shape, base, px[0]), i1 = PixelIndex(*grid, shape, base, px[1]);
    for (int32_t k = 0; k < shape.planes; ++k) {
        out[k] = EntryByte(*grid, shape, i0, k) * 0x01010000u + EntryByte(*grid, shape, i1, k) * 0x0101u;
    }
    return shape.channels;
}

int32_t ColumnConvertHalf(uint32_t* out, const LineSet* lines, int32_t, int32_t inks,
                          const PipelineBToneGrid* grid, uint32_t generator) {
    const EntryShape shape = ShapeFor(inks);
    const int32_t base = static_cast<int32_t>(EvenBase(generator));
    uint32_t rows[2][kCellMaxPlanes];
    for (int32_t r = 0; r < 2; ++r) {
        int32_t px[2][3] = {};
        ReadPixel(lines->rows[r], 3, px[0]);
        ReadPixel(lines->rows[r] + 3, 3, px[1]);
        const int32_t i0 = PixelIndex(*grid, shape, base, px[0]), i1 = PixelIndex(*grid, shape, base, px[1]);
        for (int32_t k = 0; k < shape.planes; ++k) {
            // The average is taken after the grid lookup, as in the detail case of HalfColumn.
            // There is no flat test for a single column.
            rows[r][k] = Average(EntryByte(*grid, shape, i0, k), EntryByte(*grid, shape, i1, k));
        }
    }
    for (int32_t k = 0; k < shape.planes; ++k) out[k] = rows[0][k] * 0x01010000u + rows[1][k] * 0x0101u;
    return 6;
}

// Uses the smaller of two neighbouring pixels, matching the halving grey converter, so the column
// agrees with the cells beside it.
int32_t ColumnConvertGreyHalf(uint32_t* out, const LineSet* lines, int32_t, int32_t,
                              const PipelineBToneGrid* grid, uint32_t generator) {
    const EntryShape shape = ShapeFor(1);
    const int32_t base = static_cast<int32_t>(EvenBase(generator));
    uint32_t rows[2];
    for (int32_t r = 0; r < 2; ++r) {
        const int32_t px = std::min(lines->rows[r][0], lines->rows[r][1]);
        rows[r] = EntryByte(*grid, shape, PixelIndex(*grid, shape, base, &px), 0);
    }
    out[0] = rows[0] * 0x01010000u + rows[1] * 0x0101u;
    return 2;
}

int32_t ColumnPackDirect(uint32_t* out, const LineSet* lines, int32_t scaleCode, int32_t inks,
                         const PipelineBToneGrid*, uint32_t) {
    const int32_t bytes = DirectPixelBytes(inks);
    for (int32_t k = 0; k < inks; ++k) {
        const int32_t b = DirectChannel(inks, k);
        uint32_t rows[2];
        for (int32_t r = 0; r < 2; ++r) {
            const uint8_t* row = lines->rows[r];
            // Scale code -1 averages two input pixels; the other codes take the first pixel alone,
            // and the returned byte count follows the same distinction.
            rows[r] = scaleCode == -1 ? Average(row[b], row[bytes + b]) : row[b];
        }
        out[k] = rows[0] * 0x01010000u + rows[1] * 0x0101u;
    }
    return scaleCode == -1 ? 2 * bytes : bytes;
}

}  // namespace familye
