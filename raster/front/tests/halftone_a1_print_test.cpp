// Print files of the built plug-in from charts of colour ramps and of flat ink patches, for each of its
// print modes: the raster section is decoded back to dots; every ramp must put down more ink as it
// darkens and every ink must print under its own colour code.

#include <gtest/gtest.h>

#include <set>

#include "halftone_a1_job.h"
#include "ink_model.h"
#include "tiff_test_support.h"

namespace front_test {
namespace {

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
    WriteRgbChart(path, kChartWidth, kChartRows, [](int x, int y) {
        const int ramp = y / kStripRows;
        const uint8_t level = PatchLevel(x / kPatchColumns);
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = ramp == c || (ramp == 3 && c > 0) ? level : 255;
        return Rgb{rgb[0], rgb[1], rgb[2]};
    });
}

class HalftoneA1PrintTest : public ::testing::TestWithParam<PrintMode> {
protected:
    void SetUp() override { WriteRampChart(chart_); }

    HalftoneA1Job job_;
    std::filesystem::path chart_ = job_.folder() / "ramps.tif";
};

TEST_P(HalftoneA1PrintTest, RampsPrintMoreInkAsTheyDarken) {
    const int width = 4 * kChartWidth;
    const devices::DecodedRaster decoded = job_.PrintAndDecode(chart_, GetParam(), width);
    ASSERT_TRUE(decoded.ok);
    ASSERT_FALSE(decoded.picture.empty());
    EXPECT_EQ(decoded.picture.size(), static_cast<size_t>(kChartRows));

    // Ink per patch: the printed volume of every plane's dots, a light ink's counted at its share of
    // its dark ink's density (the ink model).
    const int bits = GetParam().bits;
    double ink[kRamps][kPatches] = {};
    int row = 0;
    for (const auto& [y, line] : decoded.picture) {
        ASSERT_LT(row, kChartRows);
        for (int c = 0; c < 8; ++c) {
            for (int x = 0; x < width; ++x) {
                if (line[c][x] == 0) continue;
                ASSERT_LT(x, kChartWidth) << "ink beyond the chart";
                ink[row / kStripRows][x / kPatchColumns] += ink_model::DotVolume(line[c][x], bits) *
                                                            ink_model::RelativeDensity(kDecodedChannelInk[c]);
            }
        }
        ++row;
    }
    for (int ramp = 0; ramp < kRamps; ++ramp) {
        SCOPED_TRACE(ramp);
        EXPECT_EQ(ink[ramp][0], 0);
        for (int patch = 1; patch < kPatches; ++patch) {
            EXPECT_GT(ink[ramp][patch], ink[ramp][patch - 1] * 1.1) << patch;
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
    const std::filesystem::path chart = job_.folder() / "inks.tif";
    WriteRgbChart(chart, patchCount * kPatchColumns, kStripRows,
                  [&](int x, int) { return patches[x / kPatchColumns].colour; });

    const int width = 4 * patchCount * kPatchColumns;
    const devices::DecodedRaster decoded = job_.PrintAndDecode(chart, GetParam(), width);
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

INSTANTIATE_TEST_SUITE_P(PrintModes, HalftoneA1PrintTest, ::testing::ValuesIn(kPrintModes),
                         [](const auto& info) { return PrintModeName(info.param); });

// The chart's layout in the file does not change the print: the same pixels in tiles, compressed,
// big-endian, with a predictor, in many strips or in strips stored out of order give the same
// print file byte for byte. Data shorter than the header says fail the job with a read error and
// leave no print file.
class HalftoneA1InputTest : public ::testing::Test {
protected:
    // Prints the chart at chart_ at 720 x 720: the result, and the print file's bytes in `bytes`.
    int Print(std::vector<uint8_t>* bytes) {
        const PRNFILE_INFO info = job_.Job(chart_, PrintMode{720, 720, 2});
        const int result = job_.Print(info);
        *bytes = std::filesystem::exists(prnFile_) ? ReadBytes(prnFile_) : std::vector<uint8_t>{};
        return result;
    }

    HalftoneA1Job job_;
    std::filesystem::path chart_ = job_.folder() / "chart.tif";
    std::filesystem::path prnFile_ = job_.folder() / "Chart.prn";
};

TEST_F(HalftoneA1InputTest, EveryLayoutOfTheSamePixelsPrintsTheSameFile) {
    if (std::system("command -v tiffcp > /dev/null 2>&1") != 0) GTEST_SKIP() << "tiffcp is not installed";
    const std::filesystem::path plain = job_.folder() / "plain.tif";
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
        EXPECT_EQ(ReadFile(prnFile_), "left over");  // not this job's file
    }
}

}  // namespace
}  // namespace front_test
