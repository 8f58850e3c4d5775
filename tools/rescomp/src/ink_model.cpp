/*
 * Models ink on paper as densities under three filters that add up linearly. A dot code becomes a
 * volume, an ink code becomes a density by scaling its dark ink, and a patch is the sum of volume
 * times density over its inks. GreyBalance goes the other way and finds the colour ink volumes
 * that give equal density under all filters. The functions share nothing but the constants below
 * and keep no state.
 */
#include "ink_model.h"

#include <algorithm>

namespace ink_model {
namespace {

// Densities of the dark inks at full coverage, typical of pigment inks on a glossy paper: each colour
// ink absorbs mostly under its complementary filter, with some unwanted absorption under the others.
constexpr Density kCyan{1.20, 0.42, 0.18};
constexpr Density kMagenta{0.12, 1.10, 0.50};
constexpr Density kYellow{0.04, 0.10, 0.95};
constexpr Density kBlack{1.50, 1.50, 1.50};

// Fractions of the dark ink's density, applied alike under all three filters.
constexpr double kLightCyan = 0.33;
constexpr double kLightMagenta = 0.33;
constexpr double kLightBlack = 0.40;
constexpr double kLightLightBlack = 0.15;

}  // namespace

double DotVolume(int32_t dotCode, int32_t bitsPerDot) {
    // One-bit output has no sizes, so any code but 0 is a full dot.
    if (bitsPerDot == 1) return dotCode != 0 ? 1.0 : 0.0;
    switch (dotCode) {
        case 1:
            return 0.25;
        case 2:
            return 0.5;
        case 3:
            return 1.0;
        default:
            return 0.0;
    }
}

// This list, DarkInkOf and RelativeDensity must agree: an ink added to one needs its entry in the
// others.
bool KnownInk(int32_t inkCode) {
    switch (inkCode) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 7:
        case 11:
            return true;
        default:
            return false;
    }
}

int32_t DarkInkOf(int32_t inkCode) {
    switch (inkCode) {
        case 4:
            return 1;
        case 5:
            return 2;
        case 7:
        case 11:
            return 0;
        default:
            // Unknown codes come back unchanged too, which lets InkDensity recognise them and
            // return zero density.
            return inkCode;
    }
}

double RelativeDensity(int32_t inkCode) {
    switch (inkCode) {
        case 4:
            return kLightCyan;
        case 5:
            return kLightMagenta;
        case 7:
            return kLightBlack;
        case 11:
            return kLightLightBlack;
        default:
            return KnownInk(inkCode) ? 1.0 : 0.0;
    }
}

Density InkDensity(int32_t inkCode) {
    Density dark;
    switch (DarkInkOf(inkCode)) {
        case 0:
            dark = kBlack;
            break;
        case 1:
            dark = kCyan;
            break;
        case 2:
            dark = kMagenta;
            break;
        case 3:
            dark = kYellow;
            break;
        default:
            return {};
    }
    // Light cyan, code 4, gets 0.33 of cyan: 0.396 red, 0.139 green and 0.059 blue.
    const double share = RelativeDensity(inkCode);
    return {dark.red * share, dark.green * share, dark.blue * share};
}

// Cyan at volume 0.5 with yellow at 1 gives red 0.64, green 0.31 and blue 1.04. Unknown inks add
// nothing, and an empty map gives zero.
Density PatchDensity(const std::map<int32_t, double>& volumes) {
    Density sum;
    for (const auto& [ink, volume] : volumes) {
        const Density d = InkDensity(ink);
        sum.red += volume * d.red;
        sum.green += volume * d.green;
        sum.blue += volume * d.blue;
    }
    return sum;
}

double TotalDensity(const Density& density) {
    return (density.red + density.green + density.blue) / 3.0;
}

void GreyBalance(double* cyan, double* magenta, double* yellow, double* density) {
    // Solve A v = (1, 1, 1) for the volumes v, A holding the inks' densities by filter (Cramer's rule),
    // then scale so that the largest volume is 1.
    const Density c = kCyan, m = kMagenta, y = kYellow;
    // Expands a 3 x 3 determinant along its first row, with the arguments given row by row.
    auto det = [](double a, double b, double cc, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + cc * (d * h - e * g);
    };
    // About 1.149 with these constants. It is the divisor below, so changed ink densities must
    // keep it away from zero.
    const double whole = det(c.red, m.red, y.red, c.green, m.green, y.green, c.blue, m.blue, y.blue);
    double v[3] = {det(1, m.red, y.red, 1, m.green, y.green, 1, m.blue, y.blue) / whole,
                   det(c.red, 1, y.red, c.green, 1, y.green, c.blue, 1, y.blue) / whole,
                   det(c.red, m.red, 1, c.green, m.green, 1, c.blue, m.blue, 1) / whole};
    // The volumes come out near 0.756, 0.565 and 0.612, so cyan is the largest. Scaled, they are
    // 1, 0.746 and 0.809, with a density of about 1.32.
    const double largest = std::max({v[0], v[1], v[2]});
    // One common divisor keeps the mix neutral. Its density was 1 before scaling, hence 1 /
    // largest afterwards.
    for (double& x : v) x /= largest;
    *cyan = v[0];
    *magenta = v[1];
    *yellow = v[2];
    *density = 1.0 / largest;
}

}  // namespace ink_model
