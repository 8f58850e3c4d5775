// Sets 3, 4 and 5 in halftone mode 1: the H = 2V layer under the method-2 raise rules, one diffused
// plane by hand, dots on positions that already hold one, and flat patches.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <vector>

#include "kernels2/ht2_kernels.h"
#include "kernels2/ht2_rules.h"
#include "kernels2/ht_diffusion_4x1.h"
#include "test_object.h"

namespace {

using namespace kernels2;
using kernels2_test::BandInput;
using kernels2_test::BandRoot;
using kernels2_test::OnePlane;
using kernels2_test::TestObject;

enum class Set { k3, k4, k5 };

// Plane 4 of a band of `groups` groups of one flat triple through a set's kernel.
OnePlane SetPlane(Set set, int32_t groups, Ht2Triple triple, int32_t curve = -1) {
    switch (set) {
        case Set::k3:
            return OnePlane([](Ht2Object* o, const Ht2PlaneArgs& a, int32_t*,
                               int32_t* row) { Ht2DiffusePlane1Bit2x1(o, a, row); },
                            1, kHt2RatioHDouble, groups, triple, curve);
        case Set::k4:
            return OnePlane(Ht2DiffusePlane2Bit2x1, 2, kHt2RatioHDouble, groups, triple, curve);
        default:
            return OnePlane(Ht2DiffusePlane2Bit4x1, 2, kHt2RatioHQuad, groups, triple, curve);
    }
}

// Set 3 with its own curve, one group at column 0 and zero error rows. Four levels of 4000
// (g = 16000, threshold 2536) take four dots whatever the random bits: the errors are -80, -110,
// -138 and -168, which leave -30 at column -1, -61 and -72 at columns 0 and 1. Four levels of 100
// (g = 400, threshold 811) take no dot: the quiet spread leaves 150 at column -1 and 50 at column 0,
// and the 150 carried into A and the 50 pending for column 2 end with the band.
TEST(Ht2RatioSetsTest, SetThreeByHand) {
    struct Case {
        int32_t level;
        int32_t threshold;
        uint8_t byte;
        int32_t row[4];  // columns -2 .. 1
    } const cases[] = {{4000, 2536, 0xC0, {0, -30, -61, -72}}, {100, 811, 0x00, {0, 150, 50, 0}}};
    for (const Case& c : cases) {
        for (uint32_t word : {0x00000010u, 0xFFFFFFFFu, 0x0000FFF0u, 0x12345678u}) {
            OnePlane plane = SetPlane(Set::k3, 1, {c.level, c.level, c.level});
            ASSERT_EQ(plane.t.object()->ratioCurve[(4 * c.level) >> 6], c.threshold);
            const uint32_t draws[] = {word, word, 0xFFFFFFFFu};
            plane.Run(draws);
            for (int32_t x = -2; x < 2; ++x) EXPECT_EQ(plane.Small()[x], c.row[x + 2]) << c.level << " " << x;
            for (int32_t x = 2; x < 20; ++x) EXPECT_EQ(plane.Small()[x], 0) << c.level << " " << x;
            EXPECT_EQ(plane.t.Plane(0, 4)[0], c.byte) << c.level << " " << word;
            EXPECT_EQ(plane.t.Plane(1, 4)[0], c.byte) << c.level << " " << word;
        }
    }
}

// The single-dot spreads W1 to W4 pass an error on whole.
TEST(Ht2RatioSetsTest, SpreadPatternsPassTheWholeErrorOn) {
    constexpr int32_t kError = 1 << 20;
    for (const HtSpread2x1& w : kHtSpreads2x1) {
        int64_t sum = HtShareOf(w.upper, kError) + HtShareOf(w.lower, kError);
        for (const HtShare& s : w.column) sum += HtShareOf(s, kError);
        EXPECT_EQ(sum, kError) << &w - kHtSpreads2x1;
    }
}

// The H = 2V layer under the method-2 rules, one group with a flat curve: what it places.
TEST(Ht2RatioSetsTest, RegimesAndThresholdRaises) {
    struct Case {
        const char* what;
        int32_t a[4];
        int32_t carried[2];  // R[x], R[x+1]
        uint32_t history;
        uint32_t random;
        int32_t curve;
        uint32_t placed;  // of the positions in `watch`
        uint32_t watch;
    } const cases[] = {
        // Group test: the plain threshold against the group's total, although A alone is above it.
        {"576-832 total under", {700, 0, 0, 0}, {400, -400}, 0, 0x1F, 1000, 0, 0xF},
        {"576-832 total over", {700, 0, 0, 0}, {301, 0}, 0, 0x1F, 1000, 1, 0x1},
        // 576-832: raised by a dot five groups back, only when random bits 1-2 are not both 0.
        {"576-832 and, gate open", {700, 0, 0, 0}, {1000, 0}, 0x10000, 0x1F, 1000, 0, 0x1},
        {"576-832 and, gate shut", {700, 0, 0, 0}, {1000, 0}, 0x10000, 0x19, 1000, 1, 0x1},
        // 833-2560: A is raised by a quiet word, B only by its history under the gate.
        {"833 A quiet", {1000, 0, 0, 0}, {500, 0}, 0, 0x10, 1000, 0, 0x1},
        {"833 A not quiet", {1000, 0, 0, 0}, {500, 0}, 0, 0x12, 1000, 1, 0x1},
        {"833 B history, gate open", {0, 1000, 0, 0}, {0, 500}, 0x2, 0x12, 1000, 0, 0x2},
        {"833 B history, gate shut", {0, 1000, 0, 0}, {0, 500}, 0x2, 0x18, 1000, 2, 0x2},
        {"833 B quiet", {0, 1000, 0, 0}, {0, 500}, 0, 0x10, 1000, 2, 0x2},
        // 2561-3072: C is raised by its history under the gate only, A by a quiet word.
        {"2561 C quiet", {0, 0, 3000, 0}, {0, 0}, 0, 0x10, 2800, 4, 0x4},
        {"2561 A quiet", {3000, 0, 0, 0}, {0, 0}, 0, 0x10, 2800, 0, 0x1},
        // 3073 on: a dot two groups back raises, three groups back does not.
        {"3073 two back", {4000, 0, 0, 0}, {0, 0}, 0x10, 0x12, 3800, 0, 0x1},
        {"3073 three back", {4000, 0, 0, 0}, {0, 0}, 0x100, 0x12, 3800, 1, 0x1},
        // A pixel equal to its threshold gets no dot.
        {"equal", {4000, 0, 0, 0}, {0, 0}, 0, 0x12, 4000, 0, 0x1},
        {"one over", {4000, 0, 0, 0}, {1, 0}, 0, 0x12, 4000, 1, 0x1},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> row(64, 0);
        std::vector<int32_t> curve(256, c.curve);
        int32_t* e = row.data() + 30;
        e[0] = c.carried[0];
        e[1] = c.carried[1];
        Ht2Layer2x1 layer(e, false);
        layer.carry().history = c.history;
        EXPECT_EQ(layer.Step(0, c.a, 0, c.random, curve.data()) & c.watch, c.placed) << c.what;
    }
}

// A single-dot group places one dot however much error it holds; the next sum up may place more:
// 575 and 576 in the H = 2V layer, 640 and 641 in the H = 4V one.
TEST(Ht2RatioSetsTest, SingleDotModeEndsAtItsLastSum) {
    std::vector<int32_t> curve(256, 0);
    for (int32_t sum : {575, 576, 640, 641}) {
        std::vector<int32_t> row(64, 0);
        int32_t* e = row.data() + 30;
        e[0] = e[1] = 20000;
        const int32_t a[4] = {sum - 3 * (sum / 4), sum / 4, sum / 4, sum / 4};
        uint32_t placed;
        if (sum < 600) {
            Ht2Layer2x1 layer(e, false);
            layer.carry().carryE = 20000;
            placed = layer.Step(0, a, 0, 0x12, curve.data());
        } else {
            HtErrorLayer4x1 layer(e, false);
            layer.carry().q = 20000;
            placed = layer.Step(0, a, 0, 0x12, curve.data());
        }
        const int32_t dots = std::popcount(placed);
        if (sum == 575 || sum == 640) {
            EXPECT_EQ(dots, 1) << sum;
        } else {
            EXPECT_GT(dots, 1) << sum;
        }
    }
}

// Sets 4 and 5 on positions that already hold a dot. In four-pixel diffusion a large dot takes no
// medium dot and costs the pass 4080 and a flag; in single-dot mode the small pass takes 4080 off
// once for any occupied position, throws its dot at p and takes 4080 more, and set 4 keeps the
// small dot off an occupied position while set 5 lets it make a medium dot large.
TEST(Ht2RatioSetsTest, PositionsThatHoldADot) {
    std::vector<int32_t> curve(256, 0);
    {
        // The same group with A held by a large dot and with A free, no threshold reached: A's flag
        // and 4080 less passed on, up to the rounding of the shifts.
        std::vector<int32_t> high(256, 1 << 28);
        const int32_t a[4] = {1000, 1000, 1000, 1000};
        int64_t totals[2];
        for (uint32_t occupied : {0u, 1u}) {
            std::vector<int32_t> row(64, 0);
            Ht2Layer2x1 medium(row.data() + 30, false);
            const uint32_t dots = medium.Step(0, a, occupied, 0x12, high.data());
            EXPECT_EQ(dots, occupied);
            EXPECT_EQ(medium.Marks(dots, occupied), 0u);
            EXPECT_EQ(medium.carry().history & 0xF, occupied);
            const HtErrorCarry& c = medium.carry();
            int64_t total = c.pendingA + c.pendingH + c.pendingG + c.carryE + c.carryF;
            for (int32_t v : row) total += v;
            totals[occupied] = total;
        }
        EXPECT_NEAR(static_cast<double>(totals[1] - totals[0]), -4080.0, 16.0);
    }
    struct Case {
        uint32_t occupied;
        uint32_t random;  // p = random AND 3
        int32_t error;    // what the group passes on
        uint32_t marked2x1;
    } const cases[] = {
        {0x0, 0x10, 9760 - 4080, 0x1},
        {0x3, 0x10, 9760 - 8160, 0x0},
        {0x2, 0x10, 9760 - 8160, 0x1},
        {0x1, 0x12, 9760 - 8160, 0x4},
    };
    for (const Case& c : cases) {
        // s = 400 + 9360 at R[x]; both layers pass every error on whole (set 5 keeps 1/64 of a
        // single dot of sums 449 to 640 only).
        const int32_t a[4] = {100, 100, 100, 100};
        std::vector<int32_t> row(64, 0);
        row[30] = 9360;
        Ht2Layer2x1 small(row.data() + 30, true);
        const uint32_t dots = small.Step(0, a, c.occupied, c.random, curve.data());
        EXPECT_EQ(small.Marks(dots, c.occupied), c.marked2x1) << c.occupied;
        // R[x] keeps what it held until the next group finishes it.
        const HtErrorCarry& k = small.carry();
        int64_t total = k.pendingA + k.pendingH + k.pendingG + k.carryE + k.carryF - 9360;
        for (int32_t v : row) total += v;
        EXPECT_EQ(total, c.error) << c.occupied;

        std::vector<int32_t> wide(64, 0);
        wide[30] = 9360;
        HtErrorLayer4x1 small4x1(wide.data() + 30, true);
        const uint32_t thrown = small4x1.Step(0, a, c.occupied, c.random, curve.data());
        EXPECT_EQ(small4x1.Marks(thrown, c.occupied), 1u << (c.random & 3)) << c.occupied;
    }

    // Through set 5's kernel: the medium pass throws its dot at A, the small pass too.
    OnePlane plane = SetPlane(Set::k5, 1, {100, 100, 0}, 500);
    plane.Medium()[0] = plane.Small()[0] = 5000;
    const uint32_t draws[] = {0xF0000000u, 0xF0000000u};
    plane.Run(draws);
    EXPECT_EQ(plane.t.Dot(0, 4, 0), 3);
    EXPECT_EQ(plane.t.Dot(0, 4, 1) + plane.t.Dot(1, 4, 0) + plane.t.Dot(1, 4, 1), 0);
}

// Groups whose levels are all 4080: set 4 ends with code 2 wherever the matrix gave no large dot,
// set 5 with large dots everywhere.
TEST(Ht2RatioSetsTest, FullGroups) {
    for (Set set : {Set::k4, Set::k5}) {
        const Ht2RatioCode ratio = set == Set::k4 ? kHt2RatioHDouble : kHt2RatioHQuad;
        const BandRoot root = set == Set::k4 ? Ht2Band2Bit2x1 : Ht2Band2Bit4x1;
        TestObject t(64, 2, 1);
        TestObject screened(64, 2, 3);
        for (TestObject* o : {&t, &screened}) {
            o->SetRatio(ratio);
            o->SetBayerMatrix(8, 1);
            o->SetTables([](int32_t) { return Ht2Triple{4080, 4080, 2000}; });
            ASSERT_EQ(o->Run(root, 0, BandInput::Grey(64, 9), 0, 64, 0, 2), 0);
        }
        for (int32_t k : {4, 5, 6}) {
            for (int32_t l = 0; l < 2; ++l) {
                for (int32_t x = 0; x < 64; ++x) {
                    const int32_t expected = set == Set::k5 || screened.Dot(l, k, x) == 3 ? 3 : 2;
                    EXPECT_EQ(t.Dot(l, k, x), expected) << static_cast<int>(set) << " " << k << " " << x;
                }
            }
        }
    }
}

// A pass whose levels are all 0 passes the error on through seven groups (twelve in set 5); the
// next one writes 0 into the two cells behind it and nothing reaches the columns after it.
TEST(Ht2RatioSetsTest, BlankGroupsDropTheErrorAtTheLastOfTheRun) {
    for (Set set : {Set::k3, Set::k4, Set::k5}) {
        const int32_t run = set == Set::k5 ? 12 : 7;
        OnePlane plane = SetPlane(set, 24, {0, 0, 0}, 1000);
        for (int32_t* e : {plane.Small(), plane.Medium()}) {
            e[0] = e[1] = 1 << 20;
            e[2 * run + 10] = 999;
        }
        plane.Run();
        const int32_t dropAt = 2 * run;  // the group after the run
        for (int32_t* e : {plane.Small(), set == Set::k3 ? plane.Small() : plane.Medium()}) {
            EXPECT_NE(e[dropAt - 4], 0) << static_cast<int>(set);
            for (int32_t x = dropAt - 2; x < 60; ++x) EXPECT_EQ(e[x], 0) << static_cast<int>(set) << " " << x;
        }
    }
}

// Flat patches of 512 x 512: each pass's share of dots lies within 1 % of its level out of 4080 in
// every diffused plane, and the error rows stay bounded across the line. (A single medium dot of
// set 5 may land on a large one, so there the share of medium or large dots exceeds the second
// level by up to the large share; the highlight keeps that small.)
TEST(Ht2RatioSetsTest, FlatPatchesPrintTheirLevels) {
    struct Case {
        BandRoot root;
        int32_t bits;
        Ht2RatioCode ratio;
    } const sets[] = {{Ht2Band1Bit2x1, 1, kHt2RatioHDouble},
                      {Ht2Band2Bit2x1, 2, kHt2RatioHDouble},
                      {Ht2Band2Bit4x1, 2, kHt2RatioHQuad}};
    const Ht2Triple levels[] = {{400, 200, 20}, {2000, 1200, 400}, {3500, 2800, 1600}};
    for (const Case& c : sets) {
        for (const Ht2Triple& level : levels) {
            TestObject t(512, c.bits, 1);
            t.SetRatio(c.ratio);
            t.SetBayerMatrix(16, 3);
            t.SetTables([&](int32_t) { return c.bits == 1 ? Ht2Triple{0, 0, level.t0} : level; });
            const kernels2_test::CodeShares shares = RunPatch(t, c.root, BandInput::Grey(512, 50), 512, 512);
            const int32_t expected[4] = {0, level.t0, level.t1, level.t2};
            for (int32_t k : {4, 5, 6}) {
                for (int32_t code = 1; code <= (c.bits == 1 ? 1 : 3); ++code) {
                    EXPECT_NEAR(shares.atLeast[k][code], expected[code] / 4080.0, 0.01)
                        << c.bits << " bits, ratio " << c.ratio << ", level " << level.t0 << " plane " << k
                        << " code " << code;
                }
                int32_t worst = 0;
                for (int32_t x = 0; x < 512; ++x) {
                    worst = std::max({worst, std::abs(t.object()->errorRowA[k][x]),
                                      std::abs(t.object()->errorRowB[k][x])});
                }
                EXPECT_LT(worst, 4 * 4080) << c.bits << " bits, ratio " << c.ratio << ", level " << level.t0;
            }
        }
    }
}

}  // namespace
