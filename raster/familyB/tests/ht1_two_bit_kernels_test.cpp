// The family-B two-bit diffusion kernels driven directly on one ink's cell words: the history masks
// at the class boundaries, the reach of a light dot, the noise a call draws, and the 2:1 kernel
// against family A's on the same noise.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/ht1_method.h"
#include "familyB/ht1_band.h"
#include "ht1_band_fixture.h"
#include "kernels1/ht1_blocks.h"
#include "kernels2/ht_blocks.h"
#include "test_state.h"

namespace {

using familyB::Ht1Kernel;
using familyB::Ht1KernelArgs;
using familyB::Ht1KernelZone;
using familyB_test::BandFixture;

constexpr int32_t kGuard = 8;
constexpr uint8_t kGuardByte = 0xEE;
constexpr int32_t kThreshold = 1000;  // levelThreshold at every total

// One ink's two-bit kernel calls over a band of `width` columns from column `start`, with two output
// rows between guard bytes and the fixture's medium and small error rows of plane 0. Levels 1 to 255
// of the body set carry no large amount unless a test says so, and no level goes through the matrix.
struct TwoBitRun {
    explicit TwoBitRun(int32_t ratio) : f(4, ratio) {
        std::fill(std::begin(f.state->diffusionThresholds), std::end(f.state->diffusionThresholds),
                  kThreshold);
        for (int32_t v = 0; v < 256; ++v) Level(v, v * 16, v * 16);
    }
    // The body set's record of a level: amounts of any size and of medium-or-large dots, no large.
    void Level(int32_t level, int32_t any, int32_t medium) {
        f.state->inkDotTables[1][1][level] = {any, medium, 0};
    }
    int32_t* Medium() { return f.state->errorRows[familyB::kHt1Planes]; }
    int32_t* Small() { return f.state->errorRows[0]; }
    // Cell n takes words[n]; bit n of `mixed` makes it a cell of four levels.
    void SetCells(const std::vector<uint32_t>& words, uint64_t mixed = 0) {
        std::copy(words.begin(), words.end(), f.state->bitBuffers[0]);
        f.state->bitHeader[0] = static_cast<uint32_t>(mixed);
        f.state->bitHeader[1] = static_cast<uint32_t>(mixed >> 32);
    }
    void Run(Ht1Kernel kernel, int32_t start, int32_t width) {
        Ht1State& s = *f.state;
        s.startX = start;
        s.bandWidth = width;
        s.bitOffset = start % 16;
        for (auto& row : out) row.assign((start % 16 + width + 3) / 4 + 4 + 2 * kGuard, kGuardByte);
        const Ht1KernelZone zones[5] = {{0, 0, 0, 1},
                                        {0, 0, 0, 0},
                                        {start, start + width + (width & 1), 128, 1},
                                        {0, 0, 0, 0},
                                        {0, 0, 0, 1}};
        const Ht1KernelArgs args{&s,          zones,
                                 {0, 0},      &s.inkDotTables[1],
                                 1,           start % 16,
                                 -4,          s.bitBuffers[0],
                                 s.bitHeader, {out[0].data() + kGuard, out[1].data() + kGuard},
                                 Medium(),    Small()};
        kernel(args);
    }
    // Every generator draw returns `seed`; draws counts them.
    void Seed(uint32_t seed) {
        fixedDraw = seed;
        f.state->randomSource = [](void* self) {
            auto* run = static_cast<TwoBitRun*>(self);
            ++run->draws;
            return run->fixedDraw;
        };
        f.state->randomContext = this;
    }
    int32_t Code(int32_t line, int32_t d) const {
        return (out[line][kGuard + d / 4] >> (6 - 2 * (d % 4))) & 3;
    }

    BandFixture f;
    std::vector<uint8_t> out[2];
    uint32_t fixedDraw = 0;
    int32_t draws = 0;
};

uint32_t Mixed(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3) {
    return p0 << 24 | p1 << 16 | p2 << 8 | p3;
}

// The noise pool of a call as the kernels keep it: four fresh bits a pass, refilled from the seed by
// x 17 - 1 for the medium pass and x 9 - 1 for the small one when it runs dry. Returns the pool
// value of each of `passes` passes; `refills` takes the words the pool was refilled with.
std::vector<uint32_t> PoolValues(uint32_t seed, int32_t passes, std::vector<uint32_t>* refills = nullptr) {
    std::vector<uint32_t> values;
    uint32_t pool = 0;
    for (int32_t n = 0; n < passes; ++n) {
        pool >>= 4;
        if (pool == 0) {
            seed = seed * (n % 2 == 0 ? 17u : 9u) - 1u;
            pool = seed >> 16;
            if (refills) refills->push_back(pool);
        }
        values.push_back(pool);
    }
    return values;
}

// P0's history mask at a cell total. The cells before the tested one hold dots at the positions of
// their nibbles (oldest first) and leave no error behind; the tested cell's P0 amount lies just above
// the base threshold and below any raised one, so P0 gets its medium dot unless its mask finds a dot.
struct LookBack {
    const char* name;
    Ht1Kernel kernel;
    int32_t ratio;
    int32_t total;
    std::vector<uint32_t> history;
    bool raised;
};

// The dot code at the tested cell's P0; `seed` is every generator draw.
int32_t TestedP0(Ht1Kernel kernel, int32_t ratio, int32_t total, const std::vector<uint32_t>& history,
                 uint32_t seed = 0x10000u) {
    TwoBitRun run(ratio);
    run.Seed(seed);
    constexpr uint32_t kDot = 255, kP0 = 1, kRest = 2, kLast = 3;
    run.Level(kDot, 4080, 4080);
    run.Level(kP0, kThreshold + 60, kThreshold + 60);
    // The rest of the total spread over P1 to P3.
    const int32_t rest = total - (kThreshold + 60);
    run.Level(kRest, rest / 3, rest / 3);
    run.Level(kLast, rest - 2 * (rest / 3), rest - 2 * (rest / 3));
    std::vector<uint32_t> words;
    for (const uint32_t nibble : history) {
        words.push_back(Mixed(nibble & 1 ? kDot : 0, nibble & 2 ? kDot : 0, nibble & 4 ? kDot : 0,
                              nibble & 8 ? kDot : 0));
    }
    words.push_back(Mixed(kP0, kRest, kRest, kLast));
    run.SetCells(words, (uint64_t{1} << words.size()) - 1);
    const int32_t width = 2 * static_cast<int32_t>(words.size());
    run.Run(kernel, 0, width);
    return run.Code(0, width - 2);
}

TEST(FamilyBTwoBitKernelsTest, HistoryMasksLookBackAsFarAsTheirClassSays) {
    using familyB::Ht1Diffuse2Bit1x1;
    using familyB::Ht1Diffuse2Bit1x1Ink4;
    using familyB::Ht1Diffuse2Bit1x2;
    using familyB::Ht1Diffuse2Bit2x1;
    using familyB::Ht1Diffuse2Bit2x1Ink4;
    using familyB::Ht1Diffuse2Bit4x1;
    const LookBack cases[] = {
        // 1:1, class H: two cells back from 6529 to 10240, three outside.
        {"1:1 H", Ht1Diffuse2Bit1x1, kRatioEqual, 6528, {1, 4, 4}, true},
        {"1:1 H", Ht1Diffuse2Bit1x1, kRatioEqual, 6529, {1, 4, 4}, false},
        {"1:1 H", Ht1Diffuse2Bit1x1, kRatioEqual, 6529, {1, 4}, true},
        {"1:1 H", Ht1Diffuse2Bit1x1, kRatioEqual, 10240, {1, 4, 4}, false},
        {"1:1 H", Ht1Diffuse2Bit1x1, kRatioEqual, 10241, {1, 4, 4}, true},
        {"1:1 four inks, H", Ht1Diffuse2Bit1x1Ink4, kRatioEqual, 6529, {1, 4, 4}, false},
        {"1:1 four inks, H", Ht1Diffuse2Bit1x1Ink4, kRatioEqual, 6528, {1, 4, 4}, true},
        // 4:1: C5 up to 5440 and H6 above 11520 look at every dot of the cell before (0x1f), H5 between
        // at P0 two cells back (0x11).
        {"4:1 C5", Ht1Diffuse2Bit4x1, kRatioHQuad, 5440, {2}, true},
        {"4:1 H5", Ht1Diffuse2Bit4x1, kRatioHQuad, 5441, {2}, false},
        {"4:1 H5", Ht1Diffuse2Bit4x1, kRatioHQuad, 5441, {1, 4}, true},
        {"4:1 H5", Ht1Diffuse2Bit4x1, kRatioHQuad, 5441, {1, 4, 4}, false},
        {"4:1 H5", Ht1Diffuse2Bit4x1, kRatioHQuad, 11520, {2}, false},
        {"4:1 H6", Ht1Diffuse2Bit4x1, kRatioHQuad, 11521, {2}, true},
        // 1:2, class H1 above 2688: two cells back whatever the noise.
        {"1:2 H1", Ht1Diffuse2Bit1x2, kRatioVDouble, 2689, {1, 4, 4}, false},
        {"1:2 H1", Ht1Diffuse2Bit1x2, kRatioVDouble, 2689, {1, 4}, true},
        // 2:1: M1 up to 1600 looks five cells back, above 1600 three; H two cells back from 6529 to 11520.
        {"2:1 M1", Ht1Diffuse2Bit2x1, kRatioHDouble, 1600, {1, 4, 4, 4, 4}, true},
        {"2:1 M1", Ht1Diffuse2Bit2x1, kRatioHDouble, 1601, {1, 4, 4, 4, 4}, false},
        {"2:1 M1", Ht1Diffuse2Bit2x1, kRatioHDouble, 1601, {1, 4, 4}, true},
        {"2:1 H", Ht1Diffuse2Bit2x1, kRatioHDouble, 6528, {1, 4, 4}, true},
        {"2:1 H", Ht1Diffuse2Bit2x1, kRatioHDouble, 6529, {1, 4, 4}, false},
        {"2:1 H", Ht1Diffuse2Bit2x1, kRatioHDouble, 11520, {1, 4, 4}, false},
        {"2:1 H", Ht1Diffuse2Bit2x1, kRatioHDouble, 11521, {1, 4, 4}, true},
        {"2:1 four inks, H", Ht1Diffuse2Bit2x1Ink4, kRatioHDouble, 11521, {1, 4, 4}, true},
    };
    for (const LookBack& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", T = " << c.total << ", " << c.history.size() << " cells of history");
        const int32_t code = TestedP0(c.kernel, c.ratio, c.total, c.history);
        EXPECT_EQ((code & 2) == 0, c.raised) << "code " << code;
    }
}

// At 1:2 a cell of class H1 up to 2688 looks three cells back, and only when its noise has bit 2 or
// 3 set; the tested cell's medium pass takes the seventh pool value of the call.
TEST(FamilyBTwoBitKernelsTest, TheLowerH1ClassAtOneToTwoLooksBackOnlyOnItsNoise) {
    for (const bool noisy : {true, false}) {
        SCOPED_TRACE(noisy ? "r AND 12 set" : "r AND 12 clear");
        uint32_t seed = 1;
        while (((PoolValues(seed, 7)[6] & 12) != 0) != noisy) ++seed;
        const int32_t code = TestedP0(familyB::Ht1Diffuse2Bit1x2, kRatioVDouble, 2688, {1, 4, 4}, seed);
        EXPECT_EQ((code & 2) == 0, noisy) << "code " << code;
    }
}

// The lightest cells spread a placed dot's error farthest: the entries `left` columns before the
// cell and `right` columns after it take a share in both passes' rows; the canaries one column
// beyond stay untouched.
TEST(FamilyBTwoBitKernelsTest, ALightDotReachesExactlyAsFarAsItsClassSpreads) {
    struct Reach {
        const char* name;
        Ht1Kernel kernel;
        int32_t ratio;
        int32_t amount;  // a quarter of the cell total
        int32_t left;
        int32_t right;
    };
    const Reach cases[] = {
        {"1:1", familyB::Ht1Diffuse2Bit1x1, kRatioEqual, 16, 9, 10},
        {"1:1 four inks", familyB::Ht1Diffuse2Bit1x1Ink4, kRatioEqual, 16, 9, 10},
        {"4:1, T 1 to 64", familyB::Ht1Diffuse2Bit4x1, kRatioHQuad, 16, 17, 18},
        {"4:1, T 65 to 128", familyB::Ht1Diffuse2Bit4x1, kRatioHQuad, 32, 15, 16},
        {"4:1, T 129 to 192", familyB::Ht1Diffuse2Bit4x1, kRatioHQuad, 48, 13, 14},
        {"1:2", familyB::Ht1Diffuse2Bit1x2, kRatioVDouble, 16, 5, 6},
        {"2:1", familyB::Ht1Diffuse2Bit2x1, kRatioHDouble, 16, 11, 16},
        {"2:1 four inks", familyB::Ht1Diffuse2Bit2x1Ink4, kRatioHDouble, 16, 11, 16},
    };
    constexpr int32_t kCanary = 7;
    const int32_t x = 64;  // the cell starts an output word
    for (const Reach& c : cases) {
        SCOPED_TRACE(c.name);
        TwoBitRun run(c.ratio);
        run.Level(1, c.amount, c.amount);
        int32_t* rows[2] = {run.Medium(), run.Small()};
        for (int32_t* row : rows) {
            for (int32_t i = x - c.left - 1; i <= x + c.right + 1; ++i) row[i] = kCanary;
            row[x] = row[x + 1] = 5000;  // enough incoming error for a dot in both passes
        }
        run.SetCells({1});
        run.Run(c.kernel, x, 2);
        EXPECT_NE((run.Code(0, 0) | run.Code(0, 1) | run.Code(1, 0) | run.Code(1, 1)) & 2, 0)
            << "a medium dot";
        for (int32_t* row : rows) {
            EXPECT_EQ(row[x - c.left - 1], kCanary);
            EXPECT_EQ(row[x + c.right + 1], kCanary);
            EXPECT_NE(row[x - c.left], kCanary);
            EXPECT_NE(row[x + c.right], kCanary);
        }
    }
}

// Cells of the two-bit kernels by hand, one cell at column m = 64 with threshold 1000 and every
// generator draw 0x10000: the medium pass's pool is 0x10000 x 17 - 1 >> 16 = 16 (noise 0, position
// P0), the small pass's 16 >> 4 = 1 (noise 4, position P1). Amounts are the same for any size and
// medium. Light: amount 48 a pixel (T = 192) on B0 = 1000, so x = 1192 passes and e = -2888:
// e >> 3 = -361, e >> 4 = -181, e >> 5 = -91, e >> 6 = -46. Middle: amount 300 on B0 = 1000.
// Dense: amount 4080 a pixel on B0 = B1 = 400, x = 800 passed on as the kernel's white cell does.
TEST(FamilyBTwoBitKernelsTest, CellsByHand) {
    constexpr int32_t m = 64;
    struct Entry {
        int32_t offset, value;
    };
    const struct Cell {
        const char* what;
        Ht1Kernel kernel;
        int32_t ratio;
        int32_t amount;
        std::vector<Entry> medium;  // medium-row entries relative to m
        int32_t code = 2;           // at P0, and with the dense amount everywhere
        std::vector<Entry> small = {};
    } cells[] = {
        // clang-format off
        // 1:1 L1: e >> 3 to m-3 and m-1, e >> 4 to m-5, m+4 and m+6, m-2 the pending 0. The small
        // pass counts P0's dot: x = 192 - 4080 = -3888, no dot; m-1 takes x >> 2 = -972.
        {"1:1 light", familyB::Ht1Diffuse2Bit1x1, kRatioEqual, 48,
         {{-5, -181}, {-3, -361}, {-2, 0}, {-1, -361}, {4, -181}, {6, -181}}, 2, {{-1, -972}}},
        // 1:1 M1 (T = 1200, no history): y0 = 1300 > 1000, a dot, e0 = -2780. y1 = 300 + (e0 >> 3 =
        // -348) + (e0 >> 2 = -695) = -743; y2 = 300 - 695 + (-743 >> 2 = -186) = -581; y3 = 300 +
        // (-581 >> 3 = -73) + (-581 >> 2 = -146) + (-743 >> 3 = -93) - 348 - 695 = -1055: no more
        // dots. m+3 += -1055 >> 3 = -132; m-2 := -581 >> 3 = -73; m-1 := -132. The small pass counts
        // P0 and stays below its threshold elsewhere.
        {"1:1 middle", familyB::Ht1Diffuse2Bit1x1, kRatioEqual, 300, {{-2, -73}, {-1, -132}, {3, -132}}},
        // 1:1 full: u = 800 >> 2 = 200 to m-1, m-2 the pending 0.
        {"1:1 dense", familyB::Ht1Diffuse2Bit1x1, kRatioEqual, 4080, {{-2, 0}, {-1, 200}}},
        // 4:1, T 129-192: aq = s6 + s5 = -137 to m-3 .. m-11, s5 to m-13 and m+14, dp = s6 + s4 =
        // -227 to m+4 and m+6, s4 to m+8 and m+10, aq to m+12; m-1 := s4, m-2 := the pending 0.
        {"4:1 light", familyB::Ht1Diffuse2Bit4x1, kRatioHQuad, 48,
         {{-13, -91}, {-11, -137}, {-9, -137}, {-7, -137}, {-5, -137}, {-3, -137}, {-2, 0}, {-1, -181},
          {4, -227}, {6, -227}, {8, -181}, {10, -181}, {12, -137}, {14, -91}}},
        // 4:1 full: c = (800 >> 4) + (800 >> 3) = 150 to m-4 and m+4; m-2 := c, m-1 := 0. The small
        // pass ORs code 1 over the medium dots: code 3.
        {"4:1 dense", familyB::Ht1Diffuse2Bit4x1, kRatioHQuad, 4080, {{-4, 150}, {-2, 150}, {-1, 0}, {4, 150}}, 3},
        // 1:2, T <= 128 or position 0: e >> 4 to m-5, m-3, m+4 and m+6; m-1 := e >> 3.
        {"1:2 light", familyB::Ht1Diffuse2Bit1x2, kRatioVDouble, 48,
         {{-5, -181}, {-3, -181}, {-1, -361}, {4, -181}, {6, -181}}},
        // 1:2 full: m-1 := 800 >> 2; the small pass ORs code 1 over the medium dots: code 3.
        {"1:2 dense", familyB::Ht1Diffuse2Bit1x2, kRatioVDouble, 4080, {{-1, 200}}, 3},
        // 2:1, T 129-320: e >> 4 to m-7, m-3, m+6 and m+8, e >> 3 to m-5 and m+4; m-1 := e >> 3.
        {"2:1 light", familyB::Ht1Diffuse2Bit2x1, kRatioHDouble, 48,
         {{-7, -181}, {-5, -361}, {-3, -181}, {-2, 0}, {-1, -361}, {4, -361}, {6, -181}, {8, -181}}},
        // 2:1 four inks, the dot at P0: the weights of T 65-128 (e >> 4 also to m-11, m-9, m-5, m+4,
        // m+10 and m+12); m-1 := e >> 4.
        {"2:1 four inks light", familyB::Ht1Diffuse2Bit2x1Ink4, kRatioHDouble, 48,
         {{-11, -181}, {-9, -181}, {-7, -181}, {-5, -181}, {-3, -181}, {-1, -181}, {4, -181}, {6, -181},
          {8, -181}, {10, -181}, {12, -181}}},
        // 2:1 full: m-1 := (800 >> 2) + (800 >> 3).
        {"2:1 dense", familyB::Ht1Diffuse2Bit2x1, kRatioHDouble, 4080, {{-2, 0}, {-1, 300}}},
        // clang-format on
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.what);
        TwoBitRun run(c.ratio);
        run.Seed(0x10000u);
        run.Level(1, c.amount, c.amount);
        if (c.amount == 4080) {
            run.Medium()[m] = run.Medium()[m + 1] = 400;
        } else {
            run.Medium()[m] = 1000;
        }
        run.SetCells({1});
        run.Run(c.kernel, m, 2);
        EXPECT_EQ(run.Code(0, 0), c.code);
        const int32_t others = c.amount == 4080 ? 3 * c.code : 0;
        EXPECT_EQ(run.Code(0, 1) + run.Code(1, 0) + run.Code(1, 1), others);
        for (const Entry& e : c.medium) EXPECT_EQ(run.Medium()[m + e.offset], e.value) << "m" << e.offset;
        for (const Entry& e : c.small) EXPECT_EQ(run.Small()[m + e.offset], e.value) << "small m" << e.offset;
    }
}

const Ht1Kernel kDiffusionKernels[] = {familyB::Ht1Diffuse2Bit1x1, familyB::Ht1Diffuse2Bit1x1Ink4,
                                       familyB::Ht1Diffuse2Bit4x1, familyB::Ht1Diffuse2Bit1x2,
                                       familyB::Ht1Diffuse2Bit2x1, familyB::Ht1Diffuse2Bit2x1Ink4};
const int32_t kDiffusionRatios[] = {kRatioEqual,   kRatioEqual,   kRatioHQuad,
                                    kRatioVDouble, kRatioHDouble, kRatioHDouble};

// Everything a call leaves behind: both output rows and both error rows.
std::vector<int32_t> Outcome(TwoBitRun& run, int32_t width) {
    std::vector<int32_t> all;
    for (const auto& row : run.out) all.insert(all.end(), row.begin(), row.end());
    for (const int32_t* row : {run.Medium(), run.Small()}) all.insert(all.end(), row - 20, row + width + 20);
    return all;
}

// A flat cell of level 0 draws no noise; a mixed cell of four zero levels is white all the same but
// takes both passes' draws. Shown on cells of light and middle levels whose dots follow the noise:
// a flat zero cell in front of them changes nothing, two mixed zero cells use up the first pool word
// exactly as a call seeded one refill later would. Every call steps the generator once.
TEST(FamilyBTwoBitKernelsTest, ZeroCellsDrawNoiseOnlyWhenMixed) {
    constexpr int32_t kCells = 24;
    std::vector<uint32_t> tones;
    for (int32_t n = 0; n < kCells; ++n) tones.push_back(n % 3 == 0 ? 30 : 6);
    constexpr uint32_t kSeed = 0x2345678u;
    ASSERT_GE((kSeed * 17u - 1u) >> 16, 0x1000u) << "a first pool word of four non-zero nibbles";
    const uint32_t kMixedZero = Mixed(0, 0, 0, 0);
    for (size_t k = 0; k < std::size(kDiffusionKernels); ++k) {
        SCOPED_TRACE(testing::Message() << "kernel " << k);
        auto run = [&](std::vector<uint32_t> front, uint64_t mixed, uint32_t seed) {
            auto r = std::make_unique<TwoBitRun>(kDiffusionRatios[k]);
            r->Seed(seed);
            const int32_t start = 2 * static_cast<int32_t>(2 - front.size());
            front.insert(front.end(), tones.begin(), tones.end());
            r->SetCells(front, mixed);
            r->Run(kDiffusionKernels[k], start, 2 * kCells + 4 - start);
            EXPECT_EQ(r->draws, 1) << "one generator step a call";
            return r;
        };
        const auto alone = run({}, 0, kSeed);
        const auto flatZero = run({0}, 0, kSeed);
        EXPECT_EQ(Outcome(*flatZero, 2 * kCells + 4), Outcome(*alone, 2 * kCells + 4));
        const auto mixedZero = run({kMixedZero}, 1, kSeed);
        EXPECT_NE(Outcome(*mixedZero, 2 * kCells + 4), Outcome(*alone, 2 * kCells + 4));
        const auto twoMixed = run({kMixedZero, kMixedZero}, 3, kSeed);
        const auto twoFlat = run({0, 0}, 0, kSeed * 17u - 1u);
        EXPECT_EQ(Outcome(*twoMixed, 2 * kCells + 4), Outcome(*twoFlat, 2 * kCells + 4));
    }
}

// The 2:1 two-bit diffusion of both families on one band with one nibble sequence as the noise:
// family B steps its call's seed by x 17 - 1 or x 9 - 1 whenever the pool runs dry, family A takes a
// new word from its list, so family A is handed exactly the words family B's pool is refilled with.
// The Parts differ in nothing else on this band: its width is even (family B clears the pad column
// of an odd end, family A writes it), its rows are apart (family B stores the second row last) and
// family A's word would serve eight nibbles where family B's serves four, which the list evens out.
TEST(FamilyBTwoBitKernelsTest, TheDoubleResolutionDiffusionMatchesFamilyAOnTheSameNoise) {
    constexpr int32_t kWidth = 96;
    constexpr int32_t kCells = kWidth / 2;
    constexpr uint32_t kSeed = 0x1234567u;
    // Cell n: flat level (11 n) mod 256, every third cell mixed, every seventh flat and white.
    std::vector<uint32_t> words(kCells);
    uint32_t bitmap[2] = {};
    int32_t passes = 0;
    for (int32_t n = 0; n < kCells; ++n) {
        const uint32_t l = n % 7 == 6 ? 0 : (11u * n) % 256u;
        words[n] = n % 3 == 0 ? Mixed(l, (l + 30) % 256, (l + 90) % 256, (l + 5) % 256) : l;
        if (n % 3 == 0) bitmap[n / 32] |= 1u << (n % 32);
        if (n % 3 == 0 || l != 0) passes += 2;
    }
    // Cumulative amounts: any 12 v, medium 7 v, large 2 v.
    auto any = [](int32_t v) { return v * 12; };
    auto medium = [](int32_t v) { return v * 7; };
    auto large = [](int32_t v) { return v * 2; };

    TwoBitRun b(kRatioHDouble);
    for (int32_t v = 0; v < 256; ++v) b.f.state->inkDotTables[1][1][v] = {any(v), medium(v), large(v)};
    b.SetCells(words, uint64_t{bitmap[1]} << 32 | bitmap[0]);
    b.Seed(kSeed);
    b.Run(familyB::Ht1Diffuse2Bit2x1, 0, kWidth);

    // The refill words of family B's pool over the band's passes.
    std::vector<uint32_t> refills;
    PoolValues(kSeed, passes, &refills);

    kernels1_test::TestState a(kWidth, kRatioHDouble, 2, 1);
    a.SetCurve(kThreshold);
    for (int32_t v = 0; v < 256; ++v) a.SetLevel(4, v, any(v), medium(v), large(v));
    a.SetMatrix(8, 8, std::vector<int16_t>(b.f.matrix.begin(), b.f.matrix.begin() + 64), 1);
    Ht1State* s = a.state();
    s->bandWidth = kWidth;
    s->bitOffset = 0;
    const Ht1Zone zones[5] = {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, kWidth, kWidth, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    kernels1::Ht1PlaneArgs plane{};
    plane.lineKind = 1;
    plane.bandZones = zones;
    plane.tables = &s->dotTables[4];
    plane.matrixOffset = -4;
    plane.stepWords = words.data();
    plane.stepFlags = bitmap;
    plane.lines[0] = a.Plane(0, 4);
    plane.lines[1] = a.Plane(1, 4);
    plane.draws = refills.data();
    kernels1::Ht1Diffuse2Bit2x1(s, plane, a.ErrorRowA(4), a.ErrorRowB(4));

    int32_t codes[4] = {};
    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t i = 0; i < kWidth / 4; ++i)
            EXPECT_EQ(a.Plane(line, 4)[i], b.out[line][kGuard + i]) << "line " << line << ", byte " << i;
        for (int32_t d = 0; d < kWidth; ++d) ++codes[b.Code(line, d)];
    }
    for (int32_t x = -12; x < kWidth + 17; ++x) {
        EXPECT_EQ(a.ErrorRowA(4)[x], b.Medium()[x]) << x;
        EXPECT_EQ(a.ErrorRowB(4)[x], b.Small()[x]) << x;
    }
    EXPECT_GT(codes[1], 0);
    EXPECT_GT(codes[2], 0);
    EXPECT_GT(codes[3], 0);
}

}  // namespace
