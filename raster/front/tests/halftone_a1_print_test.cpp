// Print files of the built plug-in from charts of colour ramps and of flat ink patches, for each of its
// print modes: the raster section is decoded back to dots; every ramp must put down more ink as it
// darkens and every ink must print under its own colour code.

#include <gtest/gtest.h>

#include <set>

#include "create_prn_file.h"
#include "front_test_support.h"
#include "platform/module.h"
#include "prn_size.h"
#include "raster_decoder.h"
#include "result_codes.h"
#include "tiff_test_support.h"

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

struct Rgb {
    uint8_t r, g, b;
};

// An 8-bit RGB chart of 720 dpi whose pixel (x, y) is colourAt(x, y).
template <typename ColourAt>
void WriteChart(const std::filesystem::path& path, int width, int rows, ColourAt colourAt) {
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
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = colourAt(x, y);
            row[3 * x] = colour.r;
            row[3 * x + 1] = colour.g;
            row[3 * x + 2] = colour.b;
        }
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
    }
    TIFFClose(tiff);
}

void WriteRampChart(const std::filesystem::path& path) {
    WriteChart(path, kChartWidth, kChartRows, [](int x, int y) {
        const int ramp = y / kStripRows;
        const uint8_t level = PatchLevel(x / kPatchColumns);
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = ramp == c || (ramp == 3 && c > 0) ? level : 255;
        return Rgb{rgb[0], rgb[1], rgb[2]};
    });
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

// The built plug-in, loaded as the program loads it, and a scratch folder.
class HalftoneA1Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.Load(HALFTONE_A1_PATH)) << plugin_.LastError();
        makeEx_ = plugin_.Function<MakePrnFileExFn>("MakePrnFileEx");
        ASSERT_NE(makeEx_, nullptr);
    }

    platform::Module plugin_;
    MakePrnFileExFn makeEx_ = nullptr;
    ScratchFolder folder_;
};

class HalftoneA1PrintTest : public HalftoneA1Test, public ::testing::WithParamInterface<PrintMode> {
protected:
    void SetUp() override {
        HalftoneA1Test::SetUp();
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
    // density; planes 4 and 5 carry the light cyan and light magenta, a third of the dark inks.
    const int density[8] = {3, 3, 3, 3, 1, 1, 3, 3};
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

// Flat patches of one ink each (and black): the print file must put every ink's dots under that ink's
// colour code and under no other.
TEST_P(HalftoneA1PrintTest, EachInkPrintsUnderItsOwnColourCode) {
    struct Patch {
        const char* ink;
        Rgb colour;
        std::set<int> codes;  // the colour codes that carry dots
    };
    const std::vector<Patch> patches = {
        {"paper", {255, 255, 255}, {}},          {"cyan", {0, 255, 255}, {0x02}},
        {"magenta", {255, 0, 255}, {0x01}},      {"yellow", {255, 255, 0}, {0x04}},
        {"light cyan", {230, 255, 255}, {0x12}}, {"light magenta", {255, 230, 255}, {0x11}},
    };
    const int patchCount = static_cast<int>(patches.size());
    const std::filesystem::path chart = folder_ / "inks.tif";
    WriteChart(chart, patchCount * kPatchColumns, kStripRows,
               [&](int x, int) { return patches[x / kPatchColumns].colour; });

    const PrintMode mode = GetParam();
    PRNFILE_INFO info = ValidJob(chart, prnFile_);
    info.hResolution = mode.hRes;
    info.vResolution = mode.vRes;
    info.expand = 1;
    info.hConversion = 0;
    ASSERT_EQ(makeEx_(&info), kRasterOk);
    const int width = 4 * patchCount * kPatchColumns;
    const svout_test::DecodedRaster decoded =
        svout_test::decode_raster(RasterSection(info), 8, mode.hRes, mode.vRes, width);
    ASSERT_TRUE(decoded.ok);
    ASSERT_FALSE(decoded.picture.empty());

    // The decoder files each raster block under the channel of its colour code, in this order.
    const int codeOfChannel[8] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30};
    std::vector<std::set<int>> printed(patches.size());
    for (const auto& [y, line] : decoded.picture) {
        for (int c = 0; c < 8; ++c) {
            for (int x = 0; x < width; ++x) {
                if (line[c][x] == 0) continue;
                ASSERT_LT(x, patchCount * kPatchColumns) << "ink beyond the chart";
                printed[x / kPatchColumns].insert(codeOfChannel[c]);
            }
        }
    }
    for (size_t p = 0; p < patches.size(); ++p) EXPECT_EQ(printed[p], patches[p].codes) << patches[p].ink;
}

INSTANTIATE_TEST_SUITE_P(PrintModes, HalftoneA1PrintTest,
                         ::testing::Values(PrintMode{720, 720, 2}, PrintMode{1440, 720, 2},
                                           PrintMode{2880, 1440, 1}),
                         [](const auto& info) {
                             return std::to_string(info.param.hRes) + "x" + std::to_string(info.param.vRes);
                         });

// The chart's layout in the file does not change the print: the same pixels in tiles, compressed,
// big-endian, with a predictor, in many strips or in strips stored out of order give the same
// print file byte for byte. Data shorter than the header says fail the job with a read error and
// leave no print file.
class HalftoneA1InputTest : public HalftoneA1Test {
protected:
    // Prints the chart at chart_ into prnFile_: the result, and the print file's bytes in `bytes`.
    int Print(std::vector<uint8_t>* bytes) {
        PRNFILE_INFO info = ValidJob(chart_, prnFile_);
        info.hResolution = 720;
        info.vResolution = 720;
        info.expand = 1;
        info.hConversion = 0;
        const int result = makeEx_(&info);
        *bytes = std::filesystem::exists(prnFile_) ? ReadBytes(prnFile_) : std::vector<uint8_t>{};
        return result;
    }

    std::filesystem::path chart_ = folder_ / "chart.tif";
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

TEST_F(HalftoneA1InputTest, EveryLayoutOfTheSamePixelsPrintsTheSameFile) {
    if (std::system("command -v tiffcp > /dev/null 2>&1") != 0) GTEST_SKIP() << "tiffcp is not installed";
    const std::filesystem::path plain = folder_ / "plain.tif";
    WriteRampChart(plain);
    std::filesystem::copy_file(plain, chart_);
    std::vector<uint8_t> expected;
    ASSERT_EQ(Print(&expected), kRasterOk);
    ASSERT_FALSE(expected.empty());
    const char* options[] = {
        "-t -w 32 -l 32 -c none", "-t -w 64 -l 16 -c lzw", "-B -c none", "-B -c lzw:2", "-c zip:2",
        "-r 5 -c none",           "-r 7 -c packbits"};
    for (const char* option : options) {
        SCOPED_TRACE(option);
        std::filesystem::remove(chart_);
        const std::string command =
            std::string("tiffcp ") + option + " '" + plain.string() + "' '" + chart_.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::vector<uint8_t> printed;
        ASSERT_EQ(Print(&printed), kRasterOk);
        EXPECT_TRUE(printed == expected);
    }
}

TEST_F(HalftoneA1InputTest, StripOrderPrintsTheSameFileAndShortDataFailTheJob) {
    HandStrips strips{.width = 48, .height = 24};
    WriteFile(chart_, HandStripTiff(strips));
    std::vector<uint8_t> expected;
    ASSERT_EQ(Print(&expected), kRasterOk);
    ASSERT_FALSE(expected.empty());

    strips.order.clear();
    for (uint32_t i = strips.height; i-- > 0;) strips.order.push_back(i);
    WriteFile(chart_, HandStripTiff(strips));
    std::vector<uint8_t> printed;
    EXPECT_EQ(Print(&printed), kRasterOk);
    EXPECT_TRUE(printed == expected);

    struct Case {
        const char* name;
        HandStrips strips;
    };
    const Case failing[] = {
        {"cut in the last line", {.width = 48, .height = 24, .cut = 5}},
        {"reversed, the first strip cut", {.width = 48, .height = 24, .order = strips.order, .cut = 5}},
        {"cut in one strip", {.width = 48, .height = 24, .rowsPerStrip = 24, .cut = 48 * 3 * 10}},
        {"header names ten times the lines",
         {.width = 48, .height = 24, .headerHeight = 240, .rowsPerStrip = 240, .countsAsWritten = true}},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.name);
        WriteFile(prnFile_, "left over");
        WriteFile(chart_, HandStripTiff(c.strips));
        EXPECT_EQ(Print(&printed), kRasterReadError);
        EXPECT_FALSE(std::filesystem::exists(prnFile_));
    }
}

}  // namespace
}  // namespace front_test
