// Pipeline A's grey and planar converters.

#include "fe_engine/pa_convert.h"

#include "engine/le_fields.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Turns two source lines at a time into the packed 2 x 2 cells that the cell kernels read, either
// as one grey plane or as separate 16-bit planes. PipelineAConverterFor chooses the pair and odd
// routines and the step pattern for an expansion code. PipelineAConvert then walks the columns,
// using the odd routine for a half cell at either end and the pair routine between them.
constexpr int32_t kRgbBytes = 3;

// The weights add up to 100, so white gives 25500 / 100 = 255 and the result fits its byte.
// Division truncates: (10, 20, 30) gives 1810 / 100 = 18.
uint32_t Grey(const uint8_t* pixel) {
    return static_cast<uint32_t>((30 * pixel[0] + 59 * pixel[1] + 11 * pixel[2]) / 100);
}

uint32_t Sample(const uint8_t* pixel, int32_t plane) {
    return HtReadLe16(pixel + 2 * kPipelineAChannelOrder[plane]);
}

// Both lines must move by the same amount, or the rows of a cell would come from different
// columns.
void Advance(LineSet* lines, int32_t bytes) {
    lines->rows[0] += bytes;
    lines->rows[1] += bytes;
}

}  // namespace

void PipelineAGreyPair(uint32_t* const* out, int32_t k, LineSet* lines, StepCursor* cursor, int32_t) {
    // A step of 1 repeats the same pixel in the cell's right column; otherwise the right column
    // takes the next pixel.
    const int32_t second = cursor->Read() == 1 ? 0 : kRgbBytes;
    const uint8_t* r0 = lines->rows[0];
    const uint8_t* r1 = lines->rows[1];
    // Upper left sits in the top byte, then upper right, lower left and lower right, the order in
    // which CellTriples unpacks them.
    out[0][k] = Grey(r0) << 24 | Grey(r0 + second) << 16 | Grey(r1) << 8 | Grey(r1 + second);
    Advance(lines, cursor->Advance() * kRgbBytes);
    cursor->Next();
}

// Writes the one pixel to both columns, so the half that is needed is right at either end of the
// band. The pixel is used up only at scale code 0; otherwise the next cell starts on it again.
void PipelineAGreyOdd(uint32_t* const* out, int32_t k, LineSet* lines, int32_t scaleCode, int32_t) {
    const uint32_t g0 = Grey(lines->rows[0]);
    const uint32_t g1 = Grey(lines->rows[1]);
    out[0][k] = g0 << 24 | g0 << 16 | g1 << 8 | g1;
    if (scaleCode == 0) Advance(lines, kRgbBytes);
}

void PipelineAPlanarPair(uint32_t* const* out, int32_t k, LineSet* lines, StepCursor* cursor, int32_t channels) {
    const int32_t pixel = 2 * channels;
    const int32_t second = cursor->Read() == 1 ? 0 : pixel;
    const uint8_t* r0 = lines->rows[0];
    const uint8_t* r1 = lines->rows[1];
    for (int32_t p = 0; p < channels; ++p) {
        // Each cell takes two words a plane, upper row then lower row, with the left sample in the
        // high half.
        out[p][2 * k] = Sample(r0, p) << 16 | Sample(r0 + second, p);
        out[p][2 * k + 1] = Sample(r1, p) << 16 | Sample(r1 + second, p);
    }
    Advance(lines, cursor->Advance() * pixel);
    cursor->Next();
}

void PipelineAPlanarOdd(uint32_t* const* out, int32_t k, LineSet* lines, int32_t scaleCode, int32_t channels) {
    for (int32_t p = 0; p < channels; ++p) {
        const uint32_t s0 = Sample(lines->rows[0], p);
        const uint32_t s1 = Sample(lines->rows[1], p);
        out[p][2 * k] = s0 << 16 | s0;
        out[p][2 * k + 1] = s1 << 16 | s1;
    }
    if (scaleCode == 0) Advance(lines, 2 * channels);
}

int32_t PipelineAConverterFor(int32_t expansionCode, bool planar, PipelineAConverter* out) {
    if (expansionCode != 0 && expansionCode != 1 && expansionCode != 3 && expansionCode != 7 && expansionCode != 15)
        return kFeUnsupported;
    out->pair = planar ? PipelineAPlanarPair : PipelineAGreyPair;
    out->odd = planar ? PipelineAPlanarOdd : PipelineAGreyOdd;
    return StepPatternFor(expansionCode, &out->steps);
}

// Phase 3 with count 4 covers columns 3 to 6: odd for cell 1, a pair for cell 2, odd for cell 3.
// The line set is passed by value, so the caller's row pointers do not move.
void PipelineAConvert(const PipelineAConverter& converter, uint32_t* const* out, LineSet lines, int32_t phase,
                      int32_t count, int32_t channels) {
    const int32_t end = phase + count;
    int32_t position = phase;
    if ((position & 1) && position < end) {
        converter.odd(out, position / 2, &lines, converter.steps.scaleCode, channels);
        ++position;
    }
    StepCursor cursor{&converter.steps};
    for (; position + 1 < end; position += 2) converter.pair(out, position / 2, &lines, &cursor, channels);
    if (position < end) converter.odd(out, position / 2, &lines, converter.steps.scaleCode, channels);
}

}  // namespace familye
