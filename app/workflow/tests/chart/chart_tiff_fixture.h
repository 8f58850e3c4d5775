/*
 * Writes strip-based TIFFs from a TiffSpec and a function that supplies each sample, and reads
 * finished files back as one flat list of 16-bit samples. A test builds its input with WriteTiff,
 * lets the code under test run, then inspects the result through ReadTiff and At. Because the
 * default pixels come from PatternSample, a test can call that function again to predict the
 * pixels that should be untouched. FileBytes goes round libtiff for tests that compare whole files
 * byte by byte. A failed ASSERT in WriteTiff leaves only WriteTiff, so the calling test still runs
 * on.
 */
#pragma once
// Small TIFF files for the compositor tests, written and read with libtiff.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace workflow::test {

// Tests fill this with designated initialisers, which C++ accepts only in declaration order, so
// moving a field breaks their compilation.
struct TiffSpec {
    uint32_t width = 8;
    uint32_t length = 6;
    uint16_t bits = 8;
    uint16_t samples = 3;
    // Counted within samples, not on top of it: samples 4 with extraSamples 1 is RGB plus one
    // alpha.
    uint16_t extraSamples = 0;  // unassociated alpha, the last samples
    uint16_t photometric = PHOTOMETRIC_RGB;
    float resolution = 254;  // both directions, pixels per inch
    float yResolution = 0;   // 0: as resolution
    uint16_t compression = COMPRESSION_NONE;
    // Must be at least 1, since WriteTiff divides by it.
    uint32_t rowsPerStrip = 2;
    bool stripsBackwards = false;  // strips written last first, so they do not follow one another
    bool withResolutionUnit = true;
    uint16_t planar = PLANARCONFIG_CONTIG;
};

// Sample s of pixel (x, y): the test pattern every template starts with.
inline uint16_t PatternSample(uint32_t x, uint32_t y, uint16_t s) {
    // Values stay within 200 to 249, so they fit one byte and differ from the blank values and the
    // small colours the tests draw with. Sample 2 of pixel (1, 1) is 200 + (1 + 3 + 14) % 50 =
    // 218.
    return static_cast<uint16_t>(200 + (x + 3 * y + 7 * s) % 50);
}

inline void WriteTiff(const std::filesystem::path& path, const TiffSpec& spec,
                      const std::function<uint16_t(uint32_t, uint32_t, uint16_t)>& sample = PatternSample) {
    // The l in the mode asks libtiff for little-endian order, so the file bytes do not depend on
    // the host.
    TIFF* tiff = TIFFOpen(path.c_str(), "wl");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, spec.length);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, spec.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, spec.planar);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, spec.resolution);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, spec.yResolution > 0 ? spec.yResolution : spec.resolution);
    if (spec.withResolutionUnit) TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (spec.extraSamples > 0) {
        std::vector<uint16_t> kinds(spec.extraSamples, EXTRASAMPLE_UNASSALPHA);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, spec.extraSamples, kinds.data());
    }
    const size_t sampleBytes = spec.bits / 8;
    const size_t lineBytes = size_t{spec.width} * spec.samples * sampleBytes;
    // Rounds up, so a remainder gets a strip of its own: 6 rows in strips of 4 give two strips,
    // the second with 2 rows.
    const uint32_t strips = (spec.length + spec.rowsPerStrip - 1) / spec.rowsPerStrip;
    for (uint32_t i = 0; i < strips; ++i) {
        // libtiff appends each newly written strip to the file, so writing 2, 1, 0 puts strip 0
        // behind the others while the strip numbers stay correct.
        const uint32_t strip = spec.stripsBackwards ? strips - 1 - i : i;
        const uint32_t first = strip * spec.rowsPerStrip;
        const uint32_t rows = std::min(spec.rowsPerStrip, spec.length - first);
        std::vector<uint8_t> data(lineBytes * rows);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t x = 0; x < spec.width; ++x)
                for (uint16_t s = 0; s < spec.samples; ++s) {
                    const uint16_t value = sample(x, first + r, s);
                    uint8_t* at = data.data() + r * lineBytes + (size_t{x} * spec.samples + s) * sampleBytes;
                    if (sampleBytes == 1)
                        *at = static_cast<uint8_t>(value);
                    else
                        std::memcpy(at, &value, 2);
                }
        ASSERT_GE(TIFFWriteEncodedStrip(tiff, strip, data.data(), static_cast<tmsize_t>(data.size())), 0);
    }
    // Closing also writes the directory with the tags, without which the file cannot be read back.
    TIFFClose(tiff);
}

// A TIFF read back: its size, samples and every sample as a 16-bit value.
struct TiffImage {
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t samples = 0;
    uint16_t bits = 0;
    uint32_t rowsPerStrip = 0;
    float xResolution = 0;
    float yResolution = 0;
    std::vector<uint16_t> values;
    uint16_t At(uint32_t x, uint32_t y, uint16_t s) const {
        // Rows, then pixels, then samples: in an image 8 wide with 3 samples, (2, 1, 0) is index
        // (8 + 2) * 3 = 30. The indices are not checked.
        return values[(size_t{y} * width + x) * samples + s];
    }
};

inline TiffImage ReadTiff(const std::filesystem::path& path) {
    TiffImage image;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    // ASSERT needs a void function, so the failure is recorded with EXPECT and the caller gets an
    // empty image.
    EXPECT_NE(tiff, nullptr) << path;
    if (tiff == nullptr) return image;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &image.length);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &image.samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &image.bits);
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &image.rowsPerStrip);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &image.xResolution);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &image.yResolution);
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize64(tiff)));
    for (uint32_t y = 0; y < image.length; ++y) {
        // Rows are read in ascending order, which compressed strips need because they decode
        // sequentially.
        EXPECT_EQ(TIFFReadScanline(tiff, line.data(), y, 0), 1);
        for (size_t i = 0; i < size_t{image.width} * image.samples; ++i) {
            // This holds for 8 bits; with 16 bits it is overwritten by the two bytes at 2 * i,
            // which libtiff has already put in host order.
            uint16_t value = line[i];
            if (image.bits == 16) std::memcpy(&value, line.data() + 2 * i, 2);
            image.values.push_back(value);
        }
    }
    TIFFClose(tiff);
    return image;
}

// Stream buffer iterators do not skip white space, so each byte arrives as stored. A file that
// cannot be opened gives an empty vector.
inline std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace workflow::test
