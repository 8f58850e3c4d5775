// Source profiles: big-endian header and tag table, the lookup-table grid of the A2B tag of the
// rendering intent, and the private tags "iptg" (pass options) and "grdi" (grid breakpoints).

#include "engine/cm_profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ht_support.h"
#include "engine/status.h"

namespace {

// Turns a colour profile into a grid of 16-bit values with breakpoints per axis, interpolates in
// that grid, and builds dot gain and regrid curves. CmLutReadProfileHeader walks the tag table
// first, then hands the offsets it kept to ReadLutTag and ReadGrdi, in that order, because the
// second checks its point count against the first. CmProfileTrilinear and CmProfileNeutral read
// the filled profile through Locate16 and rely on strictly rising breakpoints. The grid belongs to
// the profile until CmProfileFree. The curve functions stand apart and fill arrays of their
// caller.
uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

struct Reader {
    const uint8_t* data;
    size_t size;  // the smaller of the block's length and the profile's own size
    // Subtracting after the first test keeps the sum from wrapping: with size 8 and offset 10 the
    // first test already fails, so size - offset is not formed.
    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
};

// The even breakpoints of a grid of g points: i x 65536 / (g - 1), the last 65535.
void EvenBreakpoints(int32_t g, uint16_t* out) {
    // The last point is set by hand because 65536 would wrap to 0 in 16 bits. With g = 17 the step
    // is 4096, and point 15 is 61440.
    for (int32_t i = 0; i < g; ++i) out[i] = static_cast<uint16_t>(i == g - 1 ? 65535 : i * 65536 / (g - 1));
}

int32_t ReadLutTag(const Reader& r, size_t at, CmProfile* profile) {
    if (!r.Has(at, 52)) return kHtBadData;
    const bool eightBit = std::memcmp(r.data + at, "mft1", 4) == 0;
    if (!eightBit && std::memcmp(r.data + at, "mft2", 4) != 0) return kHtBadData;
    const int32_t g = r.data[at + 10];
    if (r.data[at + 8] != 3 || r.data[at + 9] != 3 || g < 2 || g > kCmProfileMaxPoints) return kHtBadData;
    const size_t values = static_cast<size_t>(g) * g * g * 3;
    // The grid follows the input tables, which are skipped here: 48 + 3 x 256 bytes for "mft1",
    // and 52 bytes plus three tables of 16-bit entries for "mft2", hence 6 bytes per entry counted
    // at offset 48.
    const size_t from = eightBit ? at + 816 : at + 52 + 6 * static_cast<size_t>(Be16(r.data + at + 48));
    if (!r.Has(from, values * (eightBit ? 1 : 2))) return kHtBadData;
    int32_t status = kHtOk;
    HtFreeHandle(profile->gridHandle);
    profile->grid = static_cast<uint16_t*>(
        HtAllocLocked(&profile->gridHandle, &status, static_cast<int32_t>(2 * values), 0));
    if (!profile->grid) return status;
    for (size_t i = 0; i < values; ++i) {
        // Multiplying by 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 128
        // becomes 32896.
        profile->grid[i] =
            eightBit ? static_cast<uint16_t>(r.data[from + i] * 257) : Be16(r.data + from + 2 * i);
    }
    profile->points = g;
    // Even spacing is the starting point; a "grdi" tag replaces it later.
    for (int32_t axis = 0; axis < 3; ++axis) EvenBreakpoints(g, profile->breakpoints[axis]);
    profile->hasA2B = 1;
    return kHtOk;
}

// Fills the profile as it goes, so on failure it is half written; the caller then frees the grid
// and returns the error.
int32_t ReadGrdi(const Reader& r, size_t at, CmProfile* profile) {
    if (!r.Has(at, 14)) return kHtBadData;
    const int32_t mode = Be16(r.data + at + 8);
    const int32_t scale = Be16(r.data + at + 10);
    const int32_t g = Be16(r.data + at + 12);
    if (mode > 1 || (scale != 255 && scale != 65535) || g < 2 || g > kCmProfileMaxPoints ||
        !r.Has(at + 14, 2 * static_cast<size_t>(g))) {
        return kHtBadData;
    }
    profile->hasGrdi = 1;
    profile->grdiMode = mode;
    profile->points = profile->hasA2B ? profile->points : g;
    // With a lookup table present, the breakpoints must number the same as its grid points, or
    // nodes and breakpoints would no longer pair up.
    if (profile->hasA2B && g != profile->points) return kHtBadData;
    for (int32_t i = 0; i < g; ++i) {
        const uint32_t v = Be16(r.data + at + 14 + 2 * static_cast<size_t>(i));
        // At scale 255 a value above 255 is held at 65535. Two such values in a row are then equal
        // and fail the test below.
        profile->grdiBreakpoints[i] =
            static_cast<uint16_t>(scale == 255 ? std::min<uint32_t>(v * 257, 65535) : v);
        // Breakpoints rise strictly: every interval between them has a width to divide by.
        if (i > 0 && profile->grdiBreakpoints[i] <= profile->grdiBreakpoints[i - 1]) return kHtBadData;
    }
    return kHtOk;
}

// The weight runs from 0 to 65536. For 16-bit inputs the sum stays within 65535 x 65536, which
// fits in 32 bits; the shift drops the fraction.
uint32_t Lerp16(uint32_t low, uint32_t high, uint32_t weightHigh) {
    return (low * (65536 - weightHigh) + high * weightHigh) >> 16;
}

struct Interval {
    int32_t index;  // upper node
    uint32_t low;
    uint32_t width;
};

// The index stays within 1 to count - 1, so index - 1 is also a node. A value on a breakpoint
// belongs to the interval below it: with 0, 32768, 65535 the value 32768 gives index 1 and width
// 32768. Values past the end get the last interval.
Interval Locate16(const uint16_t* breakpoints, int32_t count, uint32_t value) {
    int32_t j = 1;
    while (j < count - 1 && breakpoints[j] < value) ++j;
    return {j, breakpoints[j - 1], static_cast<uint32_t>(breakpoints[j] - breakpoints[j - 1])};
}

}  // namespace

int32_t CmLutReadProfileHeader(const uint8_t* block, size_t length, CmProfile* profile) {
    // The old grid is released before the reset wipes its handle, so the profile passed in must
    // already be initialised, not raw memory.
    CmProfileFree(profile);
    *profile = CmProfile{};
    profile->iptg[2] = 1;
    if (!block || length < 132) return kHtBadData;
    const uint32_t size = Be32(block);
    // Limits reads to the bytes present even when the header claims a larger size, or to the
    // claimed size when the block is longer.
    const Reader r{block, std::min<size_t>(length, size)};
    int32_t space = 0;
    if (size <= 131 || std::memcmp(block + 16, "RGB ", 4) != 0 || std::memcmp(block + 36, "acsp", 4) != 0) {
        return kHtBadData;
    }
    if (std::memcmp(block + 20, "RGB ", 4) == 0) {
        space = kCmProfileRgb;
    } else if (std::memcmp(block + 20, "Lab ", 4) == 0) {
        space = kCmProfileLab;
    } else {
        return kHtBadData;
    }
    const uint32_t intent = Be32(block + 64);
    const uint32_t count = Be32(block + 128);
    if (count == 0 || !r.Has(132, static_cast<size_t>(count) * 12)) return kHtBadData;
    size_t a2b = 0, iptg = 0, grdi = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = block + 132 + 12 * static_cast<size_t>(i);
        const uint32_t offset = Be32(entry + 4);
        if (offset > size) return kHtBadData;
        // Offset 0 doubles as "not found", and of repeated tags the last one counts. The remainder
        // lets an intent of 256 match "A2B0"; the intent > 9 test below refuses it.
        if (std::memcmp(entry, "A2B", 3) == 0 && entry[3] == '0' + intent % 256) a2b = offset;
        if (std::memcmp(entry, "iptg", 4) == 0) iptg = offset;
        if (std::memcmp(entry, "grdi", 4) == 0) grdi = offset;
    }
    if (!a2b && !grdi) return kHtBadData;
    int32_t status = kHtOk;
    if (a2b && (intent > 9 || (status = ReadLutTag(r, a2b, profile)) != kHtOk)) {
        CmProfileFree(profile);
        return intent > 9 ? kHtBadData : status;
    }
    if (iptg) {
        if (!r.Has(iptg, 14)) status = kHtBadData;
        // Without this tag the three options keep the values set at the start: the defaults, with
        // 1 for the third.
        for (int32_t k = 0; k < 3 && status == kHtOk; ++k) profile->iptg[k] = Be16(block + iptg + 8 + 2 * k);
    }
    if (status == kHtOk && grdi) status = ReadGrdi(r, grdi, profile);
    if (status != kHtOk) {
        CmProfileFree(profile);
        return status;
    }
    // The colour space from the header counts only when there is a grid to produce it. A profile
    // with breakpoints alone is marked as such, and CmProfileNeutral then declines it.
    profile->space = profile->hasA2B ? space : kCmProfileGridOnly;
    if (profile->hasGrdi) {
        for (int32_t axis = 0; axis < 3; ++axis) {
            std::copy_n(profile->grdiBreakpoints, profile->points, profile->breakpoints[axis]);
        }
    }
    return kHtOk;
}

// Clears the handle and the pointer together so that no stale grid address remains; the point
// count and breakpoints stay as they were.
void CmProfileFree(CmProfile* profile) {
    HtFreeHandle(profile->gridHandle);
    profile->gridHandle = MemHandle{};
    profile->grid = nullptr;
}

// Adds up the eight corners of the cell around the input. The corner weights total the product of
// the three widths, so one division at the end gives the average, without rounding per axis.
void CmProfileTrilinear(const CmProfile& p, const uint32_t in[3], uint32_t out[3]) {
    Interval axes[3];
    for (int32_t k = 0; k < 3; ++k) axes[k] = Locate16(p.breakpoints[k], p.points, in[k]);
    const size_t g = static_cast<size_t>(p.points);
    // Exact rational weights: numerator (v - low) of denominator width per axis.
    unsigned __int128 sums[3] = {0, 0, 0};
    uint32_t largest[3] = {0, 0, 0};
    for (int32_t corner = 0; corner < 8; ++corner) {
        unsigned __int128 weight = 1;
        size_t index = 0;
        for (int32_t k = 0; k < 3; ++k) {
            const bool high = (corner >> (2 - k)) & 1;
            // The inner minimum keeps the unsigned difference from wrapping below the first
            // breakpoint, and the outer one holds values beyond the last at the edge of the grid.
            const uint32_t f = std::min(in[k] - std::min(in[k], axes[k].low), axes[k].width);
            weight *= high ? f : axes[k].width - f;
            // The first axis varies slowest: nodes are numbered (i0 x g + i1) x g + i2, with three
            // values each.
            index = index * g + static_cast<size_t>(axes[k].index - (high ? 0 : 1));
        }
        for (int32_t c = 0; c < 3; ++c) {
            const uint32_t v = p.grid[index * 3 + c];
            sums[c] += weight * v;
            largest[c] = std::max(largest[c], v);
        }
    }
    const unsigned __int128 denominator =
        static_cast<unsigned __int128>(axes[0].width) * axes[1].width * axes[2].width;
    for (int32_t c = 0; c < 3; ++c) {
        const auto rounded = static_cast<uint32_t>((sums[c] + denominator / 2) / denominator);
        out[c] = std::min(rounded, largest[c]);
    }
}

bool CmProfileNeutral(const CmProfile& p, uint32_t level, uint32_t out[3]) {
    if (p.space != kCmProfileRgb) return false;
    const Interval axis = Locate16(p.breakpoints[0], p.points, level);
    const uint32_t weightHigh = (std::min(level - std::min(level, axis.low), axis.width) << 16) / axis.width;
    const size_t g = static_cast<size_t>(p.points);
    // Distance between neighbouring nodes with three equal indices. For g = 17 it is 289 + 17 + 1
    // = 307 nodes, or 921 values.
    const size_t diagonal = g * g + g + 1;
    const size_t low = (static_cast<size_t>(axis.index) - 1) * diagonal * 3;
    const size_t high = static_cast<size_t>(axis.index) * diagonal * 3;
    for (int32_t c = 0; c < 3; ++c) out[c] = Lerp16(p.grid[low + c], p.grid[high + c], weightHigh);
    return true;
}

uint32_t CmDotGainModel(int32_t s, int32_t e, uint32_t x) {
    // Signed so that a start value below the end value still gives a positive denominator.
    const int64_t rest = 8160 - static_cast<int64_t>(x);
    // At x = 8160 the second term vanishes and e alone sets the result: e = 100 gives 65280. With
    // s = 150 and x = 4080 the denominator is 8160 + 1020 = 9180 and the result 29013, against
    // 32640 for s = 100.
    const int64_t denominator = static_cast<int64_t>(e) * 8160 / 100 + ((s - e) * rest / 100) * rest / 8160;
    return denominator > 0 ? static_cast<uint32_t>(static_cast<int64_t>(x) * 65280 / denominator) : 0;
}

bool CmMakeDotGainCurves(int32_t s, int32_t e, bool identity, CmDotGainCurves* curves) {
    if (identity) {
        for (uint32_t k = 0; k < 256; ++k) {
            curves->forward[k] = k * 256;
            curves->base[k] = k * 32;
            curves->difference[k] = k < 255 ? 32 : 0;
        }
        return true;
    }
    for (uint32_t k = 0; k < 256; ++k) curves->forward[k] = CmDotGainModel(s, e, k * 32);
    const uint32_t top = CmDotGainModel(s, e, 8160);
    uint32_t x = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        const uint32_t target = std::min(top, k * 256);
        // Finds the first x whose model value reaches the target. Targets do not fall as k grows,
        // so x carries on from the previous entry instead of starting over; the cap at top means
        // 8160 satisfies them.
        while (CmDotGainModel(s, e, x) < target) {
            if (++x > 8160) return false;
        }
        curves->base[k] = x;
    }
    for (uint32_t k = 0; k < 255; ++k) curves->difference[k] = curves->base[k + 1] - curves->base[k];
    curves->difference[255] = 0;
    return true;
}

uint8_t CmDotGainInverse(const CmDotGainCurves& curves, uint32_t y) {
    const uint32_t k = std::min<uint32_t>(y >> 8, 255);
    // The high byte picks an entry and the low byte interpolates to the next. Adding 16 rounds the
    // division by 32: on the identity curves y = 32868 gives 12 + 4096 + 16 = 4124, hence 128.
    const uint32_t v = (((y & 255) * curves.difference[k]) >> 8) + curves.base[k] + 16;
    return static_cast<uint8_t>(std::min<uint32_t>(v >> 5, 255));
}

// Takes two to seven knots with strictly rising xs, since the gaps are divisors, and returns y in
// 16.16 fixed point. An x beyond the last knot continues the last cubic.
int32_t CmSplineEval(const int32_t* xs, const int32_t* ys, int32_t count, int32_t x) {
    // Second derivatives of the natural spline (zero at both ends) by the tridiagonal sweep.
    double second[7] = {}, u[7] = {};
    for (int32_t i = 1; i < count - 1; ++i) {
        const double sig = static_cast<double>(xs[i] - xs[i - 1]) / (xs[i + 1] - xs[i - 1]);
        const double p = sig * second[i - 1] + 2.0;
        // Until the backward pass, second holds the elimination factors and not yet the
        // derivatives.
        second[i] = (sig - 1.0) / p;
        const double slope = static_cast<double>(ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) -
                             static_cast<double>(ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
        u[i] = (6.0 * slope / (xs[i + 1] - xs[i - 1]) - sig * u[i - 1]) / p;
    }
    second[count - 1] = 0.0;
    for (int32_t i = count - 2; i >= 0; --i) second[i] = second[i] * second[i + 1] + u[i];
    int32_t k = 0;
    while (k < count - 2 && x > xs[k + 1]) ++k;
    const double h = xs[k + 1] - xs[k];
    const double a = (xs[k + 1] - x) / h;
    const double b = (x - xs[k]) / h;
    const double y = a * ys[k] + b * ys[k + 1] +
                     ((a * a * a - a) * second[k] + (b * b * b - b) * second[k + 1]) * h * h / 6.0;
    return static_cast<int32_t>(std::lround(y * 65536.0));
}

int32_t CmMakeRegridCurve(const uint8_t* breakpoints, int32_t g, int32_t n, int32_t curve[64],
                          bool endKnots) {
    if (n > 64 || n < 4) return kHtBadArgument;
    if (g < 2 || g > kCmProfileMaxPoints) return kHtBadData;
    // Finds the first breakpoint at or above the threshold and maps its index to the curve's
    // scale. With n = 33, g = 17 and breakpoints 16 apart, threshold 85 stops at k = 6, giving y =
    // 96 and x = 198 / 17 = 11.
    auto knot = [&](int32_t threshold, int32_t* x, int32_t* y) {
        for (int32_t k = 0; k < std::min(n, g); ++k) {
            if (breakpoints[k] < threshold) continue;
            *y = breakpoints[k];
            *x = n * k / g;
            return *y != 0 && *x >= 3;
        }
        return false;
    };
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!knot(85, &x1, &y1) || !knot(210, &x2, &y2)) return kHtBadData;
    const int32_t xs[7] = {0, x1 / 2, x1, x1 + (x2 - x1) / 2, x2 + (n - x2 - 3) * 95 / 100, n - 3, n};
    const int32_t ys[7] = {0,  y1 * 53 / 100, y1, y1 + (y2 - y1) * 42 / 100, y2 + (247 - y2) * 72 / 100, 247,
                           255};
    const int32_t knots = endKnots ? 7 : 5;
    for (int32_t i = 1; i < knots; ++i) {
        // Equal neighbours would make the spline divide by zero. This happens, for instance, when
        // one breakpoint is the first to pass both thresholds, so that x1 equals x2.
        if (xs[i] == xs[i - 1]) return kHtBadData;
    }
    std::fill(curve, curve + 64, 0);
    // Adding 32768 rounds the 16.16 value, and the clamp catches a cubic that swings outside 0 to
    // 255. The last three entries are fixed below, and those from n on stay 0.
    for (int32_t k = 0; k <= n - 4; ++k)
        curve[k] = std::clamp((CmSplineEval(xs, ys, knots, k) + 32768) >> 16, 0, 255);
    curve[n - 3] = 247;
    curve[n - 2] = 251;
    curve[n - 1] = 255;
    return kHtOk;
}
