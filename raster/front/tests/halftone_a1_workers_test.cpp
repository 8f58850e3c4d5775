// The print file of a whole job does not depend on the number of halftone workers: a chart of smooth
// mixtures, where the diffused planes carry error from band to band, prints the same bytes at 1, 2, 4
// and 8 workers in each print mode. The clock stands still, so whole files compare. An odd number of
// rows ends the page on a band of one line, which halftones the band before's second line again. The
// chart is wide enough for the colour input to be cut into pieces from 1440 dpi on, so that each band's
// call converts the next band's input beside its planes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halftone_a1_job.h"
#include "platform/clock.h"
#include "scoped_env.h"

namespace front_test {
namespace {

constexpr int kChartWidth = 288;
constexpr int kChartRows = 97;

class HalftoneA1WorkersTest : public ::testing::TestWithParam<PrintMode> {
protected:
    void SetUp() override {
        platform::SetClock(&clock_);
        WriteRgbChart(chart_, kChartWidth, kChartRows, [](int x, int y) {
            return Rgb{static_cast<uint8_t>(x * 255 / kChartWidth),
                       static_cast<uint8_t>(y * 255 / kChartRows), static_cast<uint8_t>((x + y) * 3 % 256)};
        });
    }
    void TearDown() override { platform::SetClock(nullptr); }

    // The print file of the job at the given worker count; empty when the job fails.
    std::vector<uint8_t> PrintOn(int workers) {
        const platform::test_support::ScopedEnv setting("TRESSELON_HT_WORKERS", std::to_string(workers));
        const PRNFILE_INFO info = job_.Job(chart_, GetParam());
        if (job_.Print(info) != kRasterOk) return {};
        return ReadBytes(info.prnFilePath);
    }

    platform::TestClock clock_;
    HalftoneA1Job job_;
    std::filesystem::path chart_ = job_.folder() / "mixtures.tif";
};

TEST_P(HalftoneA1WorkersTest, EveryWorkerCountPrintsTheSameFile) {
    const std::vector<uint8_t> alone = PrintOn(1);
    ASSERT_FALSE(alone.empty());
    for (int workers : {2, 4, 8}) EXPECT_TRUE(PrintOn(workers) == alone) << workers << " workers";
}

INSTANTIATE_TEST_SUITE_P(PrintModes, HalftoneA1WorkersTest, ::testing::ValuesIn(kPrintModes),
                         [](const auto& info) { return PrintModeName(info.param); });

}  // namespace
}  // namespace front_test
