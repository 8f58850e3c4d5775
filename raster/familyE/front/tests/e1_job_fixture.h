#pragma once
// Whole HalftoneE1 jobs for tests: the plug-in loaded as the program loads it, chart TIFFs of ink ramps,
// the job record of a print mode, and the raster section of the print file decoded back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "joblayer_test_support.h"
#include "platform/module.h"
#include "raster_decoder.h"

namespace familyE::test {

using Bytes = std::vector<uint8_t>;
using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

// Ramp charts at 720 ppi: bands of `rowsPerBand` chart rows one below the other, each of one ink
// (by default the eight inks in turn); across, the ink rises through `segments` levels up to full.
struct RampChart {
    int width = 64;
    int rowsPerBand = 2;
    int segments = 4;
    std::vector<int> bands = {0, 1, 2, 3, 4, 5, 6, 7};

    int height() const { return static_cast<int>(bands.size()) * rowsPerBand; }
    int InkOfRow(int y) const { return bands[static_cast<size_t>(y / rowsPerBand)]; }
    uint8_t Level(uint32_t x) const {
        return static_cast<uint8_t>((x / static_cast<uint32_t>(width / segments) + 1) * (256 / segments) - 1);
    }
    void Write(const std::filesystem::path& path) const {
        joblayer_test::InkChart chart{.width = static_cast<uint32_t>(width),
                                      .height = static_cast<uint32_t>(height())};
        const RampChart ramps = *this;
        chart.pixel = [ramps](uint32_t x, uint32_t y, int c) {
            return joblayer_test::InkByte(c, c == ramps.InkOfRow(static_cast<int>(y)) ? ramps.Level(x) : 0);
        };
        joblayer_test::WriteInkChart(path, chart);
    }
};

// The job record of a HalftoneE1 print mode of the shipped PrintSettings.ini (media 11).
inline PRNFILE_INFO E1Job(const std::filesystem::path& chart, const std::filesystem::path& prnFile,
                          int32_t hRes, int32_t vRes) {
    PRNFILE_INFO info = joblayer_test::A5Job(chart, prnFile, hRes, vRes);
    info.mediaId = 11;
    info.expand = 1;
    return info;
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
    const std::string text = joblayer_test::ReadText(path);
    return Bytes(text.begin(), text.end());
}

// The raster section of a HalftoneE1 print file: after the job header (185 bytes and the mode name
// "<h>x<v>" twice) and the 69-byte printer set-up, up to the form feed.
inline DecodedRaster DecodeE1Raster(const Bytes& file, int32_t hRes, int32_t vRes) {
    const std::string name = std::to_string(hRes) + "x" + std::to_string(vRes);
    const size_t start = 185 + 2 * name.size() + 69;
    if (file.size() < start + 51) {
        DecodedRaster raster;
        raster.error = "print file of " + std::to_string(file.size()) + " bytes";
        return raster;
    }
    const auto end = std::find(file.begin() + static_cast<long>(start), file.end(), 0x0C);
    return DecodeRaster(Bytes(file.begin() + static_cast<long>(start), end));
}

// The dots of each block, handed to `dot(block, x in dots)` for every dot that is set.
template <typename Dot>
void ForEachDot(const DecodedRaster& raster, Dot dot) {
    for (const DecodedBlock& block : raster.blocks)
        for (const auto& row : block.rows)
            for (size_t byte = 0; byte < row.size(); ++byte)
                for (int bit = 0; bit < 8; bit += block.bitsPerDot)
                    if ((row[byte] >> (8 - block.bitsPerDot - bit)) & ((1 << block.bitsPerDot) - 1))
                        dot(block, static_cast<int>(byte * 8 + static_cast<size_t>(bit)) / block.bitsPerDot);
}

// Each ramp covers more as its level rises: the dots of each colour code counted per segment rise.
inline void ExpectCoverageRisesWithLevel(const DecodedRaster& raster, const RampChart& chart, int32_t hRes,
                                         const std::string& what) {
    std::vector<std::vector<int>> dots(256, std::vector<int>(static_cast<size_t>(chart.segments), 0));
    ForEachDot(raster, [&](const DecodedBlock& block, int x) {
        // The chart is 720 ppi: its width covers width x h_res / 720 dots.
        const int segment = x * chart.segments * 720 / (chart.width * hRes);
        if (segment < chart.segments) ++dots[block.colour][static_cast<size_t>(segment)];
    });
    for (const auto& code : dots) {
        if (code.back() == 0) continue;
        for (size_t s = 1; s < code.size(); ++s) EXPECT_GE(code[s], code[s - 1]) << what;
    }
}

using joblayer_test::PluginCopy;

}  // namespace familyE::test
