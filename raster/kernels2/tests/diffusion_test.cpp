// Set 2 in halftone mode 1: the two diffusion processes of planes 4, 5 and 6.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kernels2/ht2_kernels.h"
#include "kernels2/ht2_rules.h"
#include "test_object.h"

namespace {

using namespace kernels2;
using kernels2_test::BandInput;
using kernels2_test::OnePlane;
using kernels2_test::TestObject;

// Plane 4 of a band of `groups` groups of one flat triple through set 2's kernel.
OnePlane Set2Plane(int32_t groups, Ht2Triple triple, int32_t curve) {
    return OnePlane(Ht2DiffusePlane2Bit, 2, kHt2RatioEqual, groups, triple, curve);
}

// An all-ones generator word gives the light regime a jitter of 60 and the dot position 3 (line 2,
// column x + 1).
TEST(Ht2DiffusionTest, JitterAndPositionOfAnAllOnesWord) {
    const std::vector<uint32_t> ones(16, 0xFFFFFFFFu);
    for (int32_t carried : {860, 861}) {
        OnePlane plane = Set2Plane(1, {50, 50, 0}, 1000);  // medium sum 200: Q = 1000, u = carried + 200
        plane.Medium()[0] = carried;
        plane.Run(ones.data());
        const int32_t d = carried > 860 ? 2 : 0;
        EXPECT_EQ(plane.t.Dot(0, 4, 0), 0);
        EXPECT_EQ(plane.t.Dot(0, 4, 1), 0);
        EXPECT_EQ(plane.t.Dot(1, 4, 0), 0);
        EXPECT_EQ(plane.t.Dot(1, 4, 1), d) << carried;
    }
}

// Five groups of zero sum pass the carried error on; the sixth drops it: the entries two and one
// columns back become 0 and nothing reaches the columns after it.
TEST(Ht2DiffusionTest, TheSixthEmptyGroupDropsTheError) {
    OnePlane plane = Set2Plane(12, {0, 0, 0}, 1000);
    int32_t* e = plane.Medium();
    e[0] = e[1] = 400;
    e[8] = e[9] = 999;
    plane.Run();
    EXPECT_EQ(e[6], 15);
    EXPECT_EQ(e[7], 500);  // the fifth group passes (999 + 999 + 3) / 4 on
    EXPECT_EQ(e[8], 0);
    EXPECT_EQ(e[9], 0);
    for (int32_t x = 10; x < 30; ++x) EXPECT_EQ(e[x], 0) << x;

    // A call without a group leaves the rows as they are.
    OnePlane none = Set2Plane(0, {1000, 1000, 0}, 1000);
    none.Medium()[0] = none.Medium()[1] = none.Small()[0] = 77;
    none.Run();
    EXPECT_EQ(none.Medium()[0], 77);
    EXPECT_EQ(none.Medium()[1], 77);
    EXPECT_EQ(none.Small()[0], 77);
}

// Four levels of 4080 take the process's dot everywhere and pass the carried error on in four
// equal parts; the small dots go only where no medium or large dot stands.
TEST(Ht2DiffusionTest, FullGroups) {
    OnePlane plane = Set2Plane(2, {4080, 4080, 0}, 1000);
    plane.Medium()[0] = plane.Medium()[1] = 1000;
    plane.Run();
    EXPECT_EQ(plane.Medium()[-1], 500);
    EXPECT_EQ(plane.Medium()[0], 500);
    for (int32_t l = 0; l < 2; ++l) EXPECT_EQ(plane.t.Plane(l, 4)[0], 0xAA);  // medium at all four columns

    TestObject t(64, 2, 1);
    t.SetTables([](int32_t) { return Ht2Triple{4080, 2000, 500}; });
    ASSERT_EQ(t.Run(Ht2Band2Bit1x1, 0, BandInput::Grey(64, 9), 0, 64, 0, 2), 0);
    TestObject screened(64, 2, 3);
    screened.SetTables([](int32_t) { return Ht2Triple{4080, 2000, 500}; });
    ASSERT_EQ(screened.Run(Ht2Band2Bit1x1, 0, BandInput::Grey(64, 9), 0, 64, 0, 2), 0);
    for (int32_t k : {4, 5, 6}) {
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t x = 0; x < 64; ++x) {
                const int32_t code = t.Dot(l, k, x);
                EXPECT_GE(code, 1) << k << " " << x;
                EXPECT_EQ(code == 3, screened.Dot(l, k, x) == 3) << k << " " << x;
            }
        }
    }
}

// The regimes by level sum, seen through what the layer places: a sum of 384 ignores an occupied
// position in the medium process and 385 pays for it; 768 places one dot at the random position
// and 769 decides dot by dot; 3392 and 3393 differ in how far back A's history reaches; a raise of
// 1184 (random bits 31) or a quiet word lifts A's threshold.
TEST(Ht2DiffusionTest, RegimesAndThresholdRaises) {
    struct Case {
        const char* what;
        int32_t a0;  // level of A; B, C, D take `others`
        int32_t others;
        uint32_t occupied;
        uint32_t random;
        uint32_t history;
        int32_t curve;
        int32_t carried;  // E[j]
        uint32_t placed;
    } const cases[] = {
        {"384 ignores", 384, 0, 1, 0, 0, 0, 0, 1},
        {"385 pays", 385, 0, 1, 0, 0, 0, 0, 0},
        {"768 at p", 768, 0, 0, 2, 0, 0, 0, 4},
        {"769 by dot", 769, 0, 0, 2, 0, 0, 0, 1},
        {"3392 three back", 3392, 0, 0, 2, 0x100, 3200, 0, 0},
        {"3393 two back", 3393, 0, 0, 2, 0x100, 3200, 0, 1},
        {"raise 1184 holds", 300, 300, 0, 0x0FFFFFFF, 1, 1000, 1884, 2},  // B takes the dot
        {"raise 1184 passed", 300, 300, 0, 0x0FFFFFFF, 1, 1000, 1885, 1},
        {"quiet raise holds", 300, 300, 0, 0x10, 0, 1000, 1404, 0},
        {"not quiet", 300, 300, 0, 0x12, 0, 1000, 1404, 1},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> row(64, 0);
        std::vector<int32_t> curve(256, c.curve);
        int32_t* e = row.data() + 30;
        e[0] = c.carried;
        Ht2Layer layer(e, false);
        layer.carry().history = c.history;
        const int32_t a[4] = {c.a0, c.others, c.others, c.others};
        EXPECT_EQ(layer.Step(0, a, c.occupied, c.random, curve.data()), c.placed) << c.what;
    }
    // 1536 and 1537: only the lighter regime spreads D's error three columns on.
    for (int32_t sum : {1536, 1537}) {
        std::vector<int32_t> row(64, 0);
        std::vector<int32_t> curve(256, 0);
        Ht2Layer layer(row.data() + 30, false);
        const int32_t a[4] = {sum, 0, 0, 0};
        layer.Step(0, a, 0, 2, curve.data());
        EXPECT_EQ(row[30 + 3] != 0, sum == 1536) << sum;
    }
}

// Flat patches of 512 x 512: the shares of codes 1 or more, 2 or more and 3 lie within 1 % of the
// three levels out of 4080 in every diffused plane, and the rows' error stays bounded.
TEST(Ht2DiffusionTest, FlatPatchesPrintTheirLevels) {
    const Ht2Triple levels[] = {{800, 500, 200}, {2000, 1200, 400}, {3500, 2800, 1600}};
    for (const Ht2Triple& level : levels) {
        TestObject t(512, 2, 1);
        t.SetBayerMatrix(16, 3);
        t.SetTables([&](int32_t) { return level; });
        const kernels2_test::CodeShares shares =
            RunPatch(t, Ht2Band2Bit1x1, BandInput::Grey(512, 50), 512, 512);
        const int32_t expected[4] = {0, level.t0, level.t1, level.t2};
        for (int32_t k : {4, 5, 6}) {
            for (int32_t c = 1; c < 4; ++c) {
                EXPECT_NEAR(shares.atLeast[k][c], expected[c] / 4080.0, 0.01)
                    << level.t0 << " plane " << k << " code " << c;
            }
            int32_t worst = 0;
            for (int32_t x = -10; x < 522; ++x) {
                worst = std::max(
                    {worst, std::abs(t.object()->errorRowA[k][x]), std::abs(t.object()->errorRowB[k][x])});
            }
            EXPECT_LT(worst, 4 * 4080) << k;
        }
    }
}

// Two objects whose bands interleave give what each gives alone.
TEST(Ht2DiffusionTest, InterleavedObjectsStayApart) {
    auto make = [] {
        auto t = std::make_unique<TestObject>(96, 2, 1);
        t->SetTables([](int32_t v) { return Ht2Triple{16 * v, 10 * v, 4 * v}; });
        return t;
    };
    const BandInput a = BandInput::Grey(96, 90);
    const BandInput b = BandInput::Grey(96, 200);
    auto aloneA = make(), aloneB = make(), mixedA = make(), mixedB = make();
    for (int32_t y = 0; y < 12; y += 2) {
        ASSERT_EQ(aloneA->Run(Ht2Band2Bit1x1, y, a, 0, 96, 0, 2), 0);
        ASSERT_EQ(aloneB->Run(Ht2Band2Bit1x1, y, b, 0, 96, 0, 2), 0);
    }
    for (int32_t y = 0; y < 12; y += 2) {
        ASSERT_EQ(mixedA->Run(Ht2Band2Bit1x1, y, a, 0, 96, 0, 2), 0);
        ASSERT_EQ(mixedB->Run(Ht2Band2Bit1x1, y, b, 0, 96, 0, 2), 0);
    }
    EXPECT_EQ(aloneA->Snapshot(), mixedA->Snapshot());
    EXPECT_EQ(aloneB->Snapshot(), mixedB->Snapshot());
}

}  // namespace
