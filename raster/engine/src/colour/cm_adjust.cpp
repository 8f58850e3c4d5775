// The colour adjustments composed into the lookup-table engine's grid. Curves are built once as
// 256-entry tables; the formulas are integer ones so that every platform gets the same grid.

#include "engine/cm_adjust.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/cm_table.h"
#include "engine/halftone_library.h"
#include "engine/le_fields.h"
#include "engine/status.h"

namespace {

// In hundredths, so 150 is an exponent of 1.5; it applies when the settings carry no gamma option.
constexpr int32_t kDefaultGamma = 150;

// Takes 64 bits because the cubic products are clamped before they are narrowed.
int32_t Clamp255(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255));
}

bool InAdjustRange(int32_t v) {
    return v >= -50 && v <= 50;
}

// The cubic toe t^3 x c / 6553600 and shoulder (t - 256)^3 x c / 6553600 + 256 of the curves.
int64_t Toe(int64_t t, int64_t c) {
    // 6553600 is 100 x 65536, so c is a percentage: with c = 100 the toe is t^3 / 65536.
    return t * t * t * c / 6553600;
}
int64_t Shoulder(int64_t t, int64_t c) {
    const int64_t u = t - 256;
    return u * u * u * c / 6553600 + 256;
}

void Brightness(int32_t w, int32_t t[256]) {
    if (w < 0) {
        const int64_t k = 10000 / (w + 100);
        const int64_t b = (k * 768 - 76800) / (2 * k);
        const int64_t c = k * 65536 / (3 * b * b);
        for (int32_t i = 0; i < 256; ++i) {
            t[i] = Clamp255(i < b ? Toe(t[i], c) : (k * (t[i] - 256) + 25600) / 100);
        }
    } else if (w > 0) {
        const int64_t k = 10000 / (100 - w);
        const int64_t b = ((300 - k) * 256) / (2 * k);
        const int64_t c = k * 65536 / (3 * (b - 256) * (b - 256));
        for (int32_t i = 0; i < 256; ++i) t[i] = Clamp255(i < b ? k * t[i] / 100 : Shoulder(t[i], c));
    }
}

// Works around the middle level 128. A negative c flattens the line: -50 maps 0 to 64 and 255 to
// 191. A positive c puts a steep line between a toe and a shoulder: 50 gives k = 200, e = 96 and g
// = 160, with the line running from 64 to 192 between them.
void Contrast(int32_t c, int32_t t[256]) {
    if (c < 0) {
        for (int32_t i = 0; i < 256; ++i) t[i] = Clamp255(((c + 100) * (t[i] - 128) + 12800) / 100);
    } else if (c > 0) {
        const int64_t k = 10000 / (100 - c);
        const int64_t e = (384 * k - 38400) / (2 * k);
        const int64_t g = ((k + 300) * 128) / (2 * k);
        const int64_t h = k * 65536 / (3 * e * e);
        const int64_t f = k * 65536 / (3 * (g - 256) * (g - 256));
        for (int32_t i = 0; i < 256; ++i) {
            // The part is chosen by the entry number i, while the formula works on the value the
            // entry already holds after Brightness.
            const int64_t v = i < e   ? Toe(t[i], h)
                              : i < g ? (k * (t[i] - 128) + 12800) / 100
                                      : Shoulder(t[i], f);
            t[i] = Clamp255(v);
        }
    }
}

// Rounded 5000 x ln of x as the sum over its prime factors (x below 510).
int64_t LogSum(int32_t x) {
    // Rounding is done per prime, so logarithms of products add up exactly: LogSum(4) is 2 x 3466
    // = 6932, although 5000 x ln 4 alone rounds to 6931. Composite values of p find nothing left
    // to divide, and x = 1 gives 0.
    int64_t sum = 0;
    for (int32_t p = 2; x > 1; ++p) {
        while (x % p == 0) {
            sum += std::lround(5000.0 * std::log(static_cast<double>(p)));
            x /= p;
        }
    }
    return sum;
}

// Smoothing of entries 1-253, each with its already smoothed left neighbour.
void Smooth(int32_t table[256]) {
    // Works in place from left to right. Entries 0, 254 and 255 keep their values, and a straight
    // line of slope 1 passes through unchanged.
    for (int32_t i = 1; i <= 253; ++i) table[i] = (table[i - 1] + table[i] + table[i + 1]) / 3;
}

// Finds three 256-byte curves, stored one after another for red, green and blue. A block with the
// four-letter mark holds their offset in bytes 100-103; another block starts with them directly.
// Null means that the option is not set.
const uint8_t* ToneCurve(const CmParam& settings) {
    const auto* data = static_cast<const uint8_t*>(CmGetOption(&settings, kCmOptionToneCurve));
    if (data && std::memcmp(data, "PELO", 4) == 0) data += HtReadLe32(data + 100);
    return data;
}

}  // namespace

bool CmPixelLayout(int32_t layout, int32_t positions[3], int32_t* step) {
    struct Layout {
        int32_t code, step, r, g, b;
    };
    // Each row holds the layout code, the bytes per pixel and the byte positions of red, green and
    // blue. Layouts 3 and 7 have a fourth byte, first or last, that no position names.
    static constexpr Layout kLayouts[] = {{1, 3, 0, 1, 2}, {2, 3, 2, 1, 0}, {3, 4, 1, 2, 3}, {7, 4, 0, 1, 2}};
    for (const Layout& l : kLayouts) {
        if (l.code != layout) continue;
        positions[0] = l.r;
        positions[1] = l.g;
        positions[2] = l.b;
        *step = l.step;
        return true;
    }
    return false;
}

void CmBrightnessCurve(int32_t brightness, int32_t curve[256]) {
    Brightness(brightness, curve);
}

void CmContrastCurve(int32_t contrast, int32_t curve[256]) {
    Contrast(contrast, curve);
}

void CmSmoothCurve(int32_t curve[256]) {
    Smooth(curve);
}

// Finds the level nearest to 255 x (i / 255)^(ratio / 100) by comparing scaled logarithms, which
// turns the power into a multiplication. The candidates d count half levels and are odd, so d / 2
// rounds to the nearest level. For i = 128 and ratio 100, d = 255 is still too low and 257 is the
// first above, which gives 128 again.
int32_t CmGammaLevel(int32_t i, int32_t ratio) {
    if (i <= 0) return 0;
    if (i >= 255) return 255;
    const int64_t q = static_cast<int64_t>(ratio) * 2048 / 100;
    const int64_t right = LogSum(i) * q;
    auto above = [&](int32_t d) { return LogSum(d) * 2048 + q * 27706 - 63855256 > right; };
    if (above(1)) return 0;
    for (int32_t d = 3; d < 511; d += 2) {
        if (above(d)) return std::min(d / 2, 255);
    }
    return 255;
}

int32_t CmAdjustNew(const CmParam& settings, int32_t mode, int32_t layout, int32_t tableGamma,
                    CmAdjust* record, bool* toneCurvePresent) {
    const int32_t values[6] = {settings.brightness, settings.contrast,    settings.saturation,
                               settings.redAdjust,  settings.greenAdjust, settings.blueAdjust};
    // The checks run in a fixed order and each has its own status: parameters first, then mode and
    // gamma, then the pixel layout. The record is cleared before the layout check, so an unknown
    // layout leaves it empty.
    if (settings.reserved != 0 || !std::all_of(values, values + 6, InAdjustRange)) return kHtBadParamRecord;
    const auto* gammaOption = static_cast<const int32_t*>(CmGetOption(&settings, kCmOptionGamma));
    const int32_t gamma = gammaOption ? *gammaOption : kDefaultGamma;
    if (mode < 0 || mode > 3 || gamma < 100 || gamma > 300) return kHtNoColourTable;
    *record = CmAdjust{};
    if (!CmPixelLayout(layout, record->positions, &record->step)) return kHtReservedNotZero;
    record->layout = layout;
    record->lead = settings.reserved;
    record->saturation = settings.saturation;
    record->mode = mode;

    int32_t t[256];
    for (int32_t i = 0; i < 256; ++i) t[i] = i;
    // Contrast works on the result of Brightness, so swapping the two calls would change the
    // curves.
    Brightness(settings.brightness, t);
    Contrast(settings.contrast, t);
    int32_t offset[256] = {};
    // The gamma correction is kept as a difference from the unchanged level, so it can be added to
    // the adjusted curve. A setting of 150 over a table gamma of 100 gives ratio 150; equal
    // gammas, or a table gamma of 0 or less, add nothing.
    if (tableGamma > 0 && gamma != tableGamma) {
        for (int32_t i = 0; i < 256; ++i) offset[i] = CmGammaLevel(i, gamma * 100 / tableGamma) - i;
    }
    int32_t* tables[3] = {record->red, record->green, record->blue};
    const int32_t strengths[3] = {settings.redAdjust, settings.greenAdjust, settings.blueAdjust};
    for (int32_t c = 0; c < 3; ++c) {
        // Clamping comes before smoothing; averages of values in 0-255 stay there, so the result
        // can index the tone curve below.
        for (int32_t i = 0; i < 256; ++i) tables[c][i] = Clamp255(t[i] + strengths[c] + offset[i]);
        Smooth(tables[c]);
    }
    const uint8_t* curve = ToneCurve(settings);
    if (toneCurvePresent) *toneCurvePresent = curve != nullptr;
    if (curve) {
        for (int32_t c = 0; c < 3; ++c) {
            // The tone curve is looked up last, so its own steps are not smoothed.
            for (int32_t i = 0; i < 256; ++i) tables[c][i] = curve[256 * c + tables[c][i]];
        }
    }
    return kHtOk;
}

// Moves the two larger components away from the smallest, or towards it when s is negative, and
// leaves the smallest alone. With s = 50, (100, 120, 200) becomes (100, 130, 250). A tie for the
// smallest goes to red, then green. Greys have no spread to change.
void CmSaturate(int32_t s, int32_t* r, int32_t* g, int32_t* b) {
    if (s == 0 || (*r == *g && *g == *b)) return;
    auto stretch = [](int32_t v, int32_t base, int32_t k) {
        return std::min(255, (v - base) * k / 100 + base);
    };
    if (*r <= *g && *r <= *b) {
        *g = stretch(*g, *r, s + 100);
        *b = stretch(*b, *r, s + 100);
    } else if (*g < *r && *g <= *b) {
        *r = stretch(*r, *g, s + 100);
        *b = stretch(*b, *g, s + 100);
    } else {
        // When blue is the smallest, the strength counts for 80 percent: s = 50 stretches by 140
        // percent instead of 150.
        const int32_t k = 100 + 80 * s / 100;
        *r = stretch(*r, *b, k);
        *g = stretch(*g, *b, k);
    }
}

void CmAdjustSaturation(const CmAdjust& record, int32_t count, const uint8_t* in, uint8_t* out) {
    const int32_t* p = record.positions;
    for (int32_t i = 0; i < count; ++i, in += record.step, out += record.step) {
        // The three components are read before any is written, so in and out may be the same
        // buffer. The fourth byte of a four-byte pixel is not copied.
        int32_t r = in[p[0]], g = in[p[1]], b = in[p[2]];
        CmSaturate(record.saturation, &r, &g, &b);
        out[p[0]] = static_cast<uint8_t>(record.red[r]);
        out[p[1]] = static_cast<uint8_t>(record.green[g]);
        out[p[2]] = static_cast<uint8_t>(record.blue[b]);
    }
}

// Prepares CmMatrixApply: a table from device levels to linear ones, the product of the two
// matrices, and a 512-step table back to device levels. A blockGamma of 0 or less makes the last
// one a straight line.
void CmMatrixSetup(const int32_t table[9], const int32_t block[9], int32_t tableGamma, int32_t blockGamma,
                   CmMatrixBlock* matrix) {
    for (int32_t j = 0; j < 256; ++j) {
        matrix->linear[j] =
            static_cast<uint8_t>(std::floor(255.0 * std::pow(j / 255.0, tableGamma / 100.0) + 0.5));
    }
    for (int32_t i = 0; i < 512; ++i) {
        const double exponent = blockGamma > 0 ? 100.0 / blockGamma : 1.0;
        matrix->output[i] = static_cast<uint16_t>(std::floor(511.0 * std::pow(i / 511.0, exponent) + 0.5));
    }
    for (int32_t r = 0; r < 3; ++r) {
        int32_t sum = 0;
        for (int32_t c = 0; c < 3; ++c) {
            int64_t v = 0;
            for (int32_t k = 0; k < 3; ++k) v += static_cast<int64_t>(table[3 * r + k]) * block[3 * k + c];
            matrix->rows[r][c] = static_cast<int32_t>(v >> 14);
            sum += matrix->rows[r][c];
        }
        // Spreads what the row lacks of 4096 evenly over its entries, so equal linear inputs give
        // nearly equal outputs and greys stay neutral. A row sum of 4090 adds 2 to each entry; a
        // remainder of one third can leave the sum off by 1.
        const double d = (4096 - sum) / 3.0;
        const int32_t share = static_cast<int32_t>(d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5));
        for (int32_t c = 0; c < 3; ++c) matrix->rows[r][c] += share;
    }
}

void CmMatrixApply(const CmMatrixBlock& matrix, int32_t* r, int32_t* g, int32_t* b) {
    const int64_t in[3] = {matrix.linear[*r], matrix.linear[*g], matrix.linear[*b]};
    int32_t* out[3] = {r, g, b};
    int32_t result[3];
    for (int32_t c = 0; c < 3; ++c) {
        const int64_t x = matrix.rows[c][0] * in[0] + matrix.rows[c][1] * in[1] + matrix.rows[c][2] * in[2];
        // White with a row sum of 4096 gives 255 x 4096 = 1044480, just below 2^20, and index 510;
        // halving the 511-scale output brings it back to 255. Values outside the range take the
        // end entries.
        const int32_t index = x < 0 ? 0 : x < (1 << 20) ? static_cast<int32_t>(x >> 11) : 511;
        result[c] = matrix.output[index] >> 1;
    }
    for (int32_t c = 0; c < 3; ++c) *out[c] = result[c];
}

namespace {

// Index of the strict maximum or minimum of three values, -1 when there is none.
int32_t StrictIndex(const int32_t v[3], bool maximum) {
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t a = v[(i + 1) % 3];
        const int32_t b = v[(i + 2) % 3];
        if (maximum ? (v[i] > a && v[i] > b) : (v[i] < a && v[i] < b)) return i;
    }
    return -1;
}

}  // namespace

// Takes a percentage of the lead of the largest component over the second largest; the percentage
// is that of the leading component. With 50, (200, 120, 80) becomes (160, 120, 80). A tie for the
// largest changes nothing.
void CmAdjustMaxExcess(int32_t v[3], const int32_t percent[3]) {
    const int32_t i = StrictIndex(v, true);
    if (i < 0) return;
    const int32_t others = std::max(v[(i + 1) % 3], v[(i + 2) % 3]);
    v[i] = std::max(0, v[i] - (v[i] - others) * percent[i] / 100);
}

// Lowers the two larger components by a share of the gap between the smallest and the middle one.
// With 50, (40, 100, 140) has a gap of 60 and becomes (40, 70, 110).
void CmAdjustMinExcess(int32_t v[3], const int32_t percent[3]) {
    const int32_t i = StrictIndex(v, false);
    if (i < 0) return;
    const int32_t a = (i + 1) % 3;
    const int32_t b = (i + 2) % 3;
    const int32_t loss = (std::min(v[a], v[b]) - v[i]) * percent[i] / 100;
    v[a] = std::max(0, v[a] - loss);
    v[b] = std::max(0, v[b] - loss);
    v[i] = std::max(0, v[i]);
}

void CmAdjustShift(int32_t v[3], const int32_t percent[3]) {
    const int32_t i = StrictIndex(v, false);
    if (i >= 0) {
        // x: a, z gains (a < 0) or y loses; y: b, x gains or z loses; z: c, y gains or x loses.
        static constexpr int32_t kGainer[3] = {2, 0, 1};
        static constexpr int32_t kLoser[3] = {1, 2, 0};
        const int32_t p = percent[i];
        const int32_t gap = std::min(v[(i + 1) % 3], v[(i + 2) % 3]) - v[i];
        // Rounds half away from zero and keeps the sign of p: a gap of 60 gives 15 for 25 percent
        // and -15 for -25 percent. Adding it in the first branch therefore lowers a component, as
        // subtracting it does in the second.
        const int32_t g = (gap * p + (p < 0 ? -50 : 50)) / 100;
        if (p < 0) {
            v[kGainer[i]] += g;
        } else {
            v[kLoser[i]] -= g;
        }
    }
    // Runs even without a strict minimum, so the values leave here within 0-255.
    for (int32_t k = 0; k < 3; ++k) v[k] = std::clamp(v[k], 0, 255);
}

// Splits each component into the part shared by all three, m, and the rest. The shared part is
// scaled by curve[v] / v and the rest is kept. With m = 100, v = 200 and curve[200] = 160 the
// result is 80 + 100 = 180. Zero is skipped because v is the divisor, and the inputs must be in
// 0-255 to index the curve.
void CmAdjustCurveBlend(int32_t v[3], const uint8_t curve[256]) {
    const int32_t m = std::min({v[0], v[1], v[2]});
    for (int32_t k = 0; k < 3; ++k) {
        if (v[k] != 0) v[k] = (m * curve[v[k]] + (v[k] - m) * v[k] + v[k] / 2) / v[k];
    }
}
