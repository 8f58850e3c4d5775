// Print files of the built HalftoneA5 in each of its print modes and with each black ink: header and
// trailer exact, the raster section decoded back to dots, every ink ramp's coverage rising with its
// level, both rows of a two-row chart printed, and a chart of odd width printed.

#include <gtest/gtest.h>

#include "halftone_a5_job.h"
#include "joblayer/print_settings.h"
#include "plugin/result_codes.h"

namespace joblayer_test {
namespace {

using namespace std::string_literals;

constexpr int kPatches = 5;
constexpr int kPatchColumns = 8;
constexpr int kStripRows = 4;
constexpr int kInks = 8;
constexpr uint32_t kChartWidth = kPatches * kPatchColumns;

uint8_t PatchLevel(uint32_t x) {
    return static_cast<uint8_t>(x / kPatchColumns * 255 / (kPatches - 1));
}

// One strip per ink channel, each a ramp of patches from no ink to full.
void WriteRampChart(const std::filesystem::path& path) {
    InkChart chart{.width = kChartWidth, .height = kInks * kStripRows};
    chart.pixel = [](uint32_t x, uint32_t y, int c) {
        return InkByte(c, c == int(y / kStripRows) ? PatchLevel(x) : uint8_t(0));
    };
    WriteInkChart(path, chart);
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

const std::string kJobEnd = "\x1B@\x1B(R\x08\0\0REMOTE1IR\x02\0\0\x02JE\x01\0\0LD\0\0\x1B\0\0\0"s;
const std::string kTrailer = "\x0C\x1B@"s + kJobEnd;

// The raster section of a print file of a job without flags, ready for the decoder.
std::vector<uint8_t> RasterSection(const PRNFILE_INFO& info) {
    // The preamble, then a job set-up of 216 bytes and twice the job name.
    const size_t header = 16413 + 216 + 2 * printfile::JobName(info.hResolution, info.vResolution).size();
    const std::string file = ReadText(info.prnFilePath);
    if (file.size() < header + kTrailer.size()) return {};
    return Bytes(file.substr(header, file.size() - header - kTrailer.size()));
}

class HalftoneA5PrintTest : public ::testing::TestWithParam<std::tuple<PrintMode, int>> {
protected:
    // The print file's raster section, after checking its header and trailer byte for byte.
    std::vector<uint8_t> RasterOf(const PRNFILE_INFO& info) {
        const std::string file = ReadText(info.prnFilePath);
        std::vector<joblayer::PrintHeaderRow> headers;
        const auto settings =
            std::filesystem::path(HALFTONE_A5_PATH).parent_path() / "HalftoneA5/Resources/PrintSettings.ini";
        EXPECT_EQ(joblayer::LoadPrintHeaders(settings.string(), &headers), kRasterOk);
        joblayer::PrintHeaderRow header{};
        EXPECT_EQ(joblayer::FindPrintHeader(headers, info, &header), kRasterOk);
        printfile::Bytes expected;
        printfile::AppendPreamble(expected);
        const printfile::Bytes setup = joblayer::CCreatePrnVesK(&info, {}, 1).BuildJobSetup(header);
        expected.insert(expected.end(), setup.begin(), setup.end());
        EXPECT_GT(file.size(), expected.size() + kTrailer.size());
        EXPECT_EQ(file.substr(0, expected.size()), std::string(expected.begin(), expected.end()));
        EXPECT_EQ(file.substr(file.size() - kTrailer.size()), kTrailer);
        return RasterSection(info);
    }
    HalftoneA5Job job;
};

TEST_P(HalftoneA5PrintTest, RampsPrintMoreInkAsTheirLevelRises) {
    const auto [mode, blackInk] = GetParam();
    const auto chart = job.folder() / "ramps.tif";
    WriteRampChart(chart);
    const PRNFILE_INFO info = job.Job(chart, mode, blackInk);
    ASSERT_EQ(job.Print(info), kRasterOk);
    const int expandX = mode.hRes / 720, expandY = mode.vRes / 720;
    const int width = int(kChartWidth) * expandX;
    const devices::DecodedRaster decoded =
        devices::decode_raster(RasterOf(info), 8, mode.hRes, mode.vRes, width);
    ASSERT_TRUE(decoded.ok);
    // Dots per strip and patch, over every plane.
    double dots[kInks][kPatches] = {};
    int row = 0;
    for (const auto& [y, line] : decoded.picture) {
        const int strip = row++ / (kStripRows * expandY);
        ASSERT_LT(strip, kInks);
        for (int c = 0; c < 8; ++c)
            for (int x = 0; x < width; ++x) dots[strip][x / expandX / kPatchColumns] += line[c][x];
    }
    EXPECT_EQ(row, int(kInks * kStripRows) * expandY);
    for (int ink = 0; ink < kInks; ++ink) {
        SCOPED_TRACE(ink);
        EXPECT_EQ(dots[ink][0], 0);
        for (int patch = 1; patch < kPatches; ++patch)
            EXPECT_GT(dots[ink][patch], dots[ink][patch - 1]) << patch;
    }
}

INSTANTIATE_TEST_SUITE_P(EachModeAndBlackInk, HalftoneA5PrintTest,
                         ::testing::Combine(::testing::ValuesIn(kA5Modes), ::testing::Values(0, 1)),
                         [](const auto& p) {
                             const PrintMode& m = std::get<0>(p.param);
                             return std::to_string(m.hRes) + "x" + std::to_string(m.vRes) + "_black" +
                                    std::to_string(std::get<1>(p.param));
                         });

// A doubled cell takes its lower half from row B: the chart's second row prints its own dots.
TEST(HalftoneA5ChartTest, BothRowsOfATwoRowChartPrintAt1440x720) {
    HalftoneA5Job job;
    const auto chart = job.folder() / "rows.tif";
    // Row 0 inks the left half, row 1 the right half, in the first channel.
    InkChart rows{.width = 16, .height = 2};
    rows.pixel = [](uint32_t x, uint32_t y, int c) {
        return InkByte(c, c == 0 && (x < 8) == (y == 0) ? 255 : 0);
    };
    WriteInkChart(chart, rows);
    const PRNFILE_INFO info = job.Job(chart, {1440, 720, 2});
    ASSERT_EQ(job.Print(info), kRasterOk);
    const devices::DecodedRaster decoded = devices::decode_raster(RasterSection(info), 8, 1440, 720, 32);
    ASSERT_EQ(decoded.picture.size(), 2u);
    int left[2] = {}, right[2] = {};
    int r = 0;
    for (const auto& [y, line] : decoded.picture) {
        for (int c = 0; c < 8; ++c)
            for (int x = 0; x < 32; ++x) (x < 16 ? left : right)[r] += line[c][x] != 0;
        ++r;
    }
    EXPECT_GT(left[0], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(left[1], 0);
    EXPECT_GT(right[1], 0);
}

TEST(HalftoneA5ChartTest, ChartOfOddWidthPrintsNothingPastTheImage) {
    HalftoneA5Job job;
    const auto chart = job.folder() / "odd.tif";
    InkChart odd{.width = 7, .height = 3};
    odd.pixel = [](uint32_t, uint32_t, int c) { return InkByte(c, c == 2 ? 255 : 0); };
    WriteInkChart(chart, odd);
    for (const PrintMode& mode : kA5Modes) {
        const PRNFILE_INFO info = job.Job(chart, mode);
        ASSERT_EQ(job.Print(info), kRasterOk) << mode.hRes;
        const int width = 7 * mode.hRes / 720;
        const devices::DecodedRaster decoded =
            devices::decode_raster(RasterSection(info), 8, mode.hRes, mode.vRes, width + 8);
        EXPECT_TRUE(decoded.ok) << mode.hRes;
        EXPECT_EQ(decoded.picture.size(), size_t(3 * mode.vRes / 720)) << mode.hRes;
        for (const auto& [y, line] : decoded.picture)
            for (int c = 0; c < 8; ++c)
                for (int x = width; x < width + 8; ++x) EXPECT_EQ(line[c][x], 0) << "ink past the image";
    }
}

TEST(HalftoneA5ChartTest, ExportsOnlyMakePrnFileEx) {
    HalftoneA5Job job;
    EXPECT_FALSE(job.exportsOnly("MakePrnFile"));
    EXPECT_FALSE(job.exportsOnly("_ZN8joblayer5CHTSV7PrepareEv"));
}

}  // namespace
}  // namespace joblayer_test
