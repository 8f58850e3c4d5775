// Speed of a whole HalftoneA5 job on an A4 chart at 720 ppi, per print mode, in chart pixels per
// second.

#include <benchmark/benchmark.h>

#include "halftone_a5_job.h"
#include "plugin/plugin_shell.h"

namespace {

using joblayer_test::HalftoneA5Job;
using joblayer_test::InkChart;

void BM_MakePrnFileEx(benchmark::State& state) {
    const joblayer_test::PrintMode mode = joblayer_test::kA5Modes[state.range(0)];
    HalftoneA5Job job;
    const auto chart = job.folder() / "a4.tif";
    InkChart a4{.width = 5953, .height = 8419};  // 210 x 297 mm at 720 ppi
    a4.pixel = [](uint32_t x, uint32_t y, int c) { return joblayer_test::InkByte(c, uint8_t((x / 64 + y / 64) * 37)); };
    joblayer_test::WriteInkChart(chart, a4);
    const PRNFILE_INFO info = job.Job(chart, mode);
    for (auto _ : state) {
        if (job.Print(info) != 0) state.SkipWithError("job failed");
    }
    state.counters["pixels/s"] =
        benchmark::Counter(double(a4.width) * a4.height, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MakePrnFileEx)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
