/*
 * Walks the printer byte stream once from front to back and rebuilds what it would print. Position
 * and spacing commands update a running head position (x, y) and the steps between rows and
 * pixels; a raster block is then unpacked, painted into the picture at that position and moves the
 * head to its end. Since blocks depend on the commands before them, decoding has to begin where
 * the position is still 0. Malformed input sets ok to false, and what was decoded so far is still
 * returned.
 */
#include "raster_decoder.h"

#include <cstring>

namespace svout_test {

namespace {

// The index is the channel and the value is its colour code, so the order of the entries matters.
constexpr uint8_t kColorCodes[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};

// The one-channel case has to come first: 0x00 sits at index 3 of the table but means channel 0
// there. A code without a channel gives -1, which decode_raster treats as a failure.
int channel_of(int code, int channels) {
    if (channels == 1) return code == 0x00 ? 0 : -1;
    for (int c = 0; c < 8; ++c)
        if (kColorCodes[c] == code) return c;
    return -1;
}

// Little-endian and signed: F9 FF FF FF gives -7. The top byte is widened to unsigned first
// because it can reach the sign bit.
int32_t le32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

// Stops at the expected size or at the end of the input, so cut data gives a short result and a
// last repeat can overshoot. The caller compares the size to notice either.
std::vector<uint8_t> rle_decode(const uint8_t* data, size_t size, size_t expected, size_t* consumed) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (out.size() < expected && i < size) {
        const uint8_t count = data[i++];
        if (count < 128) {
            for (int n = 0; n <= count && i < size; ++n) out.push_back(data[i++]);
        } else if (i < size) {
            // A count byte of 0xFE repeats the next byte 3 times, 0x80 repeats it 129 times.
            out.insert(out.end(), 257 - count, data[i++]);
        }
    }
    if (consumed != nullptr) *consumed = i;
    return out;
}

// The leftmost pixel is in the highest bits. With 2 bits per pixel, pixel 5 is in byte 1, shifted
// down by 8 - 2 * 2 = 4.
std::vector<uint8_t> plane_pixels(const uint8_t* plane, int width, int bits) {
    std::vector<uint8_t> px(static_cast<size_t>(width));
    const int per_byte = 8 / bits;
    for (int i = 0; i < width; ++i)
        px[i] = static_cast<uint8_t>((plane[i / per_byte] >> (8 - bits * (i % per_byte + 1))) &
                                     ((1 << bits) - 1));
    return px;
}

DecodedRaster decode_raster(const std::vector<uint8_t>& bytes, int channels, int h_res, int v_res,
                            int width) {
    DecodedRaster out;
    int x = 0, y = 0, line_step = 1, units_per_pixel = 1;
    int block_start_x = 0;
    bool after_block = false;
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        if (bytes[i] != 0x1B || i + 1 >= n) {
            out.ok = false;
            return out;
        }
        const uint8_t op = bytes[i + 1];
        // Layout is ESC, '(', letter, two length bytes (low first), then the payload, hence the
        // step of 5 + len.
        if (op == '(') {
            const uint8_t letter = bytes[i + 2];
            const int len = bytes[i + 3] | (bytes[i + 4] << 8);
            const uint8_t* p = &bytes[i + 5];
            switch (letter) {
                case 'e':
                    out.dot_values.push_back(p[1]);
                    break;
                case '$':
                    x = out.start = le32(p);
                    break;
                case '/':
                    x += le32(p);
                    // Checked only for a move that follows a block with no other ESC ( command
                    // between: it must undo the block's advance exactly.
                    if (after_block && x != block_start_x) out.moved_back_to_block_start = false;
                    break;
                case 'v':
                    out.feeds.push_back(le32(p));
                    y += le32(p);
                    break;
                case 'D': {
                    // Both payload bytes count in 1/2880 inch. With v_res 720, a value of 8 means
                    // 360 rows per inch, so line_step is 2 and a block fills every second line.
                    const int v_raster = 2880 / p[2];
                    const int h_unit = 2880 / p[3];
                    line_step = v_res / v_raster;
                    units_per_pixel = h_res / h_unit;
                    break;
                }
                default:
                    break;
            }
            after_block = false;
            i += 5 + len;
        } else if (op == 'i') {
            RasterBlock b;
            b.color_code = bytes[i + 2];
            b.channel = channel_of(b.color_code, channels);
            b.compression = bytes[i + 3];
            b.bits = bytes[i + 4];
            b.bytes = bytes[i + 5] | (bytes[i + 6] << 8);
            b.rows = bytes[i + 7] | (bytes[i + 8] << 8);
            b.x = x;
            b.y = y;
            i += 9;
            const size_t expected = static_cast<size_t>(b.bytes) * b.rows;
            if (b.compression == 1) {
                size_t used = 0;
                // The header gives only the unpacked size, so the bytes consumed tell where the
                // next command starts.
                b.data = rle_decode(&bytes[i], n - i, expected, &used);
                i += used;
            } else {
                b.data.assign(bytes.begin() + static_cast<long>(i),
                              bytes.begin() + static_cast<long>(i + expected));
                i += expected;
            }
            if (b.channel < 0 || b.data.size() != expected) {
                out.ok = false;
                return out;
            }
            // Paint: row r at line y + r·e, pixel p at column x - start + p·k.
            const int pixels_per_row = b.bytes * 8 / b.bits;
            for (int r = 0; r < b.rows; ++r) {
                auto& line = out.picture[y + r * line_step];
                if (line.empty()) line.assign(channels, std::vector<uint8_t>(static_cast<size_t>(width), 0));
                const std::vector<uint8_t> px =
                    plane_pixels(&b.data[static_cast<size_t>(r) * b.bytes], pixels_per_row, b.bits);
                for (int p = 0; p < pixels_per_row; ++p) {
                    const int column = x - out.start + p * units_per_pixel;
                    // Blank pixels are skipped before the range check, so the zero bits that fill
                    // up a row's last byte may lie beyond the width.
                    if (px[p] == 0) continue;
                    if (column < 0 || column >= width) {
                        out.ok = false;  // ink outside the page
                        continue;
                    }
                    // Several blocks may print parts of the same line, so ink is added to what is
                    // already there.
                    line[b.channel][column] |= px[p];
                }
            }
            block_start_x = x;
            // The head stops behind the last pixel: 16 pixels at 2 units each advance x by 32, and
            // a relative move of -32 returns to the block start.
            x += pixels_per_row * units_per_pixel;
            after_block = true;
            out.blocks.push_back(std::move(b));
        } else if (op == '@') {
            i += 2;
        } else if (op == 'U') {
            i += 3;
        } else {
            out.ok = false;
            return out;
        }
    }
    return out;
}

}  // namespace svout_test
