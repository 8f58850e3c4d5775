#pragma once
// A small model of ink on paper, shared by the colour-table separation and the tests that read printed
// rasters back, so that what the separation aims for and what a print is measured by agree.
//
// Printed volume: the ink a patch carries, as the share of its dot positions it would cover with large
// dots. A small dot carries a quarter of a large dot's ink, a medium dot half; the one dot size of
// one-bit output is a full (large) dot. A patch whose positions hold a share s, m, l of small, medium
// and large dots thus carries 0.25 s + 0.5 m + l.
//
// Density: every ink has a density under the red, green and blue filters for a patch fully covered
// with its large dots. A light ink is its dark ink at a fixed fraction of that density. Densities add
// (Beer-Lambert): a patch's density under each filter is the sum over its inks of printed volume times
// the ink's density. The model has no dot gain and no saturation, so density is linear in volume.
//
// Ink codes: 0 black, 1 cyan, 2 magenta, 3 yellow, 4 light cyan, 5 light magenta, 7 light black,
// 11 light light black.

#include <cstdint>
#include <map>

namespace ink_model {

struct Density {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

// Ink volume of one dot of the given code (two bits: 1 small, 2 medium, 3 large; one bit: 1), in
// large dots; 0 for no dot.
double DotVolume(int32_t dotCode, int32_t bitsPerDot);

// True for the inks the model knows.
bool KnownInk(int32_t inkCode);
// The dark ink a light ink dilutes (itself for a dark ink), and the light ink's share of its density.
int32_t DarkInkOf(int32_t inkCode);
double RelativeDensity(int32_t inkCode);
// Density of full coverage with the ink's large dots.
Density InkDensity(int32_t inkCode);

// Density of a patch from the printed volume of each ink (ink code -> volume).
Density PatchDensity(const std::map<int32_t, double>& volumes);
// One number for a patch: the mean of the three filter densities.
double TotalDensity(const Density& density);

// The volumes of cyan, magenta and yellow, at most 1 each and the largest 1, whose mix is neutral
// (equal density under the three filters); `density` receives that mix's density per filter.
void GreyBalance(double* cyan, double* magenta, double* yellow, double* density);

}  // namespace ink_model
