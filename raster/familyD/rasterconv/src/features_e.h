#pragma once
// Generation E's per-plane pass features that need no job record: the colour-code rows that tell which
// codes print a plane's pass, and the density split's offsets and dense-run rule.

#include <cstdint>

#include "rasterconv/model.h"

inline constexpr uint8_t kQomaNoCode = 0xFF;
inline constexpr int32_t kQomaNotInPlaneList = 16;

// The page plane whose colour code is the repeat-plane code, or -1.
int32_t Page_FindRepeatPlane(const QomaHeadTable* head, int32_t planeCount, const uint8_t* colourCodes);

// The codes of one plane's pass: `width` codes per plane, in print order, 0xFF where nothing prints.
// `weaveIndex` gives each plane's place in the weave plane list (16 when it is not there) and
// `subRows` the sub-row count W' of the page.
void Page_FillColourCodes(const QomaHeadTable* head, int32_t planeCount, const uint8_t* colourCodes,
                          const int32_t* weaveIndex, int32_t subRows, int32_t repeatPlane, int32_t width,
                          uint8_t* rows);
// The monochrome code row of `width` codes: the black plane's row of the plane code table when it is two
// or more wide, else the monochrome codes (switching flag bit 2), else the black plane's own code.
void Page_FillMonoCodes(const QomaHeadTable* head, int32_t blackWeaveIndex, uint8_t blackCode, int32_t width,
                        uint8_t* row);

// The lower and upper offsets of density-block ink `q`: with k the fewest nozzle groups that reach the
// upper threshold / 100, the k-th smallest and k-th largest of its `width` offsets. 23 when k passes
// the offsets a plane has (or a plane has no nozzles). `sort` holds `width` values.
int32_t Density_PlaneOffsets(const QomaDensityBlock* block, int32_t q, int32_t width, int32_t nozzlesPerPlane,
                             int32_t* sort, int32_t* lower, int32_t* upper);

// The dense-run rule over the pixel columns [from, to): `measure(x)` gives a column's weighted dot count.
// A run of more than `runLength` columns at or above the upper threshold asks for the split when a
// column above the lower threshold began it within `window` columns, or when one of the `window`
// columns after the run measures above the lower threshold.
template <typename Measure>
bool Density_ScanColumns(const QomaDensityBlock& block, int64_t from, int64_t to, Measure measure) {
    int64_t dense = 0, start = -1, first = 0;
    for (int64_t x = from; x < to; ++x) {
        const int64_t value = measure(x);
        if (value >= block.upperThreshold) {
            if (++dense == 1) first = x;
        } else if (value > block.lowerThreshold) {
            if (dense == 0) start = x;
        } else if (dense > 0 && --dense == 0) {
            start = first;
        }
        if (dense <= block.runLength) continue;
        if (start >= 0 && first - start <= block.window) return true;
        for (int64_t y = x + 1; y <= x + block.window; ++y)
            if (measure(y) > block.lowerThreshold) return true;
        x += block.window;
        dense = 0;
        start = -1;
    }
    return false;
}
