#pragma once
// The built HalftoneA5 loaded as the program loads it, and its print files taken apart: the header
// and trailer as the writer makes them, and the raster section decoded back to dots.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "devices/raster_decoder.h"
#include "joblayer/create_prn.h"
#include "joblayer_test_support.h"
#include "platform/module.h"
#include "temp_folder.h"

namespace joblayer_test {

using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

struct PrintMode {
    int hRes, vRes, bits;
};
inline const PrintMode kA5Modes[] = {{720, 720, 2}, {1440, 720, 2}, {2880, 1440, 1}};

// The raster commands with every carriage return made the absolute position of the line start (the
// start of 0 our jobs use), which the decoder follows.
inline std::vector<uint8_t> CarriageReturnsAsPositions(const std::vector<uint8_t>& raster, int hRes,
                                                       int vRes) {
    devices::RasterCommandReader reader(hRes, vRes);
    std::vector<uint8_t> out;
    size_t at = 0;
    while (at < raster.size()) {
        size_t used = 0;
        devices::RasterBlock block;
        const auto result = reader.Read(raster.data() + at, raster.size() - at, &used, &block);
        if (result == devices::RasterCommandReader::Result::kUnknown && raster[at] == 0x0D) {
            const uint8_t position[] = {0x1B, '(', '$', 4, 0, 0, 0, 0, 0};
            out.insert(out.end(), std::begin(position), std::end(position));
            ++at;
            continue;
        }
        if (result != devices::RasterCommandReader::Result::kCommand &&
            result != devices::RasterCommandReader::Result::kBlock) {
            out.insert(out.end(), raster.begin() + static_cast<long>(at), raster.end());
            break;
        }
        out.insert(out.end(), raster.begin() + static_cast<long>(at),
                   raster.begin() + static_cast<long>(at + used));
        at += used;
    }
    return out;
}

class HalftoneA5Job {
public:
    HalftoneA5Job() {
        EXPECT_TRUE(plugin_.Load(HALFTONE_A5_PATH)) << plugin_.LastError();
        makeEx_ = plugin_.Function<MakePrnFileExFn>("MakePrnFileEx");
        EXPECT_NE(makeEx_, nullptr);
    }
    const std::filesystem::path& folder() const { return folder_.path(); }
    std::filesystem::path printFile() const { return folder_.path() / "chart.prn"; }
    PRNFILE_INFO Job(const std::filesystem::path& chart, const PrintMode& mode, int blackInk = 0) const {
        PRNFILE_INFO info = A5Job(chart, printFile(), mode.hRes, mode.vRes);
        info.blackInk = blackInk;
        return info;
    }
    int32_t Print(const PRNFILE_INFO& info) const { return makeEx_ ? makeEx_(&info) : -1; }
    bool exportsOnly(const char* name) const { return plugin_.Function<MakePrnFileExFn>(name) != nullptr; }

private:
    platform::Module plugin_;
    MakePrnFileExFn makeEx_ = nullptr;
    platform::test_support::TempFolder folder_;
};

}  // namespace joblayer_test
