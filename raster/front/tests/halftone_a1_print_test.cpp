// Print files of the built plug-in from a chart of colour ramps, for each of its print modes: the
// raster section is decoded back to dots and every ramp must put down more ink as it darkens.

#include <gtest/gtest.h>

#include "create_prn_file.h"
#include "front_test_support.h"
#include "platform/module.h"
#include "prn_size.h"
#include "raster_decoder.h"
#include "result_codes.h"

namespace front_test {
namespace {

using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

// Four ramps, each a strip of kStripRows rows of kPatches patches from white to full: red, green and
// blue falling alone (cyan, magenta and yellow ink) and green and blue falling together (red).
constexpr int kPatches = 6;
constexpr int kPatchColumns = 16;
constexpr int kStripRows = 12;
constexpr int kRamps = 4;
constexpr int kChartWidth = kPatches * kPatchColumns;
constexpr int kChartRows = kRamps * kStripRows;

uint8_t PatchLevel(int patch) {
    return static_cast<uint8_t>(255 - 51 * patch);
}

void WriteRampChart(const std::filesystem::path& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kChartWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kChartRows);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kChartRows);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 720.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 720.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(3 * kChartWidth);
    for (int y = 0; y < kChartRows; ++y) {
        const int ramp = y / kStripRows;
        for (int x = 0; x < kChartWidth; ++x) {
            const uint8_t level = PatchLevel(x / kPatchColumns);
            for (int c = 0; c < 3; ++c) row[3 * x + c] = ramp == c || (ramp == 3 && c > 0) ? level : 255;
        }
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    TIFFClose(tiff);
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct PrintMode {
    int hRes;
    int vRes;
    int bits;
};

class HalftoneA1PrintTest : public ::testing::TestWithParam<PrintMode> {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.Load(HALFTONE_A1_PATH)) << plugin_.LastError();
        makeEx_ = plugin_.Function<MakePrnFileExFn>("MakePrnFileEx");
        ASSERT_NE(makeEx_, nullptr);
        WriteRampChart(chart_);
    }

    // The print file between the job header and the trailer, which the test writes alone.
    std::vector<uint8_t> RasterSection(const PRNFILE_INFO& info) {
        PRNFILE_INFO alone = info;
        Copy(alone.prnFilePath, folder_ / "framing.prn");
        uint64_t bytes = 0;
        float height = 0, width = 0;
        EXPECT_EQ(EstimatePrnSize(&alone, &bytes, &height, &width), kRasterOk);
        CCreatePrnFile writer;
        writer.SetPageSize(width, height);
        EXPECT_EQ(writer.WriteHeader(&alone), kRasterOk);
        const size_t header = ReadBytes(folder_ / "framing.prn").size();
        std::filesystem::remove(folder_ / "framing.prn");
        EXPECT_EQ(writer.WriteTrailer(&alone, ""), kRasterOk);
        const size_t trailer = ReadBytes(folder_ / "framing.prn").size();

        const std::vector<uint8_t> file = ReadBytes(prnFile_);
        if (file.size() < header + trailer) return {};
        return std::vector<uint8_t>(file.begin() + static_cast<long>(header),
                                    file.end() - static_cast<long>(trailer));
    }

    platform::Module plugin_;
    MakePrnFileExFn makeEx_ = nullptr;
    ScratchFolder folder_;
    std::filesystem::path chart_ = folder_ / "ramps.tif";
    std::filesystem::path prnFile_ = folder_ / "Ramps.prn";
};

TEST_P(HalftoneA1PrintTest, RampsPrintMoreInkAsTheyDarken) {
    const PrintMode mode = GetParam();
    PRNFILE_INFO info = ValidJob(chart_, prnFile_);
    info.hResolution = mode.hRes;
    info.vResolution = mode.vRes;
    info.expand = 1;
    info.hConversion = 0;
    ASSERT_EQ(makeEx_(&info), kRasterOk);

    const std::vector<uint8_t> raster = RasterSection(info);
    ASSERT_FALSE(raster.empty());
    const int width = 4 * kChartWidth;
    const svout_test::DecodedRaster decoded =
        svout_test::decode_raster(raster, 8, mode.hRes, mode.vRes, width);
    ASSERT_TRUE(decoded.ok);
    ASSERT_FALSE(decoded.picture.empty());
    EXPECT_EQ(decoded.picture.size(), static_cast<size_t>(kChartRows));

    // Ink per patch: the dot codes (1 small ... 3 large, 1 for one-bit dots) weighted by the ink's
    // density; planes 2 and 3 carry the light cyan and light magenta, a third of the dark inks.
    const int density[8] = {3, 3, 1, 1, 3, 3, 3, 3};
    int64_t ink[kRamps][kPatches] = {};
    int row = 0;
    for (const auto& [y, line] : decoded.picture) {
        ASSERT_LT(row, kChartRows);
        for (int c = 0; c < 8; ++c) {
            for (int x = 0; x < width; ++x) {
                if (line[c][x] == 0) continue;
                ASSERT_LT(x, kChartWidth) << "ink beyond the chart";
                ink[row / kStripRows][x / kPatchColumns] += density[c] * line[c][x];
            }
        }
        ++row;
    }
    for (int ramp = 0; ramp < kRamps; ++ramp) {
        SCOPED_TRACE(ramp);
        EXPECT_EQ(ink[ramp][0], 0);
        for (int patch = 1; patch < kPatches; ++patch) {
            EXPECT_GT(ink[ramp][patch], ink[ramp][patch - 1] * 11 / 10) << patch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PrintModes, HalftoneA1PrintTest,
                         ::testing::Values(PrintMode{720, 720, 2}, PrintMode{1440, 720, 2},
                                           PrintMode{2880, 1440, 1}),
                         [](const auto& info) {
                             return std::to_string(info.param.hRes) + "x" + std::to_string(info.param.vRes);
                         });

}  // namespace
}  // namespace front_test
