// Starting a page, the order of calls, the line queue's limit and failed writes.

#include <gtest/gtest.h>

#include "svout_fixture.h"

namespace svout_test {
namespace {

class EngineState : public SvoutTest {};

TEST_F(EngineState, RefusesUnknownCodesSizesAndModes) {
    struct Case {
        int width, v_res, channels, reserved, sv_code, overlap;
        const char* message;
    };
    const char* kMode = "Unavailable resolution and ov_mode!\n";
    for (const Case& c :
         {Case{16, 720, 1, 0, 4, 0, ""}, Case{16, 720, 1, 0, 14, 0, ""}, Case{16, 720, 1, 0, 240, 0, ""},
          Case{16, 720, 1, 0, -1, 0, ""}, Case{16, 720, 1, 0, 210, 0, ""}, Case{0, 720, 1, 0, 0, 0, ""},
          Case{16, 720, 1, 1, 0, 0, ""}, Case{16, 720, 0, 0, 0, 0, ""}, Case{16, 0, 1, 0, 0, 0, ""},
          Case{16, 720, 1, 0, 0, 4, kMode}, Case{16, 720, 1, 0, 0, 70, kMode},
          Case{16, 720, 1, 0, 0, 112, kMode}, Case{16, 720, 1, 0, 0, -1, kMode},
          // cycle tables known only in part: refused, not guessed
          Case{16, 720, 1, 0, 0, 2, kMode}, Case{16, 360, 1, 0, 0, 3, kMode},
          Case{16, 720, 1, 0, 0, 6, kMode},
          // the printer's pass table has no form for family modes
          Case{16, 360, 1, 0, 20, 17, kMode},
          // beyond the three resolution columns of the table
          Case{16, 2880, 1, 0, 0, 0, kMode}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(svout_init(c.width, 720, c.v_res, c.channels, 0, c.reserved, c.sv_code, writer(), 0, 0,
                             c.overlap),
                  0)
            << "code " << c.sv_code << " mode " << c.overlap;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(svout_get_line(), nullptr);
    }
    // Direct codes do not weave, so the table's resolutions do not limit them.
    EXPECT_EQ(svout_init(16, 720, 2880, 1, 0, 0, 213, writer(), 0, 0, 0), 1);
}

TEST_F(EngineState, EntryPointsRefuseToRunOutOfOrder) {
    uint8_t foreign[8] = {};
    EXPECT_EQ(svout_get_line(), nullptr);
    EXPECT_EQ(svout_get_lines(), nullptr);
    EXPECT_EQ(svout_put_line(foreign, 8), nullptr);
    EXPECT_EQ(svout_end(), 0);

    ASSERT_TRUE(start({.width = 64, .channels = 1, .sv_code = 0}));
    EXPECT_EQ(svout_init(64, 720, 720, 1, 0, 0, 0, writer(), 0, 0, 0), 0);  // a page is open
    EXPECT_EQ(svout_put_line(foreign, 8), nullptr);                         // not the engine's buffer
    EXPECT_EQ(svout_put_line(nullptr, 8), nullptr);
    EXPECT_EQ(svout_end(), 1);
    EXPECT_EQ(svout_end(), 0);
    EXPECT_EQ(svout_put_line(buffer, 8), nullptr);                   // the page's buffers are gone
    EXPECT_TRUE(start({.width = 64, .channels = 1, .sv_code = 0}));  // and a new page starts cleanly
}

TEST_F(EngineState, QueueHoldsAtMost500Lines) {
    ASSERT_TRUE(start({.width = 16, .channels = 2, .sv_code = 0}));
    for (int n = 2; n <= 500; ++n) ASSERT_NE(svout_get_line(), nullptr) << n;
    EXPECT_EQ(svout_get_line(), nullptr);
    svout_end();

    // A weave whose first pass needs line 761 holds every line until then: the 500th has no successor.
    SvPassTable0 wide{};
    wide.rows = 1;
    wide.nozzle_res = 180;
    wide.overlap = 95;
    wide.top_passes[2] = 8;
    const SvTypeRow rows[] = {{"wide", "", 0, 15, &wide}, {"", "", -2, 0, nullptr}};
    ASSERT_NE(svout_find_type(rows, "wide"), nullptr);
    ASSERT_TRUE(start({.width = 16, .v_res = 1440, .channels = 1, .sv_code = 0}));
    ASSERT_TRUE(put(std::vector<Line>(499, Line{1, 2}), 16));
    EXPECT_FALSE(put({Line{1, 2}}, 16));
    EXPECT_EQ(svout_end(), 0);
}

TEST_F(EngineState, LineGroupsAreHandedOutAndPutTogether) {
    ASSERT_EQ(svout_init_repeat(8, 720, 720, 1, 0, 0, 213, writer(), 0, 0, 0, 0, 0, 0, 3), 1);
    uint8_t** group = svout_get_lines();
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 3; ++i) group[i][0] = static_cast<uint8_t>(0x10 + i);
    ASSERT_EQ(svout_put_lines(group, 8, 3), 1);
    ASSERT_EQ(svout_end(), 1);
    const DecodedRaster d = decode_raster(out, 1, 720, 720, 8);
    ASSERT_EQ(d.blocks.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.blocks[i].data[0], 0x10 + i);
}

TEST_F(EngineState, FailedWriteFailsThePutAndTheEnd) {
    struct Case {
        int sv_code, fail_after;  // writes that succeed
    };
    for (const Case& c : {Case{213, 6}, Case{0, 6}, Case{10, 4}}) {
        int writes = 0;
        const SvWriteFn failing = [&](const uint8_t*, size_t) {
            if (++writes > c.fail_after) throw -1;
        };
        ASSERT_EQ(svout_init(16, 720, 720, 1, 0, 0, c.sv_code, failing, 0, 0, 0), 1);
        uint8_t* line = svout_get_line();
        bool failed = false;
        for (int n = 0; n < 200 && !failed; ++n) {
            line[0] = 0xFF;
            line = svout_put_line(line, 16);
            failed = line == nullptr;
        }
        EXPECT_TRUE(failed) << "code " << c.sv_code;
        EXPECT_EQ(svout_get_line(), nullptr);
        EXPECT_EQ(svout_end(), 0);
    }

    // A page whose last passes cannot be written ends with 0.
    int writes = 0;
    bool broken = false;
    const SvWriteFn breaks_later = [&](const uint8_t*, size_t) {
        ++writes;
        if (broken) throw -1;
    };
    ASSERT_EQ(svout_init(16, 720, 720, 1, 0, 0, 0, breaks_later, 0, 0, 0), 1);
    uint8_t* line = svout_get_line();
    ASSERT_NE(line = svout_put_line(line, 16), nullptr);
    broken = true;
    EXPECT_EQ(svout_end(), 0);

    // A failed set-up write reaches the caller, and the engine is free for the next page.
    const SvWriteFn always_fails = [](const uint8_t*, size_t) { throw -1; };
    EXPECT_THROW(svout_init(16, 720, 720, 1, 0, 0, 213, always_fails, 0, 0, 0), int);
    EXPECT_TRUE(start({.width = 16, .channels = 1}));
}

}  // namespace
}  // namespace svout_test
