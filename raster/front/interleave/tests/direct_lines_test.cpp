// Pages whose lines go out at once, one raster block per channel (the printer weaves itself).

#include <gtest/gtest.h>

#include "svout_fixture.h"

namespace svout_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the byte stream of pages that need no host weaving: a line put in comes out during that
// same call, as one raster block per non-blank channel, followed by a feed. Some tests compare
// exact command bytes, with raster() giving what follows the set-up. Others decode the output and
// compare it with the input lines. Where a test opens several pages, svout_end() closes one before
// the next start, since the engine refuses to start while a page is open.
class DirectLines : public SvoutTest {};

// Dot size 117 goes out as 17 (0x11). The resolution command starts with the base unit, low byte
// first: 0x0B40 is 2880, and each divisor of 4 gives 2880 / 4 = 720 dpi.
TEST_F(DirectLines, SetUpSendsDotSizeWeavePositionAndRasterResolution) {
    for (int code : {213, 233}) {
        ASSERT_TRUE(
            start({.width = 64, .h_res = 720, .v_res = 720, .sv_code = code, .dot_size = 117, .start = 100}));
        const Bytes want = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x11,               // ESC ( e: size 17
                            0x1B, 0x28, 0x69, 0x03, 0x00, 0x01, 0x00, 0x00,         // the printer weaves
                            0x1B, 0x28, 0x24, 0x04, 0x00, 0x64, 0x00, 0x00, 0x00,   // start position
                            0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 0x04, 0x04};  // 720 × 720
        EXPECT_EQ(out, want) << "sv code " << code;
        svout_end();
    }
}

// The vertical divisor is 0x10 here, so 2880 / 16 = 180 dpi, although the page asks for 720. Rows
// of a block are then one nozzle pitch apart, and the passes in between fill the other lines.
TEST_F(DirectLines, HostWeaveSetUpUsesTheNozzleResolution) {
    ASSERT_TRUE(start({.width = 64, .h_res = 720, .v_res = 720, .sv_code = 0, .dot_size = 0}));
    const Bytes want = {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x00, 0x1B, 0x28, 0x69, 0x01,
                        0x00, 0x00, 0x1B, 0x28, 0x24, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x0B, 0x10, 0x04};  // vertical 180 dpi
    EXPECT_EQ(out, want);
}

TEST_F(DirectLines, EachNonBlankChannelGetsItsBlockAndMoveBack) {
    ASSERT_TRUE(start({.width = 64, .channels = 4, .sv_code = 213, .start = 100}));
    Line line(4 * 8, 0);
    // Eight differing bytes contain no run to shorten, so this channel is expected uncompressed.
    const Bytes channel0 = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    std::copy(channel0.begin(), channel0.end(), line.begin());
    std::fill(line.begin() + 16, line.begin() + 24, 0xFF);  // channel 2, one long run
    ASSERT_TRUE(put({line}, 64));

    Bytes want = {0x1B, 0x69, 0x02, 0x00, 0x01, 0x08, 0x00, 0x01, 0x00};  // channel 0, raw
    want.insert(want.end(), channel0.begin(), channel0.end());
    // 0xFFFFFFC0 is -64, the page width, so the next channel starts at the same column.
    want.insert(want.end(), {0x1B, 0x28, 0x2F, 0x04, 0x00, 0xC0, 0xFF, 0xFF, 0xFF});  // back 64 dots
    // The count byte 0xF9 is -7 as a signed value, which means 8 copies of the byte after it.
    want.insert(want.end(), {0x1B, 0x69, 0x04, 0x01, 0x01, 0x08, 0x00, 0x01, 0x00, 0xF9, 0xFF});  // channel 2
    want.insert(want.end(), {0x1B, 0x28, 0x2F, 0x04, 0x00, 0xC0, 0xFF, 0xFF, 0xFF});
    want.insert(want.end(), {0x1B, 0x28, 0x76, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00});  // one line down
    want.insert(want.end(), {0x1B, 0x28, 0x24, 0x04, 0x00, 0x64, 0x00, 0x00, 0x00});
    EXPECT_EQ(raster(), want);
}

TEST_F(DirectLines, ColourCodesFollowTheChannelCount) {
    struct Case {
        int channels;
        Bytes codes;
    };
    // A single channel gets code 0x00, while the first of several gets 0x02, so a channel's code
    // cannot be looked up by its index alone.
    for (const Case& c : {Case{1, {0x00}}, Case{4, {0x02, 0x01, 0x04, 0x00}},
                          Case{8, {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30}}}) {
        ASSERT_TRUE(start({.width = 16, .channels = c.channels, .sv_code = 213}));
        ASSERT_TRUE(put({Line(static_cast<size_t>(c.channels) * 2, 0xA5)}, 16));
        const DecodedRaster d = decode_raster(out, c.channels, 720, 720, 16);
        Bytes codes;
        for (const RasterBlock& b : d.blocks) codes.push_back(static_cast<uint8_t>(b.color_code));
        EXPECT_EQ(codes, c.codes);
        svout_end();
    }
}

TEST_F(DirectLines, DecodeBackToTheLinesPutIn) {
    std::mt19937 rng(11);
    for (int code : {213, 233}) {
        const int bits = code == 233 ? 2 : 1;
        for (int channels = 1; channels <= 8; ++channels) {
            // Widths are seldom multiples of 8, so partly used last bytes are covered too. The
            // fixed seed makes a failure repeatable.
            const int width = 1 + static_cast<int>(rng() % 300);
            const std::vector<Line> lines = random_lines(rng, 40, width, channels, bits);
            ASSERT_TRUE(start({.width = width, .channels = channels, .sv_code = code, .start = 37}));
            ASSERT_TRUE(put(lines, width));
            ASSERT_EQ(svout_end(), 1);
            const DecodedRaster d = decode_raster(out, channels, 720, 720, width);
            expect_printed(d, lines, 0, width, channels, bits);
            EXPECT_EQ(d.feeds, std::vector<int32_t>(lines.size(), 1));
            for (const RasterBlock& b : d.blocks) EXPECT_EQ(b.bits, bits);
        }
    }
}

// Only 9 of the 24 pixels are put, which take (9 + 7) / 8 = 2 bytes. The third byte must come out
// as 0 although the buffer held 0xFF there. The feed stays 1 despite the two rows.
TEST_F(DirectLines, Code3SendsTwoRowBlocksAndClearsBytesBeyondThePixels) {
    ASSERT_TRUE(start({.width = 24, .channels = 1, .sv_code = 3}));  // unbuffered: data sent raw
    ASSERT_TRUE(put({Line(3, 0xFF)}, 9));
    const DecodedRaster d = decode_raster(out, 1, 720, 720, 24);
    ASSERT_EQ(d.blocks.size(), 1u);
    EXPECT_EQ(d.blocks[0].rows, 2);  // the line, then a blank row
    EXPECT_EQ(d.blocks[0].data, (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(d.feeds, std::vector<int32_t>{1});
}

// Of two non-blank lines only one may be shifted, so the move of +1 dot occurs once. Moves back
// carry negative distances and do not match the pattern.
TEST_F(DirectLines, OddShiftFollowsOddLines) {
    ASSERT_TRUE(start({.width = 8, .channels = 1, .odd_shift = 1, .sv_code = 201}));
    ASSERT_TRUE(put({Line(1, 1), Line(1, 1)}, 8));
    const Bytes shift = {0x1B, 0x28, 0x2F, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00};
    const Bytes r = raster();
    int shifts = 0;
    for (auto it = r.begin(); (it = std::search(it, r.end(), shift.begin(), shift.end())) != r.end(); ++it)
        ++shifts;
    EXPECT_EQ(shifts, 1);
}

}  // namespace
}  // namespace svout_test
