// Speed of a whole HalftoneA3 job through the built plug-in, chart TIFF to print file, over the usv
// library: an A4 ramp chart at 720 dpi printed one dot per chart pixel in each print mode. Reports
// chart pixels and print-file bytes per second, on one halftone worker and on the default count; the
// print file must not change with the count. Built, not run by ctest.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "family_a_job.h"
#include "front_test_support.h"
#include "platform/atomic_file.h"
#include "platform/module.h"
#include "result_codes.h"

namespace {

using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

// A4 at 720 dpi: 16 grey patches of 372 columns, 8417 rows.
constexpr int kSteps = 16;
constexpr int kColumns = 372;
constexpr int kRows = 8417;

void BM_HalftoneA3Job(benchmark::State& state) {
    static platform::Module plugin;
    static MakePrnFileExFn makeEx = nullptr;
    static front_test::ScratchFolder folder;
    if (makeEx == nullptr) {
        if (!plugin.Load(HALFTONE_A3_PATH)) {
            state.SkipWithError("HalftoneA3 does not load");
            return;
        }
        makeEx = plugin.Function<MakePrnFileExFn>("MakePrnFileEx");
        front_test::WriteGreyRamp(folder / "a4.tif", kSteps, kColumns, kRows);
    }
    const auto h = static_cast<int32_t>(state.range(0));
    const auto v = static_cast<int32_t>(state.range(1));
    if (state.range(2) == 1) {
        setenv("TRESSELON_HT_WORKERS", "1", 1);
    } else {
        unsetenv("TRESSELON_HT_WORKERS");
    }
    PRNFILE_INFO info = front_test::ValidJob(folder / "a4.tif", folder / "a4.prn");
    info.hResolution = h;
    info.vResolution = v;
    info.expand = 1;
    info.hConversion = 0;
    info.paperCode = 3;
    info.mediaId = h == 2880 ? 25 : 15;
    for (auto _ : state) {
        if (makeEx(&info) != kRasterOk) {
            state.SkipWithError("MakePrnFileEx failed");
            return;
        }
    }
    std::vector<uint8_t> printFile;
    if (platform::ReadWholeFile(folder / "a4.prn", printFile) != 0) {
        state.SkipWithError("print file unreadable");
        return;
    }
    static std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> printFiles;
    const auto [first, isNew] = printFiles.emplace(std::make_pair(h, v), printFile);
    if (!isNew && first->second != printFile) state.SkipWithError("print file differs between worker counts");
    using benchmark::Counter;
    const double chartPixels = double(kSteps) * kColumns * kRows;
    state.counters["chart_pixels"] = Counter(chartPixels, Counter::kIsIterationInvariantRate);
    state.counters["bytes_written"] = Counter(double(printFile.size()), Counter::kIsIterationInvariantRate);
    state.counters["file_bytes"] = Counter(double(printFile.size()));
}
BENCHMARK(BM_HalftoneA3Job)
    ->ArgsProduct({{1440}, {720}, {1, 0}})
    ->ArgsProduct({{1440}, {1440}, {1, 0}})
    ->ArgsProduct({{2880}, {1440}, {1, 0}})
    ->ArgNames({"h", "v", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
