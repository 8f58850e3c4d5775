// Speed of a whole HalftoneA5 (media 15) and HalftoneA6 (media 12) job on an A4 chart of eight inks, per
// print mode, on one halftone worker and on the default count.
// Chart 0 is the one the program's print road sends (180 ppi, expand v / 180, conversion h / v - 1),
// chart 1 the older dense chart at 720 ppi (see a4_chart_job.h). The print file must not change with
// the worker count.

#include "a4_chart_job.h"

namespace {

struct PlugIn {
    const char* path;
    int32_t mediaId;
    int32_t paperCode;
};
const PlugIn kPlugIns[] = {{HALFTONE_A5_PATH, 15, 0}, {HALFTONE_A6_PATH, 12, 1}};
// 1440 x 720 is the common mode.
constexpr int kModes[][2] = {{720, 720}, {1440, 720}, {2880, 1440}};

void BM_HalftoneA5A6Job(benchmark::State& state) {
    const PlugIn& plugIn = kPlugIns[state.range(0)];
    const auto* mode = kModes[state.range(1)];
    joblayer_bench::RunA4ChartJob(state, plugIn.path,
                                  {mode[0], mode[1], plugIn.mediaId, 8, 0, plugIn.paperCode},
                                  joblayer_bench::ChartKind(state.range(2)), state.range(3));
}
BENCHMARK(BM_HalftoneA5A6Job)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}, {1, 0}})
    ->ArgNames({"a", "mode", "chart", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
