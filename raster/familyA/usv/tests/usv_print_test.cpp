// The usv library over the HalftoneA3/A4 tables, in every print mode: the raster section it writes,
// read back by the decoder, holds exactly the lines put in, each pixel printed once.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "engine.h"
#include "usv.h"
#include "usv_decoder.h"

namespace {

constexpr int kChannels = 8;
constexpr uint32_t kCutSheet = 0x0090;
constexpr uint32_t kExtendedWeave = 0x0490;
constexpr uint32_t kRoll = 0x2091;

struct Mode {
    uint16_t hRes, vRes;
    int pitch, positionScale;
};

// Planes of 2-bit pixels: a random picture with blank lines, blank channels and margins.
std::vector<std::vector<uint8_t>> Picture(int lines, int bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::vector<uint8_t>> planes(kChannels, std::vector<uint8_t>(static_cast<size_t>(lines) * bytes, 0));
    for (int c = 0; c < kChannels; ++c) {
        if (c == 6) continue;  // one channel stays blank
        for (int y = 0; y < lines; ++y) {
            if (y % 17 == 5 || (y > 60 && y < 90)) continue;
            for (int x = 3 + c; x < bytes - 2; ++x) {
                planes[c][static_cast<size_t>(y) * bytes + x] = static_cast<uint8_t>(random() & 0xFF);
            }
        }
    }
    return planes;
}

struct PrintRun {
    std::vector<uint8_t> bytes;
    int lastError = 0;
    bool ok = false;
};

PrintRun Print(const Mode& mode, uint32_t modeWord, int pad, const std::vector<std::vector<uint8_t>>& planes, int lines,
          int bytes) {
    PrintRun run;
    FILE* stream = std::tmpfile();
    UsvTableSource source{};
    std::strncpy(source.folder, USV_TABLES, sizeof source.folder - 1);
    source.stream = stream;
    source.highTableFolder = 3000;
    UsvPageValues values{lines + pad, -1, nullptr, nullptr};
    UsvPageLength page{1, &values};
    UsvEngine* engine = nullptr;
    if (usv::OpenEngine(&engine, kChannels, mode.hRes, mode.vRes, 17, modeWord, 0, bytes, lines, &source, &page,
                        &run.lastError) != 1) {
        std::fclose(stream);
        return run;
    }
    std::vector<uint8_t> line(static_cast<size_t>(bytes) * kChannels);
    UsvBand band{};
    band.stride = bytes;
    band.lineCount = 1;
    bool ok = true;
    for (int y = 0; y < lines + pad && ok; ++y) {
        for (int c = 0; c < kChannels; ++c) {
            uint8_t* plane = line.data() + static_cast<size_t>(c) * bytes;
            if (y < pad) {
                std::memset(plane, 0, static_cast<size_t>(bytes));
            } else {
                std::memcpy(plane, planes[c].data() + static_cast<size_t>(y - pad) * bytes, static_cast<size_t>(bytes));
            }
            band.planes[c] = plane;
        }
        band.firstLine = y;
        ok = usv_put_band(engine, &band, 0, 1, 0) == 1;
    }
    for (auto& plane : band.planes) plane = nullptr;
    ok = ok && usv_put_band(engine, &band, 1, 1, 1) == 1;
    run.lastError = usv_last_error(engine);
    usv_close(engine);
    std::fflush(stream);
    std::rewind(stream);
    for (int c; (c = std::fgetc(stream)) != EOF;) run.bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(stream);
    run.ok = ok;
    return run;
}

class UsvPrintTest : public ::testing::TestWithParam<Mode> {};

TEST_P(UsvPrintTest, RasterSectionHoldsEveryLineOnce) {
    const Mode mode = GetParam();
    constexpr int kLines = 300;
    constexpr int kBytes = 40;
    const auto planes = Picture(kLines, kBytes, mode.hRes + mode.vRes);
    struct Paper {
        uint32_t modeWord;
        int pad, interleave;
    };
    for (const auto& [modeWord, pad, interleave] :
         {Paper{kCutSheet, 0, 2}, Paper{kExtendedWeave, mode.vRes * 127 / 1000, 2}, Paper{kRoll, 0, 1}}) {
        SCOPED_TRACE(modeWord);
        const PrintRun run = Print(mode, modeWord, pad, planes, kLines, kBytes);
        ASSERT_TRUE(run.ok) << "last error " << run.lastError;
        // On continuous paper the top offset is the head's (none here).
        const int topOffset = modeWord == kRoll ? 0 : 60 * mode.vRes / 360;
        const usv_test::DecodeGeometry geometry{mode.pitch, topOffset, interleave, mode.positionScale,
                                                kChannels,  kLines + pad,          kBytes};
        const usv_test::Decoded decoded = usv_test::DecodeRaster(run.bytes, geometry);
        EXPECT_EQ(decoded.overprinted, 0);
        EXPECT_EQ(decoded.outside, 0);
        EXPECT_GT(decoded.passes, 0);
        for (int c = 0; c < kChannels; ++c) {
            for (int y = 0; y < kLines; ++y) {
                const std::vector<uint8_t> expected(planes[c].begin() + y * kBytes, planes[c].begin() + (y + 1) * kBytes);
                ASSERT_EQ(decoded.planes[c][y + pad], expected) << "plane " << c << " line " << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, UsvPrintTest,
                         ::testing::Values(Mode{1440, 720, 4, 1}, Mode{1440, 1440, 8, 2}, Mode{2880, 1440, 8, 2}));

}  // namespace
