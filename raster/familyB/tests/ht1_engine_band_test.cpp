// One-bit family-B pages end to end: through the engine's band call on the authored ten-ink resources,
// and through the band call on hand-made objects of one, four, eight and ten inks; a page printed
// again after the page reset gives the same bytes.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine_top.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "familyB/ht1_band.h"
#include "familyB/library.h"
#include "ht1_band_fixture.h"

namespace {

using familyB_test::BandFixture;

constexpr int32_t kWidth = 720;
constexpr int32_t kPitch = kWidth / 8 + 2;
constexpr int32_t kLines = 12;

// A colour ramp across the line that drifts down the page, three bytes a pixel.
std::vector<uint8_t> RampLine(int32_t y, int32_t pixelBytes, int32_t width) {
    std::vector<uint8_t> line(static_cast<size_t>(width) * pixelBytes);
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t c = 0; c < pixelBytes; ++c)
            line[x * pixelBytes + c] = static_cast<uint8_t>((x * (c + 1) / 3 + 7 * y + 40 * c) % 256);
    }
    return line;
}

// Prints kLines lines in two-line bands (the first band starting inside a byte) and returns every
// output byte.
template <class BandFn>
std::vector<uint8_t> PrintPage(int32_t planes, int32_t pixelBytes, int32_t width, BandFn&& band) {
    std::vector<uint8_t> page;
    for (int32_t y = 0; y < kLines; y += 2) {
        const auto a = RampLine(y, pixelBytes, width);
        const auto b = RampLine(y + 1, pixelBytes, width);
        const uint8_t* input[4] = {a.data(), b.data(), a.data(), b.data()};
        std::vector<uint8_t> first(static_cast<size_t>(planes) * kPitch, 0);
        std::vector<uint8_t> second(first.size(), 0);
        uint8_t* output[2] = {first.data(), second.data()};
        EXPECT_EQ(band(input, output, y), kHtOk) << "line " << y;
        page.insert(page.end(), first.begin(), first.end());
        page.insert(page.end(), second.begin(), second.end());
    }
    return page;
}

bool HasDots(const std::vector<uint8_t>& page) {
    for (uint8_t b : page) {
        if (b != 0) return true;
    }
    return false;
}

TEST(FamilyBEngineBandTest, TenInkOneBitPagesThroughTheEngineRepeatAfterThePageReset) {
    familyB::InstallLibrary();
    SetResourcePattern(FAMILYB_RESOURCES, "Nir%03d.bin");
    const int token = 0;
    struct Mode {
        int32_t hRes;
        int32_t vRes;
    };
    // The one-bit print mode the authored set ships (H = 2V); its matrices for the other one-bit
    // geometries are not ten-ink matrices.
    for (const Mode mode : {Mode{2880, 1440}}) {
        SCOPED_TRACE(testing::Message() << mode.hRes << " x " << mode.vRes);
        MemInit();
        CmParam cm{};
        HalftoneParam param{};
        param.mode = 1;
        param.inputKind = 1;
        param.inkSetType = 16;
        param.hRes = mode.hRes;
        param.vRes = mode.vRes;
        param.outputBits = 1;
        param.lineCapacity = kWidth;
        const EngineParams params{0, &cm, 0, nullptr, 0, &param, 0, 0, &token};
        EngineContext* context = nullptr;
        ASSERT_EQ(EngineOpen(&context, kEngineApiVersion, &params), kHtOk);
        auto band = [&](const uint8_t* const* input, uint8_t* const* output, int32_t y) {
            return EngineBand(context, input, output, kPitch, 0, kWidth, 0, 2, y, 0, 0);
        };
        const auto page = PrintPage(10, 3, kWidth, band);
        EXPECT_TRUE(HasDots(page));
        ASSERT_EQ(EngineResetPage(context), kHtOk);
        EXPECT_EQ(PrintPage(10, 3, kWidth, band), page);
        EXPECT_EQ(EngineClose(context), kHtOk);
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
}

// Every one-bit driver on a hand-made object: each ink's three kernels over the planes, a band that
// starts on the right column of a cell, the page again after the generator and the rows are reset.
TEST(FamilyBEngineBandTest, EveryOneBitDriverPrintsAndRepeatsItsPage) {
    for (const int32_t inks : {1, 4, 8, 10}) {
        for (const int32_t ratio : {kRatioEqual, kRatioHDouble}) {
            SCOPED_TRACE(testing::Message() << inks << " inks, ratio " << ratio);
            BandFixture f(inks, ratio, kWidth);
            f.FillGrid([](int32_t b, int32_t i0, int32_t i1, int32_t i2) {
                return static_cast<uint8_t>((i0 * 3 + i1 * (b + 1) + i2 * 2) % 256);
            });
            for (int32_t k = 0; k < kHt1WideSlots; ++k) f.state->outputFlags[k] = k % 3;
            const int32_t pixelBytes = inks == 1 ? 1 : 3;
            auto band = [&](const uint8_t* const* input, uint8_t* const* output, int32_t y) {
                return f.Band(input, output, kPitch, 3, kWidth - 11, 3, 2, y);
            };
            const int32_t planes = inks == 1 ? 4 : inks;
            const auto page = PrintPage(planes, pixelBytes, kWidth, band);
            EXPECT_TRUE(HasDots(page));
            std::fill(f.rows.begin(), f.rows.end(), 0);
            RandomSeed(&f.state->shiftRandom);
            EXPECT_EQ(PrintPage(planes, pixelBytes, kWidth, band), page);
        }
    }
}

// Bands of many shapes (start, width, first dot, expansion, one or two lines, every kernel) on buffers
// of exactly the size the band needs: nothing is read or written outside them, and the bytes behind
// the band's last output byte stay as they were.
TEST(FamilyBEngineBandTest, BandsOfEveryShapeStayInsideTheirBuffers) {
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    constexpr int32_t kLineWidth = 200;
    const int32_t masks[] = {0, 1, 3, 7, 15};
    // One object per ink count, its grid filled once; the bands run on it in turn at either ratio.
    std::vector<std::unique_ptr<BandFixture>> objects;
    for (const int32_t inks : {1, 4, 8, 10}) {
        objects.push_back(std::make_unique<BandFixture>(inks, kRatioEqual, kLineWidth));
        objects.back()->FillGrid([](int32_t b, int32_t i0, int32_t i1, int32_t i2) {
            return static_cast<uint8_t>((i0 * 5 + i1 * (b + 2) + i2 * 3) % 256);
        });
    }
    for (int32_t round = 0; round < 160; ++round) {
        BandFixture& f = *objects[next(static_cast<uint32_t>(objects.size()))];
        const int32_t inks = f.state->channelCount;
        const int32_t ratio = next(2) == 0 ? kRatioEqual : kRatioHDouble;
        f.state->ratioMode = static_cast<Ht1RatioMode>(ratio);
        for (int32_t k = 0; k < kHt1WideSlots; ++k) f.state->outputFlags[k] = static_cast<int32_t>(next(3));
        f.state->tableFlag = static_cast<int32_t>(next(2));
        const int32_t mask = masks[next(5)];
        f.state->alignMask = mask;
        const int32_t start = static_cast<int32_t>(next(kLineWidth / 16)) * 16;
        const int32_t width = 1 + static_cast<int32_t>(next(static_cast<uint32_t>(kLineWidth - start)));
        int32_t firstDot = mask == 0   ? static_cast<int32_t>(next(8))
                           : mask == 1 ? 2 * static_cast<int32_t>(next(4))
                           : mask == 3 ? 4 * static_cast<int32_t>(next(2))
                                       : 0;
        const int32_t lines = 1 + static_cast<int32_t>(next(2));
        SCOPED_TRACE(testing::Message()
                     << inks << " inks, ratio " << ratio << ", mask " << mask << ", start " << start
                     << ", width " << width << ", first dot " << firstDot << ", lines " << lines);
        const int32_t pixelBytes = inks == 1 ? 1 : 3;
        const int32_t pixels = (width + mask) / (mask + 1);
        std::vector<uint8_t> in[2];
        std::vector<uint8_t> select[2];
        for (int32_t l = 0; l < 2; ++l) {
            in[l] = RampLine(l, pixelBytes, pixels);
            select[l].assign(static_cast<size_t>(pixels), static_cast<uint8_t>(l == 0 ? 85 : 0));
        }
        const uint8_t* input[4] = {in[0].data(), in[1].data(), select[0].data(), select[1].data()};
        const int32_t pitch = (firstDot + width + 7) / 8;
        const int32_t planes = inks == 1 ? 1 : inks;
        std::vector<uint8_t> out[2];
        for (auto& o : out) o.assign(static_cast<size_t>(planes) * pitch + 1, 0x3C);
        uint8_t* output[2] = {out[0].data(), out[1].data()};
        ASSERT_EQ(f.Band(input, output, pitch, firstDot, width, start, lines), kHtOk);
        for (const auto& o : out) EXPECT_EQ(o.back(), 0x3C);
    }
}

}  // namespace
