// Single steps worked out by hand: the dot codes of a known matrix and the error a diffused block
// leaves in its rows.

#include <gtest/gtest.h>

#include <map>

#include "kernels1/ht1_blocks.h"
#include "kernels1/ht1_groups.h"
#include "test_state.h"

namespace kernels1_test {
namespace {

using kernels1::Ht1Band1Bit2x1Ink8;
using kernels1::Ht1Band2Bit1x1Ink8;
using kernels1::Ht1Band2Bit1x2Ink8;
using kernels1::Ht1Band2Bit2x1Ink8;
using kernels1::Ht1Band2Bit4x1Ink8;

// A 2 x 2 matrix with no channel shifts: every step reads P0 = 500, P2 = 1500, P1 = 2500, P3 = 3000
// (rows stored in interleaved pairs: row 0 col 0, row 1 col 0, row 0 col 1, row 1 col 1).
void UseTinyMatrix(TestState& t) {
    t.SetMatrix(2, 2, {500, 1500, 2500, 3000}, 0);
}

// A two-line band of `width` columns over the tiny matrix, every plane at one level triple.
void RunOnTinyMatrix(TestState& t, BandRoot root, int32_t width, int32_t t0, int32_t t1, int32_t t2) {
    UseTinyMatrix(t);
    t.SetFlatGrid(100);
    t.SetLevelAllSlots(100, t0, t1, t2);
    ASSERT_EQ(t.Run(root, 0, BandInput::Flat(16, 50, 50, 50), 0, width, 0, 2), 0);
}

TEST(HandCells, TwoBitScreeningPicksTheSizeByTheMatrixValue) {
    // Level triple {3000, 2000, 1000}: 500 < 1000 large, 1500 < 2000 medium, 2500 < 3000 small, and
    // 3000 equal to t0 gives no dot. Line 0: 3 1 3 1 = 0xDD, line 1: 2 0 2 0 = 0x88.
    for (BandRoot root : {Ht1Band2Bit1x1Ink8, Ht1Band2Bit2x1Ink8}) {
        TestState t(16, kRatioEqual, 2, 3);
        RunOnTinyMatrix(t, root, 8, 3000, 2000, 1000);
        for (int32_t p = 0; p < 8; ++p) {
            EXPECT_EQ(t.Plane(0, p)[0], 0xDD);
            EXPECT_EQ(t.Plane(0, p)[1], 0xDD);
            EXPECT_EQ(t.Plane(1, p)[0], 0x88);
            EXPECT_EQ(t.Plane(1, p)[1], 0x88);
        }
    }
}

TEST(HandCells, OneBitScreeningSetsADotBelowT2) {
    TestState t(16, kRatioHDouble, 1, 3);
    RunOnTinyMatrix(t, Ht1Band1Bit2x1Ink8, 16, 1000, 1000, 1000);
    for (int32_t p = 0; p < 8; ++p) {
        EXPECT_EQ(t.Plane(0, p)[0], 0xAA);  // P0 (500) only
        EXPECT_EQ(t.Plane(1, p)[0], 0x00);
    }
}

// The diffused planes take their large dots from the matrix too, one sample block a step: with
// t2 = 2000 every step sets code 3 at P0 (500) and P2 (1500) and leaves P1 and P3 to the layers.
TEST(HandCells, DiffusedPlanesTakeLargeDotsFromTheMatrixEveryStep) {
    for (BandRoot root : {Ht1Band2Bit1x1Ink8, Ht1Band2Bit2x1Ink8, Ht1Band2Bit1x2Ink8, Ht1Band2Bit4x1Ink8}) {
        TestState t(16, kRatioEqual, 2, 1);
        RunOnTinyMatrix(t, root, 8, 2000, 2000, 2000);
        for (int32_t p = 4; p <= 6; ++p) {
            for (int32_t l = 0; l < 2; ++l) {
                for (int32_t x = 0; x < 8; ++x) {
                    EXPECT_EQ(t.Dot(l, p, x) == 3, x % 2 == 0)
                        << "plane " << p << " line " << l << " x " << x;
                }
            }
        }
    }
}

TEST(HandCells, OddFirstByteOffsetScreensTheFirstColumnInEveryPlane) {
    // Offset 1: dot 0 keeps the output's bits (sentinel 0xA5: 10), the band's first column lands on
    // dot 1 by the matrix rule (P1: 2500 < t0 only: small), also in the diffused planes; the main
    // pass continues at dot 2 with the next step.
    TestState t(16, kRatioEqual, 2, 1);
    UseTinyMatrix(t);
    t.SetFlatGrid(100);
    t.SetLevelAllSlots(100, 3000, 2000, 1000);
    ASSERT_EQ(t.Run(Ht1Band2Bit1x1Ink8, 0, BandInput::Flat(16, 50, 50, 50), 0, 3, 1, 2), 0);
    for (int32_t p = 0; p < 8; ++p) {
        EXPECT_EQ(t.Dot(0, p, 0), 2) << p;
        EXPECT_EQ(t.Dot(0, p, 1), 1) << p;
        EXPECT_EQ(t.Dot(1, p, 1), 0) << p;  // P3: 3000 is not below t0
    }
}

// One two-column band on a fresh page: plane 4 has its level, every other plane is white, the
// curve is 100 everywhere, no large dots (t2 = 0). The draws: the prologue noise, the input stage,
// then plane 4's one random word 0x12 (first layer: bits 0x12, second layer: 0x1).
class DiffusedBlock : public ::testing::Test {
protected:
    TestState Make(Ht1RatioMode ratio, int32_t bits, int32_t t0, int32_t t1, int32_t t2) {
        TestState t(16, ratio, bits, 1);
        const uint8_t levels[8] = {0, 0, 0, 0, 100, 0, 0, 0};
        t.SetFlatGridPlanes(levels);
        t.SetLevel(4, 100, t0, t1, t2);
        t.SetCurve(100);
        t.InjectRandom({0x80000000u, 0x80000000u, 0x12u});
        return t;
    }
    static void ExpectRow(const int32_t* row, const std::map<int32_t, int32_t>& expected) {
        for (int32_t x = -20; x < 20; ++x) {
            const auto it = expected.find(x);
            EXPECT_EQ(row[x], it == expected.end() ? 0 : it->second) << "entry " << x;
        }
    }
};

TEST_F(DiffusedBlock, TwoBitWideLightBlock) {
    // Medium layer: n = 400, e = 400 > 100 + 4 x 2: a medium dot at d = 2 (P2); e' = -3680,
    // f = -230, g = -460, e' >> 1 = -1840 (sums 321..576). Small layer: P2 is occupied, so
    // e = 400 - 4080 = -3680 <= 100 + 4: passed on, R[x-1] = (-3680 >> 2) + (-3680 >> 3) = -1380.
    // At the band's end R[0] = the pending value r + g = -460 (medium), e >> 3 = -460 (small).
    TestState t = Make(kRatioHDouble, 2, 100, 100, 0);
    ASSERT_EQ(t.Run(Ht1Band2Bit2x1Ink8, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
    EXPECT_EQ(t.randomDraws(), 3);
    EXPECT_EQ(t.Plane(0, 4)[0], 0x00);
    EXPECT_EQ(t.Plane(1, 4)[0], 0x80);
    ExpectRow(t.ErrorRowB(4), {{-5, -230}, {-3, -460}, {-1, -460}, {0, -460}, {4, -1840}});
    ExpectRow(t.ErrorRowA(4), {{-1, -1380}, {0, -460}});
}

TEST_F(DiffusedBlock, TwoBitEqualLightBlock) {
    // Medium layer: S = 200, o = 200 > 100 + 8: a medium dot at P2; o = -3880, h = -485,
    // q = -3880 >> 4 = -243 (rounded toward minus infinity), sums 129..384: R[x-3] += h,
    // R[x-5], R[x+4], R[x+6] += q, R[x-1] = h; pending A = h and H = h go to R[0] and R[1].
    // Small layer: P2 placed, o = 200 - 4080 = -3880: passed on, R[x-1] = -970, pending A = -970.
    TestState t = Make(kRatioEqual, 2, 50, 50, 0);
    ASSERT_EQ(t.Run(Ht1Band2Bit1x1Ink8, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
    EXPECT_EQ(t.randomDraws(), 3);
    EXPECT_EQ(t.Plane(0, 4)[0], 0x00);
    EXPECT_EQ(t.Plane(1, 4)[0], 0x80);
    ExpectRow(t.ErrorRowB(4),
              {{-5, -243}, {-3, -485}, {-1, -485}, {0, -485}, {1, -485}, {4, -243}, {6, -243}});
    ExpectRow(t.ErrorRowA(4), {{-1, -970}, {0, -970}});
}

TEST_F(DiffusedBlock, OneBitWideLightBlock) {
    // T = 200, o = 200 > 100 + 8: a dot at P2; o = -3880, q = -243, h = -485, sums 129..320:
    // q to R[x-7], R[x-3], R[x+6], R[x+8]; h to R[x-5], R[x+4]; R[x-1] = h; pending A = q, H = q.
    TestState t = Make(kRatioHDouble, 1, 50, 50, 50);
    ASSERT_EQ(t.Run(Ht1Band1Bit2x1Ink8, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
    EXPECT_EQ(t.randomDraws(), 3);
    EXPECT_EQ(t.Plane(0, 4)[0], 0x00);
    EXPECT_EQ(t.Plane(1, 4)[0], 0x80);
    ExpectRow(t.ErrorRowA(4), {{-7, -243},
                               {-5, -485},
                               {-3, -243},
                               {-1, -485},
                               {0, -243},
                               {1, -243},
                               {4, -485},
                               {6, -243},
                               {8, -243}});
}

TEST_F(DiffusedBlock, OneBitWideDenseBlockDecidesDotByDot) {
    // T = 4000 (dense: form R, threshold 100, no history yet).
    // u0 = 1000 > 100: dot, u0 = -3080. u1 = 1000 - 385 - 770 = -155: none.
    // u2 = 1000 - 385 - 770 + (-155 >> 2 = -39) = -194: none.
    // u3 = 1000 + (-194 >> 2 = -49) + (-194 >> 5 = -7) - 39 - 770 = 135: dot, u3 = -3945.
    // R[x-1] = -49 + 7 = -42; pending A = (-3945 >> 3 = -494) - 49 - 7 = -550;
    // pending H = (-3945 >> 2 = -987) - 49 + 7 = -1029.
    TestState t = Make(kRatioHDouble, 1, 1000, 1000, 1000);
    ASSERT_EQ(t.Run(Ht1Band1Bit2x1Ink8, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
    EXPECT_EQ(t.Plane(0, 4)[0], 0x80);  // P0
    EXPECT_EQ(t.Plane(1, 4)[0], 0x40);  // P3
    ExpectRow(t.ErrorRowA(4), {{-1, -42}, {0, -550}, {1, -1029}});
}

TEST_F(DiffusedBlock, TwoBitEqualMiddleBlockCountsTheMediumDotInTheSmallLayer) {
    // Medium layer, S = 2000 (form Q): u0 = 500 > 100: medium dot at P0, u0 = -3580;
    // u1 = 500 - 1790 = -1290; u2 = 500 - 895 + (-1290 >> 2 = -323) = -718; P2 has no dot, so
    // s = u2 >> 1 = -359, w = u2 >> 2 = -180; u3 = 500 - 359 - 162 - 448 = -469.
    // R[x-1] = w + (u0 >> 3) = -628; pending A = (-469 >> 2 = -118) + (-718 >> 3 = -90) = -208;
    // pending H = (-469 >> 3 = -59) - 90 = -149. The small layer counts P0's medium dot as its
    // own dot without writing it, which gives it the same values.
    TestState t = Make(kRatioEqual, 2, 500, 500, 0);
    ASSERT_EQ(t.Run(Ht1Band2Bit1x1Ink8, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
    EXPECT_EQ(t.Plane(0, 4)[0], 0x80);
    EXPECT_EQ(t.Plane(1, 4)[0], 0x00);
    ExpectRow(t.ErrorRowB(4), {{-1, -628}, {0, -208}, {1, -149}});
    ExpectRow(t.ErrorRowA(4), {{-1, -628}, {0, -208}, {1, -149}});
}

// One detailed step of plane 4 straight through an H = 2V diffusion kernel: levels 1-4 of slot 4
// give P0..P3 the amounts asked (the two-bit kernel diffuses them as medium dots, with no large
// ones), the curve is 100 and the random word 0x12 (jitter 8, dot position 2). Returns the
// positions that got a dot.
uint32_t DiffuseOneDetailedStep(int32_t bits, const int32_t amounts[4]) {
    TestState t(16, kRatioHDouble, bits, 1);
    t.SetCurve(100);
    for (int32_t i = 0; i < 4; ++i) t.SetLevel(4, 1 + i, amounts[i], amounts[i], bits == 1 ? amounts[i] : 0);
    t.InjectRandom({0x12u});
    Ht1State* s = t.state();
    s->bandWidth = 2;
    s->bitOffset = 0;
    const Ht1Zone zones[5] = {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 2, 2, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    const uint32_t word = 1u << 24 | 2u << 16 | 3u << 8 | 4u;
    const uint32_t flags = 1;  // a detailed step: one level per position
    kernels1::Ht1PlaneArgs plane{};
    plane.lineKind = 1;
    plane.bandZones = zones;
    plane.tables = &s->dotTables[4];
    plane.stepWords = &word;
    plane.stepFlags = &flags;
    plane.lines[0] = t.Plane(0, 4);
    plane.lines[1] = t.Plane(1, 4);
    if (bits == 1) {
        kernels1::Ht1Diffuse1Bit2x1(s, plane, t.ErrorRowA(4));
    } else {
        kernels1::Ht1Diffuse2Bit2x1(s, plane, t.ErrorRowB(4), t.ErrorRowA(4));
    }
    EXPECT_EQ(t.randomDraws(), 1);
    uint32_t placed = 0;
    for (int32_t i = 0; i < 4; ++i) {
        if (t.Dot(i >> 1, 4, i & 1) != 0) placed |= 1u << i;
    }
    return placed;
}

// Block sums up to 575 (one bit) or 576 (two bits) place one dot at the random position, P2;
// above that each position is decided in turn and P0, whose amount is over the curve, gets it.
TEST(WideKernels, SingleDotBlocksEndAt575ForOneBitAnd576ForTwoBits) {
    const struct {
        int32_t bits;
        int32_t amounts[4];
        uint32_t placed;
    } cases[] = {
        {1, {143, 144, 144, 144}, 0x4}, {1, {144, 144, 144, 144}, 0x1}, {1, {145, 144, 144, 144}, 0x1},
        {2, {143, 144, 144, 144}, 0x4}, {2, {144, 144, 144, 144}, 0x4}, {2, {145, 144, 144, 144}, 0x1},
    };
    for (const auto& c : cases) {
        const int32_t sum = c.amounts[0] + c.amounts[1] + c.amounts[2] + c.amounts[3];
        EXPECT_EQ(DiffuseOneDetailedStep(c.bits, c.amounts), c.placed) << c.bits << " bits, sum " << sum;
    }
}

// The diffused planes draw in the order 4, 5, 6, each its first word at its first step with ink (or
// at entry, where its layers shift it before use): words whose dot position (r AND 3) differs put
// each plane's dot where its own word says. At V = 2H the small layer's dot lands on the medium one.
TEST(DiffusedPlanes, DrawInPlaneOrderFourFiveSix) {
    const struct {
        BandRoot root;
        Ht1RatioMode ratio;
        int32_t bits;
        bool atEntry;  // the planes draw their word at entry
        int32_t code;
    } groups[] = {{Ht1Band2Bit1x1Ink8, kRatioEqual, 2, false, 2},
                  {Ht1Band1Bit2x1Ink8, kRatioHDouble, 1, false, 1},
                  {Ht1Band2Bit2x1Ink8, kRatioHDouble, 2, false, 2},
                  {Ht1Band2Bit1x2Ink8, kRatioVDouble, 2, true, 3},
                  {Ht1Band2Bit4x1Ink8, kRatioHQuad, 2, false, 2}};
    for (const auto& g : groups) {
        TestState t(16, g.ratio, g.bits, 1);
        const uint8_t levels[8] = {0, 0, 0, 0, 100, 100, 100, 0};
        t.SetFlatGridPlanes(levels);
        for (int32_t slot = 4; slot <= 6; ++slot) t.SetLevel(slot, 100, 50, 50, g.bits == 1 ? 50 : 0);
        t.SetCurve(100);
        // Prologue noise, input stage, then planes 4, 5, 6: dots at P1 (line 0), P2, P3 (line 1).
        if (g.atEntry) {
            // Each layer shifts the word before use: both layers put their dot at the same place.
            t.InjectRandom({0x80000000u, 0x80000000u, 0x110u, 0x220u, 0x330u});
        } else {
            t.InjectRandom({0x80000000u, 0x80000000u, 0x11u, 0x12u, 0x13u});
        }
        ASSERT_EQ(t.Run(g.root, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
        EXPECT_EQ(t.randomDraws(), 5);
        const int32_t code = g.code;
        EXPECT_EQ(t.Dot(0, 4, 1), code);
        EXPECT_EQ(t.Dot(1, 5, 0), code);
        EXPECT_EQ(t.Dot(1, 6, 1), code);
        EXPECT_EQ(t.Dot(0, 4, 0) + t.Dot(1, 4, 0) + t.Dot(1, 4, 1), 0);
    }
}

TEST_F(DiffusedBlock, ErrorRowsCarryToTheNextLinePairAndClearAfterAJump) {
    TestState t = Make(kRatioHDouble, 1, 50, 50, 50);
    ASSERT_EQ(t.Run(Ht1Band1Bit2x1Ink8, 0, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
    // Next line pair: the block reads R[0] + R[1] = -486; o = 200 - 486 < 100: no dot.
    t.InjectRandom({0x80000000u, 0x80000000u, 0x12u});
    ASSERT_EQ(t.Run(Ht1Band1Bit2x1Ink8, 2, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
    EXPECT_EQ(t.Plane(1, 4)[0], 0x00);
    // A jump of more than two lines starts from clean rows: the dot comes back.
    t.InjectRandom({0x80000000u, 0x80000000u, 0x12u});
    ASSERT_EQ(t.Run(Ht1Band1Bit2x1Ink8, 9, BandInput::Flat(16, 50, 50, 50), 0, 2, 0, 2), 0);
    EXPECT_EQ(t.Plane(1, 4)[0], 0x80);
}

}  // namespace
}  // namespace kernels1_test
