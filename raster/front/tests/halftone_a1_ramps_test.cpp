// Grey, cyan, magenta and yellow ramps printed through the built plug-in in each print mode and read
// back through the ink model: every ink's printed volume and the patch density must rise (never fall)
// as the input darkens, and the greys must print neutral.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "halftone_a1_job.h"
#include "ink_model.h"

namespace front_test {
namespace {

constexpr int kSteps = 32;
constexpr int kPatchColumns = 40;
constexpr int kStripRows = 40;
// Columns and rows left out at each patch edge, where neighbouring patches meet in one step.
constexpr int kMargin = 2;
constexpr int kChartWidth = kSteps * kPatchColumns;

enum Ramp { kGrey, kCyan, kMagenta, kYellow, kRamps };
constexpr const char* kRampNames[kRamps] = {"grey", "cyan", "magenta", "yellow"};

// The dark inks whose volume (light inks counted at their share of density) is followed.
constexpr int32_t kDarkInks[4] = {1, 2, 3, 0};

// Halftoning prints a patch's volume up to a few dots off (here about ten large dots of a patch's 1296
// positions); this is how far a measured value may step back between neighbouring patches. Neighbouring
// steps of a single-ink ramp differ by 0.032.
constexpr double kVolumeNoise = 0.008;
constexpr double kDensityNoise = 0.008;

uint8_t StepLevel(int step) {
    return static_cast<uint8_t>(255 - (255 * step + kSteps / 2) / (kSteps - 1));
}

Rgb RampColour(int ramp, int step) {
    const uint8_t v = StepLevel(step);
    switch (ramp) {
        case kGrey:
            return {v, v, v};
        case kCyan:
            return {v, 255, 255};
        case kMagenta:
            return {255, v, 255};
        default:
            return {255, 255, v};
    }
}

struct Patch {
    std::map<int32_t, double> volumes;  // ink code -> printed volume
    double darkVolume[4] = {};          // cyan, magenta, yellow, black, light inks included
    ink_model::Density density;
};

class HalftoneA1RampsTest : public ::testing::TestWithParam<PrintMode> {};

TEST_P(HalftoneA1RampsTest, RampsDarkenSteadilyAndGreysStayNeutral) {
    const PrintMode mode = GetParam();
    HalftoneA1Job job;
    const std::filesystem::path chart = job.folder() / "ramps.tif";
    WriteRgbChart(chart, kChartWidth, kRamps * kStripRows,
                  [](int x, int y) { return RampColour(y / kStripRows, x / kPatchColumns); });
    const devices::DecodedRaster decoded = job.PrintAndDecode(chart, mode, kChartWidth);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.picture.size(), static_cast<size_t>(kRamps * kStripRows));

    std::array<std::array<Patch, kSteps>, kRamps> patches{};
    int row = 0;
    for (const auto& [y, line] : decoded.picture) {
        const int ramp = row / kStripRows;
        const int inStrip = row++ % kStripRows;
        if (inStrip < kMargin || inStrip >= kStripRows - kMargin) continue;
        for (int c = 0; c < 8; ++c) {
            for (int x = 0; x < kChartWidth; ++x) {
                const int inPatch = x % kPatchColumns;
                if (inPatch < kMargin || inPatch >= kPatchColumns - kMargin) continue;
                patches[ramp][x / kPatchColumns].volumes[kDecodedChannelInk[c]] +=
                    ink_model::DotVolume(line[c][x], mode.bits);
            }
        }
    }
    const double positions = (kPatchColumns - 2 * kMargin) * (kStripRows - 2 * kMargin);
    for (auto& ramp : patches) {
        for (Patch& patch : ramp) {
            for (auto& [ink, volume] : patch.volumes) {
                volume /= positions;
                const int32_t dark = ink_model::DarkInkOf(ink);
                const int index = static_cast<int>(std::find(kDarkInks, kDarkInks + 4, dark) - kDarkInks);
                patch.darkVolume[index] += volume * ink_model::RelativeDensity(ink);
            }
            patch.density = ink_model::PatchDensity(patch.volumes);
        }
    }

    for (int ramp = 0; ramp < kRamps; ++ramp) {
        SCOPED_TRACE(kRampNames[ramp]);
        EXPECT_EQ(ink_model::TotalDensity(patches[ramp][0].density), 0.0) << "paper prints no ink";
        for (int step = 1; step < kSteps; ++step) {
            const Patch& before = patches[ramp][step - 1];
            const Patch& patch = patches[ramp][step];
            for (int i = 0; i < 4; ++i) {
                EXPECT_GE(patch.darkVolume[i], before.darkVolume[i] - kVolumeNoise)
                    << "ink " << kDarkInks[i] << " at step " << step;
            }
            EXPECT_GE(ink_model::TotalDensity(patch.density),
                      ink_model::TotalDensity(before.density) - kDensityNoise)
                << "step " << step;
        }
    }
    // A single-ink ramp ends in full coverage of its dark ink, with nothing of the others.
    for (int ramp : {kCyan, kMagenta, kYellow}) {
        const Patch& full = patches[ramp][kSteps - 1];
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(full.darkVolume[i], i == ramp - 1 ? 1.0 : 0.0, 0.01)
                << kRampNames[ramp] << " ink " << i;
        }
    }
    // Greys: the three filter densities within 0.02 of each other, and full black dark.
    for (int step = 0; step < kSteps; ++step) {
        const ink_model::Density& d = patches[kGrey][step].density;
        const double spread = std::max({d.red, d.green, d.blue}) - std::min({d.red, d.green, d.blue});
        EXPECT_LE(spread, 0.02) << "grey " << int(StepLevel(step)) << ": " << d.red << " " << d.green << " "
                                << d.blue;
    }
    EXPECT_GE(ink_model::TotalDensity(patches[kGrey][kSteps - 1].density), 1.2);
}

INSTANTIATE_TEST_SUITE_P(PrintModes, HalftoneA1RampsTest, ::testing::ValuesIn(kPrintModes),
                         [](const auto& info) { return PrintModeName(info.param); });

}  // namespace
}  // namespace front_test
