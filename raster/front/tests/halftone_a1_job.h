#pragma once
// Prints RGB charts through the built HalftoneA1 plug-in, as the program does, and decodes the raster
// section of the print file back to the dots of each plane.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "create_prn_file.h"
#include "front_test_support.h"
#include "platform/module.h"
#include "prn_size.h"
#include "devices/raster_decoder.h"
#include "result_codes.h"

namespace front_test {

using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

struct PrintMode {
    int hRes;
    int vRes;
    int bits;
};

// The ink code of each channel the decoder files the planes under (colour codes 02 01 04 00 12 11 10 30).
inline constexpr int32_t kDecodedChannelInk[8] = {1, 2, 3, 0, 4, 5, 7, 11};

// The print modes of the plug-in's media 15, the medium the job fixtures use.
inline const PrintMode kPrintModes[] = {{720, 720, 2}, {1440, 720, 2}, {2880, 1440, 1}};

inline std::string PrintModeName(const PrintMode& mode) {
    return std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes);
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The loaded plug-in and a scratch folder for its charts and print files.
class HalftoneA1Job {
public:
    HalftoneA1Job() {
        EXPECT_TRUE(plugin_.Load(HALFTONE_A1_PATH)) << plugin_.LastError();
        makeEx_ = plugin_.Function<MakePrnFileExFn>("MakePrnFileEx");
        EXPECT_NE(makeEx_, nullptr);
    }

    const ScratchFolder& folder() const { return folder_; }

    // A job over the chart in the given print mode, one dot per chart pixel.
    PRNFILE_INFO Job(const std::filesystem::path& chart, const PrintMode& mode) const {
        PRNFILE_INFO info = ValidJob(chart, prnFile_);
        info.hResolution = mode.hRes;
        info.vResolution = mode.vRes;
        info.expand = 1;
        info.hConversion = 0;
        return info;
    }

    // The number of bytes a writer step puts into a stream.
    template <typename Step>
    static size_t SizeWritten(Step step) {
        char* data = nullptr;
        size_t size = 0;
        FILE* stream = open_memstream(&data, &size);
        EXPECT_EQ(step(stream), kRasterOk);
        std::fclose(stream);
        std::free(data);
        return size;
    }

    int32_t Print(const PRNFILE_INFO& info) const { return makeEx_ ? makeEx_(&info) : -1; }

    // The print file between the job header and the trailer, which the test writes alone.
    std::vector<uint8_t> RasterSection(const PRNFILE_INFO& info) const {
        PRNFILE_INFO alone = info;
        Copy(alone.prnFilePath, folder_ / "framing.prn");
        uint64_t bytes = 0;
        float height = 0, width = 0;
        EXPECT_EQ(EstimatePrnSize(&alone, &bytes, &height, &width), kRasterOk);
        CCreatePrnFile writer;
        writer.SetPageSize(width, height);
        const size_t header = SizeWritten([&](FILE* stream) { return writer.WriteHeader(&alone, stream); });
        const size_t trailer =
            SizeWritten([&](FILE* stream) { return writer.WriteTrailer(&alone, "", stream); });

        const std::vector<uint8_t> file = ReadBytes(prnFile_);
        if (file.size() < header + trailer) return {};
        return std::vector<uint8_t>(file.begin() + static_cast<long>(header),
                                    file.end() - static_cast<long>(trailer));
    }

    // Prints the chart and decodes the eight planes of its first `width` columns.
    devices::DecodedRaster PrintAndDecode(const std::filesystem::path& chart, const PrintMode& mode,
                                             int width) const {
        const PRNFILE_INFO info = Job(chart, mode);
        EXPECT_EQ(Print(info), kRasterOk);
        return devices::decode_raster(RasterSection(info), 8, mode.hRes, mode.vRes, width);
    }

private:
    platform::Module plugin_;
    MakePrnFileExFn makeEx_ = nullptr;
    ScratchFolder folder_;
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

}  // namespace front_test
