// Speed of a whole HalftoneB1, B2 and B3 job on an A4 chart of ten inks, per print mode, on one halftone
// worker and on the default count.
// Chart 0 is the one the program's print road sends (180 ppi, expand v / 180, conversion h / v - 1),
// chart 1 the older dense chart at 720 ppi (see a4_chart_job.h). The print file must not change with
// the worker count.

#include "a4_chart_job.h"

namespace {

const char* const kPlugIns[] = {HALFTONE_B1_PATH, HALFTONE_B2_PATH, HALFTONE_B3_PATH};
// Media 1; 1440 x 720 is the common mode.
constexpr int kModes[][2] = {{720, 720}, {1440, 720}, {1440, 1440}, {720, 1440}, {2880, 1440}};

void BM_HalftoneBJob(benchmark::State& state) {
    const auto* mode = kModes[state.range(1)];
    joblayer_bench::RunA4ChartJob(state, kPlugIns[state.range(0)], {mode[0], mode[1], 1, 10},
                                  joblayer_bench::ChartKind(state.range(2)), state.range(3));
}
BENCHMARK(BM_HalftoneBJob)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}, {0, 1}, {1, 0}})
    ->ArgNames({"b", "mode", "chart", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
