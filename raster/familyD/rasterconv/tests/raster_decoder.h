#pragma once
// A reader of the raster commands the library writes, for tests: it follows the relative feeds and
// horizontal positions and unpacks every raster block (raw or run-length coded) into its rows.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct DecodedBlock {
    int32_t feedPosition;  // sum of the ESC ( v feeds before the block
    int32_t subPass;       // zero feeds since the last feed that moved the paper
    int32_t x;             // ESC ( $ value in force (0 when none since the last CR)
    uint8_t colour;
    uint8_t bitsPerDot;
    int32_t bytesPerRow;
    std::vector<std::vector<uint8_t>> rows;
};

struct DecodedRaster {
    std::vector<DecodedBlock> blocks;
    std::vector<uint8_t> colourModes;  // the values of ESC ( K, in order
    int32_t setupEnds = 0;             // ESC ( d
    int32_t feeds = 0;                 // ESC ( v
    int32_t zeroFeeds = 0;             // ESC ( v with the value 0: the sub-passes of a split pass
    std::string error;                 // empty when every byte was understood
};

// Reads ESC ( <c> <u16 length> <parameters>, ESC i, CR and FF from `data`; anything else is an error.
DecodedRaster DecodeRaster(const std::vector<uint8_t>& data);

// The dot-switch pairs of a decoded raster: each block of colour `trigger` must be followed at once by a
// block of colour `replacement` at the same feed position, sub-pass and horizontal position with as many
// rows. Returns the index pairs, or an empty list and `error` set when a trigger block has no partner.
std::vector<std::pair<size_t, size_t>> DotSwitchPairs(const DecodedRaster& raster, uint8_t trigger,
                                                      uint8_t replacement, std::string* error);
