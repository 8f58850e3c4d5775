#pragma once
// Ink on paper, as the simulated printer lays it down and the simulated instruments
// see it: a paper white (with and without the ultraviolet-cut filter), one solid
// colour and one dot-gain curve per ink, and the colour of a cell from its inks'
// coverages, in CIELAB (D50).
//
// Mixing: every ink scales the paper's reflectance (as CIE XYZ) by its own factor,
// 1 - c + c x solid / paper per component for a printed coverage c, so one ink at
// full coverage shows its solid and inks over each other multiply. Dot gain turns a
// nominal coverage c into the printed c + g x c x (1 - c); a calibrated printer
// prints with g = 0.
//
// Ink codes: 0 black, 1 cyan, 2 magenta, 3 yellow, 4 light cyan, 5 light magenta,
// 6 matte black, 7 light black, 11 light light black, and the further inks of the
// larger ink sets: 8 and 14 an orange, 9 and 15 a green (14 and 15 are the ten-ink
// models' two further inks) (the codes of the rasterizers' ink sets).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace devices::ink_model {

struct Lab {
    double L = 0.0;
    double a = 0.0;
    double b = 0.0;
};

// CIE 1976 colour difference.
double DeltaE(const Lab& x, const Lab& y);

struct PaperWhite {
    Lab noFilter;  // optical brighteners lit by the ultraviolet share of the light
    Lab uvCut;     // seen through the ultraviolet-cut filter
};

// The paper white of a base media id (the bundled media differ slightly).
PaperWhite PaperWhiteOf(int32_t mediaId);
// The solid colour of an ink code; a neutral grey for an unknown code.
Lab SolidOf(int32_t inkCode);
// The dot gain every simulated printer has unless it is given its own: an
// uncalibrated chart misses its targets by several ΔE in the mid tones.
inline constexpr double kDefaultDotGain = 0.35;

class InkModel {
public:
    // Inks by code in the order of the printer's channels, on the paper of mediaId,
    // all with the same dot gain.
    InkModel(std::vector<int32_t> inkCodes, int32_t mediaId, double dotGain = kDefaultDotGain);

    int32_t InkCount() const { return static_cast<int32_t>(inkCodes_.size()); }
    int32_t InkCode(int32_t channel) const { return inkCodes_[static_cast<size_t>(channel)]; }
    const PaperWhite& Paper() const { return paper_; }
    void SetDotGain(int32_t channel, double gain) { gains_[static_cast<size_t>(channel)] = gain; }
    double DotGain(int32_t channel) const { return gains_[static_cast<size_t>(channel)]; }

    // The coverage a nominal coverage (0..1) of a channel prints with.
    double PrintedCoverage(int32_t channel, double nominal) const;
    // The colour of a cell of printed coverages (one per channel, 0..1).
    Lab CellColour(const double* printedCoverage, bool uvCut) const;
    // The colour a patch of device values (0..255 per channel) prints in, with the
    // model's dot gain or, for withoutDotGain, as a calibrated printer prints it.
    Lab PatchColour(const int32_t* deviceValues, bool uvCut, bool withoutDotGain = false) const;

private:
    std::vector<int32_t> inkCodes_;
    std::vector<double> gains_;
    PaperWhite paper_;
};

// A reading's noise: a deterministic normal deviation of sigma in each of L*, a*, b*
// drawn from the seed, so that the same reading of the same patch repeats.
Lab WithNoise(const Lab& colour, double sigma, uint64_t seed);

}  // namespace devices::ink_model
