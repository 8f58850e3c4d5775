/*
 * Keeps CMYK pixels within ink limits and converts CMYK to RGB. A limiter's constructor builds the
 * density curve, Convert passes each pixel to LimitPixel, and that scales the inks and usually
 * maps them through the inverse curve. The curve and the RGB product table are globals shared by
 * all instances, so the curve built last applies to every limiter. Construction order therefore
 * matters.
 */
#include "input/ink_limit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

DensityCurve g_curve;
// Q[k][v] = floor((255 - v)(255 - k) / 255), rebuilt by every CMYK to RGB converter.
std::array<std::array<uint8_t, 256>, 256> g_product;

// The effective amount of level x. A density of 0 or below counts as the largest amount
// a level can have (an infinitely effective ink), so the inverse curve gives no ink for it
// instead of dividing by zero.
double Effective(const std::array<int, 256>& density, int x) {
    // Level 0 must give 0: it is the lower end from which the inverse search starts.
    if (x == 0) return 0;
    if (density[x] <= 0) return 255.0 * 255.0;
    return 255.0 * x / density[x];
}

double Length(double c, double m, double y) {
    return std::sqrt(c * c + m * m + y * y);
}

}  // namespace

// The density falls from a percent of 255 at level 0 to b percent at level 255. For a = 250 and b
// = 100 that is 637 down to 255.
void BuildDensityCurve(int a, int b) {
    std::array<int, 256>& d = g_curve.density;
    for (int k = 0; k < 256; ++k) {
        const int n = 255 - k;
        // The sum is formed in 64 bits and clamped before it is narrowed to int.
        const int64_t value = (255 * int64_t(b) + ((int64_t(a) - b) * n * n + 1) / 255) / 100;
        d[k] = static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    std::array<double, 256>& v = g_curve.inverse;
    v[0] = 0;
    // The index is kept from one j to the next because the wanted amount only grows. It stops at
    // the first level that reaches j, so the level below is still under j and high - low cannot be
    // zero.
    int i = 0;
    for (int j = 1; j < 256; ++j) {
        while (i < 255 && Effective(d, i) < j) ++i;
        // No level below 255 reaches this amount, so the top level stands for it.
        if (i >= 255) {
            v[j] = 255;
            continue;
        }
        const double high = Effective(d, i);
        const double low = Effective(d, i - 1);
        // Linear interpolation between two levels: with i = 6, low 10 and high 14, j = 11 gives (3
        // * 5 + 1 * 6) / 4 = 5.25.
        v[j] = ((high - j) * (i - 1) + (j - low) * i) / (high - low);
    }
}

const DensityCurve& CurrentDensityCurve() {
    return g_curve;
}

int MapThroughCurve(double amount) {
    // Amounts outside the scale (a negative budget, rounding above 255) take the end level.
    const double t = std::clamp(amount, 0.0, 255.0);
    const int lo = static_cast<int>(t);
    // The top level has no neighbour above it to interpolate with.
    if (lo >= 255) return static_cast<int>(g_curve.inverse[255] + 0.5);
    const int hi = lo + 1;
    // An amount of 10.25 takes three quarters of entry 10 and one quarter of entry 11; the 0.5
    // below rounds to nearest.
    const double value = (hi - t) * g_curve.inverse[lo] + (t - lo) * g_curve.inverse[hi];
    return static_cast<int>(value + 0.5);
}

std::pair<int, int> CurveForLimit(int percent) {
    // Integer division sets the steps: up to 70 percent gives 178 or less, 71 to 85 gives 181 to
    // 216, and 86 gives 219.
    const int x = percent * 255 / 100;
    if (x >= 217) return {250, 100};
    if (x < 179) return {500, 143};
    return {350, 117};
}

void CmykLimitCL::Convert(uint8_t* line) {
    for (int j = 0; j < pixels_; ++j) {
        uint8_t* p = line + 4 * size_t(j);
        // The inks are widened to int so that LimitPixel can work outside the byte range; the
        // results are clamped on the way back.
        int c = p[0], m = p[1], y = p[2], k = p[3];
        LimitPixel(c, m, y, k);
        p[0] = static_cast<uint8_t>(std::clamp(c, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(m, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(y, 0, 255));
        p[3] = static_cast<uint8_t>(std::clamp(k, 0, 255));
    }
}

InkLimitCL::InkLimitCL(int ink1, int inkT, int htType, std::pair<int, int>* pair)
    : ink1_(ink1), inkT_(inkT), blackFold_(htType == 2) {
    const std::pair<int, int> chosen = CurveForLimit(ink1);
    BuildDensityCurve(chosen.first, chosen.second);
    if (pair != nullptr) *pair = chosen;
}

void InkLimitCL::LimitPixel(int& c, int& m, int& y, int& k) {
    // In this mode black is added to the three colours, capped at 255, and k keeps its value. The
    // limits and the curve are not applied.
    if (blackFold_) {
        c = std::min(255, c + k);
        m = std::min(255, m + k);
        y = std::min(255, y + k);
        return;
    }
    LimitSingle(c, m, y, k);
}

void InkLimitCL::LimitSingle(int& C, int& M, int& Y, int& K) const {
    const double p1 = ink1_;
    double c = C, m = M, y = Y, k = K;
    if (p1 < 100) {
        c *= p1 / 100;
        m *= p1 / 100;
        y *= p1 / 100;
        k *= p1 / 100;
    }
    // What the total limit leaves for the colours after black: inkT 200 and k 55 give 510 - 55 =
    // 455.
    const double budget = inkT_ * 255.0 / 100 - k;
    const double length = Length(c, m, y);
    // The ink largest before scaling, cyan first among equals.
    const double leading = (C >= M && C >= Y) ? c : (M >= Y ? m : y);
    if (length > 0 && leading > 0) {
        // Both values are vector lengths along the pixel's own ink ratio. At boundary the leading
        // ink reaches its single limit; at target the three inks add up to the budget. For inks
        // 200, 100, 0 with limits of 100 and no black, they are about 285 and 190.
        const double boundary = length * 255 * p1 / (leading * 100);
        const double target = length * std::fabs(budget) / (c + m + y);
        // Otherwise the single-ink limit is reached before the total, and no scaling is needed.
        if (target < boundary) {
            const double knee = 0.8 * target;
            // Lengths up to 80 percent of target are kept, and the range from knee to boundary is
            // squeezed into knee to target. In the example above, length 224 becomes about 172, so
            // u is 0.77.
            const double u =
                length <= knee ? 1 : ((length - knee) * (target - knee) / (boundary - knee) + knee) / length;
            const double kk = std::min(k, 100.0);
            // Blends a plain ratio, target / boundary, with u. Without black each counts half;
            // from k = 100 on only u counts.
            const double factor = ((100 - kk) * target / boundary + u * (kk + 100)) / 200;
            c *= factor;
            m *= factor;
            y *= factor;
        }
    }
    C = MapThroughCurve(c);
    M = MapThroughCurve(m);
    Y = MapThroughCurve(y);
    K = MapThroughCurve(k);
}

InkLimitVdCL::InkLimitVdCL(int a, int b, int ink1, int inkT) : InkLimitCL(ink1, inkT) {
    // Must follow the base constructor, which has just built a curve from ink1; this call replaces
    // it.
    BuildDensityCurve(a, b);
}

InkLimit5CL::InkLimit5CL(const InkLimit5Values& values, std::pair<int, int>* pair) : values_(values) {
    // One curve serves all inks, so the highest single limit selects it.
    const int largest = *std::max_element(values.ink1.begin(), values.ink1.end());
    const std::pair<int, int> chosen = CurveForLimit(largest);
    BuildDensityCurve(chosen.first, chosen.second);
    if (pair != nullptr) *pair = chosen;
}

void InkLimit5CL::LimitPixel(int& C, int& M, int& Y, int& K) {
    const auto& l = values_.ink1;
    // Percentages are rounded to nearest: level 200 at 85 percent gives 17050 / 100 = 170.
    int c = (C * l[0] + 50) / 100;
    int m = (M * l[1] + 50) / 100;
    int y = (Y * l[2] + 50) / 100;
    const int k = (K * l[3] + 50) / 100;
    const int magentaYellow = (values_.ink2[0] * 255 + 50) / 100;
    const int cyanYellow = (values_.ink2[1] * 255 + 50) / 100;
    const int cyanMagenta = (values_.ink2[2] * 255 + 50) / 100;
    const int total = (values_.inkT * 255 + 50) / 100 - k;
    const double length = Length(c, m, y);

    // A share whose pair holds no ink does not limit.
    auto share = [](double g, double budget, int sum) {
        // The level the leading ink has once its group is scaled to the budget: 200 in a sum of
        // 300 with budget 255 gives 170.
        return sum > 0 ? g * budget / sum : std::numeric_limits<double>::infinity();
    };
    int g = 0;
    int unscaled = 0;
    double pairA = 0;
    double pairB = 0;
    // The leading ink is chosen by its level before limiting, and only the two pairs that contain
    // it are considered.
    if (C >= M && C >= Y) {
        g = c;
        unscaled = C;
        pairA = share(c, cyanMagenta, c + m);
        pairB = share(c, cyanYellow, c + y);
    } else if (M >= Y) {
        g = m;
        unscaled = M;
        pairA = share(m, cyanMagenta, m + c);
        pairB = share(m, magentaYellow, m + y);
    } else {
        g = y;
        unscaled = Y;
        pairA = share(y, cyanYellow, y + c);
        pairB = share(y, magentaYellow, y + m);
    }
    // A leading ink scaled to nothing leaves no point to scale: the inks stay as they are.
    if (length > 0 && g > 0) {
        // The length this ink ratio would have with the leading input at 255. A positive g implies
        // a positive unscaled, so the division is defined.
        const double boundary = length * 255 / unscaled;
        // The tightest of the total and the two pair limits decides.
        const double limited = std::min({share(g, total, c + m + y), pairA, pairB});
        const double scale = limited / g;
        const double target = Length(c * scale, m * scale, y * scale);
        if (target < boundary) {
            const double knee = 0.8 * target;
            const double f =
                length <= knee ? 1 : (knee + (target - knee) * (length - knee) / (boundary - knee)) / length;
            // The cast truncates, so rounding cannot lift an ink above its scaled amount.
            c = static_cast<int>(c * f);
            m = static_cast<int>(m * f);
            y = static_cast<int>(y * f);
        }
    }
    C = MapThroughCurve(c);
    M = MapThroughCurve(m);
    Y = MapThroughCurve(y);
    K = MapThroughCurve(k);
}

InkLimit5VdCL::InkLimit5VdCL(const InkLimit5Values& values, int a, int b) : InkLimit5CL(values) {
    // Replaces the curve the base constructor chose from the limits, so it has to run after it.
    BuildDensityCurve(a, b);
}

CmykExtRgb::CmykExtRgb() {
    for (int k = 0; k < 256; ++k) {
        for (int v = 0; v < 256; ++v) g_product[k][v] = static_cast<uint8_t>((255 - v) * (255 - k) / 255);
    }
}

void CmykExtRgb::Setup(InputChainCL& chain) {
    pixels_ = chain.pixelsPerLine();
    chain.SetFormat(pixels_, 3);
}

void CmykExtRgb::Convert(uint8_t* line) {
    for (int j = 0; j < pixels_; ++j) {
        const uint8_t* p = line + 4 * size_t(j);
        const auto& row = g_product[p[3]];
        // All three values are read before any is written, since the first output pixel overlaps
        // its source. Cyan 55 with black 51 gives 200 * 204 / 255 = 160.
        const uint8_t r = row[p[0]], g = row[p[1]], b = row[p[2]];
        uint8_t* out = line + 3 * size_t(j);
        out[0] = r;
        out[1] = g;
        out[2] = b;
    }
}
