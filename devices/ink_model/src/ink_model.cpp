/*
 * Turns device values into the colour a patch shows. PatchColour scales the values to coverages,
 * passes them through PrintedCoverage unless dot gain is left out, and hands them to CellColour,
 * which multiplies the inks' factors in XYZ and converts back to Lab through Little CMS. Ink
 * codes, gains and the coverages passed in share one channel order.
 */
#include "devices/ink_model/ink_model.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "common/colour_difference.h"

namespace devices::ink_model {
namespace {

cmsCIEXYZ ToXyz(const Lab& colour) {
    const cmsCIELab lab{colour.L, colour.a, colour.b};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
    return xyz;
}

Lab ToLab(const cmsCIEXYZ& xyz) {
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    return {lab.L, lab.a, lab.b};
}

}  // namespace

double DeltaE(const Lab& x, const Lab& y) {
    const double first[3] = {x.L, x.a, x.b}, second[3] = {y.L, y.a, y.b};
    return DeltaE1976(first, second);
}

// In each pair the filtered white has the higher b*, as brighteners add blue; the default paper
// has the widest gap, 4.5.
PaperWhite PaperWhiteOf(int32_t mediaId) {
    // Glossy and semi-gloss photo papers carry brighteners; fine-art papers less.
    switch (mediaId) {
        case 11:
        case 12:
            return {{95.5, 0.8, -4.5}, {95.0, 0.4, -1.0}};
        case 13:
        case 16:
            return {{94.0, 0.2, -1.5}, {93.8, 0.1, 0.5}};
        case 38:
        case 39:
            return {{93.0, 0.3, 1.0}, {92.9, 0.3, 1.8}};
        default:
            return {{96.0, 1.0, -6.0}, {95.2, 0.5, -1.5}};
    }
}

Lab SolidOf(int32_t inkCode) {
    switch (inkCode) {
        case 0:
            return {14.0, 0.5, 0.0};
        case 1:
            return {55.0, -37.0, -50.0};
        case 2:
            return {48.0, 74.0, -3.0};
        case 3:
            return {89.0, -5.0, 93.0};
        case 4:
            return {72.0, -25.0, -27.0};
        case 5:
            return {68.0, 40.0, -6.0};
        case 6:
            return {20.0, 0.5, 0.5};
        case 7:
            return {48.0, 0.0, 1.0};
        case 8:
        case 14:
            return {62.0, 52.0, 68.0};
        case 9:
        case 15:
            return {55.0, -60.0, 20.0};
        case 11:
            return {70.0, 0.0, 0.5};
        default:
            return {60.0, 0.0, 0.0};
    }
}

// The gains take their count from inkCodes_, not from the moved parameter, so inkCodes_ must stay
// declared before gains_.
InkModel::InkModel(std::vector<int32_t> inkCodes, int32_t mediaId, double dotGain)
    : inkCodes_(std::move(inkCodes)), gains_(inkCodes_.size(), dotGain), paper_(PaperWhiteOf(mediaId)) {}

double InkModel::PrintedCoverage(int32_t channel, double nominal) const {
    const double c = std::clamp(nominal, 0.0, 1.0);
    // The gain term vanishes at 0 and 1 and peaks at one half: with a gain of 0.35, 0.5 prints as
    // 0.5875.
    return std::clamp(c + gains_[static_cast<size_t>(channel)] * c * (1.0 - c), 0.0, 1.0);
}

Lab InkModel::CellColour(const double* printedCoverage, bool uvCut) const {
    const cmsCIEXYZ paper = ToXyz(uvCut ? paper_.uvCut : paper_.noFilter);
    cmsCIEXYZ cell = paper;
    for (size_t i = 0; i < inkCodes_.size(); ++i) {
        const double c = std::clamp(printedCoverage[i], 0.0, 1.0);
        if (c <= 0.0) continue;
        // The solid is the ink over the paper white seen without a filter.
        const cmsCIEXYZ solid = ToXyz(SolidOf(inkCodes_[i]));
        // The unfiltered white divides even under the filter: full coverage then gives the solid
        // itself without the filter, and with it the solid scaled by filtered over unfiltered
        // paper.
        const cmsCIEXYZ white = ToXyz(paper_.noFilter);
        cell.X *= 1.0 - c + c * solid.X / white.X;
        cell.Y *= 1.0 - c + c * solid.Y / white.Y;
        cell.Z *= 1.0 - c + c * solid.Z / white.Z;
    }
    return ToLab(cell);
}

Lab InkModel::PatchColour(const int32_t* deviceValues, bool uvCut, bool withoutDotGain) const {
    std::vector<double> coverage(inkCodes_.size());
    for (size_t i = 0; i < coverage.size(); ++i) {
        // Out-of-range values are clamped first, so 300 counts as 255 and -5 as 0.
        const double nominal = std::clamp(deviceValues[i], 0, 255) / 255.0;
        coverage[i] = withoutDotGain ? nominal : PrintedCoverage(static_cast<int32_t>(i), nominal);
    }
    return CellColour(coverage.data(), uvCut);
}

Lab WithNoise(const Lab& colour, double sigma, uint64_t seed) {
    std::mt19937_64 random(seed);
    // Box-Muller from the generator's raw bits, the same on every library.
    const auto uniform = [&] { return (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0; };
    // The half added to each 53-bit draw keeps the uniform value above 0, where the logarithm
    // would be infinite.
    const auto normal = [&] {
        return std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * M_PI * uniform());
    };
    // Braces evaluate left to right, so L*, a* and b* take their draws in that order for a given
    // seed.
    return {colour.L + sigma * normal(), colour.a + sigma * normal(), colour.b + sigma * normal()};
}

}  // namespace devices::ink_model
