#pragma once
// Threshold matrices of the halftone methods (resources 701-704), made by the void-and-cluster method
// so that every level's dots are spread as evenly as the tile allows (blue noise).
//
// Source: one statement a line, '#' starts a comment.
//   size W H         columns and rows, powers of two (W x H at most 65536)
//   aspect X Y       horizontal and vertical dot pitch, in any unit (1440 x 720 dpi: aspect 1 2)
//   sigma S          width of the Gaussian that measures clustering, in vertical pitches (about 1.5)
//   seed N           seed of the initial random pattern
//   start X Y        start offset of the next ink's matrix channel (up to eight lines, ink order)
//
// Method: a random pattern of about a tenth of the cells is relaxed by moving its tightest cluster
// into its largest void until it is stable; ranks below the pattern's count are given by removing
// the tightest clusters one by one, ranks above it by filling the largest voids one by one. Cluster
// and void are judged by the sum of a Gaussian of the distance to every dot on the wrapped tile.
// Last, the ranks are re-dealt between even and odd rows, each parity keeping its own order, so that
// below every rank the two hold as many dots as each other within 1 % (of the dots or of the holes,
// whichever are fewer; at least one cell): screened planes print alternate rows alike.
// Rank r becomes the threshold (2r + 1) x 4080 / (2 W H): a level L (one dot = 4080) sets dots where
// the threshold lies below L, that is in L / 4080 of the cells.

#include <cstdint>
#include <string>
#include <vector>

struct DitherMatrixSource {
    int32_t columns = 64;
    int32_t rows = 64;
    double aspectX = 1.0;
    double aspectY = 1.0;
    double sigma = 1.5;
    uint32_t seed = 1;
    std::vector<std::pair<int32_t, int32_t>> starts;
};

bool ParseDitherMatrixSource(const std::string& text, DitherMatrixSource* source, std::string* error);
// Ranks 0 .. W x H - 1 of every cell, row by row, balanced between even and odd rows.
std::vector<int32_t> MakeBlueNoiseRanks(const DitherMatrixSource& source);
// The layout of a threshold-matrix block (signature CF F9 2E 47, header type 2): the samples row by
// row (the engine pairs the rows when it loads them) and the start offsets of the inks, taken in turn
// for each of the start lists of 4, 6, 7 and 8 inks.
struct ThresholdMatrixLayout {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<uint16_t> samples;
    std::vector<std::pair<int32_t, int32_t>> starts;
    uint8_t screenByte = 0;  // byte 24, kept for the method-2 kernels
};
std::vector<uint8_t> WriteThresholdMatrixLayout(const ThresholdMatrixLayout& layout);

// The matrix block of the blue-noise ranks.
bool WriteDitherMatrixBlock(const DitherMatrixSource& source, std::vector<uint8_t>* block,
                            std::string* error);
