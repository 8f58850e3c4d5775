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
