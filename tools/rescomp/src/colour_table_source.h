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
//   black-strength B           share of the gray component above black-start that black ink prints
//   ink-limit L                largest sum of all ink volumes, in percent of one full ink
//   tone-chain INK I1 I2 ...   the ink (by its dark code) is split over the listed inks, lightest
//                              first and ending in the ink itself ("tone-chain 1 4 1")
//   spare C1 C2 ...            channels after the inks for ink codes the table leaves unused (0)
//   encoding M A G B           the "encd" tag's four bytes: ink-scale mode, two values and the
//                              secondary table's channel (written only when given)
//
// The separation works in printed volume (ink_model.h): a grid value v of a channel asks for the
// volume v / 255 of its ink, so the level tables the table is used with must print a volume
// proportional to the level. Per grid node (R, G, B in 0-1): cyan, magenta and yellow are 1 - R,
// 1 - G, 1 - B; their gray component k = min(C, M, Y) prints as the ink model's neutral mix of the
// three, and the rest of each as it stands; black ink takes the share B x (k - K) of the gray above
// black-start, at the volume whose density equals that of the mix it replaces, so density follows
// the input and no ink's volume falls as a gray darkens. Each chained ink is split over its light
// and dark inks by their densities in the ink model; then every ink but black is scaled down
// together until the total volume meets the ink limit.

#include <cstdint>
#include <string>
#include <vector>

struct ColourTableSource {
    struct ToneChain {
        int32_t ink = 0;
        std::vector<int32_t> steps;  // ink codes, lightest first, ending in the dark ink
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
    std::vector<int32_t> spareInks;
    std::vector<uint8_t> encoding;  // empty: no "encd" tag
};

bool ParseColourTableSource(const std::string& text, ColourTableSource* source, std::string* error);
// Ink amounts (0-255 per channel, in the order of source.inks) for one input colour.
std::vector<uint8_t> SeparateColour(const ColourTableSource& source, int32_t r, int32_t g, int32_t b);
// The tagged colour-table block (kind "5"): tags clut, cdbg, mdbg, mlut and gama, and encd when the
// source gives one.
bool WriteColourTableBlock(const ColourTableSource& source, std::vector<uint8_t>* block, std::string* error);
