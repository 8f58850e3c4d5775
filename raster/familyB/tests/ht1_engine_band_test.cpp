// One-bit family-B pages end to end: through the engine's band call on the authored resource sets of
// one, four, eight and ten inks, and through the band call on hand-made objects of as many inks; a
// page printed again after the page reset gives the same bytes.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/dispatch.h"
#include "engine/engine_top.h"
#include "engine/mem.h"
#include "engine/status.h"
#include "familyB/ht1_band.h"
#include "familyB/ht1_object.h"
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

// Opens the engine on a resource set for one print mode: a one-bit method-1 object.
EngineContext* OpenOneBit(const char* folder, int32_t inkSetType, int32_t hRes, int32_t vRes, int32_t mode) {
    static const int token = 0;
    SetResourcePattern(folder, "Nir%03d.bin");
    CmParam cm{};
    HalftoneParam param{};
    param.mode = mode;
    param.inputKind = 1;
    param.inkSetType = inkSetType;
    param.hRes = hRes;
    param.vRes = vRes;
    param.outputBits = 1;
    param.lineCapacity = kWidth;
    const EngineParams params{0, &cm, 0, nullptr, 0, &param, 0, 0, &token};
    EngineContext* context = nullptr;
    EXPECT_EQ(EngineOpen(&context, kEngineApiVersion, &params), kHtOk);
    return context;
}

std::string EngineSet(int32_t inks) {
    return std::string(FAMILYB_ENGINE_SETS) + "/ink" + std::to_string(inks);
}

// One-bit pages through the engine on the authored resource sets: the plug-ins' ten-ink set and the
// engine sets of one, four and eight inks, at H = V and H = 2V, diffused and screened.
TEST(FamilyBEngineBandTest, OneBitPagesThroughTheEngineRepeatAfterThePageReset) {
    familyB::InstallLibrary();
    struct Case {
        int32_t inks;
        int32_t inkSetType;
        int32_t hRes;
        int32_t vRes;
    };
    const Case cases[] = {{10, 16, 720, 720}, {10, 16, 1440, 720}, {10, 16, 2880, 1440},
                          {8, 9, 720, 720},   {8, 9, 1440, 720},    {4, 1, 720, 720},
                          {4, 1, 1440, 720},  {1, 0, 720, 720},     {1, 0, 1440, 720}};
    for (const Case& c : cases) {
        for (const int32_t mode : {1, 3}) {
            SCOPED_TRACE(testing::Message() << c.inks << " inks, " << c.hRes << " x " << c.vRes << ", mode "
                                            << mode);
            MemInit();
            const std::string folder = c.inks == 10 ? std::string(FAMILYB_RESOURCES) : EngineSet(c.inks);
            EngineContext* context = OpenOneBit(folder.c_str(), c.inkSetType, c.hRes, c.vRes, mode);
            ASSERT_NE(context, nullptr);
            auto band = [&](const uint8_t* const* input, uint8_t* const* output, int32_t y) {
                return EngineBand(context, input, output, kPitch, 0, kWidth, 0, 2, y, 0, 0);
            };
            // One ink prints into the band's one plane; the ten-ink set leaves its two spare inks blank.
            const int32_t planes = c.inks == 1 ? 1 : c.inks;
            const int32_t pixelBytes = c.inks == 1 ? 1 : 3;
            const auto page = PrintPage(planes, pixelBytes, kWidth, band);
            for (int32_t p = 0; p < planes; ++p) {
                bool dots = false;
                for (size_t at = 0; at < page.size(); at += static_cast<size_t>(planes) * kPitch) {
                    for (int32_t i = 0; i < kPitch; ++i) dots = dots || page[at + p * kPitch + i] != 0;
                }
                EXPECT_EQ(dots, p < 8) << "plane " << p;
            }
            ASSERT_EQ(EngineResetPage(context), kHtOk);
            EXPECT_EQ(PrintPage(planes, pixelBytes, kWidth, band), page);
            EXPECT_EQ(EngineClose(context), kHtOk);
            EXPECT_EQ(MemLiveCount(), 0);
            MemTerm();
        }
    }
}

// An opened object switched to kind 10 or 11 takes bands through the engine without work; kind 9 is
// refused. Nothing is written either way.
TEST(FamilyBEngineBandTest, KindsThatHalftoneNothingThroughTheEngine) {
    familyB::InstallLibrary();
    static familyB::Ht1Object* made = nullptr;
    static auto create = gHalftoneMethods[1].create;
    gHalftoneMethods[1].create = [](const HalftoneParam* param, CmOutput* const outputs[2], int32_t reserved,
                                    int32_t* first, void** object) {
        const int32_t status = create(param, outputs, reserved, first, object);
        made = static_cast<familyB::Ht1Object*>(*object);
        return status;
    };
    struct Case {
        int32_t kind;
        int32_t status;
    };
    for (const Case c : {Case{10, kHtOk}, Case{11, kHtOk}, Case{9, kHtBadData}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        MemInit();
        EngineContext* context = OpenOneBit(FAMILYB_RESOURCES, 16, 2880, 1440, 1);
        ASSERT_NE(context, nullptr);
        ASSERT_NE(made, nullptr);
        made->kind = c.kind;
        const auto line = RampLine(0, 3, kWidth);
        const uint8_t* input[4] = {line.data(), line.data(), line.data(), line.data()};
        std::vector<uint8_t> out(10 * kPitch, 0x5A);
        uint8_t* output[2] = {out.data(), out.data()};
        EXPECT_EQ(EngineBand(context, input, output, kPitch, 0, kWidth, 0, 1, 0, 0, 0), c.status);
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x5A));
        made->kind = 8;
        EXPECT_EQ(EngineClose(context), kHtOk);
        EXPECT_EQ(MemLiveCount(), 0);
        MemTerm();
    }
    gHalftoneMethods[1].create = create;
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
