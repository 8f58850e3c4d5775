// Tetrahedral interpolation through uneven grids. Within a cell the fractions of the three axes are
// put on the scale of the axis-1 interval D; the cell splits into six tetrahedra by the order of the
// fractions, and each output is the weighted sum of four corners divided by D.

#include "engine/cm_interp.h"

#include <algorithm>

namespace {

struct Axis {
    int32_t index;  // upper node of the cell
    int32_t low;
    int32_t width;
};

Axis Locate(const uint8_t* breakpoints, int32_t count, int32_t value) {
    const int32_t j = CmFindCell(breakpoints, count, value);
    return {j, breakpoints[j - 1], breakpoints[j] - breakpoints[j - 1]};
}

// Weighted corner sums of one 3-D cell (scaled by D) for every channel. base is the byte offset of
// the cell's low corner; strides are the byte steps along axes 1-3.
struct Tetra {
    int32_t weights[4];
    int32_t offsets[4];
};

Tetra MakeTetra(const int32_t fractions[3], int32_t d, const int32_t strides[3]) {
    int32_t order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&](int32_t a, int32_t b) { return fractions[a] > fractions[b]; });
    const int32_t fa = fractions[order[0]];
    const int32_t fb = fractions[order[1]];
    const int32_t fc = fractions[order[2]];
    Tetra t{};
    t.weights[0] = d - fa;
    t.weights[1] = fa - fb;
    t.weights[2] = fb - fc;
    t.weights[3] = fc;
    t.offsets[0] = 0;
    t.offsets[1] = strides[order[0]];
    t.offsets[2] = t.offsets[1] + strides[order[1]];
    t.offsets[3] = t.offsets[2] + strides[order[2]];
    return t;
}

void CellSums(const CmGridView& grid, const Tetra& t, int32_t base, int32_t* sums) {
    for (int32_t c = 0; c < grid.channels; ++c) {
        int32_t sum = 0;
        for (int32_t k = 0; k < 4; ++k) sum += t.weights[k] * grid.cells[base + t.offsets[k] + c];
        sums[c] = sum;
    }
}

// Locates (x1, x2, x3), builds the tetrahedron and gives the low corner's offset (without the
// fourth axis) and D.
struct Located {
    Tetra tetra;
    int32_t base;
    int32_t d;
};

Located Locate3(const CmGridView& grid, int32_t x1, int32_t x2, int32_t x3, const int32_t strides[3]) {
    const Axis a1 = Locate(grid.breakpoints[0], grid.sizes[0], x1);
    const Axis a2 = Locate(grid.breakpoints[1], grid.sizes[1], x2);
    const Axis a3 = Locate(grid.breakpoints[2], grid.sizes[2], x3);
    const int32_t d = a1.width;
    const int32_t fractions[3] = {x1 - a1.low, (x2 - a2.low) * d / a2.width, (x3 - a3.low) * d / a3.width};
    const int32_t base =
        (a1.index - 1) * strides[0] + (a2.index - 1) * strides[1] + (a3.index - 1) * strides[2];
    return {MakeTetra(fractions, d, strides), base, d};
}

}  // namespace

int32_t CmFindCell(const uint8_t* breakpoints, int32_t count, int32_t value) {
    int32_t j = 1;
    while (j < count - 1 && breakpoints[j] < value) ++j;
    return j;
}

void CmTetraInterpolate(const CmGridView& grid, int32_t x1, int32_t x2, int32_t x3, uint8_t* out) {
    const int32_t c = grid.channels;
    const int32_t strides[3] = {grid.sizes[1] * grid.sizes[2] * c, grid.sizes[2] * c, c};
    const Located at = Locate3(grid, x1, x2, x3, strides);
    int32_t sums[256];
    CellSums(grid, at.tetra, at.base, sums);
    for (int32_t k = 0; k < c; ++k) out[k] = static_cast<uint8_t>(sums[k] / at.d);
}

void CmTetraInterpolate4(const CmGridView& grid, int32_t x1, int32_t x2, int32_t x3, int32_t x4,
                         uint8_t* out) {
    const int32_t c = grid.channels;
    const int32_t n4 = grid.sizes[3];
    const int32_t strides[3] = {grid.sizes[1] * grid.sizes[2] * n4 * c, grid.sizes[2] * n4 * c, n4 * c};
    const Located at = Locate3(grid, x1, x2, x3, strides);
    const Axis a4 = Locate(grid.breakpoints[2], n4, x4);
    int32_t lower[256];
    int32_t upper[256];
    CellSums(grid, at.tetra, at.base + (a4.index - 1) * c, lower);
    CellSums(grid, at.tetra, at.base + a4.index * c, upper);
    const int32_t w4 = x4 - a4.low;
    for (int32_t k = 0; k < c; ++k) {
        const int64_t blend =
            static_cast<int64_t>(w4) * upper[k] + static_cast<int64_t>(a4.width - w4) * lower[k];
        out[k] = static_cast<uint8_t>(blend / (static_cast<int64_t>(a4.width) * at.d));
    }
}

void CmTetraInterpolatePixels(const CmGridView& grid, int32_t count, const uint8_t* in, int32_t step,
                              const int32_t positions[3], uint8_t* out) {
    for (int32_t i = 0; i < count; ++i, in += step, out += grid.channels) {
        CmTetraInterpolate(grid, in[positions[0]], in[positions[1]], in[positions[2]], out);
    }
}

void CmInputLutInterpolate(const CmGridView& lut, uint8_t* pixel, const int32_t positions[3]) {
    uint8_t result[256];
    CmTetraInterpolate(lut, pixel[positions[0]], pixel[positions[1]], pixel[positions[2]], result);
    for (int32_t k = 0; k < 3; ++k) pixel[positions[k]] = result[k];
}
