#pragma once
// A reader of the raster commands the library writes, for tests: it follows the relative feeds and
// horizontal positions and unpacks every raster block (raw or run-length coded) into its rows.

#include <cstdint>
#include <string>
#include <vector>

struct DecodedBlock {
    int32_t feedPosition;  // sum of the ESC ( v feeds before the block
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
    std::string error;                 // empty when every byte was understood
};

// Reads ESC ( <c> <u16 length> <parameters>, ESC i, CR and FF from `data`; anything else is an error.
DecodedRaster DecodeRaster(const std::vector<uint8_t>& data);
