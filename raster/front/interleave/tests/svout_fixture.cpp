/*
 * Drives the engine through one page for a test and checks the result. start() opens the page and
 * notes how many bytes the set-up took, put() copies lines into the buffers the engine hands out,
 * and raster() returns what was written after the set-up. expect_printed() then compares a decoded
 * picture with the lines that went in. The engine's state outlives a single test, so page and
 * tables are reset both before and after each one.
 */
#include "svout_fixture.h"

#include <cstring>

namespace svout_test {

// Rounds up to whole bytes: 10 pixels at 2 bits are 20 bits and take 3 bytes.
int bytes_per_plane(int width, int bits) {
    return (width * bits + 7) / 8;
}

std::vector<Line> random_lines(std::mt19937& rng, int count, int width, int channels, int bits) {
    const int bpl = bytes_per_plane(width, bits);
    std::vector<Line> lines;
    for (int n = 0; n < count; ++n) {
        Line line(static_cast<size_t>(channels) * bpl, 0);
        for (int c = 0; c < channels; ++c) {
            uint8_t* plane = &line[static_cast<size_t>(c) * bpl];
            // A quarter of the planes stay blank, a quarter repeat one byte, and half are random.
            switch (rng() % 4) {
                case 0:
                    break;  // blank
                case 1:
                    std::memset(plane, static_cast<int>(rng() & 0xFF), static_cast<size_t>(bpl));
                    break;
                default:
                    for (int i = 0; i < bpl; ++i) plane[i] = static_cast<uint8_t>(rng());
            }
            const int used_bits = width * bits;
            // Clears the bits behind the last pixel: with 20 bits used, 4 remain in the last byte
            // and the mask is 0xF0.
            if (used_bits % 8 != 0) plane[bpl - 1] &= static_cast<uint8_t>(0xFF << (8 - used_bits % 8));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void SvoutTest::SetUp() {
    svout_end();
    svout_reset_tables();
}

void SvoutTest::TearDown() {
    svout_end();
    svout_reset_tables();
}

// Holds a pointer to the fixture, so the engine may use it only while the test object lives.
SvWriteFn SvoutTest::writer() {
    return [this](const uint8_t* data, size_t length) { out.insert(out.end(), data, data + length); };
}

bool SvoutTest::start(const PageSetup& s) {
    out.clear();
    const int ok = svout_init(s.width, s.h_res, s.v_res, s.channels, s.odd_shift, 0, s.sv_code, writer(),
                              s.dot_size, s.start, s.overlap);
    // Has to be taken before the first line goes in, as raster() cuts there.
    setup_size = out.size();
    buffer = ok ? svout_get_line() : nullptr;
    return ok == 1 && buffer != nullptr;
}

bool SvoutTest::put(const std::vector<Line>& lines, int pixels) {
    for (const Line& line : lines) {
        std::memcpy(buffer, line.data(), line.size());
        // Each call hands back the buffer for the next line, so the old pointer must not be
        // reused.
        buffer = svout_put_line(buffer, pixels);
        if (buffer == nullptr) return false;
    }
    return true;
}

std::vector<uint8_t> SvoutTest::raster() const {
    return std::vector<uint8_t>(out.begin() + static_cast<long>(setup_size), out.end());
}

void SvoutTest::expect_printed(const DecodedRaster& decoded, const std::vector<Line>& lines, int y0,
                               int width, int channels, int bits) {
    ASSERT_TRUE(decoded.ok);
    EXPECT_TRUE(decoded.moved_back_to_block_start);
    const int bpl = bytes_per_plane(width, bits);
    const std::vector<uint8_t> blank(static_cast<size_t>(width), 0);
    for (size_t n = 0; n < lines.size(); ++n) {
        const auto it = decoded.picture.find(y0 + static_cast<int>(n));
        for (int c = 0; c < channels; ++c) {
            const auto want = plane_pixels(&lines[n][static_cast<size_t>(c) * bpl], width, bits);
            // A line missing from the picture counts as blank, so an input line without ink
            // passes.
            const auto& got = it == decoded.picture.end() ? blank : it->second[c];
            ASSERT_EQ(got, want) << "line " << n + 1 << " channel " << c;
        }
    }
    // Nothing printed outside the page's lines.
    for (const auto& [y, planes] : decoded.picture) {
        // Lines outside the page may appear in the picture as long as they hold no ink.
        if (y >= y0 && y < y0 + static_cast<int>(lines.size())) continue;
        for (const auto& plane : planes) ASSERT_EQ(plane, blank) << "ink at line position " << y;
    }
}

}  // namespace svout_test
