// HalftoneE1 loaded as the program loads it: the version rule, and chart TIFFs of ink ramps printed
// whole in each print mode of its PrintSettings.ini, the raster section decoded back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devices/raster_decoder.h"
#include "joblayer_test_support.h"
#include "platform/module.h"
#include "plugin/result_codes.h"
#include "raster_decoder.h"
#include "temp_folder.h"

namespace familyE {
namespace {

using Bytes = std::vector<uint8_t>;
using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

constexpr int kChartWidth = 64, kChartHeight = 16, kSegments = 4;

// Eight ink ramps, two chart rows each: ink y / 2 at four rising levels across.
void WriteRamps(const std::filesystem::path& path) {
    joblayer_test::InkChart chart{.width = kChartWidth, .height = kChartHeight};
    chart.pixel = [](uint32_t x, uint32_t y, int c) {
        const auto level = static_cast<uint8_t>((x / (kChartWidth / kSegments) + 1) * 64 - 1);
        return joblayer_test::InkByte(c, c == static_cast<int>(y / 2) ? level : 0);
    };
    joblayer_test::WriteInkChart(path, chart);
}

class E1Print : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.Load(HALFTONE_E1_PATH)) << plugin_.LastError();
        make_ = plugin_.Function<MakePrnFileExFn>("MakePrnFileEx");
        ASSERT_NE(make_, nullptr);
        WriteRamps(chartPath);
    }
    PRNFILE_INFO Job(int32_t hRes, int32_t vRes) const {
        PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, hRes, vRes);
        info.mediaId = 11;
        info.expand = 1;
        return info;
    }
    Bytes File() const {
        const std::string text = joblayer_test::ReadText(prnPath);
        return Bytes(text.begin(), text.end());
    }

    platform::Module plugin_;
    MakePrnFileExFn make_ = nullptr;
    platform::test_support::TempFolder folder;
    std::filesystem::path chartPath = folder.path() / "chart.tif";
    std::filesystem::path prnPath = folder.path() / "chart.prn";
};

TEST_F(E1Print, OnlyVersion220) {
    PRNFILE_INFO info = Job(1440, 720);
    for (uint16_t version : {0x210, 0x221}) {
        info.version = version;
        EXPECT_EQ(make_(&info), kRasterInvalid);
        EXPECT_FALSE(std::filesystem::exists(prnPath));
    }
}

// The bytes of the raster section: from the end of the printer set-up to the page end, which is the
// form feed and reset before the job end, preceded by the page format and the nozzle pattern when the
// job asks for the pattern.
Bytes RasterSection(const Bytes& file, size_t setupEnd) {
    constexpr size_t kJobEnd = 51, kFormFeedAndReset = 3;
    size_t end = file.size() - kJobEnd - kFormFeedAndReset;
    static const uint8_t kPageFormat[] = {0x1B, '(', 'c', 8, 0};
    static const uint8_t kPageLength[] = {0x1B, '(', 'C', 4, 0};
    for (size_t at = setupEnd; at + 13 + sizeof kPageLength <= end; ++at) {
        if (std::equal(std::begin(kPageFormat), std::end(kPageFormat),
                       file.begin() + static_cast<long>(at)) &&
            std::equal(std::begin(kPageLength), std::end(kPageLength),
                       file.begin() + static_cast<long>(at + 13))) {
            end = at;
            break;
        }
    }
    return Bytes(file.begin() + static_cast<long>(setupEnd), file.begin() + static_cast<long>(end));
}

// The horizontal units per inch the printer set-up's ESC ( U gives the head positions: its base over the
// horizontal unit. 0 when the set-up holds none.
int HorizontalUnitsPerInch(const Bytes& file, size_t setupStart) {
    static const uint8_t kUnits[] = {0x1B, '(', 'U', 5, 0};
    const auto at = std::search(file.begin() + static_cast<long>(setupStart), file.end(), std::begin(kUnits),
                                std::end(kUnits));
    if (file.end() - at < 10 || at[7] == 0) return 0;
    return (at[8] | (at[9] << 8)) / at[7];
}

// The dots the printer lays, by page line, ink and column. A block's dots start at the head position it
// was sent at, so a pass whose blank leading bytes were left out still prints where its dots belong.
using Picture = std::map<int, std::vector<std::vector<uint8_t>>>;
Picture PaintPage(const devices::DecodedRaster& page, int width, int unitsPerDot, bool* inside) {
    Picture picture;
    for (const devices::RasterBlock& block : page.blocks) {
        const int dotsPerRow = block.bytes * 8 / block.bits;
        if (block.data.size() < static_cast<size_t>(block.rows) * static_cast<size_t>(block.bytes)) {
            *inside = false;
            continue;
        }
        for (int r = 0; r < block.rows; ++r) {
            std::vector<std::vector<uint8_t>>& line = picture[block.y + r * block.line_step];
            if (line.empty()) line.assign(8, std::vector<uint8_t>(static_cast<size_t>(width), 0));
            const std::vector<uint8_t> dots =
                devices::plane_pixels(&block.data[static_cast<size_t>(r) * static_cast<size_t>(block.bytes)],
                                      dotsPerRow, block.bits);
            for (int p = 0; p < dotsPerRow; ++p) {
                if (dots[static_cast<size_t>(p)] == 0) continue;
                const int64_t column = (int64_t{block.x} + int64_t{p} * block.units_per_pixel) / unitsPerDot;
                if (column < 0 || column >= width) {
                    *inside = false;
                    continue;
                }
                line[static_cast<size_t>(block.channel)][static_cast<size_t>(column)] |=
                    dots[static_cast<size_t>(p)];
            }
        }
    }
    return picture;
}

TEST_F(E1Print, RampChartsInEveryPrintMode) {
    const std::filesystem::path calibPath = folder.path() / "chart.clb";
    joblayer_test::WriteText(calibPath, "calibration");
    struct Mode {
        int32_t hRes, vRes;
    };
    for (const Mode mode :
         {Mode{720, 720}, Mode{1440, 720}, Mode{720, 1440}, Mode{1440, 1440}, Mode{2880, 1440}})
        for (int32_t black : {0, 1})
            for (uint32_t flags : {0u, kPrnFlagNozzlePattern, kPrnFlagCalibFile, kPrnFlagCalibFile | 1u}) {
                const std::string what = std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes) +
                                         " black " + std::to_string(black) + " flags " +
                                         std::to_string(flags);
                PRNFILE_INFO info = Job(mode.hRes, mode.vRes);
                info.blackInk = black;
                info.flags = flags;
                joblayer_test::CopyPath(info.calibPath, calibPath);
                // The text file is no calibration file: the chart prints without it, and says so.
                const bool uncalibrated = (flags & kPrnFlagCalibFile) != 0;
                ASSERT_EQ(make_(&info), uncalibrated ? kRasterPrintedUncalibrated : kRasterOk) << what;
                const Bytes file = File();
                const std::string name = std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes);
                const size_t header = 185 + 2 * name.size();
                // The printer set-up's reset opens the raster part; the job end closes the file.
                ASSERT_GT(file.size(), header + 69 + 51) << what;
                EXPECT_EQ(file[header], 0x1B) << what;
                EXPECT_EQ(file[header + 1], '@') << what;
                EXPECT_EQ(file[file.size() - 51], 0x1B) << what;
                const Bytes section = RasterSection(file, header + 69);
                const DecodedRaster raster = DecodeRaster(section);
                ASSERT_EQ(raster.error, "") << what;

                // What the printer prints, by page line and ink (the printer's colour codes C M Y K LC LM
                // LK LLK are the chart's eight channels in order). The chart is 720 ppi: chart row y covers
                // page lines y x v_res / 720 up to the next row's, and its width kChartWidth x h_res / 720
                // dots.
                const int lines = kChartHeight * mode.vRes / 720, width = kChartWidth * mode.hRes / 720;
                const int units = HorizontalUnitsPerInch(file, header);
                ASSERT_GT(units, 0) << what;
                const devices::DecodedRaster page = devices::decode_raster(section, 8, units, mode.vRes, width * units / mode.hRes);
                ASSERT_TRUE(page.ok) << what;
                bool inside = true;
                const Picture picture = PaintPage(page, width, units / mode.hRes, &inside);
                ASSERT_TRUE(inside) << what;
                // Ink by ramp and segment, in quarters of a large dot (a small dot is one, a medium dot
                // two; a one-bit dot is a large one).
                std::vector<std::vector<int>> ink(8, std::vector<int>(kSegments, 0));
                for (const auto& [line, inks] : picture) {
                    // Ramp y / 2 is ink y / 2's alone, and nothing prints outside the chart's rows.
                    const int ramp = line * 720 / mode.vRes / 2;
                    for (int c = 0; c < 8; ++c)
                        for (int x = 0; x < width; ++x)
                            if (const uint8_t dot = inks[c][x]; dot != 0) {
                                ASSERT_TRUE(line >= 0 && line < lines) << what << " line " << line;
                                EXPECT_EQ(c, ramp) << what << " line " << line;
                                ink[c][x * kSegments / width] += mode.hRes == 2880 || dot == 3 ? 4 : dot;
                            }
                }
                // Every drawn row is there: each line's ramp prints in its right-hand segment.
                for (int line = 0; line < lines; ++line) {
                    const auto found = picture.find(line);
                    const int ramp = line * 720 / mode.vRes / 2;
                    ASSERT_NE(found, picture.end()) << what << " line " << line;
                    const std::vector<uint8_t>& row = found->second[ramp];
                    EXPECT_TRUE(std::any_of(row.begin() + (kSegments - 1) * width / kSegments, row.end(),
                                            [](uint8_t dot) { return dot != 0; }))
                        << what << " line " << line;
                }
                // Each ramp's coverage is in proportion to its level, in every segment.
                const int positions = 2 * mode.vRes / 720 * width / kSegments;
                for (int c = 0; c < 8; ++c)
                    for (int segment = 0; segment < kSegments; ++segment) {
                        const double level = ((segment + 1) * 64 - 1) / 255.0;
                        EXPECT_NEAR(ink[c][segment] / (4.0 * positions), level, 0.02)
                            << what << " ink " << c << " segment " << segment;
                    }
            }
}


// The chart's left edge lies at the job's left margin in every print mode: the printer places the first
// inked column, in the units the printer set-up gives, where the margin's millimetres put it. Each mode
// prints the ramps with 15 mm of left margin; the first dot of the leftmost ramp segment is the chart's
// first column.
TEST_F(E1Print, TheChartStartsAtTheLeftMarginInEveryPrintMode) {
    constexpr int32_t kLeftMargin = 15;
    struct Mode {
        int32_t hRes, vRes;
    };
    for (const Mode mode :
         {Mode{720, 720}, Mode{1440, 720}, Mode{720, 1440}, Mode{1440, 1440}, Mode{2880, 1440}}) {
        const std::string name = std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes);
        PRNFILE_INFO info = Job(mode.hRes, mode.vRes);
        info.leftMargin = kLeftMargin;
        ASSERT_EQ(make_(&info), kRasterOk) << name;
        const Bytes file = File();
        const size_t header = 185 + 2 * name.size();
        ASSERT_GT(file.size(), header + 69 + 51) << name;
        const int units = HorizontalUnitsPerInch(file, header);
        ASSERT_GT(units, 0) << name;
        const devices::DecodedRaster page =
            devices::decode_raster(RasterSection(file, header + 69), 8, units, mode.vRes, 0);
        int64_t first = INT64_MAX;
        for (const devices::RasterBlock& block : page.blocks) {
            const int dotsPerRow = block.bytes * 8 / block.bits;
            for (int r = 0; r < block.rows; ++r) {
                const std::vector<uint8_t> dots = devices::plane_pixels(
                    &block.data[static_cast<size_t>(r) * static_cast<size_t>(block.bytes)], dotsPerRow, block.bits);
                const auto inked = std::find_if(dots.begin(), dots.end(), [](uint8_t dot) { return dot != 0; });
                if (inked != dots.end())
                    first = std::min(first, int64_t{block.x} + (inked - dots.begin()) * block.units_per_pixel);
            }
        }
        ASSERT_NE(first, INT64_MAX) << name;
        // Within the dot or two the ramp's lowest level may leave blank at its start.
        const double millimetres = static_cast<double>(first) * 25.4 / units;
        EXPECT_NEAR(millimetres, kLeftMargin, 0.1) << name << ": first inked column " << first << " of "
                                                   << units << " a inch";
    }
}

}  // namespace
}  // namespace familyE
