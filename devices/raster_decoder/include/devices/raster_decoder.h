#pragma once
// Reads a printer's raster commands back: the head position they set, the raster blocks they carry and
// the dots those blocks print. The simulated printer decodes the raster section of every job with it,
// and the interleave engine's tests compare what the printer would print with the lines that went in.
// The input comes from outside (a print job), so every read is bounded and nothing overflows.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace devices {

// Undoes the run-length coding of a raster block; at most `expected` bytes are produced (fewer when the
// input ends first). `consumed` receives the input bytes used.
std::vector<uint8_t> rle_decode(const uint8_t* data, size_t size, size_t expected, size_t* consumed);

// Pixel values (0-1 or 0-3) of the first `width` pixels of a plane.
std::vector<uint8_t> plane_pixels(const uint8_t* plane, int width, int bits);

// Colour code of the ESC i header to the channel it is filed under (02 01 04 00 12 11 10 30 are channels
// 0 to 7, 0A and 0B channels 8 and 9 of a ten-channel page; a one-channel page prints only code 00, as
// channel 0); -1 for any other code.
int channel_of_colour_code(int code, int channels);

struct RasterBlock {
    int channel = 0;
    int color_code = 0;
    int compression = 0;
    int bits = 1;
    int bytes = 0;  // per row
    int rows = 0;
    int x = 0;                  // head position in units of h_res
    int y = 0;                  // head position in lines of v_res
    int line_step = 1;          // lines of v_res from one row to the next
    int units_per_pixel = 1;    // units of h_res from one pixel to the next
    std::vector<uint8_t> data;  // rows × bytes, decoded
};

// Follows the head through one command at a time. Resolutions start as given and change with ESC ( U
// (page unit and resolutions) and ESC ( D (raster resolution); both carry their base (2880 for 1/2880 inch)
// and the divisors V and H.
class RasterCommandReader {
public:
    enum class Result {
        kCommand,    // a command that moves the head or sets a value; nothing printed
        kBlock,      // an ESC i raster block, decoded into the block argument
        kUnknown,    // not a raster command (the caller decides what it is)
        kTruncated,  // the bytes end inside the command
        kMalformed,  // a value no printer accepts (zero resolution, a position out of range, ...)
    };

    RasterCommandReader(int h_res, int v_res) : h_res_(h_res), v_res_(v_res) {}

    // Reads the command at the start of `bytes`; `used` receives its length for kCommand and kBlock.
    // A carriage return is a command that sets the horizontal position to 0. Parenthesised commands (ESC ( letter, u16 length, parameters) that the reader does not follow are
    // kCommand as well: `letter()` and `params()` show them to the caller.
    Result Read(const uint8_t* bytes, size_t size, size_t* used, RasterBlock* block);

    int h_res() const { return h_res_; }
    int v_res() const { return v_res_; }
    // Page-format units per inch (ESC ( U: base / page unit); 360 until a job sets it.
    int page_res() const { return page_res_; }
    int start() const { return start_; }
    int64_t x() const { return x_; }
    int64_t y() const { return y_; }
    // The last command read: its letter (for ESC ( commands, else 0) and its parameter bytes.
    uint8_t letter() const { return letter_; }
    const std::vector<uint8_t>& params() const { return params_; }

private:
    Result Parenthesised(const uint8_t* bytes, size_t size, size_t* used);
    Result Block(const uint8_t* bytes, size_t size, size_t* used, RasterBlock* block);

    int h_res_;
    int v_res_;
    int page_res_ = 360;
    int line_step_ = 1;
    int units_per_pixel_ = 1;
    int start_ = 0;
    int64_t x_ = 0;
    int64_t y_ = 0;
    uint8_t letter_ = 0;
    std::vector<uint8_t> params_;
};

struct DecodedRaster {
    std::vector<RasterBlock> blocks;
    std::vector<int32_t> feeds;
    std::vector<int> dot_values;  // every ESC ( e
    int start = 0;                // last ESC ( $
    bool moved_back_to_block_start = true;
    // Printed pixel values by line position, channel and column (relative to the start position).
    std::map<int, std::vector<std::vector<uint8_t>>> picture;
    bool ok = true;  // false when an unknown or broken byte sequence was met, or ink fell outside the page
};

// Decodes a raster section (everything after the engine's set-up); `channels` maps colour codes back to
// channels and `width` is the page width in pixels that the picture keeps.
DecodedRaster decode_raster(const std::vector<uint8_t>& bytes, int channels, int h_res, int v_res, int width);

}  // namespace devices
