// Speed of a whole HalftoneD1 job on an A4 chart of eight inks at 720 ppi, per print mode, in chart
// pixels per second.

#include "a4_chart_job.h"

namespace {

// Media 11 at 1440 x 720, 1440 x 1440 and 2880 x 1440.
constexpr int kModes[][2] = {{1440, 720}, {1440, 1440}, {2880, 1440}};

void BM_HalftoneD1Job(benchmark::State& state) {
    const auto* mode = kModes[state.range(0)];
    joblayer_bench::RunA4ChartJob(state, HALFTONE_D1_PATH, mode[0], mode[1], 11);
}
BENCHMARK(BM_HalftoneD1Job)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
