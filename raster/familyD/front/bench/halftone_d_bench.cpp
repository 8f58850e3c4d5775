// Speed of a whole HalftoneD1 and HalftoneD2 job on an A4 chart of eight inks at 720 ppi, per print
// mode, on one halftone worker and on the default count, in chart pixels per second.

#include "a4_chart_job.h"

namespace {

const char* const kPlugIns[] = {HALFTONE_D1_PATH, HALFTONE_D2_PATH};
// Media 11 at 1440 x 720 (the common mode), 1440 x 1440 and 2880 x 1440.
constexpr int kModes[][2] = {{1440, 720}, {1440, 1440}, {2880, 1440}};

void BM_HalftoneDJob(benchmark::State& state) {
    const auto* mode = kModes[state.range(1)];
    joblayer_bench::RunA4ChartJob(state, kPlugIns[state.range(0)], {mode[0], mode[1], 11}, state.range(2));
}
BENCHMARK(BM_HalftoneDJob)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {1, 0}})
    ->ArgNames({"d", "mode", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
