// The print file of a whole family-B job does not depend on the number of halftone workers: a chart of
// smooth ten-ink mixtures, where the diffused planes carry error from band to band, prints the same
// bytes at 1, 2, 4 and 8 workers in every plug-in and print mode. At 720 dpi across, the chart's odd
// width ends every band on a pad column. The clock stands still, so whole files compare.

#include <gtest/gtest.h>

#include <string>

#include "familyB/front/profiles.h"
#include "front_test_support.h"
#include "joblayer/htsv.h"
#include "joblayer_test_support.h"
#include "platform/clock.h"
#include "plugin/result_codes.h"
#include "scoped_env.h"

namespace familyB {
namespace {

struct Case {
    const char* plugIn;
    const joblayer::JobProfile* profile;
    int32_t hRes, vRes;
    int32_t mediaId;  // 1: method 1; 2: method 2
};

const Case kCases[] = {
    {"HalftoneB1", &kHalftoneB1Profile, 720, 720, 1},  {"HalftoneB1", &kHalftoneB1Profile, 1440, 720, 1},
    {"HalftoneB1", &kHalftoneB1Profile, 720, 1440, 1}, {"HalftoneB1", &kHalftoneB1Profile, 2880, 1440, 1},
    {"HalftoneB2", &kHalftoneB2Profile, 1440, 720, 1}, {"HalftoneB3", &kHalftoneB3Profile, 1440, 1440, 1},
    {"HalftoneB1", &kHalftoneB1Profile, 1440, 720, 2},
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::string(c.plugIn) + "_" + std::to_string(c.hRes) + "x" + std::to_string(c.vRes) + "_media" +
           std::to_string(c.mediaId);
}

class FamilyBWorkersTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { InstallFrontEnd(); }

    FamilyBWorkersTest() {
        joblayer_test::InkChart chart{.width = 75, .height = 36, .samples = 10};
        chart.pixel = [](uint32_t x, uint32_t y, int c) {
            return static_cast<uint8_t>((x * (c + 2) * 3 + y * (11 - c) * 5) % 256);
        };
        joblayer_test::WriteInkChart(chart_, chart);
    }

    // The print file at the given worker count; empty when the job fails.
    std::string PrintOn(int workers) {
        const platform::test_support::ScopedEnv setting("TRESSELON_HT_WORKERS", std::to_string(workers));
        const Case& c = GetParam();
        PRNFILE_INFO info = front_test::ValidJob(chart_, prnFile_);
        info.hResolution = c.hRes;
        info.vResolution = c.vRes;
        info.mediaId = c.mediaId;
        info.paperCode = 1;
        info.version = 0x220;
        std::filesystem::remove(prnFile_);
        const auto resources = std::filesystem::path(PLUGIN_HTSV_DIR) / c.plugIn / "Resources";
        if (joblayer::MakePrnFileIn(info, resources, *c.profile) != kRasterOk) return {};
        return front_test::ReadFile(prnFile_);
    }

    platform::TestClock clock_;
    platform::ScopedClock fixedClock_{clock_};
    front_test::ScratchFolder folder_;
    std::filesystem::path chart_ = folder_ / "mixtures.tif";
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

TEST_P(FamilyBWorkersTest, EveryWorkerCountPrintsTheSameFile) {
    const std::string alone = PrintOn(1);
    ASSERT_FALSE(alone.empty());
    for (int workers : {2, 4, 8}) EXPECT_TRUE(PrintOn(workers) == alone) << workers << " workers";
}

INSTANTIATE_TEST_SUITE_P(PrintModes, FamilyBWorkersTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace familyB
