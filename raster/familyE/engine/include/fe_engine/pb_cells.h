#pragma once
// Pipeline B's cell converters: one or two input rows become 8-bit ink values per output pixel in the
// cell buffer, in cells of two columns by two rows. A cell whose pixels are alike is reduced to one
// smoothed value (flat); any other cell keeps its four values (detail) and has its detail bit set.
// Colour input is looked up in the 32 x 32 x 32 colour grid with dither noise on the grid position;
// ink-separated input is only repacked.

#include <cstdint>

#include "fe_engine/pb_table.h"
#include "fe_engine/pool.h"

class HtWorkerPool;

namespace familye {

inline constexpr int32_t kCellMaxPlanes = 10;

// Word k of a plane covers columns 2k and 2k + 1 of both rows: byte 3 row 0 even column, byte 2 row 0
// odd column, byte 1 row 1 even column, byte 0 row 1 odd column. A flat word holds one value in bits
// 0-7. The detail bit of the cell holding column x is bit (x / 2) mod 32 of word x / 64.
struct CellBuffer {
    uint32_t* words;
    int32_t wordsPerPlane;
    uint32_t* detail;
    int32_t planes;
    int32_t detailWords;
};

// 20 for a plane count outside 1-10.
CellBuffer* CellBufferNew(int32_t maxWidth, int32_t planes, EnginePool* pool, int32_t* err);
bool CellDetail(const CellBuffer& cells, int32_t x);
void CellSetDetail(CellBuffer* cells, int32_t x);
// Clears column x's two bytes in every plane and sets the cell's detail bit.
void CellBlankColumn(CellBuffer* cells, int32_t x);

// Horizontal scale: per cell a read step (1: one pixel a row for both columns) and an advance step
// (input pixels moved after the cell), 4-bit steps read from the lowest upwards.
struct StepPattern {
    int32_t scaleCode;
    uint32_t read;
    uint32_t advance;
    int32_t length;
};
// 0, or 20 for a scale code without a pattern.
int32_t StepPatternFor(int32_t scaleCode, StepPattern* out);

struct StepCursor {
    const StepPattern* pattern;
    int32_t step = 0;
    int32_t Read() const { return static_cast<int32_t>((pattern->read >> (4 * step)) & 15); }
    int32_t Advance() const { return static_cast<int32_t>((pattern->advance >> (4 * step)) & 15); }
    void Next() { step = step + 1 < pattern->length ? step + 1 : 0; }
};

// Row pointers, advanced by the converters as they read; row 1 repeats row 0 in one-row bands.
struct LineSet {
    const uint8_t* rows[2];
};

// Input bytes of one pixel: 1 grey, 3 colour, n direct (8 for seven inks).
int32_t DirectPixelBytes(int32_t inks);

using CellConverter = void (*)(CellBuffer* cells, uint32_t* generator, LineSet* lines,
                               const StepPattern* steps, const PipelineBToneGrid* grid, int32_t first,
                               int32_t end);
// Fills out[n] with one word per plane (row 0 in bytes 3 and 2, row 1 in bytes 1 and 0); returns the
// input bytes the rows move by.
using ColumnRoutine = int32_t (*)(uint32_t* out, const LineSet* lines, int32_t scaleCode, int32_t inks,
                                  const PipelineBToneGrid* grid, uint32_t generator);

void CellConvertGrey(CellBuffer*, uint32_t*, LineSet*, const StepPattern*, const PipelineBToneGrid*, int32_t,
                     int32_t);
void CellConvertGreyHalf(CellBuffer*, uint32_t*, LineSet*, const StepPattern*, const PipelineBToneGrid*,
                         int32_t, int32_t);
// The colour members for 4, 5, 6, 7, 8 and 10 inks differ only in the entry layout, which the cell
// buffer's plane count selects.
void CellConvertColour(CellBuffer*, uint32_t*, LineSet*, const StepPattern*, const PipelineBToneGrid*,
                       int32_t, int32_t);
void CellConvertColourHalf(CellBuffer*, uint32_t*, LineSet*, const StepPattern*, const PipelineBToneGrid*,
                           int32_t, int32_t);
inline constexpr CellConverter CellConvert4 = CellConvertColour, CellConvert5 = CellConvertColour,
                               CellConvert6 = CellConvertColour, CellConvert7 = CellConvertColour,
                               CellConvert8 = CellConvertColour, CellConvert10 = CellConvertColour;
inline constexpr CellConverter CellConvert4Half = CellConvertColourHalf,
                               CellConvert5Half = CellConvertColourHalf,
                               CellConvert6Half = CellConvertColourHalf,
                               CellConvert7Half = CellConvertColourHalf,
                               CellConvert8Half = CellConvertColourHalf,
                               CellConvert10Half = CellConvertColourHalf;
void CellPackDirect(CellBuffer*, uint32_t*, LineSet*, const StepPattern*, const PipelineBToneGrid*, int32_t,
                    int32_t);
void CellPackDirectHalf(CellBuffer*, uint32_t*, LineSet*, const StepPattern*, const PipelineBToneGrid*,
                        int32_t, int32_t);

// A converter whose planes each read only the input, run plane by plane on the workers with the
// same words: the direct packers have one; the grid converters, whose planes come from one lookup
// and one noise chain, have none (null).
using CellPlanesConverter = void (*)(HtWorkerPool* workers, CellBuffer* cells, LineSet* lines,
                                     const StepPattern* steps, int32_t first, int32_t end);
CellPlanesConverter CellPlanesFor(CellConverter converter);
// The same converters one plane at a time, for a band whose every ink is packed and then screened by
// one worker: CellMarkAllDetail first (what the whole converter does before its planes), then each
// plane from the band's first rows. Null for the converters without planes of their own.
using CellPlanePacker = void (*)(CellBuffer* cells, int32_t plane, const LineSet& lines,
                                 const StepPattern* steps, int32_t first, int32_t end);
CellPlanePacker CellPlanePackerFor(CellConverter converter);
void CellMarkAllDetail(CellBuffer* cells, int32_t first, int32_t end);

int32_t ColumnConvert(uint32_t*, const LineSet*, int32_t, int32_t, const PipelineBToneGrid*, uint32_t);
int32_t ColumnConvertHalf(uint32_t*, const LineSet*, int32_t, int32_t, const PipelineBToneGrid*, uint32_t);
int32_t ColumnConvertGreyHalf(uint32_t*, const LineSet*, int32_t, int32_t, const PipelineBToneGrid*,
                              uint32_t);
int32_t ColumnPackDirect(uint32_t*, const LineSet*, int32_t, int32_t, const PipelineBToneGrid*, uint32_t);

}  // namespace familye
