// The family-B one-bit kernels, driven directly on one ink's cell words: blank cells, full cells,
// density over a flat area, the white run, the 2:1 light classes, the row end, guards, a few cells by
// hand, and the 2:1 diffusion against family A's kernel on the same nibbles.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/ht1_method.h"
#include "familyB/ht1_band.h"
#include "ht1_band_fixture.h"
#include "kernels1/ht1_blocks.h"
#include "test_state.h"

namespace {

using familyB::Ht1Kernel;
using familyB::Ht1KernelArgs;
using familyB::Ht1KernelZone;
using familyB_test::BandFixture;

constexpr int32_t kGuard = 8;
constexpr uint8_t kGuardByte = 0xEE;

struct NamedKernel {
    const char* name;
    Ht1Kernel kernel;
    int32_t ratio;
};
const NamedKernel kKernels[] = {
    {"Ht1Screen1Bit", familyB::Ht1Screen1Bit, kRatioEqual},
    {"Ht1Diffuse1Bit1x1", familyB::Ht1Diffuse1Bit1x1, kRatioEqual},
    {"Ht1Hybrid1Bit1x1", familyB::Ht1Hybrid1Bit1x1, kRatioEqual},
    {"Ht1Hybrid1Bit1x1Ink4", familyB::Ht1Hybrid1Bit1x1Ink4, kRatioEqual},
    {"Ht1Diffuse1Bit2x1", familyB::Ht1Diffuse1Bit2x1, kRatioHDouble},
    {"Ht1Hybrid1Bit2x1", familyB::Ht1Hybrid1Bit2x1, kRatioHDouble},
    {"Ht1Hybrid1Bit2x1Ink4", familyB::Ht1Hybrid1Bit2x1Ink4, kRatioHDouble},
};

// One ink's kernel calls over a band of `width` columns from column `start` (the first dot is start
// mod 32), with two output rows between guard bytes and the fixture's error row of plane 0.
struct KernelRun {
    explicit KernelRun(int32_t ratio, int32_t lineWidth = 128) : f(4, ratio, lineWidth) {
        Ht1MakeRatioCurve(f.state->diffusionThresholds, static_cast<Ht1RatioMode>(ratio), 1);
    }
    int32_t* Row() { return f.state->errorRows[0]; }
    // Flat cells of one level; `mixed` cells take their word as four levels.
    void SetCells(int32_t count, uint32_t word, bool mixed) {
        for (int32_t n = 0; n < count; ++n) f.state->bitBuffers[0][n] = word;
        for (int32_t w = 0; w <= count / 32; ++w) f.state->bitHeader[w] = mixed ? ~0u : 0u;
    }
    // With `oneRow` both output rows are out[1], as in a band of one line.
    void Run(Ht1Kernel kernel, int32_t start, int32_t width, bool oneRow = false) {
        Ht1State& s = *f.state;
        s.startX = start;
        s.bandWidth = width;
        s.bitOffset = start % 32;
        const int32_t bytes = (width + 7) / 8 + 4;
        for (auto& row : out) row.assign(bytes + 2 * kGuard, kGuardByte);
        const Ht1KernelZone zones[5] = {{0, 0, 0, 1},
                                        {0, 0, 0, 0},
                                        {start, start + width + (width & 1), 128, 1},
                                        {0, 0, 0, 0},
                                        {0, 0, 0, 1}};
        const Ht1KernelArgs args{&s,          zones,
                                 {0, 0},      &s.inkDotTables[1],
                                 1,           start % 32,
                                 -4,          s.bitBuffers[0],
                                 s.bitHeader, {out[oneRow ? 1 : 0].data() + kGuard, out[1].data() + kGuard},
                                 Row()};
        kernel(args);
    }
    bool Dot(int32_t line, int32_t d) const { return (out[line][kGuard + d / 8] >> (7 - d % 8)) & 1; }
    int32_t Dots(int32_t width) const {
        int32_t n = 0;
        for (int32_t line = 0; line < 2; ++line)
            for (int32_t d = 0; d < width; ++d) n += Dot(line, d);
        return n;
    }
    bool GuardsIntact(int32_t width) const {
        const int32_t used = (width + 7) / 8;
        for (const auto& row : out) {
            for (int32_t i = 0; i < kGuard; ++i)
                if (row[i] != kGuardByte) return false;
            for (size_t i = kGuard + used; i < row.size(); ++i)
                if (row[i] != kGuardByte) return false;
        }
        return true;
    }

    BandFixture f;
    std::vector<uint8_t> out[2];
};

// Where both lines of a pair are one row, as in a band of one line, the row keeps line 1's dots: what a
// band of two lines puts on its second row from the same cells, error row and noise. Whole words and
// the partial word at the band's end alike.
TEST(FamilyBKernelsTest, ABandOfOneLineKeepsTheSecondLinesDots) {
    for (const NamedKernel& k : kKernels) {
        for (const auto& [start, width] : {std::pair{0, 128}, std::pair{6, 100}}) {
            SCOPED_TRACE(testing::Message() << k.name << " from " << start);
            KernelRun two(k.ratio), one(k.ratio);
            two.SetCells(64, 100, false);
            one.SetCells(64, 100, false);
            two.Run(k.kernel, start, width);
            one.Run(k.kernel, start, width, true);
            ASSERT_NE(two.out[0], two.out[1]) << "the two lines differ";
            EXPECT_EQ(one.out[1], two.out[1]);
        }
    }
}

TEST(FamilyBKernelsTest, LevelZeroNeverPrintsWhateverTheErrorRowsHold) {
    for (const NamedKernel& k : kKernels) {
        SCOPED_TRACE(k.name);
        KernelRun run(k.ratio);
        std::fill_n(run.Row() - 20, 168, 90000);
        run.SetCells(64, 0, false);
        run.Run(k.kernel, 0, 128);
        EXPECT_EQ(run.Dots(128), 0);
        EXPECT_TRUE(run.GuardsIntact(128));
    }
}

// A full cell gets four dots and hands its incoming error on as the quiet shares: at 1:1 a quarter
// of s = R0 + R1 = 800 to row[x - 1] and to row[x] (pendingEven at the row end); at 2:1 three
// eighths (300) to row[x - 1] and an eighth (100) to row[x].
TEST(FamilyBKernelsTest, AFullCellTakesFourDotsAndPassesItsErrorOn) {
    for (const NamedKernel& k : kKernels) {
        if (k.kernel == familyB::Ht1Screen1Bit) continue;
        SCOPED_TRACE(k.name);
        KernelRun run(k.ratio);
        int32_t* row = run.Row();
        row[10] = row[11] = 400;
        run.SetCells(1, 255, false);
        run.Run(k.kernel, 10, 2);
        EXPECT_TRUE(run.Dot(0, 10) && run.Dot(0, 11) && run.Dot(1, 10) && run.Dot(1, 11));
        const bool equal = k.ratio == kRatioEqual;
        EXPECT_EQ(row[8], 0);
        EXPECT_EQ(row[9], equal ? 200 : 300);
        EXPECT_EQ(row[10], equal ? 200 : 100);
        EXPECT_EQ(row[11], 0);
    }
}

TEST(FamilyBKernelsTest, AFlatAreaPrintsItsAmount) {
    for (const NamedKernel& k : kKernels) {
        for (const int32_t level : {20, 100, 200}) {
            SCOPED_TRACE(testing::Message() << k.name << " level " << level);
            KernelRun run(k.ratio);
            run.SetCells(64, static_cast<uint32_t>(level), false);
            int32_t dots = 0;
            const int32_t pairs = 48;
            for (int32_t p = 0; p < pairs; ++p) {
                run.Run(k.kernel, 0, 128);
                dots += run.Dots(128);
            }
            const double density = dots / (2.0 * 128 * pairs);
            EXPECT_NEAR(density, level * 16 / 4080.0, 0.03);
            EXPECT_TRUE(run.GuardsIntact(128));
            for (int32_t i = -30; i < -16; ++i) EXPECT_EQ(run.Row()[i], 0) << i;
            for (int32_t i = 128 + 17; i < 128 + 30; ++i) EXPECT_EQ(run.Row()[i], 0) << i;
        }
    }
}

// White cells pass the averaged error on while the white count lasts (5 at 1:1, 7 at 2:1); the next
// white cell drops it: row[x - 2] and row[x - 1] become 0 from then on.
TEST(FamilyBKernelsTest, AWhiteRunDropsItsErrorAfterFiveOrSevenCells) {
    for (const NamedKernel& k : kKernels) {
        if (k.kernel == familyB::Ht1Screen1Bit) continue;
        SCOPED_TRACE(k.name);
        KernelRun run(k.ratio);
        std::fill_n(run.Row(), 40, 40);
        run.SetCells(20, 0, false);
        run.Run(k.kernel, 0, 40);
        const int32_t quiet = k.ratio == kRatioEqual ? 5 : 7;
        EXPECT_NE(run.Row()[2 * quiet - 3], 0) << "the last quiet cell's share";
        for (int32_t x = 2 * quiet - 2; x < 40; ++x) EXPECT_EQ(run.Row()[x], 0) << x;
    }
}

// At 2:1 a cell of total 576 (level 9 at every position) is decided position by position in the
// diffusion kernel and gets one dot in the hybrid kernels; a large incoming error makes the
// difference visible.
TEST(FamilyBKernelsTest, Total576IsTheMiddleClassOfTheDiffusionKernelAndTheLightOneOfTheHybrids) {
    for (const NamedKernel& k : kKernels) {
        if (k.ratio != kRatioHDouble) continue;
        SCOPED_TRACE(k.name);
        KernelRun run(k.ratio);
        for (auto& set : run.f.state->inkDotTables[1]) set[9].levelMedium = 0;  // no screened dot
        run.Row()[0] = run.Row()[1] = 20000;
        run.SetCells(1, 9, false);
        run.Run(k.kernel, 0, 2);
        const int32_t dots = run.Dots(2);
        if (k.kernel == familyB::Ht1Diffuse1Bit2x1) {
            EXPECT_GT(dots, 1);
        } else {
            EXPECT_EQ(dots, 1);
        }
    }
}

// A light dot at 2:1 with T <= 64 (level 1) spreads over columns x - 11 to x + 16; the columns just
// outside keep their canaries.
TEST(FamilyBKernelsTest, TheLightestDotAtDoubleResolutionReachesElevenLeftAndSixteenRight) {
    for (const NamedKernel& k : kKernels) {
        if (k.ratio != kRatioHDouble || k.kernel == familyB::Ht1Screen1Bit) continue;
        SCOPED_TRACE(k.name);
        KernelRun run(k.ratio);
        for (auto& set : run.f.state->inkDotTables[1]) set[1].levelMedium = 0;
        int32_t* row = run.Row();
        const int32_t x = 64;  // the cell starts an output word
        for (int32_t i = x - 12; i <= x + 17; ++i) row[i] = 7;
        row[x] = row[x + 1] = 5000;
        run.SetCells(1, 1, false);
        run.Run(k.kernel, x, 2);
        ASSERT_EQ(run.Dots(2), 1);
        EXPECT_EQ(row[x - 12], 7);
        EXPECT_EQ(row[x + 17], 7);
        EXPECT_NE(row[x - 11], 7);
        EXPECT_NE(row[x + 16], 7);
    }
}

// A band ending at dot 31 of the word its last cell stored: the pad dot 31 is cleared in both rows.
TEST(FamilyBKernelsTest, ARowEndAtDotThirtyOneClearsThePadDot) {
    for (const NamedKernel& k : kKernels) {
        SCOPED_TRACE(k.name);
        KernelRun run(k.ratio);
        run.SetCells(16, 255, false);
        run.Run(k.kernel, 0, 31);
        EXPECT_EQ(run.out[0][kGuard + 3], 0xFE);
        EXPECT_EQ(run.out[1][kGuard + 3], 0xFE);
        EXPECT_EQ(run.out[0][kGuard + 4], kGuardByte);
    }
}

// Cells by hand.
TEST(FamilyBKernelsTest, CellsByHand) {
    // Screen: a mixed cell of levels P0 100, P1 10, P2 200, P3 0 (amounts x 16: 1600, 160, 3200, 0) at
    // the matrix's first cell, samples m0 0 (P0), m1 37 x 64 = 2368 (P2), m2 10 x 64 = 640 (P1),
    // m3 47 x 64 = 3008 (P3): P0 (0 < 1600) and P2 (2368 < 3200) get dots, P1 (640 > 160) and P3 not.
    {
        KernelRun run(kRatioEqual);
        run.SetCells(1, 100u << 24 | 10u << 16 | 200u << 8 | 0u, true);
        run.Run(familyB::Ht1Screen1Bit, 0, 2);
        EXPECT_TRUE(run.Dot(0, 0));
        EXPECT_FALSE(run.Dot(0, 1));
        EXPECT_TRUE(run.Dot(1, 0));
        EXPECT_FALSE(run.Dot(1, 1));
    }
    // Diffusion 1:1: flat level 60 (960 a position, T = 3840, class H), thresholds 500, clear rows, no
    // dot history. P0: 960 > 500, a dot, e0 = 960 - 4080 = -3120. P1: 960 - 390 - 780 = -210, none.
    // P2: 960 - 390 - 780 + (-210 >> 2 = -53) = -263, none. P3: 960 + (-263 >> 2 = -66) + (-263 >> 5 =
    // -9) - 53 - 780 = 52, none.
    {
        KernelRun run(kRatioEqual);
        std::fill(std::begin(run.f.state->diffusionThresholds), std::end(run.f.state->diffusionThresholds),
                  500);
        run.f.FixRandom(0x10000u);
        run.SetCells(1, 60, false);
        run.Run(familyB::Ht1Diffuse1Bit1x1, 0, 2);
        EXPECT_TRUE(run.Dot(0, 0));
        EXPECT_FALSE(run.Dot(0, 1) || run.Dot(1, 0) || run.Dot(1, 1));
    }
}

// Hybrid 2:1, class LM: flat level 10 with levelAny 160 (T = 640) and levelMedium 100. The screen
// step sets P0 (m0 = 0 < 100; m2 640, m1 2368 and m3 3008 are not below 100). The cell is occupied,
// so s = 640 - 4080 = -3440, at or below any threshold: the quiet shares, BL = (s >> 2) + (s >> 3) =
// -860 - 430 = -1290 into row[x - 1], B0 = s >> 3 = -430 into row[x] at the row end; no other dot.
TEST(FamilyBKernelsTest, AHybridCellByHand) {
    KernelRun run(kRatioHDouble);
    for (auto& set : run.f.state->inkDotTables[1]) set[10] = {160, 100, 0};
    run.SetCells(1, 10, false);
    run.Run(familyB::Ht1Hybrid1Bit2x1, 0, 2);
    EXPECT_TRUE(run.Dot(0, 0));
    EXPECT_EQ(run.Dots(2), 1);
    EXPECT_EQ(run.Row()[-1], -1290);
    EXPECT_EQ(run.Row()[0], -430);
}

// The 2:1 diffusion of both families on one band with the same noise nibbles: family A's routine
// draws its words from the generator, family B's from its call's seed by x 17 - 1, so family A is
// handed exactly that chain. The bands differ in nothing else here: the width is even (family B
// clears the pad dot of an odd end), the rows are apart (family B stores the second row last), and
// it is one band of a page (family A clears its rows on line gaps).
TEST(FamilyBKernelsTest, TheDoubleResolutionDiffusionMatchesFamilyAOnTheSameNoise) {
    constexpr int32_t kWidth = 64;
    constexpr uint32_t kSeed = 0x1234567u;
    // Cell n: flat level (7 n) mod 256, every third cell mixed.
    std::vector<uint32_t> words(kWidth / 2);
    uint32_t bitmap = 0;
    for (int32_t n = 0; n < kWidth / 2; ++n) {
        const uint32_t l = (7u * n) % 256u;
        words[n] =
            n % 3 == 0 ? (l << 24 | ((l + 30) % 256) << 16 | ((l + 90) % 256) << 8 | ((l + 5) % 256)) : l;
        if (n % 3 == 0) bitmap |= 1u << n;
    }
    auto amount = [](int32_t v) { return v * 9; };

    KernelRun b(kRatioHDouble);
    std::fill(std::begin(b.f.state->diffusionThresholds), std::end(b.f.state->diffusionThresholds), 700);
    for (int32_t v = 0; v < 256; ++v) b.f.state->inkDotTables[1][1][v].levelLarge = amount(v);
    std::copy(words.begin(), words.end(), b.f.state->bitBuffers[0]);
    b.f.state->bitHeader[0] = bitmap;
    b.f.FixRandom(kSeed);
    b.Run(familyB::Ht1Diffuse1Bit2x1, 0, kWidth);

    kernels1_test::TestState a(kWidth, kRatioHDouble, 1, 1);
    a.SetCurve(700);
    for (int32_t v = 0; v < 256; ++v) a.SetLevel(4, v, amount(v), amount(v), amount(v));
    Ht1State* s = a.state();
    struct Chain {
        uint32_t seed;
        static uint32_t Next(void* self) {
            auto* c = static_cast<Chain*>(self);
            c->seed = c->seed * 17u - 1u;
            return c->seed >> 16;
        }
    } chain{kSeed};
    s->randomSource = &Chain::Next;
    s->randomContext = &chain;
    s->bandWidth = kWidth;
    s->bitOffset = 0;
    const Ht1Zone zones[5] = {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, kWidth, kWidth, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    kernels1::Ht1PlaneArgs plane{};
    plane.lineKind = 1;
    plane.bandZones = zones;
    plane.tables = &s->dotTables[4];
    plane.stepWords = words.data();
    plane.stepFlags = &bitmap;
    plane.lines[0] = a.Plane(0, 4);
    plane.lines[1] = a.Plane(1, 4);
    kernels1::Ht1Diffuse1Bit2x1(s, plane, a.ErrorRowA(4));

    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t i = 0; i < kWidth / 8; ++i)
            EXPECT_EQ(a.Plane(line, 4)[i], b.out[line][kGuard + i]) << line << " " << i;
    }
    for (int32_t x = -12; x < kWidth + 17; ++x) EXPECT_EQ(a.ErrorRowA(4)[x], b.Row()[x]) << x;
    EXPECT_GT(b.Dots(kWidth), 0);
}

}  // namespace
