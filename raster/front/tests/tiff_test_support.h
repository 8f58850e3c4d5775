#pragma once
// Small TIFF images made with libtiff for the reader, source and output tests.

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace front_test {

struct TiffLayout {
    uint32_t width = 5;
    uint32_t height = 3;
    uint16_t photometric = PHOTOMETRIC_RGB;
    uint16_t bits = 8;
    uint16_t samples = 3;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    bool bigEndian = false;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
};

// The byte at position i of row y of the test pattern.
inline uint8_t PatternByte(uint32_t y, size_t i) {
    return static_cast<uint8_t>(y * 31 + i * 7 + 1);
}

// Writes an image whose rows are the test pattern, all rows in one strip.
inline void WriteTiff(const std::filesystem::path& path, const TiffLayout& layout) {
    TIFF* tiff = TIFFOpen(path.c_str(), layout.bigEndian ? "wb" : "wl");
    if (tiff == nullptr) std::abort();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
    // A fourth RGB or fifth CMYK sample is an alpha channel.
    const int colours = layout.photometric == PHOTOMETRIC_RGB         ? 3
                        : layout.photometric == PHOTOMETRIC_SEPARATED ? 4
                                                                      : 0;
    if (colours > 0 && layout.samples > colours) {
        const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const uint16_t planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
    for (uint16_t s = 0; s < planes; ++s) {
        for (uint32_t y = 0; y < layout.height; ++y) {
            for (size_t i = 0; i < row.size(); ++i) row[i] = PatternByte(y + 7 * s, i);
            if (TIFFWriteScanline(tiff, row.data(), y, s) != 1) std::abort();
        }
    }
    TIFFClose(tiff);
}

inline std::vector<uint8_t> PatternRow(uint32_t y, size_t bytes) {
    std::vector<uint8_t> row(bytes);
    for (size_t i = 0; i < bytes; ++i) row[i] = PatternByte(y, i);
    return row;
}

// An 8-bit little-endian TIFF laid out by hand: the directory first, then the strips in the order
// given, so that its data can end early or its header can name more lines than the file holds.
struct HandStrips {
    uint32_t width = 6;
    uint32_t height = 4;        // the lines whose data the file holds
    uint32_t headerHeight = 0;  // the lines the header names; 0: height
    uint16_t samples = 3;       // RGB, or grey (black is zero) for 1
    uint32_t rowsPerStrip = 1;
    std::vector<uint32_t> order = {};   // the strips in file order; empty: ascending
    bool countsAsWritten = false;  // byte counts of the data written, not of the lines named
    size_t cut = 0;                // bytes cut from the end of the file
    uint32_t resolution = 720;
};

inline std::string HandStripTiff(const HandStrips& h) {
    const uint32_t named = h.headerHeight != 0 ? h.headerHeight : h.height;
    const size_t lineBytes = size_t{h.width} * h.samples;
    const uint32_t strips = (named + h.rowsPerStrip - 1) / h.rowsPerStrip;
    std::vector<uint32_t> order = h.order;
    if (order.empty())
        for (uint32_t i = 0; i < strips; ++i) order.push_back(i);

    std::string bytes("II\x2A\0\x08\0\0\0", 8);
    auto put16 = [](std::string& out, uint32_t v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); };
    auto put32 = [&](std::string& out, uint32_t v) { put16(out, v & 0xFFFF), put16(out, v >> 16); };
    constexpr int kEntries = 12;
    const uint32_t extraStart = 8 + 2 + 12 * kEntries + 4;
    // Values too long for an entry: the bits, offsets, counts and the two resolutions.
    std::string extra;
    const uint32_t bitsAt = extraStart;
    for (int s = 0; s < h.samples; ++s) put16(extra, 8);
    const uint32_t offsetsAt = extraStart + static_cast<uint32_t>(extra.size());
    extra.append(4 * size_t{strips}, '\0');
    const uint32_t countsAt = extraStart + static_cast<uint32_t>(extra.size());
    extra.append(4 * size_t{strips}, '\0');
    const uint32_t resolutionAt = extraStart + static_cast<uint32_t>(extra.size());
    for (int i = 0; i < 2; ++i) put32(extra, h.resolution), put32(extra, 1);

    std::string data;
    std::vector<uint32_t> offsets(strips), counts(strips);
    const uint32_t dataStart = extraStart + static_cast<uint32_t>(extra.size());
    for (uint32_t strip : order) {
        offsets[strip] = dataStart + static_cast<uint32_t>(data.size());
        const uint32_t first = strip * h.rowsPerStrip;
        const uint32_t end = std::min(first + h.rowsPerStrip, named);
        for (uint32_t y = first; y < std::min(end, h.height); ++y)
            for (size_t i = 0; i < lineBytes; ++i) data += char(PatternByte(y, i));
        counts[strip] = static_cast<uint32_t>(h.countsAsWritten ? dataStart + data.size() - offsets[strip]
                                                                : (end - first) * lineBytes);
    }
    for (uint32_t i = 0; i < strips; ++i) {
        std::string value;
        put32(value, offsets[i]);
        extra.replace(offsetsAt - extraStart + 4 * i, 4, value);
        value.clear();
        put32(value, counts[i]);
        extra.replace(countsAt - extraStart + 4 * i, 4, value);
    }

    const uint32_t entries[kEntries][4] = {
        {256, 4, 1, h.width},
        {257, 4, 1, named},
        {258, 3, h.samples, h.samples == 1 ? 8u : bitsAt},
        {259, 3, 1, 1},
        {262, 3, 1, h.samples == 1 ? 1u : 2u},
        {273, 4, strips, strips == 1 ? offsets[0] : offsetsAt},
        {277, 3, 1, h.samples},
        {278, 4, 1, h.rowsPerStrip},
        {279, 4, strips, strips == 1 ? counts[0] : countsAt},
        {282, 5, 1, resolutionAt},
        {283, 5, 1, resolutionAt + 8},
        {296, 3, 1, 2},
    };
    put16(bytes, kEntries);
    for (const auto& e : entries) {
        put16(bytes, e[0]);
        put16(bytes, e[1]);
        put32(bytes, e[2]);
        put32(bytes, e[3]);
    }
    put32(bytes, 0);
    bytes += extra + data;
    bytes.resize(bytes.size() - std::min(h.cut, bytes.size()));
    return bytes;
}

}  // namespace front_test
