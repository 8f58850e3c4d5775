// The usv library over the HalftoneA3/A4 tables, in every print mode: the raster section it writes,
// read back by the decoder, holds exactly the lines put in, each pixel printed once.

#include <gtest/gtest.h>

#include "usv_decoder.h"
#include "usv_page.h"

namespace {

constexpr int kChannels = usv_test::kPageChannels;
constexpr uint32_t kCutSheet = 0x0090;
constexpr uint32_t kExtendedWeave = 0x0490;
constexpr uint32_t kRoll = 0x2091;

struct Mode {
    uint16_t hRes, vRes;
    int pitch;
};

class UsvPrintTest : public ::testing::TestWithParam<Mode> {};

TEST_P(UsvPrintTest, RasterSectionHoldsEveryLineOnce) {
    const Mode mode = GetParam();
    constexpr int kLines = 300;
    constexpr int kBytes = 40;
    const auto planes = usv_test::Picture(kLines, kBytes, mode.hRes + mode.vRes);
    struct Paper {
        uint32_t modeWord;
        int pad, interleave;
    };
    for (const auto& [modeWord, pad, interleave] :
         {Paper{kCutSheet, 0, 2}, Paper{kExtendedWeave, mode.vRes * 127 / 1000, 2}, Paper{kRoll, 0, 1}}) {
        SCOPED_TRACE(modeWord);
        const usv_test::PrintRun run =
            usv_test::PrintPage({USV_TABLES, mode.hRes, mode.vRes, modeWord, pad, kLines, kBytes}, planes);
        ASSERT_TRUE(run.ok) << "last error " << run.lastError;
        // On continuous paper the top offset is the head's (none here).
        const int topOffset = modeWord == kRoll ? 0 : 60 * mode.vRes / 360;
        const usv_test::DecodeGeometry geometry{mode.pitch, topOffset, interleave, kChannels, kLines + pad, kBytes};
        const usv_test::Decoded decoded = usv_test::DecodeRaster(run.bytes, geometry);
        EXPECT_EQ(decoded.overprinted, 0);
        EXPECT_EQ(decoded.outside, 0);
        EXPECT_GT(decoded.passes, 0);
        for (int c = 0; c < kChannels; ++c) {
            for (int y = 0; y < kLines; ++y) {
                const std::vector<uint8_t> expected(planes[c].begin() + y * kBytes, planes[c].begin() + (y + 1) * kBytes);
                ASSERT_EQ(decoded.planes[c][y + pad], expected) << "plane " << c << " line " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, UsvPrintTest,
                         ::testing::Values(Mode{1440, 720, 4}, Mode{1440, 1440, 8}, Mode{2880, 1440, 8}));

}  // namespace
