// The family-B method-1 band frame: column zones and their clipping to a band, output pointers,
// matrix indexes and the direct packing of ink-level input.

#include <gtest/gtest.h>

#include <vector>

#include "engine/status.h"
#include "familyB/ht1_band.h"
#include "ht1_band_fixture.h"
#include "kernels2/ht_blocks.h"

namespace {

using familyB::Ht1KernelZone;
using familyB_test::BandFixture;

bool operator==(const Ht1KernelZone& a, const Ht1KernelZone& b) {
    return a.start == b.start && a.end == b.end && a.blendWidth == b.blendWidth && a.flat == b.flat;
}

TEST(FamilyBFrameTest, ZeroZoneWidthsMakeOneBodyZoneThatABandClips) {
    BandFixture f(4, kRatioEqual, 128);
    Ht1State& s = *f.state;
    const int32_t w = 128;
    familyB::Ht1BuildColumnZones(&s);
    const Ht1Zone expectedLine[5] = {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, w, w, 1}, {w, w, 0, 0}, {w, w, 0, 1}};
    for (int32_t z = 0; z < 5; ++z) {
        EXPECT_EQ(s.hZones[z].start, expectedLine[z].start) << z;
        EXPECT_EQ(s.hZones[z].end, expectedLine[z].end) << z;
        EXPECT_EQ(s.hZones[z].width, expectedLine[z].width) << z;
        EXPECT_EQ(s.hZones[z].isFlat, expectedLine[z].isFlat) << z;
    }
    struct Case {
        int32_t start;
        int32_t width;
        Ht1KernelZone body;
    };
    // An odd band end is evened to 18 and clipped back to 17.
    for (const Case& c : {Case{10, 10, {10, 20, w, 1}}, Case{10, 7, {10, 17, w, 1}}}) {
        s.startX = c.start;
        s.bandWidth = c.width;
        Ht1KernelZone zones[5];
        ASSERT_EQ(familyB::Ht1BandZones(c.start, zones, s), kHtOk);
        const Ht1KernelZone expected[5] = {{0, 0, 0, 1}, {0, 0, 0, 0}, c.body, {0, 0, 0, 0}, {0, 0, 0, 1}};
        for (int32_t z = 0; z < 5; ++z) EXPECT_TRUE(zones[z] == expected[z]) << c.width << " zone " << z;
    }
}

TEST(FamilyBFrameTest, OutputPointersAndMatrixIndexes) {
    uint8_t first[1000];
    uint8_t second[1000];
    uint8_t* lines[2] = {first, second};
    uint8_t* out[20];
    familyB::Ht1SetChannelOffsets(out, lines, 100, 2, 4);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(out[2 * k], first + 100 * k);
        EXPECT_EQ(out[2 * k + 1], second + 100 * k);
    }
    EXPECT_EQ(out[8], nullptr);
    familyB::Ht1SetChannelOffsets(out, lines, 100, 1, 1);
    EXPECT_EQ(out[6], first);
    EXPECT_EQ(out[7], first) << "one line: the second line's pointer repeats the first";
    EXPECT_EQ(out[0], nullptr);

    EXPECT_EQ(kernels2::HtMatrixIndex(5, 1, 4, 4, 0, 0), 10);
    EXPECT_EQ(kernels2::HtMatrixIndex(-3, 1, 4, 4, 0, 0), 2);
    // Width 8, height 4, column 5 on line 3: tile 0, row 3 & 2 = 2, sample 2 x 8 + 2 x 5. With the height
    // taken as the width it would be tile 1, row 5 & 6 = 4, sample 4 x 4 + 2 x 1.
    EXPECT_EQ(kernels2::HtMatrixIndex(5, 3, 8, 4, 0, 0), 26);
    EXPECT_EQ(kernels2::HtMatrixIndex(5, 3, 4, 8, 0, 0), 18);
}

TEST(FamilyBFrameTest, DirectInputPacksBothLinesAndRefusesABandThatDoesNotStartAtColumnZero) {
    BandFixture f(8, kRatioEqual, 64);
    Ht1State& s = *f.state;
    // Eight bytes a pixel; line 1 pixel x byte c = 10 c + x, line 2 = 100 + 10 c + x.
    std::vector<uint8_t> line1(8 * 8);
    std::vector<uint8_t> line2(8 * 8);
    for (int32_t x = 0; x < 8; ++x) {
        for (int32_t c = 0; c < 8; ++c) {
            line1[8 * x + c] = static_cast<uint8_t>(10 * c + x);
            line2[8 * x + c] = static_cast<uint8_t>(100 + 10 * c + x);
        }
    }
    const uint8_t* lines[4] = {line1.data(), line2.data(), line1.data(), line2.data()};
    s.inputLines = lines;
    s.channelOrder = 8;
    s.bandWidth = 8;
    std::fill(f.cells.begin(), f.cells.end(), 0xCCCCCCCCu);

    s.startX = 2;
    EXPECT_EQ(familyB::Ht1PrepareInput(&s), kHtBadData);
    EXPECT_EQ(f.cells, std::vector<uint32_t>(f.cells.size(), 0xCCCCCCCCu)) << "nothing written";
    s.startX = 0;
    s.bandWidth = 7;
    EXPECT_EQ(familyB::Ht1PrepareInput(&s), kHtBadData);
    s.bandWidth = 8;

    // Format 8: channels 0-6 to planes 0, 4, 1, 5, 2, 3, 6; plane 7 keeps its content.
    ASSERT_EQ(familyB::Ht1PrepareInput(&s), kHtOk);
    EXPECT_EQ(s.bitHeader[0], 0xFFFFFFFFu);
    EXPECT_EQ(s.bitBuffers[4][1], 0x0C0D7071u) << "channel 1 of pixels 2 and 3";
    EXPECT_EQ(s.bitBuffers[6][0], 0x3C3DA0A1u);
    EXPECT_EQ(s.bitBuffers[7][0], 0xCCCCCCCCu);

    // Expansion 1: one pixel a cell, the first line's byte in P0 and P1, the second line's in P2 and P3.
    s.alignMask = 1;
    ASSERT_EQ(familyB::Ht1PrepareInput(&s), kHtOk);
    EXPECT_EQ(s.bitBuffers[0][0], 0x00006464u);
    EXPECT_EQ(s.bitBuffers[0][3], 0x03036767u) << "the line pointers advance one pixel a cell";
    EXPECT_EQ(s.bitBuffers[4][1], 0x0B0B6F6Fu);
}

// The layouts of the four-, six-, eight- and ten-ink charts (formats 4, 6, 9 and 10) at expansions 0
// and 1, and step cycles that are not even: expansion 3 (cells 0 and 1 read pixel 0, cells 2 and 3
// pixel 1, cells 4 and 5 pixel 2 as the cycle starts over) and expansion 2 (cells 0 and 1 pixel 0, then
// pixels 1, 2 and again 2).
TEST(FamilyBFrameTest, DirectInputOfTheFullChartLayoutsPacksEachChannelIntoItsPlane) {
    struct Case {
        int32_t format, alignMask, plane, cell;
        uint32_t word;
    } cases[] = {
        {10, 0, 9, 1, 0x5C5DC0C1u},  // channel 9, pixels 2 and 3
        {10, 0, 4, 1, 0x0C0D7071u},  // channel 1
        {10, 1, 8, 3, 0x5353B7B7u},  // channel 8, pixel 3 in both columns
        {10, 1, 5, 2, 0x20208484u},  // channel 3, pixel 2
        {9, 0, 7, 0, 0x4647AAABu},   // channel 7, pixels 0 and 1
        {9, 1, 3, 3, 0x35359999u},   // channel 5, pixel 3
        {9, 3, 0, 3, 0x01016565u},   // channel 0, pixel 1
        {9, 3, 0, 5, 0x02026666u},   // channel 0, pixel 2: the cycle started over at cell 4
        {9, 2, 7, 4, 0x4848ACACu},   // channel 7, pixel 2
        {6, 0, 1, 1, 0x16177A7Bu},   // channel 2, pixels 2 and 3
        {6, 1, 5, 7, 0x25258989u},   // channel 3, pixel 7
        {4, 0, 3, 0, 0x1E1F8283u},   // channel 3, pixels 0 and 1
        {4, 0, 2, 6, 0x20218485u},   // channel 2, pixels 12 and 13
    };
    for (const Case& c : cases) {
        BandFixture f(8, kRatioEqual, 64);
        Ht1State& s = *f.state;
        const int32_t n = familyB::Ht1LayoutChannels(c.format);
        // Line 1 pixel x byte c = 10 c + x, line 2 = 100 + 10 c + x.
        std::vector<uint8_t> line1(16 * n), line2(16 * n);
        for (int32_t x = 0; x < 16; ++x) {
            for (int32_t ch = 0; ch < n; ++ch) {
                line1[n * x + ch] = static_cast<uint8_t>(10 * ch + x);
                line2[n * x + ch] = static_cast<uint8_t>(100 + 10 * ch + x);
            }
        }
        const uint8_t* lines[4] = {line1.data(), line2.data(), line1.data(), line2.data()};
        s.inputLines = lines;
        s.channelOrder = c.format;
        s.bandWidth = 16;
        s.alignMask = c.alignMask;
        ASSERT_EQ(familyB::Ht1PrepareInput(&s), kHtOk);
        EXPECT_EQ(s.bitBuffers[c.plane][c.cell], c.word)
            << "format " << c.format << ", expansion " << c.alignMask << ", plane " << c.plane;
    }
}

// Table set 2 of a transition line blends the edge set (0) and the body set (1): the top transition
// runs from the edge set at its start toward the body set; a transition without lines keeps the
// body set instead of dividing by zero. The two-bit blend rewrites all three amounts, the one-bit
// blend the large amount only.
TEST(FamilyBFrameTest, TransitionLinesBlendTheEdgeAndBodySets) {
    BandFixture f(4);
    Ht1State& s = *f.state;
    for (auto& slot : s.inkDotTables) {
        for (int32_t v = 0; v < 256; ++v) {
            slot[0][v] = {320, 320, 320};
            slot[1][v] = {640, 640, 640};
            slot[2][v] = {7, 7, 7};
        }
    }
    const int32_t bounds[6] = {0, 10, 20, 100, 110, 120};
    struct Case {
        int32_t blend[6];
        int32_t y;
        int32_t expected;
    };
    const Case cases[] = {
        {{0, 10, 20, 100, 110}, 10, 320},                        // w = 32 at the top start: the edge set
        {{0, 10, 20, 100, 110}, 19, (640 * 29 + 320 * 3) / 32},  // w = 3 a line before the end
        {{0, 10, 20, 100, 110}, 105, (320 * 16 + 640 * 16) / 32},
        {{0, 10, 10, 100, 110}, 15, 640},  // no top width: the body set
    };
    for (const Case& c : cases) {
        familyB::Ht1BlendTables2Bit(bounds, c.y, c.blend, s.inkDotTables);
        EXPECT_EQ(s.inkDotTables[9][2][17].levelAny, c.expected) << c.y;
        EXPECT_EQ(s.inkDotTables[0][2][0].levelMedium, c.expected) << c.y;
        for (auto& slot : s.inkDotTables) slot[2][17] = {7, 7, 7};
        familyB::Ht1BlendTables1Bit(bounds, c.y, c.blend, s.inkDotTables);
        EXPECT_EQ(s.inkDotTables[9][2][17].levelLarge, c.expected) << c.y;
        EXPECT_EQ(s.inkDotTables[9][2][17].levelAny, 7) << c.y;
    }
}

}  // namespace
