// Speed of a whole HalftoneE1 job on an A4 chart of eight inks, per print mode, on one halftone worker
// and on the default count.
// Chart 0 is the one the program's print road sends (180 ppi, expand v / 180, conversion h / v - 1),
// chart 1 the older dense chart at 720 ppi (see a4_chart_job.h). The print file must not change with
// the worker count.

#include <iterator>

#include "a4_chart_job.h"

namespace {

// Media 11 in every print mode of the plug-in's PrintSettings.ini; 1440 x 720 is the common one.
constexpr int kModes[][2] = {{720, 720}, {1440, 720}, {720, 1440}, {1440, 1440}, {2880, 1440}};
constexpr int64_t kMode720x1440 = 2;

void BM_HalftoneE1Job(benchmark::State& state) {
    const auto* mode = kModes[state.range(0)];
    joblayer_bench::RunA4ChartJob(state, HALFTONE_E1_PATH, {mode[0], mode[1], 11},
                                  joblayer_bench::ChartKind(state.range(1)), state.range(2));
}

// Every mode on both charts, but 720 x 1440 on the dense chart only: the print road's record for it
// carries the conversion 720 / 1440 - 1 = -1, which HalftoneE1 refuses (its profile's extraJobChecks),
// and the plug-in's model (Lumino 4900) offers no 720 x 1440 mode for the print road to send.
void JobArgs(benchmark::internal::Benchmark* b) {
    for (int64_t workers : {1, 0}) {
        for (int64_t chart : {0, 1}) {
            for (int64_t mode = 0; mode < int64_t(std::size(kModes)); ++mode) {
                if (mode == kMode720x1440 && chart == int64_t(joblayer_bench::ChartKind::kPrintRoad))
                    continue;
                b->Args({mode, chart, workers});
            }
        }
    }
}
BENCHMARK(BM_HalftoneE1Job)
    ->ArgNames({"mode", "chart", "workers"})
    ->Apply(JobArgs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
