#pragma once
// Small TIFF images made with libtiff for the reader, source and output tests.

#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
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
    if (layout.samples > 3 && layout.photometric == PHOTOMETRIC_RGB) {
        const uint16_t extra = EXTRASAMPLE_UNSPECIFIED;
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

}  // namespace front_test
