#include "family_a_job.h"

#include <tiffio.h>

#include "ink_model.h"

namespace front_test {

void WriteGreyRamp(const std::filesystem::path& path, int steps, int columns, int rows) {
    const int width = steps * columns;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rows);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 720.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 720.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(3 * static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const auto level = static_cast<uint8_t>(255 - 255 * (x / columns) / (steps - 1));
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = level;
    }
    for (int y = 0; y < rows; ++y) ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    TIFFClose(tiff);
}

std::vector<double> PatchCoverage(const std::map<int, std::vector<std::vector<uint8_t>>>& picture, int steps,
                                  int columns, int bits) {
    // The ink code of each channel the decoder files the planes under.
    static constexpr int32_t kChannelInk[8] = {1, 2, 3, 0, 4, 5, 7, 11};
    std::vector<double> coverage(steps);
    for (const auto& [y, line] : picture) {
        for (size_t c = 0; c < line.size() && c < 8; ++c) {
            const double density = ink_model::RelativeDensity(kChannelInk[c]);
            for (int x = 0; x < steps * columns && x < static_cast<int>(line[c].size()); ++x) {
                coverage[x / columns] += ink_model::DotVolume(line[c][x], bits) * density;
            }
        }
    }
    return coverage;
}

}  // namespace front_test
