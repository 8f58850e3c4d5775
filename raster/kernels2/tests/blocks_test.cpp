// The method-2 building blocks: matrix walk, zones, step pattern, luminance, line zones, error-row
// upkeep and the first-byte merge.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernels2/ht2_kernels.h"
#include "test_object.h"

namespace {

using namespace kernels2;
using kernels2_test::BandInput;
using kernels2_test::TestObject;

TEST(Ht2BlocksTest, MatrixIndexTakesTheWidthFirst) {
    struct Case {
        int32_t x, y, width, height, index;
    } const cases[] = {
        {5, 1, 4, 4, 10},  // rows 2 and 3, column 1
        {-3, 1, 4, 4, 2},  // one tile to the left is two rows up: rows 0 and 1, column 1
        {3, 2, 8, 2, 6},   // one row pair of eight columns
        {3, 2, 2, 8, 10},  // the same point with width and height swapped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtMatrixIndex(c.x, c.y, c.width, c.height, 0, 0), c.index) << c.x << " " << c.width;
    }
    // The starts of the planes point one group before the band's first column, with each plane's shifts.
    int32_t header[19] = {4, 4, 0};
    header[3 + 2 * 5] = 1;
    header[4 + 2 * 5] = 2;
    int32_t starts[8];
    HtMatrixStarts(1, header, 4, starts);
    EXPECT_EQ(starts[0], HtMatrixIndex(4, 1, 4, 4, 0, 0) - 4);
    EXPECT_EQ(starts[5], HtMatrixIndex(4, 1, 4, 4, 1, 2) - 4);
}

TEST(Ht2BlocksTest, ABandIsClippedToTheBodyAndItsOddEndClampedBack) {
    TestObject t(100, 1, 3);
    Ht2Object* o = t.object();
    o->startX = 10;
    o->bandWidth = 31;
    o->endX = 41;
    Ht2ColumnZones(o);
    EXPECT_EQ(o->hZones[2].start, 0);
    EXPECT_EQ(o->hZones[2].end, 100);
    Ht2Zone clipped[5];
    ASSERT_EQ(Ht2ClipZones(clipped, o, 10), 0);
    EXPECT_EQ(clipped[2].start, 10);
    EXPECT_EQ(clipped[2].end, 41);
    for (int32_t z : {0, 1, 3, 4}) EXPECT_EQ(clipped[z].start, clipped[z].end) << z;
    // The band takes 16 groups: 16 luminance words, the last one repeating the band's last pixel.
    auto* words = reinterpret_cast<uint32_t*>(o->prepBuffers[1]);
    std::fill(words, words + 20, 0xFFFFFFFFu);
    t.SetTables([](int32_t v) { return Ht2Triple{v, v, v}; });
    ASSERT_EQ(t.Run(Ht2Band1Bit1x1, 0, BandInput::Grey(100, 200), 10, 31, 0, 2), 0);
    EXPECT_EQ(std::count(words, words + 20, 0xC8C8C8C8u), 16);
    EXPECT_EQ(words[16], 0xFFFFFFFFu);

    // A column past the line, and an end inside no zone.
    EXPECT_EQ(Ht2ClipZones(clipped, o, 102), kHtBadData);
    o->endX = 104;
    EXPECT_EQ(Ht2ClipZones(clipped, o, 10), kHtBadData);
    o->endX = 41;
}

TEST(Ht2BlocksTest, StepPatternRows) {
    struct Case {
        int32_t mode;
        int32_t row[9];
    } const cases[] = {
        {0, {2, 2, 2, 2, -1, -1, -1, -1, -1}},  {1, {1, 1, 1, 1, -1, -1, -1, -1, -1}},
        {2, {0, 1, 1, -1, -1, -1, -1, -1, -1}}, {3, {0, 1, 0, 1, -1, -1, -1, -1, -1}},
        {7, {0, 0, 0, 1, -1, -1, -1, -1, -1}},  {15, {0, 0, 0, 0, 0, 0, 0, 1, -1}},
    };
    for (const Case& c : cases) {
        int32_t row[9];
        HtStepPattern(c.mode, row);
        EXPECT_EQ(std::vector<int32_t>(row, row + 9), std::vector<int32_t>(c.row, c.row + 9)) << c.mode;
    }
    for (int32_t mode : {4, 5, 6, 8, 9, 10, 11, 12, 13, 14}) {
        int32_t row[9];
        HtStepPattern(mode, row);
        EXPECT_EQ(std::vector<int32_t>(row, row + 9), std::vector<int32_t>(9, -1)) << mode;
    }
}

TEST(Ht2BlocksTest, Luminance) {
    struct Case {
        uint8_t pixel[3];
        uint32_t luminance;
    } const cases[] = {
        {{255, 0, 0}, 76},      {{0, 255, 0}, 150},     {{0, 0, 255}, 28},
        {{100, 150, 200}, 140}, {{255, 255, 255}, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(HtLuminance(c.pixel), c.luminance);
    // The group word: A, B, C, D from the high byte down; bytes given colour component by component.
    const uint8_t bytes[12] = {255, 0, 0, 100, 0, 255, 0, 150, 0, 0, 255, 200};
    int32_t values[4];
    EXPECT_EQ(HtLuminance4(bytes, values), 0x4C961C8Cu);
    EXPECT_EQ(values[3], 140);
}

TEST(Ht2BlocksTest, LineZonesOfTheDefaultBounds) {
    TestObject t(64, 1, 3);
    const int32_t* bounds = t.object()->vZoneBounds;
    EXPECT_EQ(HtLineZone(bounds, 0), 1);
    EXPECT_EQ(HtLineZone(bounds, 0x7ffffffd), 1);
    EXPECT_EQ(HtLineZone(bounds, 0x7ffffffe), -1);
    EXPECT_EQ(HtLineZone(bounds, -1), 0);
    t.SetTables([](int32_t v) { return Ht2Triple{16 * v, 16 * v, 16 * v}; });
    const BandInput grey = BandInput::Grey(64, 200);
    EXPECT_EQ(t.Run(Ht2Band1Bit1x1, 0x7ffffffe, grey, 0, 64, 0, 2), kHtBadArgument);
    EXPECT_TRUE(t.GuardsIntact(0));
    // A negative line is an edge line: the edge tables hold no ink, so nothing prints.
    ASSERT_EQ(t.Run(Ht2Band1Bit1x1, -5, grey, 0, 64, 0, 2), 0);
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t l = 0; l < 2; ++l) {
            for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(t.Plane(l, k)[i], 0) << k;
        }
    }
}

TEST(Ht2BlocksTest, ErrorRowUpkeep) {
    TestObject t(64, 2, 1);
    Ht2Object* o = t.object();
    auto fill = [&] {
        for (int32_t k = 0; k < 8; ++k) {
            for (int32_t x = -30; x < 64 + 30; ++x) o->errorRowA[k][x] = o->errorRowB[k][x] = 7;
        }
    };
    auto band = [&](int32_t previous, int32_t line, int32_t start, int32_t end) {
        o->previousLineNumber = previous;
        o->lineNumber = line;
        o->startX = start;
        o->endX = end;
        Ht2ClearErrorRows(o);
    };
    // A jump of more than two lines clears everything.
    fill();
    band(10, 13, 0, 64);
    EXPECT_EQ(o->errorRowB[7][-30], 0);
    EXPECT_EQ(o->errorRowA[0][63], 0);
    // The next line after the previous one, every sixteenth line: from endX to the line's end, or
    // before startX when endX is 0.
    fill();
    band(14, 15, 0, 40);
    EXPECT_EQ(o->errorRowA[3][39], 7);
    EXPECT_EQ(o->errorRowA[3][40], 0);
    EXPECT_EQ(o->errorRowB[5][63], 0);
    fill();
    o->bandWidth = 0;
    band(30, 31, 20, 0);
    EXPECT_EQ(o->errorRowA[1][19], 0);
    EXPECT_EQ(o->errorRowA[1][20], 7);
    // Any other line keeps the line's cells; those outside it, which only receive error, are
    // cleared at every band.
    fill();
    band(16, 17, 0, 40);
    band(17, 19, 0, 40);
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t x = -30; x < 64 + 30; ++x) {
            ASSERT_EQ(o->errorRowA[k][x], x >= 0 && x < 64 ? 7 : 0) << k << " " << x;
            ASSERT_EQ(o->errorRowB[k][x], x >= 0 && x < 64 ? 7 : 0) << k << " " << x;
        }
    }
}

TEST(Ht2BlocksTest, MergeKeepsTheFirstPositionsOfTheOutputByte) {
    uint8_t line1[8], line2[8];
    uint8_t* planes[16];
    for (int32_t k = 0; k < 8; ++k) {
        line1[k] = 0xFF;
        line2[k] = 0x0F;
        planes[2 * k] = &line1[k];
        planes[2 * k + 1] = &line2[k];
    }
    uint32_t words[16];
    for (uint32_t& w : words) w = 0x1234;
    Ht2MergeLineBits(words, planes, 0, kHtPositions1Bit, 2);
    EXPECT_EQ(words[0], 0x34u);  // nothing merged, the upper bytes dropped
    for (uint32_t& w : words) w = 0x00;
    Ht2MergeLineBits2(words, planes, 2, kHtPositions2Bit, 1);
    EXPECT_EQ(words[0], 0xF0u);  // the first two two-bit dots of line 1
    EXPECT_EQ(words[1], 0x00u);  // line 2 not merged for a one-line band
}

}  // namespace
