// Every rasterizer plug-in prints the same file at 1, 2, 4 and 8 halftone workers. Each prints a small
// chart of its A4 benchmark job (the same chart kind, print mode, media and job flags) with the clock
// standing still, so that whole print files compare byte for byte. The chart mixes smooth ramps with
// hard edges and is wide enough for every band to split over eight workers.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/prnfile_info.h"
#include "joblayer_test_support.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "scoped_env.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

const char* const kPlugins[] = {RASTER_PLUGIN_PATHS};

// Chart columns and rows at 720 dpi: 640 dots a line at 1440 dpi, sixteen two-line bands.
constexpr uint32_t kWidth = 320;
constexpr uint32_t kRows = 32;

enum class Chart {
    kRgb,         // RGB at 720 dpi
    kRgbQuarter,  // RGB a quarter as wide and high, printed with four-fold expansion (the A1 road)
    kInks8,       // eight ink channels at 720 ppi
    kInks10,      // ten ink channels at 720 ppi
};

// What each plug-in's whole-job benchmark asks, at its most common mode (1440 x 720).
struct PluginJob {
    const char* name;
    Chart chart;
    int32_t mediaId;
    int32_t paperCode;
    uint32_t flags;
};

const PluginJob kJobs[] = {
    {"HalftoneA1", Chart::kRgbQuarter, 15, 0, 0}, {"HalftoneA2", Chart::kRgb, 2, 0, 0},
    {"HalftoneA3", Chart::kRgb, 15, 3, 0},        {"HalftoneA4", Chart::kRgb, 15, 3, 0},
    {"HalftoneA5", Chart::kInks8, 15, 0, 0},      {"HalftoneA6", Chart::kInks8, 12, 1, 0},
    {"HalftoneB1", Chart::kInks10, 1, 0, 0},      {"HalftoneB2", Chart::kInks10, 1, 0, 0},
    {"HalftoneB3", Chart::kInks10, 1, 0, 0},      {"HalftoneC1", Chart::kInks8, 137, 1, kPrnFlagModeRow1},
    {"HalftoneD1", Chart::kInks8, 11, 0, 0},      {"HalftoneD2", Chart::kInks8, 11, 0, 0},
    {"HalftoneE1", Chart::kInks8, 11, 0, 0},
};

// The built plug-in of that name.
std::string PluginPath(const std::string& name) {
    for (const char* path : kPlugins) {
        if (fs::path(path).stem() == name) return path;
    }
    return {};
}

// A ramp across, another down, and patches whose borders make hard edges.
uint8_t ChartByte(uint32_t x, uint32_t y, int channel, uint32_t width, uint32_t rows) {
    const uint32_t ramp = (x * 255 / width + y * 255 / rows + 40u * channel) % 256;
    const bool patch = ((x * 8 / width) + (y * 4 / rows) + channel) % 3 == 0;
    return static_cast<uint8_t>(patch ? 255 - ramp / 4 : ramp);
}

void WriteChart(const fs::path& path, Chart chart) {
    if (chart == Chart::kRgb || chart == Chart::kRgbQuarter) {
        const int scale = chart == Chart::kRgb ? 1 : 4;
        const int width = kWidth / scale, rows = kRows / scale;
        front_test::WriteRgbChart(path, width, rows, [&](int x, int y) {
            return front_test::Rgb{ChartByte(x, y, 0, width, rows), ChartByte(x, y, 1, width, rows),
                                   ChartByte(x, y, 2, width, rows)};
        });
        return;
    }
    joblayer_test::InkChart inks{
        .width = kWidth, .height = kRows, .samples = uint16_t(chart == Chart::kInks8 ? 8 : 10)};
    inks.pixel = [](uint32_t x, uint32_t y, int c) { return ChartByte(x, y, c, kWidth, kRows); };
    joblayer_test::WriteInkChart(path, inks);
}

PRNFILE_INFO JobRecord(const PluginJob& job, const fs::path& chart, const fs::path& prnFile) {
    PRNFILE_INFO info = front_test::ValidJob(chart, prnFile);  // 1440 x 720
    info.mediaId = job.mediaId;
    info.paperCode = job.paperCode;
    info.flags = job.flags;
    info.expand = job.chart == Chart::kRgbQuarter ? 4 : 1;
    info.hConversion = job.chart == Chart::kRgbQuarter ? 1 : 0;
    return info;
}

class WorkerIdentityTest : public ::testing::TestWithParam<PluginJob> {
protected:
    void SetUp() override {
        platform::SetClock(&clock_);
        ASSERT_TRUE(plugin_.Load(PluginPath(GetParam().name).c_str())) << plugin_.LastError();
        make_ = plugin_.Function<MakePrnFileExFn>("MakePrnFileEx");
        ASSERT_NE(make_, nullptr);
        WriteChart(chart_, GetParam().chart);
    }
    void TearDown() override { platform::SetClock(nullptr); }

    // The print file of the job on that many workers; empty when the job fails.
    std::vector<uint8_t> PrintOn(int workers) {
        const platform::test_support::ScopedEnv setting("TRESSELON_HT_WORKERS", std::to_string(workers));
        const fs::path prnFile = folder_.path() / ("workers" + std::to_string(workers) + ".prn");
        const PRNFILE_INFO info = JobRecord(GetParam(), chart_, prnFile);
        const int32_t result = make_(&info);
        EXPECT_EQ(result, 0) << workers << " workers";
        std::vector<uint8_t> bytes;
        if (result != 0 || platform::ReadWholeFile(prnFile, bytes) != 0) return {};
        return bytes;
    }

    platform::TestClock clock_;
    platform::Module plugin_;
    MakePrnFileExFn make_ = nullptr;
    platform::test_support::TempFolder folder_{"worker_identity"};
    fs::path chart_ = folder_.path() / "chart.tif";
};

TEST_P(WorkerIdentityTest, EveryWorkerCountPrintsTheSameFile) {
    const std::vector<uint8_t> alone = PrintOn(1);
    ASSERT_FALSE(alone.empty());
    for (int workers : {2, 4, 8}) EXPECT_TRUE(PrintOn(workers) == alone) << workers << " workers";
}

INSTANTIATE_TEST_SUITE_P(Plugins, WorkerIdentityTest, ::testing::ValuesIn(kJobs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
