// The print file of a whole HalftoneA5 job does not depend on the number of halftone workers: a chart
// of smooth ink mixtures prints the same bytes at 1, 2, 4 and 8 workers in each print mode. The clock
// stands still, so whole files compare; an odd number of rows ends the page on a short band.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halftone_a5_job.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "plugin/result_codes.h"
#include "scoped_env.h"

namespace joblayer_test {
namespace {

class HalftoneA5WorkersTest : public ::testing::TestWithParam<PrintMode> {
protected:
    void SetUp() override {
        platform::SetClock(&clock_);
        InkChart mixtures{.width = 150, .height = 61};
        mixtures.pixel = [](uint32_t x, uint32_t y, int c) {
            return InkByte(c, static_cast<uint8_t>((x * (c + 1) + y * (8 - c)) * 255 / 1400));
        };
        WriteInkChart(chart_, mixtures);
    }
    void TearDown() override { platform::SetClock(nullptr); }

    // The print file of the job at the given worker count; empty when the job fails.
    std::vector<uint8_t> PrintOn(int workers) {
        const platform::test_support::ScopedEnv setting("TRESSELON_HT_WORKERS", std::to_string(workers));
        const PRNFILE_INFO info = job_.Job(chart_, GetParam());
        std::vector<uint8_t> file;
        if (job_.Print(info) != kRasterOk || platform::ReadWholeFile(info.prnFilePath, file) != 0) return {};
        return file;
    }

    platform::TestClock clock_;
    HalftoneA5Job job_;
    std::filesystem::path chart_ = job_.folder() / "mixtures.tif";
};

TEST_P(HalftoneA5WorkersTest, EveryWorkerCountPrintsTheSameFile) {
    const std::vector<uint8_t> alone = PrintOn(1);
    ASSERT_FALSE(alone.empty());
    for (int workers : {2, 4, 8}) EXPECT_TRUE(PrintOn(workers) == alone) << workers << " workers";
}

INSTANTIATE_TEST_SUITE_P(PrintModes, HalftoneA5WorkersTest, ::testing::ValuesIn(kA5Modes),
                         [](const auto& info) {
                             return std::to_string(info.param.hRes) + "x" + std::to_string(info.param.vRes);
                         });

}  // namespace
}  // namespace joblayer_test
