// Grey ramps printed through the built HalftoneA2 in each of its print modes and black inks, read back
// by the interleave decoder.

#include <gtest/gtest.h>

#include "devices/raster_decoder.h"
#include "family_a_job.h"
#include "family_a_models.h"

namespace front_test {
namespace {

// The chart is 8 x 24 = 192 pixels wide, the width given to the decoder.
constexpr int kSteps = 8;
constexpr int kColumns = 24;
constexpr int kRows = 24;

struct Mode {
    int32_t hRes;
    int32_t vRes;
    int32_t blackInk;
};

class A2PrintTest : public ::testing::TestWithParam<Mode> {};

// Prints the ramp, decodes the raster section back into dots and measures the ink of each patch,
// so the plug-in is judged by its finished file.
TEST_P(A2PrintTest, RampCoverageRisesWithLevel) {
    const Mode mode = GetParam();
    FamilyAJob job(HALFTONE_A2_PATH, HalftoneA2Model());
    const std::filesystem::path chart = job.folder() / "ramp.tif";
    WriteGreyRamp(chart, kSteps, kColumns, kRows);
    PRNFILE_INFO info = job.Job(chart, mode.hRes, mode.vRes);
    // Medium 2 has a 720 x 720 row, which media such as 10 lack, so one medium serves all the
    // modes.
    info.mediaId = 2;
    info.blackInk = mode.blackInk;
    ASSERT_EQ(job.Print(info), kRasterOk);

    const devices::DecodedRaster decoded =
        devices::decode_raster(job.RasterSection(info), 8, mode.hRes, mode.vRes, kSteps * kColumns);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.picture.size(), static_cast<size_t>(kRows));
    // The model's 1440-line mode carries one bit per pixel and the 720-line modes two; the wrong
    // width would misread the packed dots.
    const int bits = mode.vRes == 1440 ? 1 : 2;
    const std::vector<double> coverage = PatchCoverage(decoded.picture, kSteps, kColumns, bits);
    EXPECT_EQ(coverage.front(), 0.0) << "white prints no ink";
    // The rise must be strict: two neighbouring patches with equal ink fail.
    for (int step = 1; step < kSteps; ++step) EXPECT_GT(coverage[step], coverage[step - 1]) << "step " << step;
}

INSTANTIATE_TEST_SUITE_P(PrintModes, A2PrintTest,
                         ::testing::Values(Mode{720, 720, 0}, Mode{1440, 720, 0}, Mode{2880, 1440, 0},
                                           Mode{720, 720, 1}, Mode{1440, 720, 1}, Mode{2880, 1440, 1}),
                         [](const auto& info) {
                             // Gives names such as 2880x1440_ink1, made of letters, digits and
                             // underscores as gtest requires.
                             return std::to_string(info.param.hRes) + "x" + std::to_string(info.param.vRes) +
                                    "_ink" + std::to_string(info.param.blackInk);
                         });

}  // namespace
}  // namespace front_test
