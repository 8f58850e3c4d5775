// HalftoneE1 loaded as the program loads it: the version rule, and chart TIFFs of ink ramps printed
// whole in each print mode of its PrintSettings.ini, the raster section decoded back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
                ASSERT_EQ(make_(&info), kRasterOk) << what;
                const Bytes file = File();
                const std::string name = std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes);
                const size_t header = 185 + 2 * name.size();
                // The printer set-up's reset opens the raster part; the job end closes the file.
                ASSERT_GT(file.size(), header + 69 + 51) << what;
                EXPECT_EQ(file[header], 0x1B) << what;
                EXPECT_EQ(file[header + 1], '@') << what;
                EXPECT_EQ(file[file.size() - 51], 0x1B) << what;
                const auto end = std::find(file.begin() + static_cast<long>(header + 69), file.end(), 0x0C);
                const DecodedRaster raster =
                    DecodeRaster(Bytes(file.begin() + static_cast<long>(header + 69), end));
                ASSERT_EQ(raster.error, "") << what;
                // Each ramp covers more as its level rises.
                std::vector<std::vector<int>> dots(8, std::vector<int>(kSegments, 0));
                for (const DecodedBlock& block : raster.blocks)
                    for (const auto& row : block.rows)
                        for (size_t byte = 0; byte < row.size(); ++byte)
                            for (int bit = 0; bit < 8; bit += block.bitsPerDot)
                                if ((row[byte] >> (8 - block.bitsPerDot - bit)) &
                                    ((1 << block.bitsPerDot) - 1)) {
                                    const int x = static_cast<int>(byte * 8 + bit) / block.bitsPerDot;
                                    // The chart is 720 ppi: its width covers kChartWidth x h_res / 720 dots.
                                    const int segment = x * kSegments * 720 / (kChartWidth * mode.hRes);
                                    if (segment < kSegments) ++dots[block.colour % 8][segment];
                                }
                for (const auto& plane : dots) {
                    if (plane.back() == 0) continue;
                    for (int s = 1; s < kSegments; ++s) {
                        EXPECT_GE(plane[s], plane[s - 1]) << what;
                    }
                }
            }
}

}  // namespace
}  // namespace familyE
