// Speed of the plug-in's whole job, chart TIFF to print file, on an A4 chart for each print mode;
// reports chart pixels per second. Built, not run by ctest.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <vector>

#include "front_test_support.h"
#include "platform/module.h"
#include "result_codes.h"

namespace {

using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

// A4 at 360 dpi: smooth colour gradients across the page, a grey ramp down it.
constexpr uint32_t kWidth = 2977;
constexpr uint32_t kLength = 4210;

void WriteA4Chart(const std::filesystem::path& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) std::abort();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kLength);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 360.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 360.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(3 * kWidth);
    for (uint32_t y = 0; y < kLength; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            row[3 * x] = static_cast<uint8_t>(255 * x / kWidth);
            row[3 * x + 1] = static_cast<uint8_t>(255 * y / kLength);
            row[3 * x + 2] = static_cast<uint8_t>((x + y) / 16);
        }
        if (TIFFWriteScanline(tiff, row.data(), y, 0) != 1) std::abort();
    }
    TIFFClose(tiff);
}

void BM_MakePrnFileEx(benchmark::State& state) {
    static platform::Module plugin;
    static MakePrnFileExFn makeEx = nullptr;
    static front_test::ScratchFolder folder;
    if (makeEx == nullptr) {
        if (!plugin.Load(HALFTONE_A1_PATH)) {
            state.SkipWithError("HalftoneA1 does not load");
            return;
        }
        makeEx = plugin.Function<MakePrnFileExFn>("MakePrnFileEx");
        WriteA4Chart(folder / "a4.tif");
    }
    PRNFILE_INFO info = front_test::ValidJob(folder / "a4.tif", folder / "a4.prn");
    info.hResolution = static_cast<int32_t>(state.range(0));
    info.vResolution = static_cast<int32_t>(state.range(1));
    info.expand = 1;
    info.hConversion = 0;
    for (auto _ : state) {
        if (makeEx(&info) != kRasterOk) {
            state.SkipWithError("MakePrnFileEx failed");
            return;
        }
    }
    state.counters["pixels_per_second"] = benchmark::Counter(static_cast<double>(kWidth) * kLength,
                                                             benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MakePrnFileEx)
    ->Args({720, 720})
    ->Args({1440, 720})
    ->Args({2880, 1440})
    ->ArgNames({"h", "v"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
