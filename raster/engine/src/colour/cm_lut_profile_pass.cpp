// The source profile's pass over the colour table: every grid point is taken as a colour of the
// profile's input space, converted through the profile grid and looked up in the table as read, the
// lookup running through the dot-gain curves so that the blend happens in printed density.

#include <algorithm>

#include "cm_lut_engine.h"
#include "engine/cm_profile.h"
#include "engine/ht_support.h"
#include "engine/status.h"

namespace {

// Rewrites a colour table in place so that its grid positions stand for the colours of a source
// profile. CmLutProfilePass chooses between the full conversion in ConvertGrid and building the
// regrid curve alone. ConvertGrid looks the converted colours up in a copy of the grid, then
// treats the neutral diagonal, the secondary table and the breakpoints, and ends with MakeCurve.
// The old breakpoints must stay until the lookups are done, because they describe the copy.
// engine->profile must be set beforehand.
constexpr int32_t kRegridPoints = 32;
constexpr int32_t kSecondaryKind = 8;

// index is the cell's upper breakpoint, so its lower corner is index - 1; low and width are in
// 16-bit units.
struct Axis16 {
    int32_t index;
    int64_t low;
    int64_t width;
};

Axis16 Locate(const uint8_t* breakpoints, int32_t count, uint32_t value) {
    // Multiplying by 257 widens 8 bits to 16, with 255 becoming 65535. For breakpoints 0, 128, 255
    // and value 40000, 128 becomes 32896, which is below the value, so j ends at 2. The limit
    // count - 1 keeps the upper corner inside the grid.
    int32_t j = 1;
    while (j < count - 1 && breakpoints[j] * 257u < value) ++j;
    return {j, breakpoints[j - 1] * 257, (breakpoints[j] - breakpoints[j - 1]) * 257};
}

// Tetrahedral interpolation of a 16-bit colour through the table, corners through the forward curve
// and the result back through the inverse table.
void InterpolateThroughCurves(const CmTable& table, const uint8_t* cells, const uint32_t in[3],
                              const CmDotGainCurves& curves, uint8_t* out) {
    Axis16 axes[3];
    for (int32_t k = 0; k < 3; ++k) axes[k] = Locate(table.breakpoints[k], table.gridSizes[k], in[k]);
    // Cells can differ in width, so offsets on the other axes are rescaled to the first axis's
    // width d: 50 in a cell of 200 becomes 25 when d is 100. Breakpoints must rise strictly, as
    // the widths are divisors.
    const int64_t d = axes[0].width;
    int64_t f[3];
    for (int32_t k = 0; k < 3; ++k) {
        const int64_t offset = std::clamp<int64_t>(in[k] - axes[k].low, 0, axes[k].width);
        f[k] = k == 0 ? offset : offset * d / axes[k].width;
    }
    const int32_t c = table.channelCount;
    const int64_t strides[3] = {static_cast<int64_t>(table.gridSizes[1]) * table.gridSizes[2] * c,
                                static_cast<int64_t>(table.gridSizes[2]) * c, c};
    int32_t order[3] = {0, 1, 2};
    // The path from the low to the high corner takes the axis with the largest offset first:
    // offsets 60, 80, 10 give the order 1, 0, 2.
    std::stable_sort(order, order + 3, [&](int32_t a, int32_t b) { return f[a] > f[b]; });
    // The weights add up to d. With d = 100 and the offsets 60, 80, 10 they are 20, 20, 50 and 10.
    const int64_t weights[4] = {d - f[order[0]], f[order[0]] - f[order[1]], f[order[1]] - f[order[2]],
                                f[order[2]]};
    int64_t offsets[4];
    offsets[0] = (axes[0].index - 1) * strides[0] + (axes[1].index - 1) * strides[1] +
                 (axes[2].index - 1) * strides[2];
    for (int32_t k = 1; k < 4; ++k) offsets[k] = offsets[k - 1] + strides[order[k - 1]];
    for (int32_t ch = 0; ch < c; ++ch) {
        int64_t sum = 0;
        for (int32_t k = 0; k < 4; ++k) sum += weights[k] * curves.forward[cells[offsets[k] + ch]];
        // The factor 8 and the shift by 3 cancel out, leaving the weighted mean rounded down: a
        // sum of 1999 with d = 100 gives 159, then 19.
        out[ch] = CmDotGainInverse(curves, static_cast<uint32_t>((sum * 8 / d) >> 3));
    }
}

// Rows of the secondary table re-sampled at the profile's neutral colour of each key.
int32_t ResampleSecondary(const CmProfile& profile, const CmDotGainCurves& curves, CmSecondaryTable* table) {
    if (table->kind != kSecondaryKind || table->scaleFlag != 1) return kHtBadData;
    const int32_t entries = table->entryCount;
    const int32_t columns = table->columnCount;
    CmWorkCopy copy;
    int32_t status = kHtOk;
    auto* old = static_cast<uint16_t*>(HtAllocLocked(&copy.handle, &status, 2 * entries * columns, 0));
    if (!old) return status;
    // Rows are overwritten one by one while later rows still interpolate between original ones, so
    // the lookups read this copy.
    std::copy_n(table->values, entries * columns, old);
    for (int32_t row = 0; row < entries; ++row) {
        uint32_t neutral[3];
        if (!CmProfileNeutral(profile, table->keys[row] * 257u, neutral)) return kHtBadData;
        int32_t j = 0;
        while (j + 2 < entries && table->keys[j + 1] * 257u < neutral[0]) ++j;
        const int64_t low = table->keys[j] * 257;
        // At least 1, so that two equal keys do not lead to a division by zero.
        const int64_t width = std::max<int64_t>((table->keys[j + 1] - table->keys[j]) * 257, 1);
        // The weight is a 16-bit fraction: with keys 0 and 128 and a neutral of 16448, half of
        // 32896, it is 32768.
        const int64_t w = std::clamp<int64_t>((neutral[0] - low) * 65536 / width, 0, 65536);
        for (int32_t col = 0; col < columns; ++col) {
            const int64_t a = curves.forward[old[j * columns + col] & 255];
            const int64_t b = curves.forward[old[(j + 1) * columns + col] & 255];
            table->values[row * columns + col] =
                CmDotGainInverse(curves, static_cast<uint32_t>((a * (65536 - w) + b * w) >> 16));
        }
    }
    return kHtOk;
}

// The regrid curve from the profile grid's breakpoints reduced to 8 bits.
int32_t MakeCurve(const CmProfile& profile, CmTable* table, bool endKnots) {
    uint8_t reduced[kCmProfileMaxPoints];
    for (int32_t i = 0; i < profile.points; ++i) {
        // The last point is forced to 255 so that the reduced list reaches the end of the range
        // whatever the profile holds there.
        reduced[i] = static_cast<uint8_t>(i == profile.points - 1 ? 255 : profile.breakpoints[0][i] >> 8);
    }
    const int32_t status = CmMakeRegridCurve(reduced, profile.points, kRegridPoints, table->curve, endKnots);
    if (status != kHtOk) return status;
    table->curveCount = kRegridPoints;
    table->curvePresent = 1;
    return kHtOk;
}

int32_t ConvertGrid(CmLutEngine* engine) {
    CmTable* table = engine->table;
    const CmProfile& profile = *engine->profile;
    if (profile.space == kCmProfileLab) return kHtBadData;
    const int32_t n = table->gridSizes[0];
    // One list of samples serves all three axes, so the grid must be a cube with no fourth axis.
    if (table->gridSizes[1] != n || table->gridSizes[2] != n || table->gridSizes[3] != 1) return kHtBadData;
    uint32_t samples[kCmMaxGridSize];
    const bool grdiSamples = profile.hasGrdi && profile.grdiMode == 1;
    // The profile's own samples replace the table's breakpoints one for one, so the counts have to
    // match.
    if (grdiSamples && profile.points != n) return kHtBadData;
    for (int32_t i = 0; i < n; ++i)
        samples[i] = grdiSamples ? profile.grdiBreakpoints[i] : table->breakpoints[0][i] * 257u;
    CmDotGainCurves curves;
    if (!CmMakeDotGainCurves(table->dotGainStart, table->dotGainEnd, table->scaleMode != 1, &curves)) {
        return kHtBadArgument;
    }
    CmWorkCopy source;
    int32_t status = CmCopyGrid(*table, &source);
    if (status != kHtOk) return status;
    uint8_t* out = table->grid;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            // The last axis runs fastest, matching the strides used in InterpolateThroughCurves,
            // so out can simply advance by one point.
            for (int32_t k = 0; k < n; ++k, out += table->channelCount) {
                const uint32_t in[3] = {samples[i], samples[j], samples[k]};
                uint32_t rgb[3];
                CmProfileTrilinear(profile, in, rgb);
                InterpolateThroughCurves(*table, source.cells, rgb, curves, out);
            }
        }
    }
    if (profile.iptg[1] == 1) {
        // One step along the diagonal moves by one on all three axes: for n = 17 that is 289 + 17
        // + 1 = 307 points, times the channel count.
        const size_t diagonal = (static_cast<size_t>(n) * n + n + 1) * table->channelCount;
        for (int32_t i = 0; i < n; ++i) {
            uint32_t rgb[3];
            if (!CmProfileNeutral(profile, samples[i], rgb)) return kHtBadData;
            InterpolateThroughCurves(*table, source.cells, rgb, curves, table->grid + i * diagonal);
        }
    }
    if (table->secondary && table->secondary->values) {
        if ((status = ResampleSecondary(profile, curves, table->secondary)) != kHtOk) return status;
    }
    // From here on the grid belongs to the profile's sample positions, so the breakpoints follow,
    // reduced to 8 bits: 32896 / 257 = 128.
    if (grdiSamples) {
        for (int32_t axis = 0; axis < 3; ++axis) {
            for (int32_t i = 0; i < n; ++i) {
                table->breakpoints[axis][i] =
                    static_cast<uint8_t>(i == n - 1 ? 255 : profile.grdiBreakpoints[i] / 257);
            }
        }
    }
    return MakeCurve(profile, table, engine->family.regridEndKnots);
}

}  // namespace

int32_t CmLutProfilePass(CmLutEngine* engine) {
    const CmProfile& profile = *engine->profile;
    CmTable* table = engine->table;
    int32_t status = kHtOk;
    // ConvertGrid builds the regrid curve itself, so the second branch serves profiles that are
    // not converted.
    if (profile.hasA2B && engine->param.inkSetType != 0) {
        status = ConvertGrid(engine);
    } else if (profile.space == kCmProfileGridOnly) {
        status = MakeCurve(profile, table, engine->family.regridEndKnots);
    }
    // Comes after the conversion, which may still re-sample the secondary table, and is skipped
    // when that failed.
    if (status == kHtOk && profile.iptg[2] == 0) CmDropSecondary(table);
    return status;
}
