// Speed of the plug-in's whole job, chart TIFF to print file, for each print mode of the model. The job is
// the one the main program sends: an A4 chart at 180 dpi, expanded by v / 180 with the horizontal
// conversion h / v - 1. Reports chart pixels, printed dot positions and print-file bytes per second,
// on one halftone worker and on the default count; the print file must not change with the count.
// Built, not run by ctest.

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "front_test_support.h"
#include "halftone_workers_setting.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "result_codes.h"

namespace {

using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

// A4 at the chart resolution of 180 dpi.
constexpr int kChartDpi = 180;
constexpr uint32_t kWidth = 1488;
constexpr uint32_t kLength = 2104;
// Patches of about 7 mm with white gaps between them, as a measuring chart lays them out.
constexpr uint32_t kPatch = 50;
constexpr uint32_t kGap = 4;
constexpr uint32_t kMargin = 36;

// The colour of the patch in grid cell (column, row): the cells step through a 5 x 5 x 5 grid of RGB
// values, so the page carries every mixture of the inks from paper white to full coverage.
void PatchColour(uint32_t column, uint32_t row, uint8_t* rgb) {
    constexpr uint8_t kLevels[5] = {0, 64, 128, 192, 255};
    const uint32_t cell = row * ((kWidth - 2 * kMargin) / (kPatch + kGap) + 1) + column;
    rgb[0] = kLevels[cell % 5];
    rgb[1] = kLevels[cell / 5 % 5];
    rgb[2] = kLevels[cell / 25 % 5];
}

void WriteA4Chart(const std::filesystem::path& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) std::abort();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kLength);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(kChartDpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(kChartDpi));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(3 * kWidth);
    for (uint32_t y = 0; y < kLength; ++y) {
        std::fill(row.begin(), row.end(), 255);
        const bool inPatchRow =
            y >= kMargin && y < kLength - kMargin && (y - kMargin) % (kPatch + kGap) < kPatch;
        for (uint32_t x = kMargin; inPatchRow && x < kWidth - kMargin; ++x) {
            if ((x - kMargin) % (kPatch + kGap) >= kPatch) continue;
            PatchColour((x - kMargin) / (kPatch + kGap), (y - kMargin) / (kPatch + kGap), &row[3 * x]);
        }
        if (TIFFWriteScanline(tiff, row.data(), y, 0) != 1) std::abort();
    }
    TIFFClose(tiff);
}

void BM_MakePrnFileEx(benchmark::State& state) {
    static platform::Module plugin;
    static MakePrnFileExFn makeEx = nullptr;
    static front_test::ScratchFolder folder;
    // The print file records the job's time: a clock that stands still lets the file of each worker
    // count be compared whole.
    static platform::TestClock clock;
    if (makeEx == nullptr) {
        platform::SetClock(&clock);
        if (!plugin.Load(HALFTONE_A1_PATH)) {
            state.SkipWithError("HalftoneA1 does not load");
            return;
        }
        makeEx = plugin.Function<MakePrnFileExFn>("MakePrnFileEx");
        WriteA4Chart(folder / "a4.tif");
    }
    const auto h = static_cast<int32_t>(state.range(0));
    const auto v = static_cast<int32_t>(state.range(1));
    engine_bench::SetHalftoneWorkers(state.range(2));
    PRNFILE_INFO info = front_test::ValidJob(folder / "a4.tif", folder / "a4.prn");
    info.hResolution = h;
    info.vResolution = v;
    info.expand = v / kChartDpi;
    info.hConversion = h / v - 1;
    for (auto _ : state) {
        if (makeEx(&info) != kRasterOk) {
            state.SkipWithError("MakePrnFileEx failed");
            return;
        }
    }
    const double chartPixels = double(kWidth) * kLength;
    const double dotPositions = chartPixels * (h / kChartDpi) * (v / kChartDpi);
    const auto bytes = static_cast<double>(std::filesystem::file_size(folder / "a4.prn"));
    static std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> printFiles;
    std::vector<uint8_t> printFile;
    if (platform::ReadWholeFile(folder / "a4.prn", printFile) != 0) {
        state.SkipWithError("print file unreadable");
        return;
    }
    const auto [first, isNew] = printFiles.emplace(std::make_pair(h, v), printFile);
    if (!isNew && first->second != printFile) state.SkipWithError("print file differs between worker counts");
    using benchmark::Counter;
    state.counters["chart_pixels"] = Counter(chartPixels, Counter::kIsIterationInvariantRate);
    state.counters["dot_positions"] = Counter(dotPositions, Counter::kIsIterationInvariantRate);
    state.counters["bytes_written"] = Counter(bytes, Counter::kIsIterationInvariantRate);
    state.counters["file_bytes"] = Counter(bytes);
}
// The print modes of the model that prints with this plug-in.
BENCHMARK(BM_MakePrnFileEx)
    ->ArgsProduct({{720}, {720}, {1, 0}})
    ->ArgsProduct({{1440}, {720}, {1, 0}})
    ->ArgsProduct({{2880}, {1440}, {1, 0}})
    ->ArgNames({"h", "v", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
