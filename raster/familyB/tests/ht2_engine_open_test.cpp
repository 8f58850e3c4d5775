// The engine top layer over the authored method-2 resource set: a text-configured colour object of
// engine kind 7 and a method-2 object for eight and for ten inks at every ratio the drivers serve,
// and closing leaves no block behind.

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_top.h"
#include "engine/le_fields.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "familyB/ht2_drivers.h"
#include "familyB/ht2_object.h"
#include "familyB/library.h"

namespace {

// The engine's records for one method-2 print mode over the authored set: the text-configured colour
// object (eight or ten inks) and the halftone record.
struct Method2Mode {
    Method2Mode(int32_t inks, int32_t hRes, int32_t vRes, int32_t bits, int32_t halftoneMode,
                int32_t lineCapacity, const int* token) {
        cm.intent = kCmIntentTextConfigured;
        cm.cmSubType = inks == 10 ? 0 : 1;
        cm.adjustment = &adjust;
        param.mode = halftoneMode;
        param.inputKind = inks == 10 ? 10 : 9;
        param.inkSetType = inks == 10 ? 16 : 9;
        param.hRes = hRes;
        param.vRes = vRes;
        param.outputBits = bits;
        param.lineCapacity = lineCapacity;
        params = EngineParams{0, &cm, 0, nullptr, 0, &param, 0, 0, token};
    }
    Method2Mode(const Method2Mode&) = delete;
    Method2Mode& operator=(const Method2Mode&) = delete;

    CmAdjustParam adjust{0, 0, 220, 0, 0, 0, 0, 0, 0};
    CmParam cm{};
    HalftoneParam param{};
    EngineParams params{};
};

int gKernelCalls = 0;

void CountingKernel(const familyB::Ht2KernelCall&) {
    ++gKernelCalls;
}

TEST(FamilyBMethod2EngineOpenTest, EveryRatioOpensForEightAndTenInks) {
    familyB::InstallLibrary();
    for (auto& set : familyB::gHt2Kernels.kernels) {
        for (auto& path : set) {
            for (auto& kernel : path) kernel = CountingKernel;
        }
    }
    SetResourcePattern(FAMILYB_METHOD2_RESOURCES, "Nir%03d.bin");
    const int token = 0;
    struct Case {
        int32_t hRes, vRes, bits, halftoneMode, ratioCode, dither;
    };
    const Case cases[] = {
        {720, 720, 2, 1, 0, 701},  {1440, 720, 2, 1, 1, 702}, {2880, 720, 2, 1, 2, 703},
        {720, 1440, 2, 3, 3, 704}, {720, 720, 1, 1, 0, 701},  {1440, 720, 1, 3, 1, 702},
    };
    for (const Case& c : cases) {
        for (const int32_t inks : {8, 10}) {
            SCOPED_TRACE(testing::Message()
                         << c.hRes << " x " << c.vRes << ", " << c.bits << " bits, " << inks << " inks");
            MemInit();
            const Method2Mode mode(inks, c.hRes, c.vRes, c.bits, c.halftoneMode, 720, &token);
            const EngineParams& params = mode.params;
            EngineContext* context = nullptr;
            ASSERT_EQ(EngineOpen(&context, kEngineApiVersion, &params), kHtOk);
            ASSERT_NE(context, nullptr);
            const auto* output =
                static_cast<const familyB::CmIcOutput*>(CmGetOutput(context->colourA)->colourTable);
            EXPECT_EQ(output->columns, inks);
            EXPECT_EQ(output->phaseId, 720);
            // A band of 16-bit input from column 0 runs one kernel a plane: the method-2 object is
            // complete.
            const std::vector<uint8_t> line(2 * 10 * 64, 0x40);
            std::vector<uint8_t> out(10 * 64 * 2);
            const uint8_t* in[2] = {line.data(), line.data()};
            uint8_t* outs[2] = {out.data(), out.data() + 10 * 64};
            gKernelCalls = 0;
            EXPECT_EQ(EngineBand(context, in, outs, 64, 0, 64, 0, 2, 0, 0, 0), kHtOk);
            EXPECT_EQ(gKernelCalls, 8);
            EXPECT_EQ(EngineClose(context), kHtOk);
            EXPECT_EQ(MemLiveCount(), 0);
            MemTerm();
        }
    }
}

// A page of 16-bit ramps through the engine with the family's kernels: every ink's level rises from
// 0 at the left to full at the right, on every line.
class Method2Page {
public:
    static constexpr int32_t kWidth = 128;
    static constexpr int32_t kPitch = 64;
    static constexpr int32_t kLinePairs = 24;

    Method2Page(int32_t inks, int32_t bits)
        : bits_(bits), line_(2 * static_cast<size_t>(inks) * kWidth) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint16_t v = static_cast<uint16_t>(x * 65535 / (kWidth - 1));
            for (int32_t c = 0; c < inks; ++c)
                HtWriteLe16(line_.data() + 2 * (static_cast<size_t>(x) * inks + c), v);
        }
    }

    // The page's output: per line pair both rows of the ten planes.
    std::vector<uint8_t> Print(EngineContext* context) const {
        std::vector<uint8_t> page;
        for (int32_t y = 0; y < kLinePairs; ++y) {
            std::vector<uint8_t> out(2 * 10 * kPitch, 0x5A);
            const uint8_t* in[2] = {line_.data(), line_.data()};
            uint8_t* outs[2] = {out.data(), out.data() + 10 * kPitch};
            EXPECT_EQ(EngineBand(context, in, outs, kPitch, 0, kWidth, 0, 2, 2 * y, 0, 0), kHtOk);
            page.insert(page.end(), out.begin(), out.end());
        }
        return page;
    }

    // Dots of plane k in quarter q of the line (codes counted as dots of any size).
    int32_t Dots(const std::vector<uint8_t>& page, int32_t plane, int32_t quarter) const {
        const int32_t rowBytes = kWidth * bits_ / 8;
        int32_t n = 0;
        for (int32_t y = 0; y < kLinePairs; ++y) {
            for (int32_t row = 0; row < 2; ++row) {
                const uint8_t* bytes =
                    page.data() + (static_cast<size_t>(y) * 2 + row) * 10 * kPitch + plane * kPitch;
                for (int32_t b = quarter * rowBytes / 4; b < (quarter + 1) * rowBytes / 4; ++b) {
                    for (int32_t d = 0; d < 8; d += bits_) n += ((bytes[b] >> d) & ((1 << bits_) - 1)) != 0;
                }
            }
        }
        return n;
    }

private:
    int32_t bits_;
    std::vector<uint8_t> line_;
};

TEST(FamilyBMethod2EngineOpenTest, RampsPrintWithRisingCoverageAndRepeatAfterThePageReset) {
    familyB::InstallLibrary();
    SetResourcePattern(FAMILYB_METHOD2_RESOURCES, "Nir%03d.bin");
    const int token = 0;
    struct Case {
        int32_t hRes, vRes, bits, halftoneMode;
    };
    const Case cases[] = {{720, 720, 2, 1},  {1440, 720, 2, 1}, {2880, 720, 2, 1},
                          {720, 1440, 2, 3}, {720, 720, 1, 1},  {1440, 720, 1, 3}};
    for (const Case& c : cases) {
        for (const int32_t inks : {8, 10}) {
            SCOPED_TRACE(testing::Message()
                         << c.hRes << " x " << c.vRes << ", " << c.bits << " bits, " << inks << " inks");
            MemInit();
            const Method2Mode mode(inks, c.hRes, c.vRes, c.bits, c.halftoneMode, Method2Page::kWidth, &token);
            const EngineParams& params = mode.params;
            EngineContext* context = nullptr;
            ASSERT_EQ(EngineOpen(&context, kEngineApiVersion, &params), kHtOk);
            const Method2Page page(inks, c.bits);
            const std::vector<uint8_t> first = page.Print(context);
            ASSERT_EQ(EngineResetPage(context), kHtOk);
            EXPECT_EQ(page.Print(context), first);
            for (int32_t plane = 0; plane < 8; ++plane) {
                int32_t quarters[4];
                for (int32_t q = 0; q < 4; ++q) quarters[q] = page.Dots(first, plane, q);
                EXPECT_LT(quarters[0], quarters[1]) << plane;
                EXPECT_LT(quarters[1], quarters[2]) << plane;
                EXPECT_LT(quarters[2], quarters[3]) << plane;
            }
            // Ten inks: the planes of the ninth and tenth inks stay blank.
            for (int32_t plane = 8; plane < inks; ++plane) {
                for (int32_t q = 0; q < 4; ++q) EXPECT_EQ(page.Dots(first, plane, q), 0) << plane;
            }
            EXPECT_EQ(EngineClose(context), kHtOk);
            EXPECT_EQ(MemLiveCount(), 0);
            MemTerm();
        }
    }
}

}  // namespace
