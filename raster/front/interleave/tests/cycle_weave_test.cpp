// Overlap modes 1 and 2: feed cycles with masked halves or column phases, and the override file of the
// mode-1 table.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "svout_fixture.h"

namespace svout_test {
namespace {

using Bytes = std::vector<uint8_t>;

class CycleWeave : public SvoutTest {};

TEST_F(CycleWeave, Mode2PassesEvery31LinesAndPrintsOneColumnPhase) {
    ASSERT_TRUE(start({.width = 32, .v_res = 360, .channels = 1, .sv_code = 0, .overlap = 2}));
    std::vector<Line> lines;
    for (int n = 1; n <= 155; ++n) lines.push_back(Line{0xAA, 0xAA, 0xAA, static_cast<uint8_t>(n)});
    size_t passes = 0;
    std::vector<int> emitted_at;
    for (int n = 1; n <= 155; ++n) {
        ASSERT_TRUE(put({lines[n - 1]}, 32));
        const size_t now = decode_raster(out, 1, 720, 360, 32).feeds.size();
        if (now != passes) emitted_at.push_back(n);
        passes = now;
    }
    EXPECT_EQ(emitted_at, (std::vector<int>{31, 62, 93, 124, 155}));
    const DecodedRaster d = decode_raster(out, 1, 720, 360, 32);
    const RasterBlock& fifth = d.blocks[4];
    ASSERT_EQ(fifth.rows, 62);
    ASSERT_EQ(fifth.bytes, 2);  // 16 pixels of phase 0
    for (int r = 0; r < 62; ++r) {
        const int line = 33 + 2 * r;  // odd lines 33 to 155
        int even_columns = 0;         // columns 24, 26, 28, 30: bits 7, 5, 3, 1 of the last byte
        for (int bit = 7, k = 3; bit >= 1; bit -= 2, --k) even_columns |= ((line >> bit) & 1) << k;
        EXPECT_EQ(fifth.data[2 * r], 0xFF) << r;  // phase 0 of 0xAA 0xAA
        EXPECT_EQ(fifth.data[2 * r + 1], 0xF0 | even_columns) << r;
    }
    EXPECT_EQ(fifth.x - d.start, 0);
}

TEST_F(CycleWeave, DecodeBackToTheLinesPutIn) {
    struct Case {
        int overlap, sv_code, channels;
    };
    std::mt19937 rng(9);
    for (const Case& c : {Case{1, 0, 4}, Case{17, 10, 2}, Case{2, 0, 3}, Case{2, 5, 4}, Case{34, 15, 1}}) {
        const int bits = c.sv_code == 5 || c.sv_code == 15 ? 2 : 1;
        const int width = 2 + static_cast<int>(rng() % 150);
        const std::vector<Line> lines = random_lines(rng, 400, width, c.channels, bits);
        ASSERT_TRUE(start({.width = width,
                           .h_res = 720,
                           .v_res = 360,
                           .channels = c.channels,
                           .sv_code = c.sv_code,
                           .dot_size = 1,
                           .overlap = c.overlap}));
        ASSERT_TRUE(put(lines, width));
        ASSERT_EQ(svout_end(), 1);
        const DecodedRaster d = decode_raster(out, c.channels, 720, 360, width);
        expect_printed(d, lines, 92, width, c.channels, bits);  // line 1 is row 47 of the first pass
    }
}

TEST_F(CycleWeave, FamilyModesSwitchTheDotSizePerPass) {
    // Mode 17 has bit 1 set: odd phase and even line number take the second size (kind 2, value 4, with
    // micro_dot 1); every other pass takes kind 1.
    ASSERT_TRUE(start({.width = 8, .v_res = 360, .channels = 1, .sv_code = 0, .dot_size = 1, .overlap = 17}));
    ASSERT_TRUE(put(std::vector<Line>(124, Line{0xFF}), 8));
    const DecodedRaster d = decode_raster(out, 1, 720, 360, 8);
    // set-up value, then passes at lines 31 (phase 0), 62 (1), 93 (1), 124 (0)
    EXPECT_EQ(d.dot_values, (std::vector<int>{1, 1, 4, 1, 1}));
}

TEST_F(CycleWeave, PrinterTableCarriesPhaseAndFeedOfEveryCyclePass) {
    struct Case {
        int overlap, h_res, sv_code;
        Bytes table;
    };
    for (const Case& c :
         {Case{1, 720, 20, {8, 62, 0, 31, 128, 31, 128, 31, 0, 31, 0x11, 0x21, 0, 100, 0, 13}},
          Case{2, 1440, 21, {8, 62, 0, 31, 128, 31, 128, 31, 0, 31, 0x22, 0x22, 0, 100, 0, 13}}}) {
        ASSERT_TRUE(start({.width = 100,
                           .h_res = c.h_res,
                           .v_res = 360,
                           .channels = 2,
                           .sv_code = c.sv_code,
                           .overlap = c.overlap}));
        EXPECT_EQ(out, c.table) << "mode " << c.overlap;
        svout_end();
    }
}

class OverrideFile : public SvoutTest {
protected:
    void SetUp() override {
        SvoutTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("svout_ov1_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
        SvoutTest::TearDown();
    }
    // The compiled values of resolution index 0, and a made-up index 1, in the file's order.
    static std::string table_text(const char* eol) {
        std::string s;
        auto line = [&](const std::string& l) { s += l + eol; };
        line("62 180");
        line("4 2");
        line("31 29");
        line("31 31 31 31  46 31 15 0  1 2 1 2  0 0 0 0");
        line("1 62 1 62 1 62 1 62  0 1 1 0");
        line("31 31  20 0  1 2  0 0  1 62 1 62  0 1");
        std::string zeros;
        for (int i = 0; i < 62; ++i) zeros += "0 ";
        line(zeros);
        line(zeros);
        line("0");
        return s;
    }
    std::vector<uint8_t> page(int overlap) {
        if (!start({.width = 24, .v_res = 360, .channels = 1, .sv_code = 0, .overlap = overlap})) return {};
        std::vector<Line> lines;
        for (int n = 0; n < 200; ++n)
            lines.push_back(Line{static_cast<uint8_t>(n), 0x3C, static_cast<uint8_t>(~n)});
        if (!put(lines, 24) || svout_end() != 1) return {};
        return out;
    }
    std::filesystem::path dir_, previous_;
};

TEST_F(OverrideFile, AbsentFileKeepsTheCompiledTable) {
    const std::vector<uint8_t> compiled = page(17);
    ASSERT_FALSE(compiled.empty());
    // At 720 dpi the compiled mode-1 table has no complete column set: the engine refuses it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(svout_init(24, 720, 720, 1, 0, 0, 0, writer(), 0, 0, 17), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unavailable resolution and ov_mode!\n");
}

TEST_F(OverrideFile, ReadsLfAndCrLfFilesAlike) {
    const std::vector<uint8_t> compiled = page(1);
    for (const char* eol : {"\n", "\r\n"}) {
        std::ofstream(dir_ / "svout.ov1", std::ios::binary) << table_text(eol);
        EXPECT_EQ(page(1), compiled) << "line end " << (eol[1] ? "CR LF" : "LF");
        // Index 1 now has a table of its own: 720 dpi is accepted.
        EXPECT_EQ(svout_init(24, 720, 720, 1, 0, 0, 0, writer(), 0, 0, 1), 1);
        svout_end();
        svout_reset_tables();
    }
}

TEST_F(OverrideFile, MalformedFileFailsTheStartAndLeavesTheTable) {
    const std::vector<uint8_t> compiled = page(1);
    for (const std::string& text : {std::string("62 180 4 2 31"), table_text("\n").substr(0, 40) + "x",
                                    std::string("62 180 65 2 31 29")}) {
        std::ofstream(dir_ / "svout.ov1", std::ios::binary) << text;
        EXPECT_EQ(svout_init(24, 720, 360, 1, 0, 0, 0, writer(), 0, 0, 1), 0) << text;
    }
    std::filesystem::remove(dir_ / "svout.ov1");
    EXPECT_EQ(page(1), compiled);
    // Other modes do not read the file.
    std::ofstream(dir_ / "svout.ov1", std::ios::binary) << "garbage";
    EXPECT_EQ(svout_init(24, 720, 360, 1, 0, 0, 0, writer(), 0, 0, 2), 1);
}

// The file is size-checked before it is read: a folder or an oversized file of that name fails the start.
TEST_F(OverrideFile, FolderOrOversizedFileFailsTheStart) {
    std::filesystem::create_directory(dir_ / "svout.ov1");
    EXPECT_EQ(svout_init(24, 720, 360, 1, 0, 0, 0, writer(), 0, 0, 1), 0);
    std::filesystem::remove(dir_ / "svout.ov1");
    std::ofstream(dir_ / "svout.ov1", std::ios::binary) << table_text("\n") << std::string(1 << 20, ' ');
    EXPECT_EQ(svout_init(24, 720, 360, 1, 0, 0, 0, writer(), 0, 0, 1), 0);
}

}  // namespace
}  // namespace svout_test
