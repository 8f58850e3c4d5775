// Pipeline B's colour adjustments: the colour-control pass, brightness, contrast, balance, gamma and
// saturation composed into the table by resampling it at moved positions, the neutral-axis table
// resampled through the same tone curve, and the final scale. The tone curves are the engine core's.

#include <algorithm>
#include <cstdlib>

#include "engine/cm_adjust.h"
#include "engine/cm_interp.h"
#include "fe_engine/pb_colour.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Adjusts a three-input colour table by rebuilding it: each grid point is moved through the
// settings and the old table is read at the moved position. PipelineBColourAdjust runs the rebuild
// and then the scale. Within the rebuild the control pass comes first, because its chroma also
// feeds the saturation of the second pass, and the grey table follows with curves of its own. Each
// pass swaps the buffer held by the PipelineBColour, so a pointer to the old table is stale
// afterwards.
constexpr int32_t kDefaultGammaTarget = 150;
constexpr int32_t kMaxSaturation = 50;

bool InRange(int32_t v) {
    return v >= -50 && v <= 50;
}

int32_t Clamp255(int32_t v) {
    return std::clamp(v, 0, 255);
}

enum class ResampleMode { kAdjust, kControl };

struct ResampleInputs {
    ResampleMode mode;
    int32_t saturation;
    const int32_t (*curves)[256];
    const PipelineBColourControl* control;
    int32_t modeFlag;
};

// The corrections work on 255 minus the position, each on the result of the one before. They can
// leave 0..255, so the clamp has to come before the position is used for interpolation.
void ColourControlPoint(const PipelineBColourControl& control, int32_t* X, int32_t* Y, int32_t* Z) {
    int32_t v[3] = {255 - *X, 255 - *Y, 255 - *Z};
    if (control.greyBalancePresent) ColourGreyBalance(v, control.greyBalance);
    ColourDensity(v, control.density);
    ColourHue(v, control.hue);
    *X = 255 - Clamp255(v[0]);
    *Y = 255 - Clamp255(v[1]);
    *Z = 255 - Clamp255(v[2]);
}

// Samples the old table at a moved position for every grid point and writes the new table.
void PipelineBTableResample(uint8_t* fresh, const PipelineBColour& colour, const ResampleInputs& in) {
    const int32_t g1 = colour.grid[0], g2 = colour.grid[1], g3 = colour.grid[2];
    const CmGridView view{
        colour.table, {g1, g2, g3, 1}, {colour.axes[0], colour.axes[1], colour.axes[2]}, colour.outputs};
    const int32_t last = g1 * g2 * g3 - 1;
    int32_t point = 0;
    for (int32_t x = 0; x < g1; ++x) {
        for (int32_t y = 0; y < g2; ++y) {
            for (int32_t z = 0; z < g3; ++z, ++point) {
                int32_t X = colour.axes[0][x], Y = colour.axes[1][y], Z = colour.axes[2][z];
                // The first and last points are read at their own positions, so the settings don't
                // shift the two ends of the table.
                if (in.mode == ResampleMode::kAdjust && point != 0 && point != last) {
                    ColourSaturate(&X, &Y, &Z, in.saturation);
                    X = in.curves[0][X];
                    Y = in.curves[1][Y];
                    Z = in.curves[2][Z];
                } else if (in.mode == ResampleMode::kControl && in.modeFlag == 0) {
                    ColourControlPoint(*in.control, &X, &Y, &Z);
                }
                CmTetraInterpolate(view, X, Y, Z, fresh + point * colour.outputs);
            }
        }
    }
    const PipelineBColourControl* control = in.control;
    if (in.mode == ResampleMode::kControl && control && control->greyDiagonal && control->tableMode == 1) {
        // Distance from (i, i, i) to the next diagonal point for axes of one length: 17 points and
        // 4 outputs give (17 * 18 + 1) * 4 = 1228.
        const int32_t step = (g1 * (g1 + 1) + 1) * colour.outputs;
        for (int32_t i = 0; i < g1; ++i) {
            for (int32_t o = 0; o < colour.outputs; ++o) {
                fresh[step * i + o] = control->greyDiagonal[i * colour.outputs + o];
            }
        }
    }
}

// The old table is the source for every point, so it is freed only once the new one is full, and a
// failed allocation leaves it in place.
int32_t Resample(PipelineBColour* colour, const ResampleInputs& in, EnginePool* pool) {
    const int32_t bytes = colour->grid[0] * colour->grid[1] * colour->grid[2] * colour->outputs;
    int32_t err = kFeOk;
    auto* fresh = EnginePoolNewArray<uint8_t>(pool, bytes, &err);
    if (!fresh) return err;
    PipelineBTableResample(fresh, *colour, in);
    EnginePoolFree(pool, colour->table);
    colour->table = fresh;
    return kFeOk;
}

// Brightness, contrast, then balance and gamma per channel, then the smoothing.
void PipelineBColourCurves(const ColourSlot& slot, const int32_t balance[3], int32_t target,
                           int32_t tableGamma, int32_t curves[3][256]) {
    int32_t base[256];
    for (int32_t i = 0; i < 256; ++i) base[i] = i;
    CmBrightnessCurve(slot.brightness, base);
    CmContrastCurve(slot.contrast, base);
    for (int32_t k = 0; k < 3; ++k) std::copy(base, base + 256, curves[k]);
    ToneBalanceGamma(curves, balance, target, tableGamma);
    for (int32_t k = 0; k < 3; ++k) CmSmoothCurve(curves[k]);
}

// Interpolates linearly between the stored positions around the target: with positions 32 and 48,
// values 100 and 200 and target 36 the result is (100 * 12 + 4 * 200) / 16 = 125. The curve
// doesn't move the two end points.
void PipelineBGreyResample(PipelineBGreyTable* grey, const int32_t curve[256]) {
    const int32_t n = grey->points, v = grey->perPoint;
    const uint8_t* p = grey->positions;
    // Every point reads the old rows, so the new rows go to a copy first.
    int32_t fresh[kGreyMaxPoints * kGreyMaxValues];
    for (int32_t i = 0; i < n; ++i) {
        const int32_t target = (i == 0 || i == n - 1) ? p[i] : curve[p[i]];
        int32_t j = 1;
        while (j < n - 1 && p[j] < target) ++j;
        // Equal neighbouring positions give a width of zero, and the upper value is then taken
        // instead of dividing.
        const int32_t width = p[j] - p[j - 1];
        for (int32_t k = 0; k < v; ++k) {
            const int32_t lower = grey->values[(j - 1) * v + k], upper = grey->values[j * v + k];
            fresh[i * v + k] =
                width > 0 ? (lower * (p[j] - target) + (target - p[j - 1]) * upper) / width : upper;
        }
    }
    std::copy(fresh, fresh + n * v, grey->values);
}

int32_t GammaTarget(const ColourSlot& slot) {
    return slot.gammaTarget == -1 ? kDefaultGammaTarget : slot.gammaTarget;
}

int32_t PipelineBColourRebuild(ColourSlot* slot, PipelineBColour* colour, EnginePool* pool) {
    int32_t saturation = slot->saturation;
    if (slot->controlMode == 2) {
        if (!slot->control) return kFeMissing;
        const ResampleInputs in{ResampleMode::kControl, 0, nullptr, slot->control, slot->modeFlag};
        if (const int32_t status = Resample(colour, in, pool)) return status;
        // Only the upper end is capped: 40 plus a chroma of 20 gives 50, while -40 plus -20 stays
        // -60 and fails the range check below.
        if (slot->modeFlag == 0) saturation = std::min(saturation + slot->control->chroma, kMaxSaturation);
    }
    const int32_t target = GammaTarget(*slot);
    const int32_t values[6] = {slot->brightness, slot->contrast,   saturation,
                               slot->balance[0], slot->balance[1], slot->balance[2]};
    if (!std::all_of(values, values + 6, InRange) || target < 50 || target > 300) return kFeBadParams;
    int32_t curves[3][256];
    PipelineBColourCurves(*slot, slot->balance, target, colour->gamma, curves);
    const ResampleInputs in{ResampleMode::kAdjust, saturation, curves, nullptr, slot->modeFlag};
    if (const int32_t status = Resample(colour, in, pool)) return status;

    PipelineBGreyTable* grey = colour->grey;
    if (!grey) return kFeOk;
    // A single curve serves the whole grey table, so any nonzero balance drops it. The values are
    // freed before the record that points to them, and the null makes the scale step skip the
    // table.
    if (slot->controlMode == 4 || slot->balance[0] || slot->balance[1] || slot->balance[2]) {
        EnginePoolFree(pool, grey->values);
        EnginePoolFree(pool, grey);
        colour->grey = nullptr;
        return kFeOk;
    }
    const int32_t none[3] = {0, 0, 0};
    PipelineBColourCurves(*slot, none, target, grey->gamma, curves);
    PipelineBGreyResample(grey, curves[0]);
    return kFeOk;
}

}  // namespace

int32_t ToneGammaMap(int32_t percent, int32_t i) {
    return CmGammaLevel(i, percent);
}

// The gamma adds what the map changes at level i; the curve value itself isn't mapped. Target 180
// over a table gamma of 150 maps with 120 percent, and a table gamma of 0 adds nothing.
void ToneBalanceGamma(int32_t curves[3][256], const int32_t balance[3], int32_t target, int32_t tableGamma) {
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t delta =
            (tableGamma > 0 && target != tableGamma) ? ToneGammaMap(target * 100 / tableGamma, i) - i : 0;
        for (int32_t k = 0; k < 3; ++k) curves[k][i] = Clamp255(curves[k][i] + balance[k] + delta);
    }
}

void ColourSaturate(int32_t* x, int32_t* y, int32_t* z, int32_t saturation) {
    CmSaturate(saturation, x, y, z);
}

// The curve's value counts by the share g / v[k], and the part above g is kept: g = 100, v[k] =
// 200 and curve[200] = 180 give (18000 + 20000 + 100) / 200 = 190. A zero channel is skipped, as
// it would be the divisor.
void ColourGreyBalance(int32_t v[3], const uint8_t curve[256]) {
    const int32_t g = std::min({v[0], v[1], v[2]});
    for (int32_t k = 0; k < 3; ++k) {
        if (v[k] != 0) v[k] = (g * curve[Clamp255(v[k])] + v[k] * (v[k] - g) + v[k] / 2) / v[k];
    }
}

// A tie for the largest channel changes nothing. {200, 150, 100} with density[0] = 20 lowers the
// first by 20 * 50 / 100 to 190.
void ColourDensity(int32_t v[3], const int32_t density[3]) {
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t a = v[(k + 1) % 3], b = v[(k + 2) % 3];
        if (v[k] > a && v[k] > b) {
            v[k] = std::max(0, v[k] - density[k] * (v[k] - std::max(a, b)) / 100);
            // Without this return a strong reduction could make another channel the largest and
            // reduce that one too.
            return;
        }
    }
}

// The single smallest channel picks the entry, and its distance to the middle one sets the amount:
// {20, 100, 180} with hue[0] = -25 gives (25 * 80 + 50) / 100 = 20 and takes channel 2 to 160.
void ColourHue(int32_t v[3], const int32_t hue[3]) {
    // Per smallest channel: the channel lowered for a negative hue value, and for a positive one.
    static constexpr int32_t kLowered[3][2] = {{2, 1}, {0, 2}, {1, 0}};
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t a = v[(k + 1) % 3], b = v[(k + 2) % 3];
        if (v[k] < a && v[k] < b) {
            const int32_t r = std::min(a, b) - v[k];
            const int32_t amount = (std::abs(hue[k]) * r + 50) / 100;
            v[kLowered[k][hue[k] < 0 ? 0 : 1]] -= amount;
            return;
        }
    }
}

int32_t PipelineBColourScale(PipelineBColour* colour, int32_t scale) {
    if (scale == -1 || scale == 1024) return kFeOk;
    if (colour->encoding != 0 && colour->encoding != 1) return kFeBadTagData;
    // 1024 stands for a factor of one. A scale of 512 turns 201 into (102912 + 512) >> 10 = 101,
    // and the 64-bit product keeps a large scale from overflowing.
    auto scaled = [scale](int32_t v, int32_t top) {
        return std::clamp((static_cast<int64_t>(scale) * v + 512) >> 10, int64_t{0}, int64_t{top});
    };
    PipelineBGreyTable* grey = colour->grey;
    int32_t greyTop = 0;
    if (grey) {
        // Both encodings are checked before the first write, so a refused call leaves neither
        // table partly scaled.
        if (grey->encoding != 0 && grey->encoding != 1) return kFeBadTagData;
        greyTop = grey->encoding == 1 ? 255 : 4079;
    }
    const int32_t bytes =
        colour->grid[0] * colour->grid[1] * colour->grid[2] * colour->grid4 * colour->outputs;
    for (int32_t i = 0; i < bytes; ++i)
        colour->table[i] = static_cast<uint8_t>(scaled(colour->table[i], 255));
    if (grey) {
        for (int32_t i = 0; i < grey->points * grey->perPoint; ++i) {
            grey->values[i] = static_cast<int32_t>(scaled(grey->values[i], greyTop));
        }
    }
    return kFeOk;
}

int32_t PipelineBColourAdjust(PipelineBColour* colour, ColourSlot* slot, int32_t scale, int32_t value,
                              EnginePool* pool) {
    if (!colour || !slot) return kFeMissing;
    if (colour->inputs == 4) {
        colour->keptScale = scale;
        colour->value = value;
        return kFeOk;
    }
    if (colour->inputs != 3) return kFeBadTagData;
    if (const int32_t status = PipelineBColourRebuild(slot, colour, pool)) return status;
    if (const int32_t status = PipelineBColourScale(colour, scale)) return status;
    colour->value = value;
    return kFeOk;
}

}  // namespace familye
