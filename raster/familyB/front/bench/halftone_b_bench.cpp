// Speed of a whole HalftoneB1, B2 and B3 job on an A4 chart of ten inks at 720 ppi, per print mode, on
// one halftone worker and on the default count, in chart pixels per second.

#include "a4_chart_job.h"

namespace {

const char* const kPlugIns[] = {HALFTONE_B1_PATH, HALFTONE_B2_PATH, HALFTONE_B3_PATH};
// Media 1; 1440 x 720 is the common mode.
constexpr int kModes[][2] = {{720, 720}, {1440, 720}, {1440, 1440}, {720, 1440}, {2880, 1440}};

void BM_HalftoneBJob(benchmark::State& state) {
    const auto* mode = kModes[state.range(1)];
    joblayer_bench::RunA4ChartJob(state, kPlugIns[state.range(0)], {mode[0], mode[1], 1, 10}, state.range(2));
}
BENCHMARK(BM_HalftoneBJob)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}, {1, 0}})
    ->ArgNames({"b", "mode", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
