// Speed of a whole HalftoneD1 job on an A4 chart of eight inks at 720 ppi, per print mode, in chart
// pixels per second.

#include <benchmark/benchmark.h>

#include "joblayer_test_support.h"
#include "platform/module.h"
#include "temp_folder.h"

namespace {

using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);
// Media 11 at 1440 x 720, 1440 x 1440 and 2880 x 1440.
constexpr int kModes[][2] = {{1440, 720}, {1440, 1440}, {2880, 1440}};

void BM_HalftoneD1Job(benchmark::State& state) {
    platform::Module plugin;
    if (!plugin.Load(HALFTONE_D1_PATH)) {
        state.SkipWithError("HalftoneD1 does not load");
        return;
    }
    const auto makeEx = plugin.Function<MakePrnFileExFn>("MakePrnFileEx");
    platform::test_support::TempFolder folder;
    const auto chart = folder.path() / "a4.tif";
    joblayer_test::InkChart a4{.width = 5953, .height = 8419};  // 210 x 297 mm at 720 ppi
    a4.pixel = [](uint32_t x, uint32_t y, int c) { return uint8_t((x / 64 + y / 64 + c) * 37); };
    joblayer_test::WriteInkChart(chart, a4);
    const auto* mode = kModes[state.range(0)];
    PRNFILE_INFO info = joblayer_test::A5Job(chart, folder.path() / "a4.prn", mode[0], mode[1]);
    info.mediaId = 11;
    info.expand = 1;
    for (auto _ : state) {
        if (makeEx(&info) != 0) state.SkipWithError("job failed");
    }
    state.counters["pixels/s"] =
        benchmark::Counter(double(a4.width) * a4.height, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HalftoneD1Job)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
