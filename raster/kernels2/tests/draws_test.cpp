// The random words of the method-2 diffused planes: how many each plane takes and in which order,
// and where a single dot at A sends its error.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernels2/ht2_kernels.h"
#include "kernels2/ht2_rules.h"
#include "test_object.h"

namespace {

using namespace kernels2;
using kernels2_test::BandInput;
using kernels2_test::BandRoot;
using kernels2_test::TestObject;

struct DiffusedSet {
    const char* name;
    BandRoot root;
    Ht2RatioCode ratio;
    int32_t bits;
    int32_t passes;  // layers a group
};
constexpr DiffusedSet kSets[] = {
    {"2", Ht2Band2Bit1x1, kHt2RatioEqual, 2, 2},
    {"3", Ht2Band1Bit2x1, kHt2RatioHDouble, 1, 1},
    {"4", Ht2Band2Bit2x1, kHt2RatioHDouble, 2, 2},
    {"5", Ht2Band2Bit4x1, kHt2RatioHQuad, 2, 2},
};

// Each diffused plane takes one word at entry and a new one whenever four-bit shifts have emptied
// the word: words of all ones serve seven layer steps (the one at entry) or eight. A band of 64
// columns has 32 groups: 32 x passes layer steps a plane, with the three planes 4, 5, 6
// 3 x (1 + (32 x passes - 7 + 7) / 8) words. Screening draws nothing; the planes run in parallel
// take the same words.
TEST(Ht2DrawsTest, EachDiffusedPlaneTakesAWordAtEntryAndOneWhenItsBitsRunOut) {
    for (const DiffusedSet& set : kSets) {
        const int32_t steps = 32 * set.passes;
        const int32_t expected = 3 * (1 + steps / 8);
        for (int32_t workers : {1, 3}) {
            for (int32_t mode : {1, 3}) {
                TestObject t(64, set.bits, mode);
                t.SetRatio(set.ratio);
                if (workers > 1) t.SetWorkers(workers);
                t.SetTables([](int32_t) { return Ht2Triple{300, 200, 100}; });
                t.InjectRandom(std::vector<uint32_t>(64, 0xFFFFFFFFu));
                ASSERT_EQ(t.Run(set.root, 0, BandInput::Grey(64, 90), 0, 64, 0, 2), 0);
                EXPECT_EQ(t.RandomDraws(), mode == 1 ? expected : 0)
                    << "set " << set.name << " mode " << mode << " workers " << workers;
            }
        }
    }
}

// One group, a flat curve of 100 and levels of 100 a pixel (sum 400; two bits: medium): each diffused plane
// places a single dot at position (bits AND 3) of its first layer step, whose bits are its word at entry
// shifted once. Words 0x110, 0x220, 0x330 drawn in the order 4, 5, 6 put plane 4's dot at P1
// (line 0, column 1), plane 5's at P2 (line 1, column 0) and plane 6's at P3.
TEST(Ht2DrawsTest, DiffusedPlanesDrawInTheOrderFourFiveSix) {
    for (const DiffusedSet& set : kSets) {
        if (set.ratio == kHt2RatioHQuad) continue;  // its groups are four columns wide
        TestObject t(16, set.bits, 1);
        t.SetRatio(set.ratio);
        std::fill(std::begin(t.object()->ratioCurve), std::end(t.object()->ratioCurve), 100);
        // Two bits: no large dots, which the matrix would place.
        const Ht2Triple level = set.bits == 1 ? Ht2Triple{100, 100, 100} : Ht2Triple{100, 100, 0};
        t.SetTables([&](int32_t) { return level; });
        t.ClearOutput(0);
        t.InjectRandom({0x110u, 0x220u, 0x330u});
        ASSERT_EQ(t.Run(set.root, 0, BandInput::Grey(16, 90), 0, 2, 0, 2), 0);
        EXPECT_EQ(t.RandomDraws(), 3) << set.name;
        for (int32_t k = 4; k <= 6; ++k) {
            const int32_t d = k - 3;
            for (int32_t p = 0; p < 4; ++p) {
                EXPECT_EQ(t.Dot(p / 2, k, p % 2) != 0, p == d)
                    << "set " << set.name << " plane " << k << " P" << p;
            }
        }
    }
}

// The columns of the row a single dot's error reaches (those left non-zero), from an error of 2^20.
template <class Layer>
std::vector<int32_t> Reach(int32_t sum, uint32_t random) {
    std::vector<int32_t> row(96, 0);
    int32_t* e = row.data() + 40;
    e[0] = 1 << 20;
    const std::vector<int32_t> curve(256, 0);
    Layer layer(e, false);
    const int32_t a[4] = {sum, 0, 0, 0};
    EXPECT_EQ(layer.Step(0, a, 0, random, curve.data()), 1u << (random & 3));
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < 96; ++x) {
        if (row[static_cast<size_t>(x)] != 0) columns.push_back(x - 40);
    }
    return columns;
}

// A single dot at A spreads its error as a dot of the next lighter band of sums does: set 2 (equal
// resolutions) for sums 65-128 as 1-64, sets 3 and 4 (H = 2V) for 129-320 as 65-128. A dot at B
// spreads by its own sum.
TEST(Ht2DrawsTest, ASingleDotAtASpreadsOneBandFarther) {
    EXPECT_EQ(Reach<Ht2Layer>(100, 0x0u), Reach<Ht2Layer>(50, 0x1u));
    EXPECT_NE(Reach<Ht2Layer>(100, 0x1u), Reach<Ht2Layer>(50, 0x1u));
    EXPECT_EQ(Reach<Ht2Layer2x1>(200, 0x0u), Reach<Ht2Layer2x1>(100, 0x1u));
    EXPECT_NE(Reach<Ht2Layer2x1>(200, 0x1u), Reach<Ht2Layer2x1>(100, 0x1u));
    EXPECT_EQ(Reach<Ht2Layer2x1Through576>(200, 0x0u), Reach<Ht2Layer2x1Through576>(100, 0x1u));
}

}  // namespace
