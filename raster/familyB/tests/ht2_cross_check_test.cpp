// Family B's two-bit diffusion at H = 2V and H = 4V against the engine core's two-bit sets of those
// ratios (4 and 5): the same band, levels, flat ratio curve and matrix, and the same noise nibbles
// (the family's page noise replayed to the core as drawn words), give the same dots except where
// the family's rules differ from the core's.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/shift_register.h"
#include "familyB/ht2_kernel_frame.h"
#include "familyB/ht2_kernels.h"
#include "test_object.h"

namespace {

constexpr int32_t kGroups = 32;
constexpr int32_t kWidth = 2 * kGroups;
constexpr int32_t kCurve = 2040;
constexpr int16_t kThreshold = 2000;  // above every large level of the cases: no code 3 from the matrix

// One plane of a band of kWidth pixels through a family-B kernel: flat levels, flat curve, a flat
// matrix, `error` in the medium row over the band and the page's first noise.
std::vector<int32_t> FamilyDots(familyB::Ht2Kernel kernel, familyB::Ht2LevelTriple triple, int32_t error) {
    familyB::Ht2Object object{};
    const std::vector<int16_t> matrix(18, kThreshold);
    object.dither = {};
    object.dither.columns = 4;
    object.dither.rows = 4;
    object.dither.matrix = matrix.data();
    object.bandWidth = kWidth;
    object.bitOffset = 0;
    familyB::Ht2KernelZone zones[5];
    for (auto& z : zones) z = {0, 0, 0, 1};
    zones[2] = {0, kWidth, kWidth, 1};
    std::copy(zones, zones + 5, object.zones);
    std::fill(std::begin(object.ratioCurve), std::end(object.ratioCurve), kCurve);
    std::vector<int32_t> rowA(kWidth + 60, 0), rowB(kWidth + 60, 0);
    std::fill(rowB.begin() + 30, rowB.begin() + 30 + kWidth, error);
    const std::vector<uint32_t> grey(kGroups + 1, 0x80808080u);
    const std::vector<familyB::Ht2LevelTriple> levels(768, triple);
    std::vector<uint8_t> lines[2] = {std::vector<uint8_t>(kWidth / 4 + 8, 0),
                                     std::vector<uint8_t>(kWidth / 4 + 8, 0)};
    RandomSeed(&object.random);
    uint8_t* out[2] = {lines[0].data(), lines[1].data()};
    uint32_t words[2] = {0, 0};
    kernel(familyB::Ht2KernelCall{&object,
                                  zones,
                                  words,
                                  levels.data(),
                                  1,
                                  0,
                                  -4,
                                  reinterpret_cast<const int32_t*>(grey.data()),
                                  out,
                                  rowB.data() + 30,
                                  rowA.data() + 30,
                                  {nullptr, nullptr, nullptr},
                                  0});
    std::vector<int32_t> dots;
    for (const auto& line : lines) {
        for (int32_t x = 0; x < kWidth; ++x) dots.push_back((line[x / 4] >> (6 - 2 * (x % 4))) & 3);
    }
    return dots;
}

// The family's noise as the core draws it: the core takes one word at entry and shifts before its
// first use, then takes a word whenever the bits run out. The family refills by x17 - 1 before the
// medium pass and x9 - 1 before the small one, each group drawing once for each.
std::vector<uint32_t> FamilyNoiseAsDraws() {
    RandomState state{};
    RandomSeed(&state);
    familyB::Ht2Noise noise(RandomNext(&state));
    std::vector<uint32_t> draws;
    uint32_t last = noise.state();
    for (int32_t call = 0; call < 4 * kGroups + 8; ++call) {
        const uint32_t bits = noise.Next(call % 2 == 0 ? 17 : 9);
        if (call == 0) {
            draws.push_back(bits << 4);
        } else if (noise.state() != last) {
            draws.push_back(bits);
        }
        last = noise.state();
    }
    return draws;
}

std::vector<int32_t> CoreDots(kernels2_test::PlaneKernel kernel, Ht2RatioCode ratio,
                              familyB::Ht2LevelTriple t, int32_t error) {
    kernels2_test::OnePlane plane(kernel, 2, ratio, kGroups, Ht2Triple{t.a, t.b, t.c}, kCurve);
    std::fill(plane.Medium(), plane.Medium() + kWidth, error);
    plane.t.SetMatrix(4, 4, std::vector<int16_t>(16, kThreshold));
    const std::vector<uint32_t> draws = FamilyNoiseAsDraws();
    plane.Run(draws.data());
    std::vector<int32_t> dots;
    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t x = 0; x < kWidth; ++x) dots.push_back(plane.t.Dot(line, 4, x));
    }
    return dots;
}

TEST(FamilyBHt2CrossCheck, TwoBitDiffusionMatchesTheCoreSetsExceptWhereTheRulesDiffer) {
    struct Ratio {
        const char* name;
        familyB::Ht2Kernel family;
        kernels2_test::PlaneKernel core;
        Ht2RatioCode code;
    };
    const Ratio ratios[] = {
        {"H = 2V, set 4", familyB::Ht2Diffuse2Bit2x1Grey, kernels2::Ht2DiffusePlane2Bit2x1, kHt2RatioHDouble},
        {"H = 4V, set 5", familyB::Ht2Diffuse2Bit4x1Grey, kernels2::Ht2DiffusePlane2Bit4x1, kHt2RatioHQuad},
    };
    struct Case {
        familyB::Ht2LevelTriple levels;
        int32_t error;      // incoming in the medium row
        bool differsAt2x1;  // where the family's rules part from the core's
    };
    const Case cases[] = {
        {{16, 40, 0}, 3000, false},
        {{60, 200, 0}, 1500, false},
        {{300, 700, 0}, 0, false},
        {{1000, 1500, 0}, 0, false},
        {{0, 600, 0}, 0, false},
        {{0, 143, 0}, 4000, false},
        {{0, 145, 0}, 4000, false},
        // A level sum of 576 in the medium pass meeting much error: a single dot for the family, the
        // few-dots case for the core, whose single-dot limit at H = 2V is 575.
        {{0, 144, 0}, 4000, true},
    };
    for (const Ratio& r : ratios) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << r.name << ", levels " << c.levels.a << " " << c.levels.b);
            const std::vector<int32_t> family = FamilyDots(r.family, c.levels, c.error);
            const std::vector<int32_t> core = CoreDots(r.core, r.code, c.levels, c.error);
            EXPECT_GT(std::count_if(family.begin(), family.end(), [](int32_t code) { return code != 0; }), 0);
            if (c.differsAt2x1 && r.code == kHt2RatioHDouble) {
                EXPECT_NE(family, core);
            } else {
                EXPECT_EQ(family, core);
            }
        }
    }
}

}  // namespace
