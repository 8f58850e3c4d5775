// The newer start: svout_set_mode sends nothing, svout_start sends the whole page set-up, and the
// pass-through branch returns to the line start with CR and an absolute position, which the raster
// decoder follows.

#include "svout/start.h"

#include <gtest/gtest.h>

#include <string>

#include "svout/commands.h"
#include "svout_fixture.h"

namespace svout_test {
namespace {

using namespace std::string_literals;

// Built from the byte range, so zero bytes inside commands are kept.
std::string Text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

class SvoutStartTest : public SvoutTest {
protected:
    // Opens an 8-pixel, 8-channel page at 720 x 720 dpi with paper width 3000 and page length
    // 4000. Only the code, the start position and the top offset vary between tests. The fixture's
    // buffer and setup_size are not set here, so a test that puts lines has to fetch the buffer
    // itself.
    int Start(int code, int start, int32_t top) {
        return svout_start(8, 720, 720, 8, 0, 0, code, writer(), 118, start, 3000, 0, top, 4000, 0, 1);
    }
};

TEST_F(SvoutStartTest, SendsTheTenCommandsOfThePageSetup) {
    ASSERT_EQ(Start(213, 0, 0), 1);
    // The s suffix is needed: a plain literal would end at its first zero byte. Numbers are
    // little-endian, so A0 0F is the page length 4000, and the two values of ESC ( c are -7 and
    // 4007, that is 7 beyond the page at both ends.
    EXPECT_EQ(Text(out), "\x1B(G\x01\0\x01"s + "\x1B(U\x05\0\x08\x04\x04\x40\x0B"s + "\x1BU\x01"s +
                             "\x1B(K\x02\0\0\x02"s + "\x1B(i\x03\0\x01\0\0"s + "\x1B(e\x02\0\0\x12"s +
                             "\x1B(C\x04\0\xA0\x0F\0\0"s + "\x1B(c\x08\0\xF9\xFF\xFF\xFF\xA7\x0F\0\0"s +
                             "\x1B(S\x08\0\xB8\x0B\0\0\xA0\x0F\0\0"s + "\x1B(D\x04\0\x40\x0B\x04\x04"s);
    EXPECT_EQ(svout_end(), 1);
}

TEST_F(SvoutStartTest, TenInkStartSendsTheInterleaveOptionAndTheStartPosition) {
    SvStartRequest request;
    request.width = 8;
    request.h_res = request.v_res = 720;
    request.channels = 10;
    request.sv_code = 213;
    request.write = writer();
    request.dot_size = 118;
    request.paper_width = 3000;
    request.page_length = 4000;
    request.weave_argument = 5;
    ASSERT_EQ(svout_start(kSvStartNira, request), 1);
    // Differs from the eight-channel set-up in three commands: the last byte of ESC ( K is 0, ESC
    // ( i carries the weave argument 5, and ESC ( c spans exactly 0 to 4000.
    const std::string common = "\x1B(G\x01\0\x01"s + "\x1B(U\x05\0\x08\x04\x04\x40\x0B"s + "\x1BU\x01"s +
                               "\x1B(K\x02\0\0\0"s + "\x1B(i\x03\0\x01\x05\0"s + "\x1B(e\x02\0\0\x12"s +
                               "\x1B(C\x04\0\xA0\x0F\0\0"s + "\x1B(c\x08\0\0\0\0\0\xA0\x0F\0\0"s +
                               "\x1B(S\x08\0\xB8\x0B\0\0\xA0\x0F\0\0"s + "\x1B(D\x04\0\x40\x0B\x04\x04"s;
    EXPECT_EQ(Text(out), common);  // no feed for a top offset of 0, no position for a start of 0
    EXPECT_EQ(svout_end(), 1);
    // The writer appends, so the first page's bytes have to go before the second is compared.
    out.clear();
    request.top_offset = 30;
    request.start = 10;
    ASSERT_EQ(svout_start(kSvStartNira, request), 1);
    // The feed of 30 (1E) comes before the position of 10 (0A), and both follow the common part.
    EXPECT_EQ(Text(out), common + "\x1B(v\x04\0\x1E\0\0\0"s + "\x1B($\x04\0\x0A\0\0\0"s);
    EXPECT_EQ(svout_end(), 1);
}

TEST_F(SvoutStartTest, RasterHeadersOfTenChannels) {
    // Two bits per dot, written as they come (no run-length packing).
    ASSERT_EQ(svout_set_mode(720 * 4, 720, 720, 10, 0, 0, 223, writer(), 118, 0, 0), 1);
    const uint8_t codes[10] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30, 0x0A, 0x0B};
    for (int channel = 0; channel < 10; ++channel) {
        EXPECT_EQ(svout_color_code(svout_channel_color(channel)), codes[channel]) << channel;
    }
    out.clear();
    svout_cmd_raster(svout_channel_color(8), 720, 1);
    EXPECT_EQ(Text(out), "\x1Bi\x0A\0\x02\xD0\x02\x01\0"s);
    // The page must be closed before the next set-up, since only one can be open.
    svout_end();
    ASSERT_EQ(svout_set_mode(8, 720, 720, 1, 0, 0, 213, writer(), 118, 0, 0), 1);
    EXPECT_EQ(svout_color_code(svout_channel_color(0)), 0x00);  // a one-channel job prints black
    svout_end();
}

TEST_F(SvoutStartTest, TopOffsetAddsTheInitialFeed) {
    ASSERT_EQ(Start(213, 0, 30), 1);
    // The feed is 9 bytes long: ESC, '(', 'v', two length bytes and a four-byte value. With a
    // start of 0 no position command follows it.
    EXPECT_EQ(Text(out).substr(out.size() - 9), "\x1B(v\x04\0\x1E\0\0\0"s);
    svout_end();
}

TEST_F(SvoutStartTest, RawCodesAndSetModeSendNothing) {
    // Code 20 opens the page successfully yet writes no set-up.
    ASSERT_EQ(Start(20, 0, 0), 1);
    EXPECT_TRUE(out.empty());
    svout_end();
    ASSERT_EQ(svout_set_mode(8, 720, 720, 8, 0, 0, 213, writer(), 118, 0, 0), 1);
    EXPECT_TRUE(out.empty());
    svout_end();
    EXPECT_EQ(svout_set_mode(8, 720, 720, 8, 0, 1, 213, writer(), 118, 0, 0), 0);  // check only
    EXPECT_EQ(svout_set_mode(0, 720, 720, 8, 0, 0, 213, writer(), 118, 0, 0), 0);
    EXPECT_EQ(svout_set_mode(8, 720, 720, 8, 0, 0, 999, writer(), 118, 0, 0), 0);
    // The sum is 1 whichever call is evaluated first. It also shows that the three refused calls
    // above left no page open, since otherwise both starts would fail.
    EXPECT_EQ(Start(213, 0, 0) + Start(213, 0, 0), 1);  // a second start while a page is open fails
    svout_end();
}

TEST_F(SvoutStartTest, FailedWriteDuringTheSetupGivesZero) {
    // Throws an int, which a handler for std::exception alone would not catch.
    auto failing = [](const uint8_t*, size_t) { throw -1; };
    EXPECT_EQ(svout_start(8, 720, 720, 8, 0, 0, 213, failing, 118, 0, 3000, 0, 0, 4000, 0, 1), 0);
    EXPECT_EQ(svout_get_line(), nullptr);  // no page stays open
}

TEST_F(SvoutStartTest, PassThroughLinesReturnByCarriageReturn) {
    const std::vector<Line> lines = {Line(8, 0xFF), Line(8, 0xFF)};
    for (int start : {0, 10}) {
        SCOPED_TRACE(start);
        ASSERT_EQ(Start(213, start, 0), 1);
        // Marks where the set-up ends, so that the searches below look only at raster commands and
        // not at the set-up's own position command.
        const size_t setup = out.size();
        buffer = svout_get_line();
        ASSERT_TRUE(put(lines, 8));
        ASSERT_EQ(svout_end(), 1);
        const std::string raster = Text(out).substr(setup);
        // Read back: every block after the first follows a carriage return and the line start.
        const DecodedRaster decoded = decode_raster(out, 8, 720, 720, 8);
        EXPECT_TRUE(decoded.ok);
        // Two lines with ink in each of 8 channels give 16 blocks.
        ASSERT_EQ(decoded.blocks.size(), 16u);
        for (size_t i = 1; i < decoded.blocks.size(); ++i) EXPECT_EQ(decoded.blocks[i].x, start) << i;
        EXPECT_EQ(raster.find("\x1B(/"), std::string::npos);  // no relative move back
        const std::string position = "\x1B($\x04\0"s + char(start) + "\0\0\0"s;
        // With a start of 0 the carriage return alone reaches the line start, so the next block
        // follows it directly; with 10 an absolute position must stand between them.
        if (start == 0) {
            EXPECT_EQ(raster.find("\x1B($"), std::string::npos);
            EXPECT_NE(raster.find("\r\x1Bi"), std::string::npos);
        } else {
            EXPECT_NE(raster.find("\r" + position + "\x1Bi"), std::string::npos);
        }
        // Otherwise the next round would decode both pages as one.
        out.clear();
    }
}

}  // namespace
}  // namespace svout_test
