// Overlap mode 0 woven by the engine: top passes, steady passes with masked overlap rows, the flush, and the
// codes that hand the printer a pass table or the lines unchanged.

#include <gtest/gtest.h>

#include <algorithm>

#include "svout_fixture.h"

namespace svout_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks pages that the engine weaves itself in overlap mode 0. Lines are held until the lowest
// nozzle row of a pass has its line; then a block of 64 rows goes out per channel, followed by a
// feed of 61, and svout_end() flushes the remaining passes. Consecutive rows of a block are v_res
// / 180 lines apart, and the 64 - 61 = 3 rows shared by two passes are split between them by
// complementary masks. The last tests cover codes that leave the weave to the printer, copy lines
// through, or double them.
class HostWeave : public SvoutTest {};

// Restarts one byte after each hit, so overlapping matches count as well.
size_t count_of(const Bytes& haystack, const Bytes& needle) {
    size_t n = 0;
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++it)
        ++n;
    return n;
}

const Bytes kFeed61 = {0x1B, 0x28, 0x76, 0x04, 0x00, 61, 0, 0, 0};

TEST_F(HostWeave, FirstPassComesWithLine73At720Dpi) {
    ASSERT_TRUE(start({.width = 16, .channels = 1, .sv_code = 0}));
    std::vector<Line> lines;
    for (int n = 1; n <= 100; ++n) lines.push_back(Line{static_cast<uint8_t>(n), 0xFF});
    ASSERT_TRUE(put({lines.begin(), lines.begin() + 72}, 16));
    EXPECT_EQ(out.size(), setup_size);
    ASSERT_TRUE(put({lines[72]}, 16));
    const DecodedRaster first = decode_raster(out, 1, 720, 720, 16);
    ASSERT_EQ(first.blocks.size(), 1u);
    const RasterBlock& pass1 = first.blocks[0];
    ASSERT_EQ(pass1.rows, 64);
    for (int r = 0; r < 45; ++r) EXPECT_EQ(pass1.data[2 * r], 0) << "row " << r;
    EXPECT_EQ(pass1.data[2 * 45], 1);          // line 1
    EXPECT_EQ(pass1.data[2 * 60], 61);         // line 61
    EXPECT_EQ(pass1.data[2 * 61], 65 & 0xAA);  // lines 65, 69, 73 under mask B
    EXPECT_EQ(pass1.data[2 * 63 + 1], 0xAA);

    ASSERT_TRUE(put({lines.begin() + 73, lines.end()}, 16));
    ASSERT_EQ(svout_end(), 1);
    const DecodedRaster all = decode_raster(out, 1, 720, 720, 16);
    EXPECT_EQ(all.feeds, std::vector<int32_t>(5, 61));  // the flush emits passes 2 to 5
    const RasterBlock& pass5 = all.blocks[4];
    EXPECT_EQ(pass5.data[0], 65 & 0x55);  // lines 65, 69, 73 under mask A
    EXPECT_EQ(pass5.data[2], 69 & 0x55);
    EXPECT_EQ(pass5.data[6], 77);
    EXPECT_EQ(pass5.data[2 * 9], 0);  // line 101 and on: blank
    expect_printed(all, lines, 180, 16, 1, 1);
}

TEST_F(HostWeave, FlushEmitsTheLastPassOfShortAndEmptyPages) {
    struct Case {
        int v_res, lines, passes;
    };
    for (const Case& c : {Case{1440, 3, 7}, Case{720, 0, 0}, Case{720, 4, 4}, Case{360, 1, 1}}) {
        ASSERT_TRUE(start({.width = 8, .v_res = c.v_res, .channels = 1, .sv_code = 0}));
        ASSERT_TRUE(put(std::vector<Line>(static_cast<size_t>(c.lines), Line{0x81}), 8));
        ASSERT_EQ(svout_end(), 1);
        EXPECT_EQ(count_of(raster(), kFeed61), static_cast<size_t>(c.passes))
            << c.v_res << " dpi, " << c.lines;
    }
}

TEST_F(HostWeave, DecodesBackToTheLinesPutIn) {
    struct Case {
        int v_res, sv_code, channels, y0;
    };
    std::mt19937 rng(5);
    for (const Case& c : {Case{720, 0, 4, 180}, Case{720, 5, 6, 180}, Case{1440, 10, 3, 420},
                          Case{1440, 15, 8, 420}, Case{360, 10, 1, 60}}) {
        const int bits = c.sv_code == 5 || c.sv_code == 15 ? 2 : 1;
        const int width = 1 + static_cast<int>(rng() % 200);
        const std::vector<Line> lines = random_lines(rng, 700, width, c.channels, bits);
        ASSERT_TRUE(start({.width = width, .v_res = c.v_res, .channels = c.channels, .sv_code = c.sv_code}));
        ASSERT_TRUE(put(lines, width));
        ASSERT_EQ(svout_end(), 1);
        const DecodedRaster d = decode_raster(out, c.channels, 720, c.v_res, width);
        expect_printed(d, lines, c.y0, width, c.channels, bits);
    }
}

TEST_F(HostWeave, BufferedCodesSendNothingForABlankChannel) {
    ASSERT_TRUE(start({.width = 16, .channels = 2, .sv_code = 10}));
    std::vector<Line> lines(100, Line{0xF0, 0x0F, 0, 0});  // channel 1 blank throughout
    ASSERT_TRUE(put(lines, 16));
    ASSERT_EQ(svout_end(), 1);
    const DecodedRaster d = decode_raster(out, 2, 720, 720, 16);
    ASSERT_TRUE(d.ok);
    EXPECT_FALSE(d.blocks.empty());
    for (const RasterBlock& b : d.blocks) EXPECT_EQ(b.channel, 0);
    EXPECT_EQ(count_of(raster(), {0x1B, 0x28, 0x2F}), d.blocks.size());  // one move back per block sent
}

// 100 lines make five passes, as in the first test. Pass 5 is odd, so its shift must be undone by
// a move of -1, expected as the very last bytes of the page.
TEST_F(HostWeave, OddShiftOnOddPassesAndBackAfterAnOddLastPass) {
    ASSERT_TRUE(start({.width = 8, .channels = 1, .odd_shift = 1, .sv_code = 0}));
    ASSERT_TRUE(put(std::vector<Line>(100, Line{0xFF}), 8));
    ASSERT_EQ(svout_end(), 1);
    const Bytes r = raster();
    EXPECT_EQ(count_of(r, {0x1B, 0x28, 0x2F, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00}), 3u);  // passes 1, 3, 5
    const Bytes back = {0x1B, 0x28, 0x2F, 0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(std::equal(back.begin(), back.end(), r.end() - static_cast<long>(back.size())));
}

TEST_F(HostWeave, PrinterTableCodeSendsTheTableThenBareRows) {
    ASSERT_TRUE(start({.width = 300, .channels = 4, .sv_code = 20}));
    // The last four bytes are high byte first: 0x012C is the width of 300 and 0x0026 the 38 bytes
    // that 300 pixels take.
    const Bytes table = {8, 64, 0, 61, 0, 61, 0, 61, 0, 61, 0x10, 0x41, 0x01, 0x2C, 0x00, 0x26};
    EXPECT_EQ(out, table);
    ASSERT_TRUE(put(std::vector<Line>(73, Line(4 * 38, 0x11)), 300));
    EXPECT_EQ(raster().size(), 4u * 64 * 38);  // one pass of 64 rows per channel, no commands
    ASSERT_EQ(svout_end(), 1);
}

TEST_F(HostWeave, PassThroughCodeWritesLinesUnchanged) {
    ASSERT_TRUE(start({.width = 16, .channels = 2, .sv_code = 30}));
    EXPECT_EQ(setup_size, 0u);
    ASSERT_TRUE(put({Line{1, 2, 3, 4}, Line{5, 6, 7, 8}}, 16));
    ASSERT_EQ(svout_end(), 1);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(HostWeave, DoublingCodesWidenAndRepeatLines) {
    struct Case {
        int code;
        bool wide, twice;
    };
    std::mt19937 rng(3);
    for (const Case& c : {Case{101, true, false}, Case{102, false, true}, Case{103, true, true}}) {
        const int width = 100;
        // Bytes per channel of the engine's line: 200 pixels take 25 when widened, 100 take 13
        // otherwise.
        const int bpl = c.wide ? 25 : 13;
        ASSERT_TRUE(start({.width = width, .channels = 2, .sv_code = c.code}));
        std::vector<Line> lines = random_lines(rng, 150, width, 2, 1);
        std::vector<Line> expected;
        for (Line& line : lines) {
            // The random lines are packed at 13 bytes per channel, but the buffer spaces channels
            // by the engine's width. in holds the same pixels at that spacing; want holds the
            // expected print.
            Line in(2 * static_cast<size_t>(bpl), 0), want(2 * static_cast<size_t>(bpl), 0);
            for (int ch = 0; ch < 2; ++ch) {
                for (int p = 0; p < width; ++p) {
                    const bool on = line[ch * 13 + p / 8] & (0x80 >> (p % 8));
                    if (on) in[ch * bpl + p / 8] |= static_cast<uint8_t>(0x80 >> (p % 8));
                    for (int k = 0; k < (c.wide ? 2 : 1); ++k) {
                        // When widening, pixel 5 becomes columns 10 and 11, which are bits 0x20
                        // and 0x10 of byte 1.
                        const int q = c.wide ? 2 * p + k : p;
                        if (on) want[ch * bpl + q / 8] |= static_cast<uint8_t>(0x80 >> (q % 8));
                    }
                }
            }
            line = in;
            for (int k = 0; k < (c.twice ? 2 : 1); ++k) expected.push_back(want);
        }
        ASSERT_TRUE(put(lines, width));
        ASSERT_EQ(svout_end(), 1);
        const int engine_width = c.wide ? 200 : 100;
        const DecodedRaster d = decode_raster(out, 2, 720, 720, engine_width);
        expect_printed(d, expected, 180, engine_width, 2, 1);
    }
}

}  // namespace
}  // namespace svout_test
