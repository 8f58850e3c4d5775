#pragma once
// Reads a raster section back: the commands it holds, the raster blocks, and the picture they print, so
// that tests can compare what the printer would print with the lines that went in.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace svout_test {

// Undoes the run-length coding of a raster block; `expected` bytes are produced.
std::vector<uint8_t> rle_decode(const uint8_t* data, size_t size, size_t expected, size_t* consumed);

struct RasterBlock {
    int channel = 0;
    int color_code = 0;
    int compression = 0;
    int bits = 1;
    int bytes = 0;  // per row
    int rows = 0;
    int x = 0;                  // head position in units of h_res
    int y = 0;                  // head position in lines of v_res
    std::vector<uint8_t> data;  // rows × bytes, decoded
};

struct DecodedRaster {
    std::vector<RasterBlock> blocks;
    std::vector<int32_t> feeds;
    std::vector<int> dot_values;  // every ESC ( e
    int start = 0;                // last ESC ( $
    bool moved_back_to_block_start = true;
    // Printed pixel values by line position, channel and column (relative to the start position).
    std::map<int, std::vector<std::vector<uint8_t>>> picture;
    bool ok = true;  // false when an unknown byte sequence was met
};

// Decodes everything after the engine's set-up; `channels` maps colour codes back to channels.
DecodedRaster decode_raster(const std::vector<uint8_t>& bytes, int channels, int h_res, int v_res, int width);

// Pixel values (0-1 or 0-3) of the first `width` pixels of a plane.
std::vector<uint8_t> plane_pixels(const uint8_t* plane, int width, int bits);

}  // namespace svout_test
