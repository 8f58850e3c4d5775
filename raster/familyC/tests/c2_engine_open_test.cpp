// Method 2 of HalftoneC1 through the engine top layer: a colour record naming the text-configured
// engine opens the family's method-2 object over the authored set for each print mode of the set,
// its pages of RGB and of 16-bit sample ramps come out of EngineBand alike after the page reset with
// ink rising step by step, V = 2H opens but refuses its bands, and closing leaves no block.

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_top.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "profile_c1.h"

namespace {

constexpr int32_t kWidth = 192;
constexpr int32_t kPageRows = 32;
constexpr int32_t kRgb = 1;
constexpr int32_t kSamples16 = 9;  // eight 16-bit samples a pixel
constexpr int32_t kSteps = 8;

struct PrintMode {
    int32_t halftoneMode, hRes, vRes, bits;
    int32_t bandStatus;
};

class C2EngineOpenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { joblayer::InstallHalftoneC1Library(); }
    void TearDown() override {
        if (context_) {
            EXPECT_EQ(EngineClose(context_), kHtOk);
        }
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
    int32_t Open(const PrintMode& mode, int32_t inputKind = kRgb) {
        MemInit();
        SetResourcePattern(C2_RESOURCES, "Kez%3.3d.bin");
        cm_ = CmParam{};
        cm_.intent = kCmIntentTextConfigured;
        cm_.adjustment = &adjust_;
        param_ = HalftoneParam{};
        param_.mode = mode.halftoneMode;
        param_.inputKind = inputKind;
        param_.inkSetType = 9;
        param_.hRes = mode.hRes;
        param_.vRes = mode.vRes;
        param_.outputBits = mode.bits;
        param_.lineCapacity = kWidth;
        params_ = EngineParams{0, &cm_, 0, nullptr, 0, &param_, 0, 0, &token_};
        return EngineOpen(&context_, kEngineApiVersion, &params_);
    }
    // One page of two-line bands of a ramp of kSteps steps from no ink to full ink: RGB greys (the
    // set's colour table gives ink rising with the grey level, none at 0), or every 16-bit sample
    // alike; the status of the first band that fails.
    std::vector<uint8_t> Page(int32_t bits, int32_t inputKind, int32_t* status) {
        const int32_t planeBytes = kWidth * bits / 8;
        std::vector<uint8_t> page;
        *status = kHtOk;
        for (int32_t row = 0; row < kPageRows && *status == kHtOk; row += 2) {
            std::vector<uint8_t> lines[2];
            std::vector<uint8_t> out[2];
            for (int32_t k = 0; k < 2; ++k) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    const int32_t step = x * kSteps / kWidth;
                    if (inputKind == kRgb) {
                        const auto grey = static_cast<uint8_t>(step * 255 / (kSteps - 1));
                        lines[k].insert(lines[k].end(), {grey, grey, grey});
                        continue;
                    }
                    const auto sample = static_cast<uint16_t>(step * 65535 / (kSteps - 1));
                    for (int32_t c = 0; c < 8; ++c) {
                        lines[k].push_back(static_cast<uint8_t>(sample & 0xFF));
                        lines[k].push_back(static_cast<uint8_t>(sample >> 8));
                    }
                }
                out[k].assign(static_cast<size_t>(8 * planeBytes), 0);
            }
            const uint8_t* input[2] = {lines[0].data(), lines[1].data()};
            uint8_t* output[2] = {out[0].data(), out[1].data()};
            *status = EngineBand(context_, input, output, planeBytes, 0, kWidth, 0, 2, row, 0, 0);
            for (const auto& line : out) page.insert(page.end(), line.begin(), line.end());
        }
        return page;
    }

    CmAdjustParam adjust_{0, 0, 220, 0, 0, 0, 0, 0, 0};
    CmParam cm_{};
    HalftoneParam param_{};
    EngineParams params_{};
    const int token_ = 0;
    EngineContext* context_ = nullptr;
};

// The ink of each ramp step over all planes of a page: the sum of the dot codes.
std::vector<int64_t> StepInk(const std::vector<uint8_t>& page, int32_t bits) {
    const int32_t planeBytes = kWidth * bits / 8;
    const size_t lineBytes = static_cast<size_t>(8 * planeBytes);
    std::vector<int64_t> ink(kSteps, 0);
    for (size_t line = 0; line + lineBytes <= page.size(); line += lineBytes) {
        for (int32_t p = 0; p < 8; ++p) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t byte = page[line + static_cast<size_t>(p * planeBytes + x * bits / 8)];
                const int32_t shift = 8 - bits * (x % (8 / bits) + 1);
                ink[static_cast<size_t>(x * kSteps / kWidth)] += (byte >> shift) & ((1 << bits) - 1);
            }
        }
    }
    return ink;
}

TEST_F(C2EngineOpenTest, EveryPrintModeOfTheSetPrintsItsPagesAlike) {
    const PrintMode modes[] = {
        {1, 720, 720, 2, kHtOk}, {1, 1440, 720, 2, kHtOk}, {1, 2880, 720, 2, kHtOk},
        {3, 720, 720, 1, kHtOk}, {1, 1440, 720, 1, kHtOk}, {3, 720, 1440, 2, kHtBadArgument},
    };
    for (const PrintMode& mode : modes) {
        SCOPED_TRACE(testing::Message() << mode.hRes << " x " << mode.vRes << ", " << mode.bits << " bits");
        for (const int32_t input : {kRgb, kSamples16}) {
            SCOPED_TRACE(input == kRgb ? "RGB" : "16-bit samples");
            ASSERT_EQ(Open(mode, input), kHtOk);
            EXPECT_EQ(CmGetOutput(context_->colourA)->engineFlag, kCmEngineTextConfigured);
            int32_t status = kHtOk;
            const std::vector<uint8_t> first = Page(mode.bits, input, &status);
            EXPECT_EQ(status, mode.bandStatus);
            if (status == kHtOk) {
                ASSERT_EQ(EngineResetPage(context_), kHtOk);
                EXPECT_EQ(Page(mode.bits, input, &status), first);
                // The ramp prints rising from nothing: each step carries at least the ink of the one before.
                const std::vector<int64_t> ink = StepInk(first, mode.bits);
                EXPECT_EQ(ink.front(), 0);
                for (int32_t step = 1; step < kSteps; ++step)
                    EXPECT_GE(ink[step], ink[step - 1]) << "step " << step;
                EXPECT_GT(ink.back(), ink[kSteps / 2]);
            }
            EXPECT_EQ(EngineClose(context_), kHtOk);
            context_ = nullptr;
            EXPECT_EQ(MemLiveCount(), 0);
            MemTerm();
        }
    }
}

}  // namespace
