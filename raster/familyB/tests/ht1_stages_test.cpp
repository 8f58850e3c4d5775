// The family-B one-bit stages: grid lookups, the line stages' flat and mixed cells with their runs,
// bitmap words and dither offsets, the one-ink lead pixel, and the lead cell with the merge of the
// dots in front of a band.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/status.h"
#include "familyB/ht1_band.h"
#include "ht1_band_fixture.h"

namespace {

using familyB_test::BandFixture;
using Pixel = std::array<uint8_t, 3>;

std::array<uint32_t, 33> BitTable() {
    std::array<uint32_t, 33> table{};
    for (int32_t i = 0; i < 32; ++i) table[i] = 1u << i;
    return table;
}

// Runs the four-ink line stage over a band of two lines from column 0.
void RunCells(BandFixture& f, bool interpolate, const std::vector<Pixel>& first,
              const std::vector<Pixel>& second, const std::vector<uint8_t>& selectFirst,
              const std::vector<uint8_t>& selectSecond, int32_t inks = 4) {
    Ht1State& s = *f.state;
    s.startX = 0;
    s.bandWidth = static_cast<int32_t>(first.size());
    familyB::Ht1InputCursor cursor{first[0].data(), second[0].data(), selectFirst.data(),
                                   selectSecond.data()};
    const auto table = BitTable();
    ASSERT_EQ(familyB::Ht1LineCells(inks, interpolate, &s, 0, 0, &cursor, table.data()), 0);
}

TEST(FamilyBStagesTest, SelectorEightyFiveAloneTakesTheFirstGridAndOffset254StaysInTheLastCell) {
    BandFixture f(4);
    f.SplitGrids(10, 200);
    const familyB::Ht1GridPixel pixels[4] = {
        {{0, 0, 0}, 85}, {{0, 0, 0}, 84}, {{0, 0, 0}, 86}, {{0, 0, 0}, 0}};
    familyB::Ht1PixelInks inks[4] = {};
    familyB::Ht1GridLookup(4, 0, f.state->gridLevelMap, pixels, *f.state, inks);
    EXPECT_EQ(inks[0].ink[0], 10);
    for (int32_t p = 1; p < 4; ++p) EXPECT_EQ(inks[p].ink[0], 200) << p;

    // Entry byte 3 of cell (i0, 0, 0) is 4 i0; a map value of 63 x 256 with offset 254 is still cell 63.
    f.FillGrid(
        [](int32_t b, int32_t i0, int32_t, int32_t) { return static_cast<uint8_t>(b == 3 ? 4 * i0 : 0); });
    f.state->grids[1] = f.state->grids[0];
    f.state->gridLevelMap[7] = 63 * 256;
    const familyB::Ht1GridPixel top[4] = {{{7, 0, 0}, 85}, {{7, 0, 0}, 85}, {{7, 0, 0}, 85}, {{7, 0, 0}, 85}};
    familyB::Ht1GridLookup(4, 254, f.state->gridLevelMap, top, *f.state, inks);
    EXPECT_EQ(inks[0].ink[0], 4 * 63);
}

TEST(FamilyBStagesTest, FlatCellsWithinTwentyFiveAndRunsWithinEightAndTwenty) {
    struct FlatCase {
        Pixel p1;
        Pixel p2;
        Pixel p3;
        bool mixed;
    };
    const Pixel base{100, 100, 100};
    const FlatCase flatCases[] = {
        {base, base, {125, 100, 100}, false},
        {base, base, {126, 100, 100}, true},
        {{100, 75, 100}, base, base, false},
        {{100, 74, 100}, base, base, true},
        {{100, 100, 125}, {100, 100, 100}, {100, 100, 112}, false},
        {{100, 100, 125}, {100, 100, 99}, {100, 100, 112}, true},
    };
    for (const FlatCase& c : flatCases) {
        BandFixture f(4);
        f.FixRandom(0x40000000u);
        RunCells(f, false, {base, c.p1}, {c.p2, c.p3}, {85, 85}, {85, 85});
        EXPECT_EQ(f.state->bitHeader[0], c.mixed ? 1u : 0u)
            << int(c.p1[1]) << " " << int(c.p2[2]) << " " << int(c.p3[0]);
    }

    // Two flat cells: the first from the first grid (10), the second from the other (200); a continuing
    // run averages the second with the first, (200 + 10 + r) >> 1 = 105.
    struct RunCase {
        Pixel next;
        bool continues;
    };
    const RunCase runCases[] = {{{108, 100, 100}, true}, {{109, 100, 100}, false}, {{100, 92, 100}, true},
                                {{100, 91, 100}, false}, {{100, 100, 120}, true},  {{100, 100, 79}, false}};
    for (const RunCase& c : runCases) {
        BandFixture f(4);
        f.SplitGrids(10, 200);
        f.FixRandom(0x40000000u);
        RunCells(f, false, {base, base, c.next, c.next}, {base, base, c.next, c.next}, {85, 85, 0, 0},
                 {85, 85, 0, 0});
        ASSERT_EQ(f.state->bitHeader[0], 0u);
        EXPECT_EQ(f.state->bitBuffers[0][0], 10u) << "the first flat cell never averages";
        EXPECT_EQ(f.state->bitBuffers[0][1], c.continues ? 105u : 200u)
            << int(c.next[0]) << " " << int(c.next[1]) << " " << int(c.next[2]);
    }
}

TEST(FamilyBStagesTest, ThirtyThreeCellsWriteTwoBitmapWords) {
    BandFixture f(4);
    f.FixRandom(0x40000000u);
    std::fill(f.cells.begin(), f.cells.begin() + 3, 0xAAAAAAAAu);
    RunCells(f, false, std::vector<Pixel>(66, Pixel{0, 0, 0}), std::vector<Pixel>(66, Pixel{200, 0, 0}),
             std::vector<uint8_t>(66, 85), std::vector<uint8_t>(66, 85));
    EXPECT_EQ(f.state->bitHeader[0], 0xFFFFFFFFu);
    EXPECT_EQ(f.state->bitHeader[1], 1u);
    EXPECT_EQ(f.state->bitHeader[2], 0xAAAAAAAAu);
}

TEST(FamilyBStagesTest, InterpolatingStagesTurnTheFreshOffsetByHalfOnEverySecondCell) {
    // Mixed cells; P0's level is its grid cell (129 + m) >> 8: 1 from offset 128 up, 0 below.
    struct Case {
        uint32_t draw;
        uint32_t firstCell;
        uint32_t secondCell;
    };
    for (const Case& c : {Case{0xFE000000u, 1, 0}, Case{0x01000000u, 0, 1}}) {
        BandFixture f(4);
        f.FixRandom(c.draw);
        f.FillGrid(
            [](int32_t b, int32_t i0, int32_t, int32_t) { return static_cast<uint8_t>(b == 3 ? i0 : 0); });
        f.state->gridLevelMap[1] = 129;
        RunCells(f, true, std::vector<Pixel>(4, Pixel{1, 1, 1}), std::vector<Pixel>(4, Pixel{255, 255, 255}),
                 std::vector<uint8_t>(4, 85), std::vector<uint8_t>(4, 85));
        ASSERT_EQ(f.state->bitHeader[0], 3u);
        EXPECT_EQ(f.state->bitBuffers[0][0] >> 24, c.firstCell) << std::hex << c.draw;
        EXPECT_EQ(f.state->bitBuffers[0][1] >> 24, c.secondCell) << std::hex << c.draw;
    }
}

TEST(FamilyBStagesTest, OneInkStagesWriteOnlyPlanePositionThreeFromTheBodySet) {
    BandFixture f(1);
    f.FixRandom(0x40000000u);
    f.FillGrid(
        [](int32_t b, int32_t i0, int32_t, int32_t) { return static_cast<uint8_t>(b == 3 ? 4 * i0 : 0); });
    Ht1State& s = *f.state;
    for (int32_t v = 0; v < 256; ++v) {
        s.inkDotTables[0][0][v] = {1, 1, 1};
        s.inkDotTables[0][2][v] = {2, 2, 2};
    }
    const uint8_t a = 0;
    const uint8_t b = 255;
    familyB::Ht1InputCursor cursor{&a, &b, &a, &b};
    familyB::Ht1LeadLevels lead = {};
    familyB::Ht1LeadPixel1(s, cursor, 0, lead);
    EXPECT_EQ(lead[0][0].t0, 0);
    EXPECT_EQ(lead[0][2].t0, 4 * 63 * 16) << "level 252 of the body set";
    EXPECT_EQ(lead[1][0].t0, 0);

    std::fill(f.cells.begin(), f.cells.end(), 0xCCCCCCCCu);
    std::vector<uint8_t> first = {10, 10, 40, 80};
    std::vector<uint8_t> second = {10, 35, 40, 40};
    s.startX = 0;
    s.bandWidth = 4;
    familyB::Ht1InputCursor line{first.data(), second.data(), first.data(), second.data()};
    const auto table = BitTable();
    ASSERT_EQ(familyB::Ht1LineCells(1, false, &s, 0, 0, &line, table.data()), 0);
    EXPECT_EQ(s.bitHeader[0], 2u) << "25 apart stays flat, 40 apart is mixed";
    for (int32_t k = 0; k < kHt1WideSlots; ++k) {
        if (k != 3) {
            EXPECT_EQ(s.bitBuffers[k][0], 0xCCCCCCCCu) << k;
        }
    }
    EXPECT_LT(s.bitBuffers[3][0], 256u);
}

// A one-ink band screened at full tone (every dot) or at tone 0 (none): the first output byte keeps
// the dots in front of the band and takes the lead cell's right dot.
TEST(FamilyBStagesTest, TheLeadCellAndTheMergeKeepTheDotsInFrontOfTheBand) {
    struct Case {
        int32_t firstDot;
        int32_t lines;
        uint8_t tone;
        uint8_t firstByte;
    };
    const Case cases[] = {
        {0, 2, 255, 0xFF},  // no lead cell, no merge
        {5, 2, 255, 0xA7},  // dots 0-4 kept (0xA0), dot 5 the lead cell's, 6 and 7 the kernel's
        {5, 2, 0, 0xA0},   {2, 2, 255, 0xBF},  // merge only
        {5, 1, 255, 0xA7},                     // one line: both lead words keep the dots in front of the band
        {5, 1, 0, 0xA0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "first dot " << c.firstDot << ", lines " << c.lines << ", tone " << int(c.tone));
        BandFixture f(1);
        f.SetKernels(1);
        f.FillGrid([](int32_t b, int32_t i0, int32_t, int32_t) {
            return static_cast<uint8_t>(b == 3 ? i0 * 255 / 63 : 0);
        });
        std::vector<uint8_t> in(11, c.tone);
        std::vector<uint8_t> out(8, 0xA5);
        const uint8_t* input[4] = {in.data(), in.data(), in.data(), in.data()};
        uint8_t* output[2] = {out.data(), c.lines == 2 ? out.data() + 4 : out.data()};
        ASSERT_EQ(f.Band(input, output, 0, c.firstDot, 11, 13, c.lines), kHtOk);
        EXPECT_EQ(out[0], c.firstByte);
        if (c.lines == 2) {
            EXPECT_EQ(out[4], c.firstByte);
        }
        EXPECT_EQ(out[2], 0xA5) << "the byte behind the band end";
    }
}

// The lead cell's compares, at first dot 1, on a matrix whose sample i is i: plane k reads matrix
// offset k (samples 4k + 0..3 for P0, P2, P1, P3) and the levels of its own table slot, set so that
// P0 lies below the large level, P2 below the medium one, P1 below the any-size one and P3 below none.
// Two bits place one code a position by the three levels; one bit places a dot by levelAny.
TEST(FamilyBStagesTest, TheLeadComparesReadEachPlanesSlotAndMatrixOffset) {
    std::array<int16_t, 64> matrix{};
    for (int32_t i = 0; i < 64; ++i) matrix[i] = static_cast<int16_t>(i);
    // One-bit masks of dots 0 and 1; two-bit code masks from dot 0.
    const uint32_t one[2] = {0x80, 0x40};
    const uint32_t small[2] = {1u << 6, 1u << 4};
    const uint32_t medium[2] = {2u << 6, 2u << 4};
    const uint32_t large[2] = {3u << 6, 3u << 4};
    for (const int32_t inks : {1, 10}) {
        for (const int32_t bits : {1, 2}) {
            SCOPED_TRACE(testing::Message() << inks << " inks, " << bits << " bits");
            familyB::Ht1LeadLevels lead = {};
            int32_t offsets[familyB::kHt1Planes];
            const int32_t first = inks == 1 ? familyB::kHt1OneInkPlane : 0;
            const int32_t planes = inks == 1 ? 1 : inks;
            for (int32_t k = 0; k < familyB::kHt1Planes; ++k) offsets[k] = 4 * k - 4;
            for (int32_t k = first; k < first + planes; ++k) {
                const int32_t slot = inks == 1 ? 0 : familyB::kHt1PlaneTableSlot[k];
                for (auto& level : lead[slot]) level = {4 * k + 3, 4 * k + 2, 4 * k + 1};
            }
            uint32_t words[2 * familyB::kHt1Planes] = {};
            if (bits == 1) {
                familyB::Ht1LeadThreshold1Bit(inks, 63, offsets, one[0], one[1], matrix.data(), lead, words);
            } else {
                familyB::Ht1LeadThreshold2Bit(inks, 63, offsets, {small, medium, large}, matrix.data(), lead,
                                              words);
            }
            for (int32_t k = 0; k < familyB::kHt1Planes; ++k) {
                const bool used = k >= first && k < first + planes;
                // P0 and P1 on the first line, P2 (and P3, below every level) on the second.
                const uint32_t firstLine = bits == 1 ? one[0] | one[1] : large[0] | small[1];
                const uint32_t secondLine = bits == 1 ? one[0] : medium[0];
                EXPECT_EQ(words[2 * k], used ? firstLine : 0u) << "plane " << k;
                EXPECT_EQ(words[2 * k + 1], used ? secondLine : 0u) << "plane " << k;
                EXPECT_EQ(offsets[k], 4 * k) << "every offset advances one cell";
            }
        }
    }
}

}  // namespace
