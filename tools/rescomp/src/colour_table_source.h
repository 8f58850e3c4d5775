#pragma once
// Colour tables of the lookup-table colour engine, computed from a readable separation model.
//
// Source: one statement a line, '#' starts a comment.
//   grid N                     nodes per axis (2-64), spread evenly over 0-255
//   inks C1 C2 ...             ink code of each output channel (0 black, 1 cyan, 2 magenta, 3 yellow,
//                              4 light cyan, 5 light magenta, 7 light black, 11 light light black)
//   table-type T               the table type byte (1: 8-bit grid values through the dot-gain curve)
//   dot-gain S E               the dot-gain pair (start, end), percent; 100 100 is no gain
//   gamma G                    the gamma x 100 the table is built for
//   black-start K              gray component (0-1) below which no black ink is used
//   black-strength B           share of the gray component above black-start replaced by black (0-1)
//   ink-limit L                largest sum of all ink amounts, in percent of one full ink
//   tone-chain INK D1 D2 ...   the ink (by its dark code) is split over the listed codes, lightest
//                              first, with relative densities D1 < D2 < ... = 1 ("tone-chain 1 4:0.33 1:1")
//
// The model, per grid node (R, G, B in 0-1): cyan, magenta and yellow are 1 - R, 1 - G, 1 - B; the
// gray component k = min(C, M, Y); black = black-strength x (k - black-start) / (1 - black-start)
// above black-start, removed from C, M and Y; each chained ink is split over its light and dark
// inks so that the sum of amount x density equals the ink's amount, moving from the lightest ink
// alone through each neighbouring pair to the darkest alone; then every ink but black is scaled
// down together until the total meets the ink limit.

#include <cstdint>
#include <string>
#include <vector>

struct ColourTableSource {
    struct ToneChain {
        int32_t ink = 0;
        std::vector<std::pair<int32_t, double>> steps;  // {ink code, density}, lightest first
    };
    int32_t grid = 17;
    std::vector<int32_t> inks;
    int32_t tableType = 1;
    int32_t dotGainStart = 100;
    int32_t dotGainEnd = 100;
    int32_t gamma = 150;
    double blackStart = 0.0;
    double blackStrength = 1.0;
    double inkLimit = 400.0;
    std::vector<ToneChain> chains;
};

bool ParseColourTableSource(const std::string& text, ColourTableSource* source, std::string* error);
// Ink amounts (0-255 per channel, in the order of source.inks) for one input colour.
std::vector<uint8_t> SeparateColour(const ColourTableSource& source, int32_t r, int32_t g, int32_t b);
// The tagged colour-table block (kind "5"): tags clut, cdbg, mdbg, mlut and gama.
bool WriteColourTableBlock(const ColourTableSource& source, std::vector<uint8_t>* block, std::string* error);
