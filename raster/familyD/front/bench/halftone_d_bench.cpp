// Speed of a whole HalftoneD1 and HalftoneD2 job on an A4 chart of eight inks, per print mode, on one
// halftone worker and on the default count.
// Chart 0 is the one the program's print road sends (180 ppi, expand v / 180, conversion h / v - 1),
// chart 1 the older dense chart at 720 ppi (see a4_chart_job.h). The print file must not change with
// the worker count.

#include "a4_chart_job.h"

namespace {

const char* const kPlugIns[] = {HALFTONE_D1_PATH, HALFTONE_D2_PATH};
// Media 11 at 1440 x 720 (the common mode), 1440 x 1440 and 2880 x 1440.
constexpr int kModes[][2] = {{1440, 720}, {1440, 1440}, {2880, 1440}};

void BM_HalftoneDJob(benchmark::State& state) {
    const auto* mode = kModes[state.range(1)];
    joblayer_bench::RunA4ChartJob(state, kPlugIns[state.range(0)], {mode[0], mode[1], 11},
                                  joblayer_bench::ChartKind(state.range(2)), state.range(3));
}
BENCHMARK(BM_HalftoneDJob)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}, {1, 0}})
    ->ArgNames({"d", "mode", "chart", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
