// Pipeline A's cell kernels, every member through one table, on a plane held in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernels1/ht1_call_noise.h"
#include "pa_kernels_plane.h"

namespace familye {
namespace {

using test::kPaKernels;
using test::PaCell;
using test::PaKernelCase;
using test::PaPlane;

// The nibbles a call's cells draw, stage after stage, from the call's one draw.
std::vector<uint32_t> Nibbles(RandomState state, int32_t count, int32_t stages) {
    kernels1::Ht1WordPerCall noise(RandomNext(&state), stages);
    std::vector<uint32_t> out;
    for (int32_t i = 0; i < count; ++i) out.push_back(noise.Next());
    return out;
}

// A fixed pseudo-random level pattern.
std::vector<PaCell> Pattern(int32_t cells, uint32_t seed) {
    std::vector<PaCell> out(cells);
    for (PaCell& c : out) {
        for (uint8_t& v : c) {
            seed = seed * 1103515245u + 12345u;
            v = static_cast<uint8_t>(seed >> 24);
        }
    }
    return out;
}

// Records rising with the level: any size l x 16, medium two thirds of it, large one third.
void Ramp(PaPlane& plane) {
    for (int32_t l = 0; l < 256; ++l) plane.SetLevel(l, 16 * l, 32 * l / 3, 16 * l / 3);
}

class PaKernelTest : public ::testing::TestWithParam<PaKernelCase> {
protected:
    const PaKernelCase& k() const { return GetParam(); }
    // The error rows a member diffuses on.
    std::vector<int32_t*> Rows(PaPlane& plane) const {
        std::vector<int32_t*> rows{&plane.Small(0)};
        if (k().bits == 2) rows.push_back(&plane.Medium(0));
        return rows;
    }
};

TEST_P(PaKernelTest, EmptyLinePrintsNothingAndDropsTheIncomingErrorAfterItsCountdown) {
    PaPlane plane(k(), 128);
    const int32_t count = 80;
    for (int32_t* row : Rows(plane)) {
        for (int32_t c = 0; c < count; ++c) row[c] = 64;
    }
    const auto lines = plane.Run(std::vector<PaCell>(count / 2), 0, count, 0, 0xFF);
    for (int32_t p = 0; p < count; ++p) {
        ASSERT_EQ(plane.Dot(lines.upper, p), 0) << p;
        ASSERT_EQ(plane.Dot(lines.lower, p), 0) << p;
    }
    const int32_t z = k().emptyCells;
    for (int32_t* row : Rows(plane)) {
        for (int32_t j = 0; j < z; ++j) EXPECT_GT(row[2 * j - 2] + row[2 * j - 1], 0) << "cell " << j;
        for (int32_t c = 2 * z - 2; c < count + 2; ++c) EXPECT_EQ(row[c], 0) << "column " << c;
    }
}

TEST_P(PaKernelTest, FullCellSetsEveryDotAndSplitsOnlyTheIncomingError) {
    // One cell at x = 4 whose upper row brought 400 + 400; what each rule's split leaves at x - 4 .. x + 4.
    struct Split {
        int32_t at[9];
    };
    const Split split = k().ratio == kHt2RatioEqual     ? Split{{0, 0, 0, 200, 200, 0, 0, 0, 0}}
                        : k().ratio == kHt2RatioHDouble ? Split{{0, 0, 0, 300, 100, 0, 0, 0, 0}}
                                                        : Split{{150, 0, 150, 0, 100, 0, 0, 0, 150}};
    for (const bool screened : {false, true}) {
        PaPlane plane(k(), 32);
        plane.SetLevel(255, 4080, 4080, screened ? 4080 : 0);
        if (screened) plane.thresholds().assign(plane.thresholds().size(), 0);
        for (int32_t* row : Rows(plane)) row[4] = row[5] = 400;
        const auto lines = plane.Run({PaCell{255, 255, 255, 255}}, 4, 2, 0);
        // Two bits: the medium stage marks the cell medium; the small stage adds small dots only in
        // the 4 : 1 rule, which makes them large; the screen's large dots stay.
        const int32_t code = k().bits == 1 ? 1 : (screened || k().ratio == kHt2RatioHQuad) ? 3 : 2;
        for (int32_t p = 0; p < 2; ++p) {
            EXPECT_EQ(plane.Dot(lines.upper, p), code) << "screened " << screened;
            EXPECT_EQ(plane.Dot(lines.lower, p), code) << "screened " << screened;
        }
        for (int32_t* row : Rows(plane)) {
            for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(row[i], split.at[i]) << "column " << i;
        }
    }
}

TEST_P(PaKernelTest, LightCellGetsAtMostOneDotWhereItsNibblePoints) {
    PaPlane plane(k(), 256);
    plane.SetLevel(7, 100, 0, 0);  // D = 400: light in every rule; the medium stage sees empty cells
    const int32_t cells = 120;
    int32_t dotted = 0;
    // Row pairs one after another: the error rows carry what a pair leaves to the next.
    for (int32_t pair = 0; pair < 6; ++pair) {
        const RandomState before = plane.random();
        const auto lines = plane.Run(std::vector<PaCell>(cells, PaCell{7, 7, 7, 7}), 0, 2 * cells, 0);
        const std::vector<uint32_t> nibbles = Nibbles(before, cells * k().bits, k().bits);
        for (int32_t c = 0; c < cells; ++c) {
            const int32_t codes[4] = {plane.Dot(lines.upper, 2 * c), plane.Dot(lines.upper, 2 * c + 1),
                                      plane.Dot(lines.lower, 2 * c), plane.Dot(lines.lower, 2 * c + 1)};
            int32_t dots = 0;
            for (int32_t i = 0; i < 4; ++i) {
                if (codes[i] == 0) continue;
                ++dots;
                EXPECT_EQ(codes[i], 1) << "cell " << c;
                EXPECT_EQ(static_cast<uint32_t>(i), nibbles[c * k().bits + k().bits - 1] & 3u)
                    << "cell " << c;
            }
            EXPECT_LE(dots, 1) << "pair " << pair << " cell " << c;
            dotted += dots;
        }
    }
    // 400 of 16320 a cell: about one dot in ten cells.
    EXPECT_GT(dotted, 6 * cells / 20);
    EXPECT_LT(dotted, 6 * cells / 5);
}

TEST_P(PaKernelTest, OddPhaseKeepsTheLeadingBitsScreensOneColumnAndDiffusesFromTheNext) {
    PaPlane plane(k(), 64);
    // Cell 1 holds positions 2 and 3; position 3 (column x = 3) is screened: UR below its threshold
    // for every size, LR not.
    plane.SetLevel(9, 2500, 2000, 1000);
    plane.thresholds()[2] = 500;
    plane.thresholds()[3] = 3000;
    std::vector<PaCell> cells(12);
    cells[1] = PaCell{0, 9, 0, 9};
    // The leading column is screened, not diffused: error waiting at x = 3 is never read.
    for (int32_t* row : Rows(plane)) row[3] = 1000;
    const int32_t count = 20;
    const auto lines = plane.Run(cells, 3, count, 3, 0xFF);

    for (int32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(plane.Dot(lines.upper, p), (1 << k().bits) - 1);
        EXPECT_EQ(plane.Dot(lines.lower, p), (1 << k().bits) - 1);
    }
    EXPECT_EQ(plane.Dot(lines.upper, 3), k().bits == 1 ? 1 : 3);
    EXPECT_EQ(plane.Dot(lines.lower, 3), 0);
    const int32_t written = (k().bits * (count + 3) + 7) / 8;
    for (int32_t p = 4; p < written * 8 / k().bits; ++p) {
        EXPECT_EQ(plane.Dot(lines.upper, p), 0) << p;
        EXPECT_EQ(plane.Dot(lines.lower, p), 0) << p;
    }
    EXPECT_EQ(lines.upper[written], 0xFF);
    for (int32_t* row : Rows(plane)) {
        for (int32_t c = -20; c < 40; ++c) EXPECT_EQ(row[c], 0) << "column " << c;
    }
}

TEST_P(PaKernelTest, OneColumnAtAnOddPhaseIsScreenedAloneAndLeavesZeroCarries) {
    PaPlane plane(k(), 32);
    plane.SetLevel(9, 4080, 4080, 4080);
    plane.thresholds()[2] = 0;  // UR below every amount, LR (4095) below none
    for (int32_t* row : Rows(plane)) {
        for (int32_t c = -4; c < 12; ++c) row[c] = 77;
    }
    const auto lines = plane.Run({PaCell{9, 9, 9, 9}}, 5, 1, 1);
    EXPECT_EQ(lines.upper[0], k().bits == 1 ? 0x40 : 0x30);
    EXPECT_EQ(lines.lower[0], 0x00);
    for (int32_t* row : Rows(plane)) {
        for (int32_t c = -4; c < 12; ++c) EXPECT_EQ(row[c], c == 0 || c == 1 ? 0 : 77) << "column " << c;
    }
}

TEST_P(PaKernelTest, LineEndsAreMaskedAndAFullLastWordIsStored) {
    const int32_t perWord = 32 / k().bits;
    struct End {
        int32_t count;
        int32_t phase;
    };
    for (const End end : {End{5, 0}, End{4, 1}, End{perWord, 0}, End{perWord - 2, 2}}) {
        PaPlane plane(k(), 64);
        plane.SetLevel(255, 4080, 4080, 4080);
        plane.thresholds().assign(plane.thresholds().size(), 0);
        const int32_t filled = end.count + end.phase;
        const auto lines = plane.Run(std::vector<PaCell>(20, PaCell{255, 255, 255, 255}), 0, end.count,
                                     end.phase, filled % 2 != 0 ? 0xFF : 0x00);
        const int32_t bytes = (filled * k().bits + 7) / 8;
        for (int32_t p = end.phase; p < bytes * 8 / k().bits; ++p) {
            const int32_t want = p < filled ? (1 << k().bits) - 1 : 0;
            EXPECT_EQ(plane.Dot(lines.upper, p), want) << end.count << "+" << end.phase << " position " << p;
            EXPECT_EQ(plane.Dot(lines.lower, p), want) << end.count << "+" << end.phase << " position " << p;
        }
    }
}

TEST_P(PaKernelTest, ErrorStaysWithinTheRulesReach) {
    // Columns a cell at x may write: x - left .. x + right.
    const int32_t left = k().ratio == kHt2RatioEqual ? 9 : k().ratio == kHt2RatioHDouble ? 11 : 17;
    const int32_t right = k().ratio == kHt2RatioEqual ? 10 : k().ratio == kHt2RatioHDouble ? 16 : 18;
    constexpr int32_t kCanary = 0x5A5A5A5A;
    const int32_t xStart = 20;
    const int32_t count = 60;
    const int32_t lastX = xStart + count - 2;
    PaPlane plane(k(), 100);
    Ramp(plane);
    std::vector<int32_t> canaries;
    for (int32_t c = xStart - left - 8; c < xStart - left; ++c) canaries.push_back(c);
    for (int32_t c = lastX + right + 1; c <= lastX + right + 8; ++c) canaries.push_back(c);
    for (int32_t* row : Rows(plane)) {
        for (int32_t c : canaries) row[c] = kCanary;
    }
    // Light cells, whose single dots spread farthest, between denser ones.
    for (uint32_t pair = 0; pair < 12; ++pair) {
        std::vector<PaCell> cells = Pattern(count / 2, pair + 5);
        for (size_t c = 0; c < cells.size(); c += 2) {
            for (uint8_t& v : cells[c]) v %= 9;
        }
        plane.Run(cells, xStart, count, 0);
    }
    for (int32_t* row : Rows(plane)) {
        for (int32_t c : canaries) EXPECT_EQ(row[c], kCanary) << "column " << c;
    }
}

TEST_P(PaKernelTest, OneRowBandKeepsTheUpperRow) {
    const std::vector<PaCell> cells = Pattern(40, 7);
    PaPlane two(k(), 96);
    Ramp(two);
    const auto rows = two.Run(cells, 0, 80, 0);
    PaPlane one(k(), 96);
    Ramp(one);
    std::vector<uint8_t> line(one.LineBytes(), 0);
    one.Run(one.Words(cells), 0, 80, 0, line.data(), line.data());
    EXPECT_EQ(line, rows.upper);
    EXPECT_NE(rows.upper, rows.lower);
}

INSTANTIATE_TEST_SUITE_P(Members, PaKernelTest, ::testing::ValuesIn(kPaKernels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaKernelWide, SixteenBitMemberPlacesItsEightBitTwinsDots) {
    for (size_t i = 0; i < std::size(kPaKernels); i += 2) {
        PaPlane narrow(kPaKernels[i], 128);
        PaPlane wide(kPaKernels[i + 1], 128);
        for (PaPlane* plane : {&narrow, &wide}) {
            Ramp(*plane);
            for (size_t t = 0; t < plane->thresholds().size(); ++t) {
                plane->thresholds()[t] = static_cast<int32_t>((t * 2654435761u) >> 20) % 4096;
            }
        }
        // Three row pairs: the error rows carry from one call to the next.
        for (uint32_t pair = 0; pair < 3; ++pair) {
            const std::vector<PaCell> cells = Pattern(60, pair + 1);
            const auto a = narrow.Run(cells, 3, 117, 3);
            const auto b = wide.Run(cells, 3, 117, 3);
            EXPECT_EQ(a.upper, b.upper) << kPaKernels[i].name << " pair " << pair;
            EXPECT_EQ(a.lower, b.lower) << kPaKernels[i].name << " pair " << pair;
        }
    }
}

TEST(PaKernelWide, TopSampleTakesTheLastCurveEntry) {
    for (const PaKernelCase& k : kPaKernels) {
        if (!k.wide) continue;
        PaPlane plane(k, 32);
        plane.curve()[255] = 1234;
        int32_t* full = plane.Record(1234);
        full[0] = full[1] = full[2] = 4080;
        std::vector<uint32_t> words(16, 0xFFFFFFFFu);
        std::vector<uint8_t> upper(plane.LineBytes()), lower(plane.LineBytes());
        plane.Run(words, 0, 16, 0, upper.data(), lower.data());
        for (int32_t p = 0; p < 16; ++p) {
            EXPECT_NE(plane.Dot(upper, p), 0) << k.name << " position " << p;
            EXPECT_NE(plane.Dot(lower, p), 0) << k.name << " position " << p;
        }
    }
}

// Two bits: a position the screen makes large stays large; with no medium amount only small dots
// join the screen's large ones.
TEST(PaKernelTwoBit, ScreenedLargeDotsStayAndNoMediumAmountMeansNoMediumDots) {
    for (const PaKernelCase& k : kPaKernels) {
        if (k.bits != 2) continue;
        for (const bool medium : {false, true}) {
            PaPlane plane(k, 256);
            for (int32_t l = 0; l < 256; ++l) plane.SetLevel(l, 16 * l, medium ? 12 * l : 0, 8 * l);
            for (size_t t = 0; t < plane.thresholds().size(); ++t) {
                plane.thresholds()[t] = static_cast<int32_t>((t * 40503u) % 4096);
            }
            const std::vector<PaCell> cells = Pattern(100, 11);
            const auto lines = plane.Run(cells, 0, 200, 0);
            const int32_t entry[4] = {0, 2, 1, 3};  // UL, UR, LL, LR in the screen's cell
            for (int32_t c = 0; c < 100; ++c) {
                const int32_t index = (4 * c) % (PaPlane::kScreenWidth * PaPlane::kScreenHeight);
                for (int32_t i = 0; i < 4; ++i) {
                    const auto& line = i < 2 ? lines.upper : lines.lower;
                    const int32_t code = plane.Dot(line, 2 * c + (i & 1));
                    if (plane.thresholds()[index + entry[i]] < 8 * cells[c][i]) {
                        EXPECT_EQ(code, 3) << k.name << " cell " << c << " position " << i;
                    } else if (!medium) {
                        EXPECT_LE(code, 1) << k.name << " cell " << c << " position " << i;
                    }
                }
            }
        }
    }
}

// 2 : 1, a light cell of 129..320 whose dot falls at UL: E[x - 1] is set to pendRight plus r / 16,
// not added to what the row held there.
TEST(PaKernelTwoToOne, LightDotAtUpperLeftSetsTheEntryBeforeIt) {
    for (const PaKernelCase& k : kPaKernels) {
        if (k.ratio != kHt2RatioHDouble) continue;
        PaPlane plane(k, 32);
        plane.SetLevel(5, 50, 50, 0);  // D = 200 in both stages
        // A generator state whose call starts with a nibble pointing at UL.
        for (uint32_t s = 1; (Nibbles(plane.random(), 1, k.bits)[0] & 3u) != 0; ++s) {
            plane.random() = RandomState{s, 2, 3, 4};
        }
        int32_t* row = k.bits == 2 ? &plane.Medium(0) : &plane.Small(0);
        row[3] = 555;
        row[4] = 3000;
        row[5] = 1000;
        const auto lines = plane.Run({PaCell{5, 5, 5, 5}}, 4, 2, 0);
        EXPECT_EQ(plane.Dot(lines.upper, 0), k.bits == 2 ? 2 : 1) << k.name;
        EXPECT_EQ(row[3], (200 + 4000 - 4080) >> 4) << k.name;
    }
}

TEST(PaKernelChoice, EachRatioAndWidthHasItsKernelAndCurve) {
    struct Choice {
        Ht2RatioCode ratio;
        int32_t bits;
        bool wide;
        PipelineAPlaneRoutine kernel;
        int32_t level0;    // 4 x the first breakpoint's value
        int32_t level255;  // 4 x the last
    };
    const Choice choices[] = {
        {kHt2RatioEqual, 1, false, PipelineAKernel1Bit1to1, 356, 2568},
        {kHt2RatioEqual, 1, true, PipelineAKernel1Bit1to1Wide, 356, 2568},
        {kHt2RatioHDouble, 1, false, PipelineAKernel1Bit2to1, 280, 2560},
        {kHt2RatioHDouble, 2, true, PipelineAKernel2Bit2to1Wide, 280, 2560},
        {kHt2RatioEqual, 2, false, PipelineAKernel2Bit1to1, 356, 2568},
        {kHt2RatioHQuad, 2, false, PipelineAKernel2Bit4to1, 192, 2580},
        {kHt2RatioHQuad, 2, true, PipelineAKernel2Bit4to1Wide, 192, 2580},
        {kHt2RatioHQuad, 1, false, nullptr, -1, -1},
        {kHt2RatioVDouble, 2, false, nullptr, -1, -1},
    };
    for (const Choice& c : choices) {
        int32_t levels[256];
        std::fill(levels, levels + 256, -1);
        EXPECT_EQ(PipelineAKernelFor(c.ratio, c.bits, c.wide, levels), c.kernel);
        EXPECT_EQ(levels[0], c.level0);
        EXPECT_EQ(levels[255], c.level255);
    }
    // The two 2 : 1 curves part at level 9: the one-bit list has a breakpoint (9, 150) there.
    int32_t one[256], two[256];
    PipelineAKernelFor(kHt2RatioHDouble, 1, false, one);
    PipelineAKernelFor(kHt2RatioHDouble, 2, false, two);
    EXPECT_EQ(one[9], 600);
    EXPECT_EQ(two[9], 920);  // between (8, 242) and (14, 170)
}

}  // namespace
}  // namespace familye
