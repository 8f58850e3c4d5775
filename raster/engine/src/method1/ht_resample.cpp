// Resampling of a colour table onto the 64 grid levels of method 1: tone index, dot-gain curve and its
// inverse, tetrahedral interpolation, and the grey axis from the secondary table.

#include "engine/ht_resample.h"

#include <algorithm>
#include <cstring>

#include "engine/ht1_method.h"
#include "engine/status.h"

namespace {

// Interpolates a colour table's coarse grid at new levels, blending in a tone-curve scale instead
// of on the raw bytes. HtMakeToneIndex maps an 8-bit level to a grid segment and a fraction in
// 128ths; HtTetraInterpolate mixes four grid corners through the forward table and returns to
// bytes through the second table. HtResampleGrid runs this over the whole cube and then lets a
// secondary table replace the grey diagonal. Ht1ResampleColourTable applies it to the object's own
// table copy, so the index must be built before that copy is rewritten.
constexpr uint32_t kCurveEnd = 8160;  // 255 in 1/32 steps

// The dot-gain curve, in unsigned arithmetic truncating at each division.
uint32_t Curve(uint32_t a, uint32_t b, uint32_t c) {
    // c runs from 0 to kCurveEnd, and a larger value would wrap rest. With a and b both 100 the
    // denominator is 8160 and the result is 8 * c, so level 10, c = 320, gives 2560, or 256 per
    // level.
    const uint32_t rest = kCurveEnd - c;
    const uint32_t denominator = a * kCurveEnd / 100 + ((b - a) * rest / 100) * rest / kCurveEnd;
    return denominator == 0 ? 0 : c * 65280u / denominator;
}

// The work table of the resampling: forward curve and inverse table.
struct ToneCurve {
    int32_t forward[256];
    HtInverseEntry inverse[256];
};

}  // namespace

bool HtMakeToneCurve(int32_t start, int32_t end, int32_t forward[256], HtInverseEntry inverse[256]) {
    // A zero end value would divide by zero at the top of the curve.
    if (start <= 0 || end <= 0) return false;
    const uint32_t s = static_cast<uint32_t>(start);
    const uint32_t e = static_cast<uint32_t>(end);
    for (uint32_t i = 0; i < 256; ++i) forward[i] = static_cast<int32_t>(Curve(e, s, 32 * i));
    const uint32_t limit = Curve(s, e, kCurveEnd);
    // c is carried from one entry to the next, so the stored values never fall and the whole
    // search passes over the range once. With start and end both 100, entry k becomes 32 * k.
    uint32_t c = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        const uint32_t target = std::min(limit, 256 * k);
        while (Curve(s, e, c) < target) {
            if (++c > kCurveEnd) return false;
        }
        inverse[k].value = static_cast<int32_t>(c);
    }
    // Steps are differences to the following entry, for interpolation in between; the last entry
    // has none and gets 0.
    for (int32_t k = 0; k < 255; ++k) inverse[k].step = inverse[k + 1].value - inverse[k].value;
    inverse[255].step = 0;
    return true;
}

// position counts 32768 per table entry: the upper bits choose the entry and the next eight the
// fraction. Where entry k holds 32 * k, position 344064 is entry 10 and fraction 128, giving (16 +
// 320 + 16) >> 5 = 11, so halves round up.
int32_t HtCurveValueFixed(int32_t position, const HtInverseEntry inverse[256]) {
    // Curves whose top passes 255 (an end value below 100) stay on the table's last entry.
    const int32_t index = std::clamp(position >> 15, 0, 255);
    const HtInverseEntry& entry = inverse[index];
    const int32_t f = (position >> 7) & 255;
    return std::min((((f * entry.step) >> 8) + entry.value + 16) >> 5, 255);
}

void HtMakeToneIndex(HtToneIndex* index, const CmTable& table) {
    std::memset(index, 0, sizeof *index);
    const int32_t n = std::clamp(table.gridSizes[0], 0, kCmMaxGridSize);
    const uint8_t* levels = table.breakpoints[0];
    for (int32_t s = 0; s + 1 < n; ++s) {
        const int32_t low = levels[s];
        const int32_t span = levels[s + 1] - low;
        // Equal or falling breakpoints skip this loop, so span is never 0 in the division.
        for (int32_t i = low; i < levels[s + 1]; ++i) {
            index->segment[i] = s;
            // Rounded to the nearest 128th: between breakpoints 0 and 51, level 17 gives (2176 +
            // 25) / 51 = 43.
            index->fraction[i] = ((i - low) * 128 + span / 2) / span;
        }
    }
    // The top level belongs to the last segment with a full fraction rather than to a segment of
    // its own, which keeps the corner one step up inside the grid.
    if (n >= 2 && levels[n - 1] == 255) {
        index->segment[255] = n - 2;
        index->fraction[255] = 128;
    }
    index->gridSize = n;
    index->channelCount = table.channelCount;
    // Borrowed, not copied: the source grid must stay in place as long as the index is used.
    index->samples = table.grid;
}

void HtTetraInterpolate(const HtToneIndex& index, int32_t u, int32_t v, int32_t w, const int32_t forward[256],
                        const HtInverseEntry inverse[256], uint8_t* out) {
    const int32_t level[3] = {u, v, w};
    int32_t segment[3], fraction[3], axis[3] = {0, 1, 2};
    for (int32_t a = 0; a < 3; ++a) {
        segment[a] = index.segment[level[a]];
        fraction[a] = index.fraction[level[a]];
    }
    // Axes by falling fraction; an equal fraction keeps the earlier axis first.
    std::stable_sort(axis, axis + 3, [&](int32_t x, int32_t y) { return fraction[x] > fraction[y]; });
    const int32_t n = index.gridSize;
    const int32_t channels = index.channelCount;
    auto node = [&](const int32_t at[3]) {
        // The third axis varies fastest, and a node's channels lie next to each other.
        return index.samples + (static_cast<size_t>(at[0] * n + at[1]) * n + at[2]) * channels;
    };
    int32_t corner[3] = {segment[0], segment[1], segment[2]};
    const uint8_t* corners[4];
    corners[0] = node(corner);
    // Walks from the low corner of the cell to the opposite one, one axis at a time with the
    // largest fraction first, which picks the tetrahedron holding the point.
    for (int32_t k = 0; k < 3; ++k) {
        ++corner[axis[k]];
        corners[k + 1] = node(corner);
    }
    // The weights sum to 128 and none is negative thanks to the sorting: fractions 100, 60 and 20
    // give 28, 40, 40 and 20. With 256 per level in the forward table, the sum has the scale
    // HtCurveValueFixed expects.
    const int32_t weight[4] = {128 - fraction[axis[0]], fraction[axis[0]] - fraction[axis[1]],
                               fraction[axis[1]] - fraction[axis[2]], fraction[axis[2]]};
    for (int32_t ch = 0; ch < channels; ++ch) {
        int32_t sum = 0;
        for (int32_t k = 0; k < 4; ++k) sum += weight[k] * forward[corners[k][ch]];
        out[ch] = static_cast<uint8_t>(HtCurveValueFixed(sum, inverse));
    }
}

namespace {

// Replaces the grey-axis nodes from the secondary table; false when the table is unusable.
bool ApplySecondary(uint8_t* grid, const CmSecondaryTable& secondary, int32_t channels,
                    const uint8_t* levels, int32_t n, const ToneCurve& curve) {
    const int32_t entries = std::clamp(secondary.entryCount, 0, 255);
    // A last key of 255 is what ends the key search below, since no level exceeds it. The test for
    // zero entries must come before the look at the last key.
    if (secondary.kind != 8 || !secondary.values || entries == 0 || secondary.keys[entries - 1] != 255) {
        return false;
    }
    const int32_t columns = secondary.columnCount;
    const int32_t written = std::min(columns, channels);
    auto cell = [&](int32_t row, int32_t column) { return secondary.values[row * columns + column] & 0xFF; };
    for (int32_t i = 0; i < n; ++i) {
        const int32_t level = levels[i];
        int32_t j = 0;
        while (secondary.keys[j] < level) ++j;
        // The grey node has the same index on all three axes: with n = 4 and i = 2 it is node 32 +
        // 8 + 2 = 42.
        uint8_t* node = grid + (static_cast<size_t>(i) * n * n + i * n + i) * channels;
        if (secondary.keys[j] == level) {
            // An exact key is copied as stored, without a trip through the curve and its rounding.
            for (int32_t c = 0; c < written; ++c) node[c] = static_cast<uint8_t>(cell(j, c));
            continue;
        }
        // A level below the first key has no row under it: the node keeps its resampled value.
        if (j == 0) continue;
        const int32_t high = secondary.keys[j];
        const int32_t low = secondary.keys[j - 1];
        for (int32_t c = 0; c < written; ++c) {
            // The level lies strictly between the two keys here, so the divisor is at least 2. For
            // keys 20 and 40, level 25 weighs the rows 15 to 5.
            const int32_t blended =
                ((high - level) * curve.forward[cell(j - 1, c)] + (level - low) * curve.forward[cell(j, c)]) /
                (high - low);
            // The shift by 7 stands in for the weight total of 128 that the tetrahedral sum would
            // have brought.
            node[c] = static_cast<uint8_t>(HtCurveValueFixed(blended << 7, curve.inverse));
        }
    }
    return true;
}

}  // namespace

// grid must hold levelCount cubed nodes of the table's channel count. curveOut and inverseOut may
// be null.
int32_t HtResampleGrid(uint8_t* grid, const CmTable& table, const HtToneIndex& index, const uint8_t* levels,
                       int32_t levelCount, int clearSingleDots, int32_t* curveOut, HtInverseEntry* inverseOut) {
    if (table.dotGainEnd > table.dotGainStart || table.channelCount != index.channelCount) return kHtBadData;
    MemHandle handle{};
    int32_t status = kHtOk;
    auto* curve = static_cast<ToneCurve*>(HtAllocLocked(&handle, &status, sizeof(ToneCurve), 0));
    if (!curve) return status;
    if (!HtMakeToneCurve(table.dotGainStart, table.dotGainEnd, curve->forward, curve->inverse)) {
        HtFreeHandle(handle);
        return kHtBadData;
    }
    const int32_t channels = index.channelCount;
    // A negative value leaves the choice to the channel count: more than five turns the clearing
    // on. Forcing it on needs at least six channels, because channel 5 is touched.
    const bool clearOnes = clearSingleDots < 0 ? channels > 5 : clearSingleDots != 0;
    const int32_t n = levelCount;
    uint8_t* out = grid;
    for (int32_t u = 0; u < n; ++u) {
        for (int32_t v = 0; v < n; ++v) {
            for (int32_t w = 0; w < n; ++w, out += channels) {
                HtTetraInterpolate(index, levels[u], levels[v], levels[w], curve->forward, curve->inverse,
                                   out);
                if (clearOnes) {
                    for (int32_t c : {0, 2, 5}) {
                        if (out[c] == 1) out[c] = 0;
                    }
                }
            }
        }
    }
    // Runs after the cube is filled because it overwrites nodes. Its values come after the
    // clearing of ones, so a 1 from the secondary table remains.
    if (table.secondary && !ApplySecondary(grid, *table.secondary, channels, levels, n, *curve))
        status = kHtBadData;
    if (curveOut) std::memcpy(curveOut, curve->forward, sizeof curve->forward);
    if (inverseOut) std::memcpy(inverseOut, curve->inverse, sizeof curve->inverse);
    const int32_t freed = HtFreeHandle(handle);
    // An earlier failure takes precedence over the result of freeing.
    return status != kHtOk ? status : freed;
}

int32_t Ht1ResampleColourTable(Ht1Object* object, int32_t table) {
    CmTable& copy = object->tables[table];
    const int32_t n = copy.gridSizes[0];
    // The interpolation addresses the old grid with the first axis's segments on all three axes.
    if (n < 2 || n > kCmMaxGridSize || copy.gridSizes[1] != n || copy.gridSizes[2] != n || !copy.grid ||
        copy.channelCount <= 0 || copy.channelCount > kCmMaxChannels) {
        return kHtBadData;
    }
    HtToneIndex* index = &object->state->gridToneIndex;
    // Must precede the loop below, which replaces the sizes and breakpoints the index is made
    // from. The state has one index, so it is overwritten for each table.
    HtMakeToneIndex(index, copy);
    for (int32_t axis = 0; axis < 3; ++axis) {
        copy.gridSizes[axis] = 64;
        std::memcpy(copy.breakpoints[axis], kHt1GridLevels, 64);
    }
    auto* grids = static_cast<uint8_t*>(object->buffers[kHt1BufGrids].address);
    return HtResampleGrid(grids + static_cast<size_t>(table) * object->gridStride, copy, *index,
                          kHt1GridLevels);
}
