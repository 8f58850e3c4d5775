#pragma once
// A page of the engine in a test: captures what the engine writes, feeds lines in, and resets the engine
// and its tables around every test.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "devices/raster_decoder.h"
#include "svout/svout.h"
#include "svout/weave_tables.h"

namespace svout_test {

using devices::decode_raster;
using devices::DecodedRaster;
using devices::plane_pixels;
using devices::RasterBlock;

struct PageSetup {
    int width = 40;
    int h_res = 720;
    int v_res = 720;
    int channels = 4;
    int odd_shift = 0;
    int sv_code = 213;
    int dot_size = 117;
    int start = 0;
    int overlap = 0;
};

using Line = std::vector<uint8_t>;  // channels planes of bytes_per_plane bytes

int bytes_per_plane(int width, int bits);

// Random lines: some channels blank, some with long runs, pixels beyond the width clear.
std::vector<Line> random_lines(std::mt19937& rng, int count, int width, int channels, int bits);

class SvoutTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    SvWriteFn writer();
    // Starts the page; the set-up bytes are then out[0, setup_size).
    bool start(const PageSetup& page);
    // Puts each line through a buffer of the engine; false when the engine refused one.
    bool put(const std::vector<Line>& lines, int pixels);
    // The bytes after the set-up.
    std::vector<uint8_t> raster() const;
    // Expects line n of `lines` printed at picture line y0 + n in every channel.
    void expect_printed(const DecodedRaster& decoded, const std::vector<Line>& lines, int y0, int width,
                        int channels, int bits);

    std::vector<uint8_t> out;
    size_t setup_size = 0;
    uint8_t* buffer = nullptr;
};

}  // namespace svout_test
