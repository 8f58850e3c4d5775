// Speed of a whole HalftoneA2, A3 and A4 job through the built plug-in, chart TIFF to print file (A3
// and A4 over the usv library): an A4 ramp chart at 720 dpi printed one dot per chart pixel in each
// print mode. Reports chart pixels and print-file bytes per second, on one halftone worker and on the
// default count; the print file must not change with the count. Built, not run by ctest.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "family_a_job.h"
#include "front_test_support.h"
#include "halftone_workers_setting.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "result_codes.h"

namespace {

using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

// A4 at 720 dpi: 16 grey patches of 372 columns, 8417 rows.
constexpr int kSteps = 16;
constexpr int kColumns = 372;
constexpr int kRows = 8417;

struct PlugIn {
    const char* path;
    int32_t paperCode;
    int32_t mediaId;      // at 720 and 1440 dpi down the page
    int32_t mediaId2880;  // at 2880 x 1440
};
const PlugIn kPlugIns[] = {
    {HALFTONE_A2_PATH, 0, 2, 2}, {HALFTONE_A3_PATH, 3, 15, 25}, {HALFTONE_A4_PATH, 3, 15, 25}};

// args: plug-in (A2, A3, A4), h, v, workers (0: the default count).
void BM_HalftoneAJob(benchmark::State& state) {
    static platform::Module plugins[std::size(kPlugIns)];
    static MakePrnFileExFn makeEx[std::size(kPlugIns)] = {};
    static front_test::ScratchFolder folder;
    // The print file records the job's time: a clock that stands still lets the file of each worker
    // count be compared whole.
    static platform::TestClock clock;
    const auto which = static_cast<size_t>(state.range(0));
    if (makeEx[which] == nullptr) {
        platform::SetClock(&clock);
        if (!plugins[which].Load(kPlugIns[which].path)) {
            state.SkipWithError("the plug-in does not load");
            return;
        }
        makeEx[which] = plugins[which].Function<MakePrnFileExFn>("MakePrnFileEx");
        if (!std::filesystem::exists(folder / "a4.tif")) {
            front_test::WriteGreyRamp(folder / "a4.tif", kSteps, kColumns, kRows);
        }
    }
    const auto h = static_cast<int32_t>(state.range(1));
    const auto v = static_cast<int32_t>(state.range(2));
    engine_bench::SetHalftoneWorkers(state.range(3));
    PRNFILE_INFO info = front_test::ValidJob(folder / "a4.tif", folder / "a4.prn");
    info.hResolution = h;
    info.vResolution = v;
    info.expand = 1;
    info.hConversion = 0;
    info.paperCode = kPlugIns[which].paperCode;
    info.mediaId = h == 2880 ? kPlugIns[which].mediaId2880 : kPlugIns[which].mediaId;
    for (auto _ : state) {
        if (makeEx[which](&info) != kRasterOk) {
            state.SkipWithError("MakePrnFileEx failed");
            return;
        }
    }
    std::vector<uint8_t> printFile;
    if (platform::ReadWholeFile(folder / "a4.prn", printFile) != 0) {
        state.SkipWithError("print file unreadable");
        return;
    }
    static std::map<std::tuple<size_t, int32_t, int32_t>, std::vector<uint8_t>> printFiles;
    const auto [first, isNew] = printFiles.emplace(std::make_tuple(which, h, v), printFile);
    if (!isNew && first->second != printFile) state.SkipWithError("print file differs between worker counts");
    using benchmark::Counter;
    const double chartPixels = double(kSteps) * kColumns * kRows;
    state.counters["chart_pixels"] = Counter(chartPixels, Counter::kIsIterationInvariantRate);
    state.counters["bytes_written"] = Counter(double(printFile.size()), Counter::kIsIterationInvariantRate);
    state.counters["file_bytes"] = Counter(double(printFile.size()));
}
BENCHMARK(BM_HalftoneAJob)
    ->ArgsProduct({{0, 1, 2}, {1440}, {720}, {1, 0}})
    ->ArgsProduct({{0, 1, 2}, {1440}, {1440}, {1, 0}})
    ->ArgsProduct({{0, 1, 2}, {2880}, {1440}, {1, 0}})
    ->ArgNames({"a", "h", "v", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
