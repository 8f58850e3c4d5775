#pragma once
// Prints charts through a built family-A plug-in as the program does and cuts the raster section out
// of the print file: the header and trailer are written alone by the model's writer and measured.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "family_a_model.h"
#include "front_test_support.h"
#include "platform/module.h"
#include "prn_size.h"
#include "result_codes.h"

namespace front_test {

class FamilyAJob {
public:
    FamilyAJob(const char* pluginPath, const FamilyAModel& model) : model_(model) {
        EXPECT_TRUE(plugin_.Load(pluginPath)) << plugin_.LastError();
        makeEx_ = plugin_.Function<int32_t (*)(const PRNFILE_INFO*)>("MakePrnFileEx");
        EXPECT_NE(makeEx_, nullptr);
    }

    const ScratchFolder& folder() const { return folder_; }
    const std::filesystem::path& prnFile() const { return prnFile_; }

    // A job over the chart at the resolutions, one dot per chart pixel.
    PRNFILE_INFO Job(const std::filesystem::path& chart, int32_t hRes, int32_t vRes) const {
        PRNFILE_INFO info = ValidJob(chart, prnFile_);
        info.hResolution = hRes;
        info.vResolution = vRes;
        info.expand = 1;
        info.hConversion = 0;
        return info;
    }

    int32_t Print(const PRNFILE_INFO& info) const { return makeEx_ ? makeEx_(&info) : -1; }

    // The print file between the job header and the trailer.
    std::vector<uint8_t> RasterSection(const PRNFILE_INFO& info) const {
        PRNFILE_INFO alone = info;
        const std::filesystem::path framing = folder_ / "framing.prn";
        Copy(alone.prnFilePath, framing);
        uint64_t bytes = 0;
        float height = 0, width = 0;
        EXPECT_EQ(EstimatePrnSize(&alone, &bytes, &height, &width), kRasterOk);
        auto writer = model_.makeWriter();
        if (model_.estimatePageSize) writer->SetPageSize(width, height);
        EXPECT_EQ(WriteWhole(framing, [&](FILE* f) { return writer->WriteHeader(&alone, f); }), kRasterOk);
        const size_t header = std::filesystem::file_size(framing);
        std::filesystem::remove(framing);
        EXPECT_EQ(WriteWhole(framing, [&](FILE* f) { return writer->WriteTrailer(&alone, "", f); }), kRasterOk);
        const size_t trailer = std::filesystem::file_size(framing);
        const std::string file = ReadFile(prnFile_);
        if (file.size() < header + trailer) return {};
        return std::vector<uint8_t>(file.begin() + static_cast<long>(header), file.end() - static_cast<long>(trailer));
    }

private:
    const FamilyAModel& model_;
    platform::Module plugin_;
    int32_t (*makeEx_)(const PRNFILE_INFO*) = nullptr;
    ScratchFolder folder_;
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

// An 8-bit RGB chart of 720 dpi: `steps` grey patches of `columns` pixels from white to black, `rows`
// high.
void WriteGreyRamp(const std::filesystem::path& path, int steps, int columns, int rows);

// The ink of each patch of a decoded picture of eight channels: every dot's volume at the density of its
// ink, light inks at their share, so that a darker patch carries more whichever inks make it.
std::vector<double> PatchCoverage(const std::map<int, std::vector<std::vector<uint8_t>>>& picture, int steps,
                                  int columns, int bits);

// What a bundled model file offers: its paper codes and every media with its print modes.
struct ModelChoice {
    int32_t mediaId, hRes, vRes;
};
struct ModelChoices {
    std::vector<int32_t> paperCodes;
    std::vector<ModelChoice> modes;
};
ModelChoices ReadModelChoices(const std::filesystem::path& modelFile);

}  // namespace front_test
