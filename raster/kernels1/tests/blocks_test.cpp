// Zones, line zones, the line blend, the error-row upkeep, dot masks and the first-byte merge.

#include <gtest/gtest.h>

#include <vector>

#include "kernels1/ht1_blocks.h"
#include "test_state.h"

namespace kernels1_test {
namespace {

using namespace kernels1;

// Checks the building blocks one at a time against values worked out by hand: zone layout and
// clipping, error-row clearing, the line blend of the dot tables, dot masks, the first-byte merge
// and the random source. The fixtures own a TestState and change its fields directly, so a test
// sets the zone widths or line numbers before it calls the routine that reads them. GoogleTest
// builds a new fixture for each test, so no state carries over.
TEST(LineZone, ClassifiesByTheFiveBounds) {
    const int32_t bounds[6] = {0, 10, 20, 30, 40, 50};
    const struct {
        int32_t y, kind;
    } cases[] = {{0, 0}, {9, 0}, {10, 2}, {19, 2}, {20, 1}, {29, 1}, {30, 2}, {40, 0}, {49, 0}, {50, -1}};
    for (const auto& c : cases) EXPECT_EQ(HtLineZone(bounds, c.y), c.kind) << c.y;
}

class Zones : public ::testing::Test {
protected:
    TestState t{100, kRatioEqual, 2, 3};
    Ht1State* s = t.state();
    // Leaves endX alone, since clipping derives the band's end from startX + bandWidth.
    void Band(int32_t startX, int32_t width) {
        s->startX = startX;
        s->bandWidth = width;
    }
};

TEST_F(Zones, DefaultWidthsMakeTheWholeLineBody) {
    s->lineWidth = 101;  // odd: the zones cover 102 columns
    Ht1SetupZones(s);
    EXPECT_EQ(s->hZones[2].start, 0);
    EXPECT_EQ(s->hZones[2].end, 102);
    EXPECT_EQ(s->hZones[2].isFlat, 1);
    // With no edge or blend widths the other four zones are empty, which shows as start equal to
    // end.
    for (int32_t z : {0, 1, 3, 4}) EXPECT_EQ(s->hZones[z].start, s->hZones[z].end);
}

TEST_F(Zones, SetupFromTheZoneWidths) {
    s->leftEdgeWidth = 4;
    s->leftBlendWidth = 6;
    s->rightEdgeWidth = 8;
    s->rightBlendWidth = 10;
    Ht1SetupZones(s);
    // The right side is laid out backwards from the line end: 100 - 8 = 92 starts the edge, 92 -
    // 10 = 82 starts the blend, and the body takes the 72 columns from 10 to 82.
    const Ht1Zone expected[5] = {
        {0, 4, 4, 1}, {4, 10, 6, 0}, {10, 82, 72, 1}, {82, 92, 10, 0}, {92, 100, 8, 1}};
    for (int32_t z = 0; z < 5; ++z) {
        EXPECT_EQ(s->hZones[z].start, expected[z].start) << z;
        EXPECT_EQ(s->hZones[z].end, expected[z].end) << z;
        EXPECT_EQ(s->hZones[z].width, expected[z].width) << z;
        EXPECT_EQ(s->hZones[z].isFlat, expected[z].isFlat) << z;
    }
}

TEST_F(Zones, ClipMakesAnOddBandOneColumnLonger) {
    Ht1SetupZones(s);
    Band(10, 31);
    Ht1Zone zones[5];
    ASSERT_EQ(Ht1ClipZones(s, zones, 10), 0);
    EXPECT_EQ(zones[2].start, 10);
    // Columns 10 to 40 would end at 41; the end moves to 42 so that the band has an even length of
    // 32.
    EXPECT_EQ(zones[2].end, 42);
    EXPECT_EQ(zones[2].width, 100);  // widths stay those of the line's zones
}

TEST_F(Zones, ClipAcrossSeveralZones) {
    s->leftEdgeWidth = 4;
    s->leftBlendWidth = 6;
    Ht1SetupZones(s);
    // The band covers columns 2 to 21, so it cuts into the left edge, holds the whole left blend
    // and ends inside the body.
    Band(2, 20);
    Ht1Zone zones[5];
    ASSERT_EQ(Ht1ClipZones(s, zones, 2), 0);
    EXPECT_EQ(zones[0].start, 2);
    EXPECT_EQ(zones[0].end, 4);
    EXPECT_EQ(zones[1].start, 4);
    EXPECT_EQ(zones[1].end, 10);
    EXPECT_EQ(zones[2].start, 10);
    EXPECT_EQ(zones[2].end, 22);
    EXPECT_EQ(zones[3].start, zones[3].end);
    EXPECT_EQ(zones[4].start, zones[4].end);
}

TEST_F(Zones, ClipRefusesColumnsOutsideTheZones) {
    Ht1SetupZones(s);
    Ht1Zone zones[5];
    Band(90, 20);
    EXPECT_EQ(Ht1ClipZones(s, zones, 90), 768);  // ends past the line
    Band(100, 0);
    EXPECT_EQ(Ht1ClipZones(s, zones, 100), 0);  // starting at the line's end is allowed
    // The band itself fits here; the refusal comes from x = 101, which is checked apart from
    // startX.
    Band(0, 10);
    EXPECT_EQ(Ht1ClipZones(s, zones, 101), 768);
}

TEST(EvenZones, EachOddZoneGrowsAndMovesTheLaterOnes) {
    Ht1Zone zones[5] = {{0, 3, 3, 1}, {3, 8, 5, 0}, {8, 20, 12, 1}, {0, 0, 0, 0}, {20, 21, 1, 1}};
    HtEvenZones(zones);
    // The shift adds up: zone 0 grows to 4, zone 1 moves by 1 to 4..9 and grows to 10, and zone 2
    // moves by 2 without growing. The empty zone 3 stays at 0, and zone 4 becomes 22..23 and then
    // 22..24.
    const int32_t expected[5][2] = {{0, 4}, {4, 10}, {10, 22}, {0, 0}, {22, 24}};
    for (int32_t z = 0; z < 5; ++z) {
        EXPECT_EQ(zones[z].start, expected[z][0]) << z;
        EXPECT_EQ(zones[z].end, expected[z][1]) << z;
    }
}

class ErrorRows : public ::testing::Test {
protected:
    TestState t{64, kRatioEqual, 2, 1};
    Ht1State* s = t.state();
    // Writes a nonzero marker into all sixteen rows, including the 30 cells before the line and
    // the 29 after it, so that a cleared cell can be told from an untouched one.
    void Fill() {
        for (int32_t k = 0; k < 8; ++k) {
            for (int32_t x = -30; x < 64 + 29; ++x) s->errorRowA[k][x] = s->errorRowB[k][x] = 7;
        }
    }
    void Band(int32_t previous, int32_t line, int32_t startX, int32_t width) {
        s->previousLineNumber = previous;
        s->lineNumber = line;
        s->startX = startX;
        s->bandWidth = width;
        s->endX = startX + width;
    }
    int32_t Count(int32_t value) {
        int32_t n = 0;
        for (int32_t k = 0; k < 8; ++k) {
            for (int32_t x = -30; x < 64 + 29; ++x)
                n += (s->errorRowA[k][x] == value) + (s->errorRowB[k][x] == value);
        }
        return n;
    }
};

TEST_F(ErrorRows, AJumpOfMoreThanTwoLinesClearsEverything) {
    Fill();
    Band(4, 7, 0, 64);
    Ht1ClearErrorRows8(s);
    // Each row has 30 + 64 + 29 = 123 cells, and this path clears the margins together with the
    // line.
    EXPECT_EQ(Count(0), 16 * 123);
}

TEST_F(ErrorRows, EverySixteenthConsecutiveLineClearsPastTheBandsEnd) {
    Fill();
    Band(14, 15, 0, 40);
    Ht1ClearErrorRows8(s);
    EXPECT_EQ(Count(0), 16 * (24 + 59));  // entries 40..63 and those outside the line of all sixteen rows
    EXPECT_EQ(s->errorRowB[7][39], 7);
    EXPECT_EQ(s->errorRowB[7][40], 0);
    EXPECT_EQ(s->errorRowB[7][64], 0);
}

// On a consecutive line whose number AND 15 is 15, each of the sixteen rows is cleared from the
// band's end column to the line end, or before the start column when the end column is 0. The
// cells outside the line, which only receive error, are cleared at every band.
TEST_F(ErrorRows, SixteenthLinesClearOnlyOutsideTheBand) {
    const struct {
        int32_t line, startX, endX, from, to;
    } cases[] = {
        {15, 0, 64, 0, 0},                        // a full-width band clears nothing
        {31, 8, 40, 40, 64},                      // every sixteenth line, not only line 15
        {47, 0, 63, 63, 64}, {15, 10, 0, 0, 10},  // end column 0: the columns before the start
        {15, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Fill();
        Band(c.line - 1, c.line, c.startX, 0);
        // Band has just set endX to startX because the width is 0; the cases need to set it
        // independently, for example to 0 with a start of 10.
        s->endX = c.endX;
        Ht1ClearErrorRows8(s);
        for (int32_t k = 0; k < 8; ++k) {
            for (int32_t x = -30; x < 64 + 29; ++x) {
                // The conditional applies to the whole OR expression, so margin cells are expected
                // to be 0 in each case, even where from equals to.
                const int32_t expected = (x >= c.from && x < c.to) || x < 0 || x >= 64 ? 0 : 7;
                ASSERT_EQ(s->errorRowA[k][x], expected) << "line " << c.line << " row A" << k << " x " << x;
                ASSERT_EQ(s->errorRowB[k][x], expected) << "line " << c.line << " row B" << k << " x " << x;
            }
        }
    }
}

TEST_F(ErrorRows, OtherLinesKeepTheRows) {
    // These pairs miss the conditions in different ways: 14 is consecutive but not a sixteenth
    // line, 14 after 14 is a repeat, and 13 to 15 skips one line, too few for the full clear. The
    // last pair tries negative numbers.
    for (auto lines : {std::pair{13, 14}, std::pair{14, 14}, std::pair{13, 15}, std::pair{-4, -2}}) {
        Fill();
        Band(lines.first, lines.second, 0, 40);
        Ht1ClearErrorRows8(s);
        EXPECT_EQ(Count(7), 16 * 64) << lines.first << " " << lines.second;  // the line's own cells
    }
}

class LineBlend : public ::testing::Test {
protected:
    TestState t{16, kRatioEqual, 2, 3};
    Ht1State* s = t.state();
    void SetUp() override {
        for (int32_t slot = 0; slot < 9; ++slot) {
            // Only level 10 is filled, in the edge table 0 and the body table 1; the blend result
            // is read from the same level of table 2.
            s->dotTables[slot][0][10] = {320, 320, 320, 320, 320, 320};
            s->dotTables[slot][1][10] = {3200, 1600, 640, 3200, 1600, 640};
        }
        const int32_t zones[6] = {0, 10, 20, 100, 110, 200};
        const int32_t blend[6] = {0, 10, 20, 100, 110, 0};
        for (int32_t i = 0; i < 6; ++i) {
            s->vZoneBounds[i] = zones[i];
            s->vBlendBounds[i] = blend[i];
        }
    }
    const Ht1LevelRecord& Blended(int32_t slot) { return s->dotTables[slot][2][10]; }
};

TEST_F(LineBlend, UpperBandRunsFromTheEdgeTableToTheBodyTable) {
    Ht1BlendTables2Bit4(s->vZoneBounds, 10, s->vBlendBounds, s->dotTables);
    // Here D = (20 - 10) x 32 / 10 = 32, so the body table gets weight 0.
    EXPECT_EQ(Blended(8).t0, 320);  // first line: all edge table
    Ht1BlendTables2Bit4(s->vZoneBounds, 15, s->vBlendBounds, s->dotTables);
    // D = (20 - 15) x 32 / 10 = 16: (3200 x 16 + 320 x 16) / 32
    EXPECT_EQ(Blended(0).t0, 1760);
    // At equal weights this is the mean of 1600 and 320; the copy below is the mean of 640 and
    // 320.
    EXPECT_EQ(Blended(0).t1, 960);
    EXPECT_EQ(Blended(0).t2Copy, 480);
}

TEST_F(LineBlend, LowerBandRunsBackToTheEdgeTable) {
    // D = (110 - 103) x 32 / 10 = 22: (320 x 10 + 3200 x 22) / 32
    Ht1BlendTables2Bit4(s->vZoneBounds, 103, s->vBlendBounds, s->dotTables);
    // The weight is really 22.4 and is cut to 22 before the blend. Here it belongs to the body
    // table, so it falls as the line nears 110.
    EXPECT_EQ(Blended(4).t0, 2300);
}

TEST_F(LineBlend, OneBitBlendsOnlyTheLargeLevel) {
    Ht1BlendTables1Bit4(s->vZoneBounds, 15, s->vBlendBounds, s->dotTables);
    EXPECT_EQ(Blended(3).t2, 480);
    EXPECT_EQ(Blended(3).t2Copy, 480);
    // Relies on table 2 starting at zero in a new state: the one-bit form never writes t0.
    EXPECT_EQ(Blended(3).t0, 0);
}

TEST(DotMasks, TwoBitsFromTheTopOfEachByte) {
    uint32_t small[19] = {}, medium[19] = {}, large[19] = {};
    HtBitMasks2(kHtPositions2Bit, small, medium, large);
    // A dot takes two bits, 01 for small, 10 for medium and 11 for large. Dot 0 sits in bits 7 and
    // 6 of the lowest byte, so small is 0x40; dot 3 sits in bits 1 and 0, so medium is 0x02.
    EXPECT_EQ(small[0], 0x40u);
    EXPECT_EQ(medium[3], 0x02u);
    // Dot 4 opens the second byte, and dot 15 ends the fourth in bits 25 and 24. Index 16 is past
    // the word and must have an empty mask.
    EXPECT_EQ(large[4], 0xC000u);
    EXPECT_EQ(large[15], 0x03000000u);
    EXPECT_EQ(small[16], 0u);
    uint32_t one[34] = {};
    HtBitMasks1(kHtPositions1Bit, one);
    EXPECT_EQ(one[0], 0x80u);
    EXPECT_EQ(one[8], 0x8000u);
    EXPECT_EQ(one[31], 0x01000000u);
    EXPECT_EQ(one[32], 0u);
}

TEST(MergeLineBits, LeadingDotsComeFromTheOutputLine) {
    uint8_t lines[16];
    uint8_t* planes[16];
    for (int32_t i = 0; i < 16; ++i) {
        lines[i] = 0xA5;
        planes[i] = &lines[i];
    }
    uint32_t words[16];
    for (int32_t i = 0; i < 16; ++i) words[i] = 0x12345678u;
    Ht1MergeLineBits2Bit8(words, planes, 2, kHtPositions2Bit, 1);
    // The comparison covers the whole word, so the upper bytes 0x123456 must be gone as well.
    EXPECT_EQ(words[0], 0xA8u);  // top four bits 1010 from the line, low four 1000 kept
    EXPECT_EQ(words[1], 0x78u);  // line 1 of a one-line band is left as computed
    // With no leading dots to take, the merge must leave the word as the previous call made it.
    Ht1MergeLineBits8(words, planes, 0, kHtPositions1Bit, 2);
    EXPECT_EQ(words[0], 0xA8u);
    uint32_t oneBit[16] = {};
    Ht1MergeLineBits8(oneBit, planes, 3, kHtPositions1Bit, 2);
    // The line byte 0xA5 is 10100101; its top three bits land on a zero word.
    EXPECT_EQ(oneBit[15], 0xA0u);  // 101 from the line
}

TEST(Random24, StepsSmallValuesUp) {
    TestState t(16, kRatioEqual, 2, 3);
    t.InjectRandom({1u, 0x01000000u});
    // 1, 16, 271, 4606, 78301, 1331116, 22628971
    EXPECT_EQ(Ht1Random24(t.state()), 22628971u);
    // A draw of exactly 2^24 comes back unchanged, so the limit itself counts as large enough.
    EXPECT_EQ(Ht1Random24(t.state()), 0x01000000u);
    // The multiplying steps take no further draws: two calls use two values.
    EXPECT_EQ(t.randomDraws(), 2);
}

}  // namespace
}  // namespace kernels1_test
