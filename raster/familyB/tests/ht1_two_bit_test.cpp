// The family-B two-bit road: the lead cell and the merge of the dots in front of a band, and the
// screen kernel's three dot sizes, run through the shared band body with screen kernels.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/ht1_method.h"
#include "engine/status.h"
#include "familyB/ht1_band.h"
#include "ht1_band_fixture.h"

namespace {

using familyB_test::BandFixture;

constexpr familyB::Ht1Kernel kScreenOnly[3] = {familyB::Ht1Screen2Bit, familyB::Ht1Screen2Bit,
                                               familyB::Ht1Screen2Bit};

// Stores a one-ink band as the band call does and runs the two-bit body on it.
int32_t TwoBitBand(BandFixture& f, const uint8_t* const* input, uint8_t* const* output, int32_t firstDot,
                   int32_t width, int32_t start, int32_t lines, int32_t y = 0) {
    Ht1State& s = *f.state;
    s.bitsPerDot = 2;
    s.outputLines = output;
    s.planeBytes = 0;
    s.bitOffset = firstDot;
    s.bandWidth = width;
    s.startX = start;
    s.lineCount = lines;
    s.lineNumber = y;
    familyB::Ht1BandWork work{};
    for (int32_t i = 0; i < 4; ++i) work.lines[i] = input[i % 2 == 0 ? 0 : (lines == 2 ? 1 : 0)];
    s.inputLines = work.lines;
    int32_t status = familyB::Ht1CheckBand(s);
    if (status == kHtOk) status = familyB::Ht1Band2Bit(&s, &work, 1, kScreenOnly);
    s.inputLines = nullptr;
    return status;
}

void ToneGrid(BandFixture& f) {
    f.FillGrid([](int32_t b, int32_t i0, int32_t, int32_t) {
        return static_cast<uint8_t>(b == 3 ? i0 * 255 / 63 : 0);
    });
}

// Output bytes start as 0xA5: dots 10 10 01 01, medium, medium, small, small. Tone 255 places large
// dots (11) everywhere, tone 0 none.
TEST(FamilyBTwoBitTest, TheLeadCellAndTheMergeKeepTheTwoBitDotsInFrontOfTheBand) {
    struct Case {
        int32_t firstDot;
        int32_t lines;
        uint8_t tone;
        uint8_t firstByte;
    };
    const Case cases[] = {
        {0, 2, 255, 0xFF},  // neither lead cell nor merge
        {1, 2, 255, 0xBF},  // dot 0 kept, dot 1 the lead cell's (P1, P3), 2 and 3 the kernel's
        {1, 2, 0, 0x80},   {2, 2, 255, 0xAF},  // merge only: dots 0 and 1 kept
        {3, 2, 255, 0xA7},                     // dots 0-2 kept, dot 3 the lead cell's
        {3, 2, 0, 0xA4},   {3, 1, 255, 0xA7},  // one line: both lead words keep the dots in front of the band
        {3, 1, 0, 0xA4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "first dot " << c.firstDot << ", lines " << c.lines << ", tone " << int(c.tone));
        BandFixture f(1);
        f.SetKernels(1);
        ToneGrid(f);
        std::vector<uint8_t> in(16, c.tone);
        std::vector<uint8_t> out(16, 0xA5);
        const uint8_t* input[2] = {in.data(), in.data()};
        uint8_t* output[2] = {out.data(), c.lines == 2 ? out.data() + 8 : out.data()};
        ASSERT_EQ(TwoBitBand(f, input, output, c.firstDot, 9, 13, c.lines), kHtOk);
        EXPECT_EQ(out[0], c.firstByte);
        if (c.lines == 2) {
            EXPECT_EQ(out[8], c.firstByte);
        }
        EXPECT_EQ(out[3], 0xA5) << "the byte behind the band end";
    }
}

TEST(FamilyBTwoBitTest, TheBandCheckRefusesAnOddFirstDotWithAlignmentAndAFirstDotOfFour) {
    BandFixture f(1);
    ToneGrid(f);
    std::vector<uint8_t> in(16, 128);
    std::vector<uint8_t> out(16, 0);
    const uint8_t* input[2] = {in.data(), in.data()};
    uint8_t* output[2] = {out.data(), out.data() + 8};
    EXPECT_EQ(TwoBitBand(f, input, output, 4, 8, 0, 2), kHtBadArgument);
    f.state->alignMask = 1;
    EXPECT_EQ(TwoBitBand(f, input, output, 1, 8, 0, 2), kHtBadArgument);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 16) << "a refused band writes nothing";
}

// Every level carries the amounts {any 3000, medium 2000, large 1000}. Four line pairs of eight
// columns read each of the fixture's 64 samples 0, 64, ..., 4032 once: 16 lie below 1000 (large),
// 16 more below 2000 (medium), 15 more below 3000 (small), and 17 place nothing.
TEST(FamilyBTwoBitTest, TheScreenKernelPlacesEachSizeWhereTheSampleIsBelowItsAmount) {
    BandFixture f(1);
    f.SetKernels(1);
    ToneGrid(f);
    Ht1State& s = *f.state;
    for (int32_t set = 0; set < 3; ++set) {
        for (int32_t v = 1; v < 256; ++v) s.inkDotTables[0][set][v] = {3000, 2000, 1000};
    }
    std::vector<uint8_t> in(8, 200);
    const uint8_t* input[2] = {in.data(), in.data()};
    std::array<int32_t, 4> codes{};
    for (int32_t y = 0; y < 8; y += 2) {
        std::vector<uint8_t> out(8, 0);
        uint8_t* output[2] = {out.data(), out.data() + 4};
        ASSERT_EQ(TwoBitBand(f, input, output, 0, 8, 0, 2, y), kHtOk);
        for (const int32_t b : {0, 1, 4, 5}) {
            for (int32_t d = 0; d < 4; ++d) ++codes[(out[b] >> (6 - 2 * d)) & 3];
        }
        EXPECT_EQ(out[2] | out[6], 0) << "nothing behind the band";
    }
    EXPECT_EQ(codes[3], 16);
    EXPECT_EQ(codes[2], 16);
    EXPECT_EQ(codes[1], 15);
    EXPECT_EQ(codes[0], 17);
}

// Column 16 of a left blend zone 32 wide from column 0 lies half way from set 0 toward set 1.
TEST(FamilyBTwoBitTest, TheTwoBitZoneTablesBlendAllThreeAmounts) {
    BandFixture f(4);
    Ht1State& s = *f.state;
    for (int32_t t = 0; t < 4; ++t) s.inkDotTables[t][1][10] = {4000, 2000, 1000};
    s.hZones[1].start = 0;
    const familyB::Ht1KernelZone zones[5] = {
        {0, 0, 0, 1}, {0, 32, 32, 0}, {32, 64, 0, 1}, {64, 64, 0, 0}, {64, 64, 0, 1}};
    familyB::Ht1PixelInks inks4[4] = {};
    for (auto& p : inks4) std::fill(std::begin(p.ink), std::end(p.ink), 10);
    familyB::Ht1LeadLevels two = {};
    familyB::Ht1LeadLevels one = {};
    familyB::Ht1ZoneTables2Bit(4, 16, zones, two, inks4, s, 1);
    familyB::Ht1ZoneTables1Bit(4, 16, zones, one, inks4, s, 1);
    for (int32_t t = 0; t < 4; ++t) {
        for (int32_t p = 0; p < 4; ++p) {
            // (amount in set 1 x 16 + 160 x 16) / 32
            EXPECT_EQ(two[t][p].t0, 2080);
            EXPECT_EQ(two[t][p].t1, 1080);
            EXPECT_EQ(two[t][p].t2, 580);
            EXPECT_EQ(one[t][p].t2, 580);
            EXPECT_EQ(one[t][p].t0, 0) << "the one-bit blend leaves the other amounts alone";
        }
    }
}

// The sixteen two-bit drivers through the band call, one line pair at a time over 32 pairs of a
// 64-column band, with the diffusion kernel of their ratio and ink count.
struct DriverCase {
    const char* kernel;
    int32_t ratio;
    int32_t inks;
};
const DriverCase kDriverCases[] = {
    {"Ht1Diffuse2Bit1x1", kRatioEqual, 1},       {"Ht1Diffuse2Bit1x1", kRatioEqual, 10},
    {"Ht1Diffuse2Bit1x1Ink4", kRatioEqual, 4},   {"Ht1Diffuse2Bit1x2", kRatioVDouble, 1},
    {"Ht1Diffuse2Bit1x2", kRatioVDouble, 8},     {"Ht1Diffuse2Bit2x1", kRatioHDouble, 1},
    {"Ht1Diffuse2Bit2x1Ink4", kRatioHDouble, 4}, {"Ht1Diffuse2Bit4x1", kRatioHQuad, 1},
    {"Ht1Diffuse2Bit4x1", kRatioHQuad, 10},
};

constexpr int32_t kWidth = 64;
constexpr int32_t kRowBytes = kWidth / 4;
constexpr int32_t kGuardBytes = 8;

struct DriverRun {
    explicit DriverRun(const DriverCase& c) : f(c.inks, c.ratio), inks(c.inks) {
        Ht1State& s = *f.state;
        s.bitsPerDot = 2;
        Ht1MakeRatioCurve(s.diffusionThresholds, static_cast<Ht1RatioMode>(c.ratio), 2);
        f.SetKernels(0);
        f.FillGrid([](int32_t, int32_t i0, int32_t, int32_t) { return static_cast<uint8_t>(i0 * 255 / 63); });
    }
    // Every level v takes the amounts the function gives; the curves map levels onto themselves.
    void SetAmounts(Ht1DotLevel (*amounts)(int32_t)) {
        for (int32_t t = 0; t < kHt1WideDotSlots; ++t) {
            for (int32_t v = 0; v < 256; ++v) {
                f.state->compactDotTables[t][v] = amounts(v);
                for (int32_t set = 0; set < 3; ++set) f.state->inkDotTables[t][set][v] = amounts(v);
            }
        }
    }
    // Codes 0..3 counted over plane 0 of every pair (plane position 3 for one ink).
    std::array<int32_t, 4> Print(uint8_t tone) {
        std::array<int32_t, 4> codes{};
        std::vector<uint8_t> in(3 * kWidth + 8, tone);
        const uint8_t* input[4] = {in.data(), in.data(), in.data(), in.data()};
        const int32_t pitch = kRowBytes + 2 * kGuardBytes;
        for (int32_t y = 0; y < 64; y += 2) {
            std::vector<uint8_t> out(2 * pitch * kHt1WideSlots, 0xEE);
            uint8_t* output[2] = {out.data() + kGuardBytes, out.data() + pitch * kHt1WideSlots + kGuardBytes};
            EXPECT_EQ(f.Band(input, output, pitch, 0, kWidth, 0, 2, y), kHtOk);
            for (int32_t line = 0; line < 2; ++line) {
                const uint8_t* row = output[line];
                for (int32_t b = 0; b < kRowBytes; ++b)
                    for (int32_t d = 0; d < 4; ++d) ++codes[(row[b] >> (6 - 2 * d)) & 3];
                for (int32_t g = 1; g <= kGuardBytes; ++g) {
                    EXPECT_EQ(row[-g], 0xEE) << "guard before line " << line;
                    EXPECT_EQ(row[kRowBytes + g - 1], 0xEE) << "guard behind line " << line;
                }
            }
        }
        return codes;
    }

    BandFixture f;
    int32_t inks;
};

TEST(FamilyBTwoBitTest, LevelZeroNeverPrintsAndAFullLevelTakesEveryLargeDot) {
    for (const DriverCase& c : kDriverCases) {
        SCOPED_TRACE(testing::Message() << c.kernel << ", " << c.inks << " inks");
        DriverRun run(c);
        for (int32_t r = 0; r < kHt1WideErrorRows; ++r) {
            for (int32_t x = -20; x < 148; ++x) run.f.state->errorRows[r][x] = 100000;
        }
        EXPECT_EQ(run.Print(0)[0], 4096) << "error rows full of ink still print nothing at level 0";
        run.SetAmounts([](int32_t v) { return Ht1DotLevel{v * 16, v * 16, v * 16}; });
        EXPECT_EQ(run.Print(255)[3], 4096) << "16 320 a cell: every dot large";
    }
}

// Medium amount 1360 and small amount 2720 with no large ink: a third of the positions take a
// medium dot and another third a small one, within 5 % of the positions.
TEST(FamilyBTwoBitTest, AFlatAreaPrintsItsAmountsOfMediumAndSmallDots) {
    for (const DriverCase& c : kDriverCases) {
        SCOPED_TRACE(testing::Message() << c.kernel << ", " << c.inks << " inks");
        DriverRun run(c);
        run.SetAmounts([](int32_t v) { return v == 0 ? Ht1DotLevel{0, 0, 0} : Ht1DotLevel{2720, 1360, 0}; });
        const std::array<int32_t, 4> codes = run.Print(128);
        EXPECT_EQ(codes[3], 0);
        EXPECT_NEAR(codes[2], 4096 / 3, 205);
        EXPECT_NEAR(codes[1], 4096 / 3, 205);
    }
}

// White cells pass the incoming error on for a run of 5 (1:1), 4 (1:2), 7 (2:1) or 12 (4:1) cells;
// the cells after the run write 0 into the two entries behind them, in both layers' rows.
TEST(FamilyBTwoBitTest, AWhiteRunDropsBothLayersErrorsAfterItsLength) {
    struct Case {
        int32_t ratio;
        int32_t quiet;
    };
    for (const Case c :
         {Case{kRatioEqual, 5}, Case{kRatioVDouble, 4}, Case{kRatioHDouble, 7}, Case{kRatioHQuad, 12}}) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
        DriverRun run({"", c.ratio, 1});
        int32_t* rows[2] = {run.f.state->errorRows[familyB::kHt1Planes + familyB::kHt1OneInkPlane],
                            run.f.state->errorRows[familyB::kHt1OneInkPlane]};
        for (int32_t* row : rows) std::fill_n(row, kWidth, 40);
        std::vector<uint8_t> in(kWidth, 0);
        std::vector<uint8_t> out(2 * kRowBytes, 0);
        const uint8_t* input[2] = {in.data(), in.data()};
        uint8_t* output[2] = {out.data(), out.data() + kRowBytes};
        ASSERT_EQ(run.f.Band(input, output, 0, 0, kWidth, 0, 2), kHtOk);
        for (int32_t* row : rows) {
            EXPECT_NE(row[2 * c.quiet - 4] | row[2 * c.quiet - 3], 0) << "the last quiet cell's shares";
            for (int32_t x = 2 * c.quiet - 2; x < kWidth - 2; ++x) EXPECT_EQ(row[x], 0) << x;
        }
    }
}

// The line stages are one for both dot depths: the same band at one bit and at two bits leaves the
// same cell words and mixed-cell bitmap and takes the same generator draws (the screen kernels on
// every ink draw none of their own).
TEST(FamilyBTwoBitTest, BothDotDepthsShareTheLineStages) {
    constexpr int32_t kBandWidth = 40;
    std::vector<uint8_t> first(3 * kBandWidth + 8), second(3 * kBandWidth + 8);
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<uint8_t>(i * 37 % 256);
        second[i] = static_cast<uint8_t>(i < 60 ? first[i] : 255 - i % 256);
    }
    const uint8_t* input[4] = {first.data(), second.data(), first.data(), second.data()};
    for (const int32_t inks : {1, 4, 10}) {
        SCOPED_TRACE(testing::Message() << inks << " inks");
        std::vector<uint32_t> cells[2];
        std::vector<uint32_t> draws[2];
        for (const int32_t bits : {1, 2}) {
            BandFixture f(inks);
            f.state->bitsPerDot = bits;
            f.SetKernels(1);
            f.FillGrid([](int32_t b, int32_t i0, int32_t i1, int32_t i2) {
                return static_cast<uint8_t>((i0 * 4 + i1 * (b + 1) + i2) % 256);
            });
            familyB_test::RecordingSource source;
            source.Attach(*f.state);
            const int32_t pitch = kBandWidth;
            std::vector<uint8_t> out(2 * pitch * kHt1WideSlots, 0);
            uint8_t* output[2] = {out.data(), out.data() + pitch * kHt1WideSlots};
            ASSERT_EQ(f.Band(input, output, pitch, 0, kBandWidth, 0, 2), kHtOk);
            cells[bits - 1] = f.cells;
            draws[bits - 1] = source.draws;
        }
        EXPECT_EQ(cells[0], cells[1]);
        EXPECT_EQ(draws[0], draws[1]);
        EXPECT_FALSE(draws[0].empty());
        EXPECT_NE(cells[0][0], 0u) << "some cells are mixed";
    }
}

}  // namespace
