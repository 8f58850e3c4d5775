// Speed of a whole HalftoneE1 job on an A4 chart of eight inks at 720 ppi, per print mode, on one
// halftone worker and on the default count, in chart pixels per second.

#include "a4_chart_job.h"

namespace {

// Media 11 in every print mode of the plug-in's PrintSettings.ini; 1440 x 720 is the common one.
constexpr int kModes[][2] = {{720, 720}, {1440, 720}, {720, 1440}, {1440, 1440}, {2880, 1440}};

void BM_HalftoneE1Job(benchmark::State& state) {
    const auto* mode = kModes[state.range(0)];
    joblayer_bench::RunA4ChartJob(state, HALFTONE_E1_PATH, {mode[0], mode[1], 11}, state.range(1));
}
BENCHMARK(BM_HalftoneE1Job)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})
    ->ArgNames({"mode", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
