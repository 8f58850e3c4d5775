/*
 * Decodes a printer's raster commands into blocks and a picture of the dots they print.
 * decode_raster walks the bytes and calls RasterCommandReader::Read at each position; the reader
 * keeps the head position, resolutions and step sizes between calls, and a block takes its place
 * and spacing from that state, so commands must be read in stream order. Positions are summed in
 * 64 bits and limited before they are narrowed to int, and lengths are compared with the remaining
 * input before bytes are read.
 */
#include "devices/raster_decoder.h"

#include <algorithm>

namespace devices {

namespace {

// The index is the channel number and the value is the code on the wire, so the order must not
// change.
constexpr uint8_t kColorCodes[10] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30, 0x0A, 0x0B};
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCarriageReturn = 0x0D;
// Head positions beyond this many units from the origin belong to no page.
constexpr int64_t kPositionLimit = int64_t{1} << 30;
// No raster block of a real page comes near this size; a header that claims more is forged.
constexpr size_t kBlockLimit = size_t{16} << 20;

int32_t le32(const uint8_t* p) {
    // The top byte is shifted as unsigned, since shifting it into the sign bit of an int is not
    // portable. The bytes F6 FF FF FF give -10.
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

int le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

bool InRange(int64_t position) {
    // Both ends are excluded, and the limit is well inside the range of int, so positions that
    // pass can be cast to int without loss.
    return position > -kPositionLimit && position < kPositionLimit;
}

}  // namespace

int channel_of_colour_code(int code, int channels) {
    if (channels == 1) return code == 0x00 ? 0 : -1;
    // A printer that takes a second black ink sends it as 0x40 on the black channel.
    if (code == 0x40) return 3;
    for (int c = 0; c < 10 && c < std::max(channels, 8); ++c)
        if (kColorCodes[c] == code) return c;
    return -1;
}

std::vector<uint8_t> rle_decode(const uint8_t* data, size_t size, size_t expected, size_t* consumed) {
    std::vector<uint8_t> out;
    size_t i = 0;
    // Tested between runs only, so the last run is taken whole and can pass `expected`; Block cuts
    // the surplus.
    while (out.size() < expected && i < size) {
        const uint8_t count = data[i++];
        if (count < 128) {
            // A count byte below 128 is followed by count + 1 literal bytes, so 02 copies three.
            // Input that ends early gives a shorter result.
            for (int n = 0; n <= count && i < size; ++n) out.push_back(data[i++]);
        } else if (i < size) {
            // Otherwise the next byte repeats 257 - count times: FE 00 gives three zeros, and 80
            // gives the longest run, 129. A count byte at the very end of the input adds nothing.
            out.insert(out.end(), 257 - count, data[i++]);
        }
    }
    if (consumed != nullptr) *consumed = i;
    return out;
}

std::vector<uint8_t> plane_pixels(const uint8_t* plane, int width, int bits) {
    std::vector<uint8_t> px(static_cast<size_t>(width));
    const int per_byte = 8 / bits;
    // The first pixel sits in the highest bits. With 2 bits, byte B1 (10 11 00 01) gives 2, 3, 0,
    // 1; for i = 1 the shift is 8 - 2 * 2 = 4. The plane must hold enough bytes for `width`
    // pixels.
    for (int i = 0; i < width; ++i)
        px[i] = static_cast<uint8_t>((plane[i / per_byte] >> (8 - bits * (i % per_byte + 1))) &
                                     ((1 << bits) - 1));
    return px;
}

RasterCommandReader::Result RasterCommandReader::Read(const uint8_t* bytes, size_t size, size_t* used,
                                                      RasterBlock* block) {
    // Cleared first, so commands without a letter, and blocks, do not show the caller the previous
    // command's letter and parameters.
    letter_ = 0;
    params_.clear();
    if (size > 0 && bytes[0] == kCarriageReturn) {  // back to the left edge of the page
        x_ = 0;
        *used = 1;
        return Result::kCommand;
    }
    if (size == 0 || bytes[0] != kEsc) return Result::kUnknown;
    if (size < 2) return Result::kTruncated;
    switch (bytes[1]) {
        case '(':
            return Parenthesised(bytes, size, used);
        case 'i':
            return Block(bytes, size, used, block);
        // Skipped as a command; position and resolutions stay as they are.
        case '@':
            *used = 2;
            return Result::kCommand;
        case 'U':
            if (size < 3) return Result::kTruncated;
            // The parameter byte is kept, but letter() stays 0 because this is not an ESC (
            // command.
            params_.assign(bytes + 2, bytes + 3);
            *used = 3;
            return Result::kCommand;
        default:
            return Result::kUnknown;
    }
}

RasterCommandReader::Result RasterCommandReader::Parenthesised(const uint8_t* bytes, size_t size,
                                                               size_t* used) {
    // ESC, the bracket, the letter and the two length bytes.
    if (size < 5) return Result::kTruncated;
    const uint8_t letter = bytes[2];
    const size_t length = static_cast<size_t>(le16(bytes + 3));
    // Written as a subtraction, which cannot wrap after the check above.
    if (size - 5 < length) return Result::kTruncated;
    const uint8_t* p = bytes + 5;
    switch (letter) {
        case '$':
        case '/':
        case 'v': {
            if (length < 4) return Result::kMalformed;
            const int64_t value = le32(p);
            // '$' is absolute, '/' adds to x and 'v' adds to y. With x at 100, '/' with -30 moves
            // to 70. The sum is made in 64 bits and checked before anything is stored.
            const int64_t moved = letter == '$' ? value : (letter == '/' ? x_ : y_) + value;
            if (!InRange(moved)) return Result::kMalformed;
            if (letter == 'v') {
                y_ = moved;
            } else {
                x_ = moved;
                if (letter == '$') start_ = static_cast<int>(moved);
            }
            break;
        }
        case 'U': {  // page unit, V, H, base
            if (length < 5 || p[1] == 0 || p[2] == 0 || le16(p + 3) == 0) return Result::kMalformed;
            const int base = le16(p + 3);
            // A divisor larger than the base would give a resolution of 0, which later serves as a
            // dividend for the steps.
            if (base < p[1] || base < p[2]) return Result::kMalformed;
            v_res_ = base / p[1];
            h_res_ = base / p[2];
            // An unusable page unit does not reject the command; the earlier page resolution
            // stays.
            if (p[0] != 0 && base >= p[0]) page_res_ = base / p[0];
            break;
        }
        case 'D': {  // base, V, H of the raster resolution
            if (length < 4 || p[2] == 0 || p[3] == 0) return Result::kMalformed;
            const int base = le16(p);
            const int v_raster = base / p[2];
            const int h_unit = base / p[3];
            // Rejects a raster finer than the current unit, whose step would come out as 0.
            if (v_raster == 0 || h_unit == 0 || v_res_ < v_raster || h_res_ < h_unit) return Result::kMalformed;
            // With resolutions of 720 by 1440, base 1440, V 4 and H 2 give a raster of 360 by 720,
            // so both steps are 2.
            line_step_ = v_res_ / v_raster;
            units_per_pixel_ = h_res_ / h_unit;
            break;
        }
        case 'e':
            // decode_raster reads the second parameter byte without a check of its own and relies
            // on this one.
            if (length < 2) return Result::kMalformed;
            break;
        default:
            break;
    }
    // Set after the checks, so a malformed command leaves the letter at 0.
    letter_ = letter;
    params_.assign(p, p + length);
    *used = 5 + length;
    return Result::kCommand;
}

RasterCommandReader::Result RasterCommandReader::Block(const uint8_t* bytes, size_t size, size_t* used,
                                                       RasterBlock* block) {
    // The block header is nine bytes; its data follows.
    if (size < 9) return Result::kTruncated;
    RasterBlock b;
    b.color_code = bytes[2];
    b.compression = bytes[3];
    b.bits = bytes[4];
    b.bytes = le16(bytes + 5);
    b.rows = le16(bytes + 7);
    b.line_step = line_step_;
    b.units_per_pixel = units_per_pixel_;
    if ((b.bits != 1 && b.bits != 2) || b.compression > 1) return Result::kMalformed;
    const size_t expected = static_cast<size_t>(b.bytes) * static_cast<size_t>(b.rows);
    // Checked before decoding, so a header's claimed size cannot cause a huge allocation.
    if (expected > kBlockLimit) return Result::kMalformed;
    // Width in head units: 10 bytes at 2 bits are 40 pixels, and at 2 units per pixel the head
    // moves 80.
    const int64_t advance = int64_t{b.bytes} * 8 / b.bits * units_per_pixel_;
    const int64_t last_line = y_ + int64_t{b.rows} * line_step_;
    if (!InRange(x_ + advance) || !InRange(last_line)) return Result::kMalformed;

    size_t i = 9;
    if (b.compression == 1) {
        size_t consumed = 0;
        b.data = rle_decode(bytes + i, size - i, expected, &consumed);
        i += consumed;
    } else {
        const size_t available = std::min(expected, size - i);
        b.data.assign(bytes + i, bytes + i + available);
        i += available;
    }
    // Returns before the head moves, so a truncated block leaves the position unchanged.
    if (b.data.size() < expected) return Result::kTruncated;
    // A repeat run may run past the block's end; the block holds only its own bytes.
    b.data.resize(expected);
    b.x = static_cast<int>(x_);
    b.y = static_cast<int>(y_);
    // Done after b.x is taken, so the block keeps its left edge. y is not moved by a block; that
    // takes an ESC ( v.
    x_ += advance;
    *used = i;
    *block = std::move(b);
    return Result::kBlock;
}

DecodedRaster decode_raster(const std::vector<uint8_t>& bytes, int channels, int h_res, int v_res,
                            int width) {
    DecodedRaster out;
    RasterCommandReader reader(h_res, v_res);
    int64_t block_start_x = 0;
    bool after_block = false;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t used = 0;
        RasterBlock b;
        const RasterCommandReader::Result result = reader.Read(&bytes[i], bytes.size() - i, &used, &b);
        if (result == RasterCommandReader::Result::kCommand) {
            const std::vector<uint8_t>& p = reader.params();
            switch (reader.letter()) {
                case 'e':
                    out.dot_values.push_back(p[1]);
                    break;
                case '$':
                    out.start = reader.start();
                    break;
                case '/':
                    // Checks a '/' that comes directly after a block: it should bring the head
                    // back to where that block began. Other commands in between clear after_block
                    // and end the check.
                    if (after_block && reader.x() != block_start_x) out.moved_back_to_block_start = false;
                    break;
                case 'v':
                    out.feeds.push_back(le32(p.data()));
                    break;
                default:
                    break;
            }
            after_block = false;
            i += used;
            continue;
        }
        if (result != RasterCommandReader::Result::kBlock) {
            // Decoding stops here, and the caller gets what was decoded so far with ok false.
            out.ok = false;
            return out;
        }
        b.channel = channel_of_colour_code(b.color_code, channels);
        if (b.channel < 0) {
            out.ok = false;
            return out;
        }
        // Paint: row r at line y + r·e, pixel p at column x - start + p·k.
        const int pixels_per_row = b.bytes * 8 / b.bits;
        // The second condition keeps a block with zero bytes per row from indexing its empty data.
        for (int r = 0; r < b.rows && pixels_per_row > 0; ++r) {
            // Rows are keyed by line, so blocks that cross the same line paint into one entry.
            // Blank rows create an entry too.
            auto& line = out.picture[b.y + r * b.line_step];
            if (line.empty()) line.assign(channels, std::vector<uint8_t>(static_cast<size_t>(width), 0));
            const std::vector<uint8_t> px =
                plane_pixels(&b.data[static_cast<size_t>(r) * b.bytes], pixels_per_row, b.bits);
            for (int p = 0; p < pixels_per_row; ++p) {
                const int64_t column = int64_t{b.x} - out.start + int64_t{p} * b.units_per_pixel;
                // Blank pixels may lie outside the page; only ink there counts against the result.
                // Unlike an unknown command, it does not stop the decoding.
                if (px[p] == 0) continue;
                if (column < 0 || column >= width) {
                    out.ok = false;  // ink outside the page
                    continue;
                }
                // Overlapping passes combine their bits, so 1 and 2 on the same dot give 3.
                line[b.channel][column] |= px[p];
            }
        }
        block_start_x = b.x;
        after_block = true;
        i += used;
        // Moved last, because the block's fields are still read above.
        out.blocks.push_back(std::move(b));
    }
    return out;
}

}  // namespace devices
