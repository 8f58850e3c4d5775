#pragma once
// Fixtures of the job-layer tests: eight-ink chart TIFFs made with libtiff, a valid HalftoneA5 job
// record, and files written whole.

#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/prnfile_info.h"
#include "front_test_support.h"
#include "platform/module.h"

namespace joblayer_test {

// The chart byte of an ink amount: the first four channels carry the amount, the extra four its
// complement (the 8-to-8 modifier turns both into amounts for the engine).
inline uint8_t InkByte(int channel, uint8_t amount) {
    return channel < 4 ? amount : static_cast<uint8_t>(255 - amount);
}

struct InkChart {
    uint32_t width = 8;
    uint32_t height = 4;
    float xResolution = 720;
    float yResolution = 720;
    uint16_t samples = 8;
    bool withYResolution = true;
    // The byte of channel c of pixel (x, y).
    std::function<uint8_t(uint32_t x, uint32_t y, int c)> pixel = [](uint32_t, uint32_t, int c) {
        return InkByte(c, 0);
    };
};

inline void WriteInkChart(const std::filesystem::path& path, const InkChart& chart) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) throw std::runtime_error("cannot write " + path.string());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, chart.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, chart.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, chart.samples);
    if (chart.samples > 4) {
        std::vector<uint16_t> extra(chart.samples - 4u, EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(extra.size()), extra.data());
    }
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, chart.xResolution);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, chart.yResolution);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    std::vector<uint8_t> row(size_t(chart.width) * chart.samples);
    for (uint32_t y = 0; y < chart.height; ++y) {
        for (uint32_t x = 0; x < chart.width; ++x)
            for (int c = 0; c < chart.samples; ++c) row[size_t(x) * chart.samples + c] = chart.pixel(x, y, c);
        TIFFWriteScanline(tiff, row.data(), y, 0);
    }
    TIFFClose(tiff);
    // libtiff writes both resolutions or neither; the missing one is renamed to a private tag.
    if (!chart.withYResolution) front_test::RenameTag(path, TIFFTAG_YRESOLUTION, TIFFTAG_YPOSITION);
}

template <size_t N>
void CopyPath(char (&field)[N], const std::filesystem::path& path) {
    std::memset(field, 0, N);
    std::strncpy(field, path.c_str(), N - 1);
}

inline PRNFILE_INFO A5Job(const std::filesystem::path& chart, const std::filesystem::path& prnFile,
                          int hRes = 720, int vRes = 720) {
    PRNFILE_INFO info{};
    CopyPath(info.inputPath, chart);
    CopyPath(info.prnFilePath, prnFile);
    info.hResolution = hRes;
    info.vResolution = vRes;
    info.mediaId = 15;
    info.version = 0x220;
    return info;
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

using PluginEntry = int32_t (*)(const PRNFILE_INFO*);

// A copy of the plug-in in a folder of its own, so its resources can be changed: the module and,
// beside it, the folder named like it with the shipped resources.
class PluginCopy {
public:
    PluginCopy(const std::filesystem::path& folder, const std::filesystem::path& plugin,
               const std::filesystem::path& shippedResources)
        : module_(folder / plugin.filename()), resources_(folder / plugin.stem() / "Resources") {
        std::filesystem::copy_file(plugin, module_);
        std::filesystem::create_directories(resources_.parent_path());
        std::filesystem::copy(shippedResources, resources_, std::filesystem::copy_options::recursive);
    }
    const std::filesystem::path& resources() const { return resources_; }
    // Loads the copy; null when it cannot.
    PluginEntry Load() {
        if (!plugin_.Load(module_.c_str())) return nullptr;
        return plugin_.Function<PluginEntry>("MakePrnFileEx");
    }
    std::string LastError() const { return plugin_.LastError(); }

private:
    std::filesystem::path module_;
    std::filesystem::path resources_;
    platform::Module plugin_;
};

}  // namespace joblayer_test
