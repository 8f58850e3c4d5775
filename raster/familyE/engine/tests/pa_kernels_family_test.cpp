// Pipeline A's cell kernels against the method-1 diffusion kernels of the same ratio that families A
// and C run, on one band, one screen and one nibble sequence: the same dots and error rows wherever
// the two rules agree, and different dots on the bands where they part.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernels1/ht1_blocks.h"
#include "pa_kernels_plane.h"
#include "test_state.h"

namespace familye {
namespace {

using test::PaCell;
using test::PaPlane;

constexpr int32_t kWidth = 128;
constexpr int32_t kCells = kWidth / 2;

using FamilyKernel = void (*)(Ht1State*, const kernels1::Ht1PlaneArgs&, int32_t* mediumRow,
                              int32_t* smallRow);

template <auto kKernel>
void TwoRows(Ht1State* s, const kernels1::Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    kKernel(s, plane, mediumRow, smallRow, kernels1::Ht1Noise::kWordPerCall);
}
void OneRow(Ht1State* s, const kernels1::Ht1PlaneArgs& plane, int32_t*, int32_t* smallRow) {
    kernels1::Ht1Diffuse1Bit2x1(s, plane, smallRow, kernels1::Ht1Noise::kWordPerCall);
}

// Cells of levels lo..hi in a fixed pseudo-random order, UL, UR, LL, LR from the top byte down.
std::vector<uint32_t> Band(int32_t lo, int32_t hi, uint32_t seed) {
    std::vector<uint32_t> words(kCells);
    for (uint32_t& w : words) {
        for (int32_t i = 0; i < 4; ++i) {
            seed = seed * 1103515245u + 12345u;
            w = w << 8 | static_cast<uint32_t>(lo + static_cast<int32_t>(seed >> 16) % (hi - lo + 1));
        }
    }
    return words;
}

struct Comparison {
    const char* name;
    const test::PaKernelCase& member;
    FamilyKernel family;
    Ht1RatioMode ratio;
    int32_t lo, hi;  // levels of the band
    bool same;
};

// Runs both kernels over eight row pairs of the band; true when every dot and error entry agrees.
bool SameDots(const Comparison& c) {
    PaPlane pa(c.member, kWidth);
    kernels1_test::TestState fam(kWidth, c.ratio, c.member.bits, 1);
    Ht1State* s = fam.state();
    s->bandWidth = kWidth;
    s->bitOffset = 0;
    // The method-1 test state holds the H = 2V curve at H = 4V; both take the core's curve here.
    PipelineAKernelFor(c.member.ratio, c.member.bits, false, s->diffusionThresholds);
    // One-bit family kernels diffuse the large amount, pipeline A the any-size one: make them equal.
    for (int32_t l = 0; l < 256; ++l) {
        const int32_t large = c.member.bits == 1 ? 16 * l : 16 * l / 3;
        fam.SetLevelAllSlots(l, 16 * l, 32 * l / 3, large);
        pa.SetLevel(l, 16 * l, 32 * l / 3, large);
    }
    // One 8 x 8 screen in both layouts (four entries a cell: UL, LL, UR, LR).
    std::vector<int16_t> stored(64);
    for (int32_t i = 0; i < 64; ++i) {
        stored[i] = static_cast<int16_t>((i * 37) % 64 * 64);
        pa.thresholds()[i] = stored[i];
    }
    pa.thresholds()[64] = stored[0];
    pa.thresholds()[65] = stored[1];
    fam.SetMatrix(8, 8, stored, 1);

    const uint32_t mixed[4] = {~0u, ~0u, ~0u, ~0u};
    bool same = true;
    int32_t placed = 0;
    for (uint32_t pair = 0; pair < 8; ++pair) {
        const std::vector<uint32_t> words = Band(c.lo, c.hi, pair + 3);
        RandomState before = pa.random();
        const uint32_t draw[1] = {RandomNext(&before)};
        fam.ClearOutput();
        const kernels1_test::WholeBandPlane plane(fam, kWidth, 1, 0, words.data(), mixed, draw);
        c.family(s, plane.args, fam.ErrorRowB(0), fam.ErrorRowA(0));

        std::vector<uint8_t> upper(pa.LineBytes()), lower(pa.LineBytes());
        pa.Run(words, 0, kWidth, 0, upper.data(), lower.data());
        for (int32_t x = 0; x < kWidth; ++x) {
            placed += (pa.Dot(upper, x) != 0) + (pa.Dot(lower, x) != 0);
            same = same && pa.Dot(upper, x) == fam.Dot(0, 0, x) && pa.Dot(lower, x) == fam.Dot(1, 0, x);
        }
        for (int32_t x = -20; x < kWidth + 20; ++x) {
            same = same && pa.Small(x) == fam.ErrorRowA(0)[x];
            if (c.member.bits == 2) same = same && pa.Medium(x) == fam.ErrorRowB(0)[x];
        }
    }
    EXPECT_GT(placed, 0) << c.name;
    return same;
}

TEST(PaKernelFamilies, SameDotsAsTheFamilyKernelWhereTheRulesAgree) {
    const auto& k = test::kPaKernels;
    const Comparison comparisons[] = {
        // H = 4V: one rule.
        {"4:1, every level", k[8], TwoRows<kernels1::Ht1Diffuse2Bit4x1>, kRatioHQuad, 1, 255, true},
        // H = V against the four-ink form: the light tiers (D <= 768) agree, a dot at UL reaching
        // farther in both; the dot-by-dot tiers bump by other history masks and random conditions.
        {"1:1, light cells", k[4], TwoRows<kernels1::Ht1DiffusePlane2Bit>, kRatioEqual, 1, 12, true},
        {"1:1, dense cells", k[4], TwoRows<kernels1::Ht1DiffusePlane2Bit>, kRatioEqual, 30, 255, false},
        // H = 2V against the four-ink form: light and middle tiers (D <= 832) agree; the dot-by-dot
        // tiers differ as at 1 : 1.
        {"2:1, light and middle cells", k[6], TwoRows<kernels1::Ht1Diffuse2Bit2x1Ink4>, kRatioHDouble, 1, 13,
         true},
        {"2:1, dense cells", k[6], TwoRows<kernels1::Ht1Diffuse2Bit2x1Ink4>, kRatioHDouble, 30, 255, false},
        // One bit at H = 2V: the lightest cells (D <= 64) spread alike; above them the family kernel
        // spreads a dot at UL no farther than elsewhere and adds noise to its middle-tier test.
        {"2:1 one bit, lightest cells", k[2], OneRow, kRatioHDouble, 1, 1, true},
        {"2:1 one bit, light and middle cells", k[2], OneRow, kRatioHDouble, 2, 13, false},
    };
    for (const Comparison& c : comparisons) {
        EXPECT_EQ(SameDots(c), c.same) << c.name;
    }
}

}  // namespace
}  // namespace familye
