#pragma once
// A reader of the usv library's command stream, written from the command formats: it follows the
// vertical feeds and horizontal positions (a position command places the next raster block, which
// otherwise starts at the left edge) and puts every raster line of every ESC i block back into
// the planes of the raster lines it prints, so a test can compare them with the lines put in.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace usv_test {

struct DecodeGeometry {
    int pitch;          // raster lines between two nozzles
    int topOffset;      // lines added to every pass's vertical position
    int interleave;     // columns between two dots of one pass
    int channels;
    int lines;
    int bytesPerLine;  // of one plane, 2 bits per pixel
};

struct Decoded {
    // planes[band plane][line] as packed 2-bit pixels
    std::vector<std::vector<std::vector<uint8_t>>> planes;
    int passes = 0;          // ESC 06 seen
    int rasterBlocks = 0;
    int overprinted = 0;     // pixels written by more than one pass
    int outside = 0;         // non-zero pixels beyond the page or the line
    std::vector<std::vector<uint8_t>> jobStart;  // commands before the first feed
    bool feedFound = false;
};

// The band plane of an ESC i colour code of set 5 (eight channels).
inline int PlaneOfColour(int code) {
    switch (code) {
        case 0x00: return 3;
        case 0x02: return 0;
        case 0x01: return 1;
        case 0x04: return 2;
        case 0x07: return 4;
        case 0x08: return 5;
        case 0x09: return 6;
        case 0x40: return 7;
        default: throw std::runtime_error("colour code " + std::to_string(code));
    }
}

inline std::vector<uint8_t> Unpack(const uint8_t*& at, const uint8_t* end, size_t bytes) {
    std::vector<uint8_t> out;
    while (out.size() < bytes) {
        if (at >= end) throw std::runtime_error("raster data cut short");
        const int n = static_cast<int8_t>(*at++);
        if (n >= 0) {
            if (end - at < n + 1) throw std::runtime_error("literal cut short");
            out.insert(out.end(), at, at + n + 1);
            at += n + 1;
        } else {
            if (at >= end) throw std::runtime_error("repeat cut short");
            out.insert(out.end(), static_cast<size_t>(1 - n), *at++);
        }
    }
    if (out.size() != bytes) throw std::runtime_error("a run crosses the end of a raster line");
    return out;
}

inline uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline Decoded DecodeRaster(const std::vector<uint8_t>& bytes, const DecodeGeometry& g) {
    Decoded d;
    d.planes.assign(static_cast<size_t>(g.channels),
                    std::vector<std::vector<uint8_t>>(static_cast<size_t>(g.lines),
                                                      std::vector<uint8_t>(static_cast<size_t>(g.bytesPerLine), 0)));
    const size_t pixels = static_cast<size_t>(g.bytesPerLine) * 4;
    std::vector<uint8_t> written(static_cast<size_t>(g.channels) * g.lines * pixels, 0);
    int64_t y = 0;
    int64_t position = 0;
    const uint8_t* at = bytes.data();
    const uint8_t* end = at + bytes.size();
    auto need = [&](ptrdiff_t n) {
        if (end - at < n) throw std::runtime_error("command cut short");
    };
    while (at < end) {
        const uint8_t* start = at;
        need(2);
        if (at[0] != 0x1B) throw std::runtime_error("not a command at " + std::to_string(at - bytes.data()));
        const uint8_t c = at[1];
        if (c == 0x06) {
            ++d.passes;
            at += 2;
        } else if (c == 'i') {
            need(9);
            const int colour = at[2];
            const bool compressed = at[3] != 0;
            const size_t lineBytes = at[5] | (at[6] << 8);
            const int count = at[7] | (at[8] << 8);
            at += 9;
            ++d.rasterBlocks;
            const int plane = PlaneOfColour(colour);
            const int64_t q = position % g.interleave;
            const int64_t first = position - q;  // a position counts pixels
            for (int nozzle = 0; nozzle < count; ++nozzle) {
                std::vector<uint8_t> line;
                if (compressed) {
                    line = Unpack(at, end, lineBytes);
                } else {
                    need(static_cast<ptrdiff_t>(lineBytes));
                    line.assign(at, at + lineBytes);
                    at += lineBytes;
                }
                const int64_t raster = y - g.topOffset + static_cast<int64_t>(g.pitch) * nozzle;
                for (size_t m = 0; m < lineBytes * 4; ++m) {
                    const int value = (line[m / 4] >> (6 - 2 * (m % 4))) & 3;
                    if (value == 0) continue;
                    const int64_t pixel = first + static_cast<int64_t>(g.interleave) * m + q;
                    if (raster < 0 || raster >= g.lines || pixel < 0 || pixel >= g.bytesPerLine * 4) {
                        ++d.outside;
                        continue;
                    }
                    auto& target = d.planes[plane][raster][pixel / 4];
                    target = static_cast<uint8_t>(target | (value << (6 - 2 * (pixel % 4))));
                    uint8_t& times = written[(static_cast<size_t>(plane) * g.lines + raster) * pixels + pixel];
                    if (++times > 1) ++d.overprinted;
                }
            }
            position = 0;
        } else if (c == '(') {
            need(5);
            const uint8_t kind = at[2];
            const size_t length = at[3] | (at[4] << 8);
            need(static_cast<ptrdiff_t>(5 + length));
            const uint8_t* p = at + 5;
            if (kind == 'v') {
                y += length == 4 ? U32(p) : (p[0] | (p[1] << 8));
                d.feedFound = true;
            } else if (kind == '$') {
                position = U32(p);
            }
            at += 5 + length;
        } else {
            throw std::runtime_error("unexpected command " + std::to_string(c));
        }
        if (!d.feedFound) d.jobStart.emplace_back(start, at);
    }
    return d;
}

}  // namespace usv_test
