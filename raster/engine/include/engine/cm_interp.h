#pragma once
// Interpolation through the uneven grids of the lookup-table colour engine: the colour table's grid,
// an input LUT's grid. Integer arithmetic throughout; divisions truncate.

#include <cstdint>

// A grid of N1 x N2 x N3 (x N4) cells of C bytes, channels innermost, axis 1 outermost, with one
// rising breakpoint list per axis (0 first, 255 last). A 4-D grid locates its fourth input in the
// axis-3 list.
struct CmGridView {
    const uint8_t* cells;
    int32_t sizes[4];  // sizes[3] is 1 for a 3-D grid
    const uint8_t* breakpoints[3];
    int32_t channels;
};

// The smallest j >= 1 with breakpoints[j] >= value: the cell [breakpoints[j - 1], breakpoints[j]].
int32_t CmFindCell(const uint8_t* breakpoints, int32_t count, int32_t value);

// Tetrahedral interpolation of (x1, x2, x3) through a 3-D grid: C output bytes.
void CmTetraInterpolate(const CmGridView& grid, int32_t x1, int32_t x2, int32_t x3, uint8_t* out);
// The same through a 4-D grid, blending the two neighbouring steps of the fourth axis.
void CmTetraInterpolate4(const CmGridView& grid, int32_t x1, int32_t x2, int32_t x3, int32_t x4,
                         uint8_t* out);
// Pixels of `step` bytes with the three components at positions[0..2]: each is interpolated through
// the grid and its C bytes written to out (C bytes a pixel).
void CmTetraInterpolatePixels(const CmGridView& grid, int32_t count, const uint8_t* in, int32_t step,
                              const int32_t positions[3], uint8_t* out);
// Input-LUT form: the first three outputs of the LUT replace the three components in place.
void CmInputLutInterpolate(const CmGridView& lut, uint8_t* pixel, const int32_t positions[3]);
