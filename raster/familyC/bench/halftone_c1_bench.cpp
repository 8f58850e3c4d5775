// Speed of the family-C method-1 band drivers on a full-width two-line band of a 24-inch line (mode 1
// with the sub-mode 0 slots diffused, the one-bit 1:1 drivers in mode 3; one worker and the default
// count), of each diffusion kernel alone, and of a whole HalftoneC1 job on an A4 chart in each
// resolution (the print file must not change with the worker count). Built, not run by ctest.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "a4_chart_job.h"
#include "c1_drivers.h"
#include "engine/ht_workers.h"
#include "prepared_band.h"

namespace {

using kernels1_bench::LineDots;
using kernels1_bench::Prepared;
using kernels1_test::TestState;

constexpr int32_t kSubModeZeroSlots[8] = {0, 1, 0, 0, 1, 1, 1, 0};

void Rate(benchmark::State& st, int32_t width) {
    st.counters["px/s"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * width * 2, benchmark::Counter::kIsRate);
}

// args: driver index, workers (0: the default count).
void Driver(benchmark::State& st) {
    const familyC::Driver& d = familyC::kDrivers[st.range(0)];
    const int32_t workers = st.range(1) == 0 ? HtWorkerCount() : static_cast<int32_t>(st.range(1));
    const int32_t width = LineDots(d.ratio, d.bits);
    TestState t(width, d.ratio, d.bits, d.diffuses ? 1 : 3, d.inks);
    std::copy(kSubModeZeroSlots, kSubModeZeroSlots + 8, t.state()->inkAltFlags);
    t.SetGradientGrid();
    if (workers > 1) t.SetWorkers(workers);
    const kernels1_test::BandInput in = kernels1_bench::Image(width);
    int32_t line = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(t.Run(d.root, line, in, 0, width, 0, 2));
        line += 2;
    }
    st.SetLabel(d.name + " workers " + std::to_string(workers));
    Rate(st, width);
}

void DriverArgs(benchmark::internal::Benchmark* b) {
    for (int64_t i = 0; i < static_cast<int64_t>(std::size(familyC::kDrivers)); ++i) {
        for (int64_t workers : {1, 0}) b->Args({i, workers});
    }
}

// The diffusion kernels, each on the first plane its driver diffuses.
struct KernelCase {
    const char* name;
    Ht1RatioMode ratio;
    int32_t bits;
    int32_t inks;
    void (*run)(Ht1State* s, const kernels1::Ht1PlaneArgs& args, int32_t k);
};
const KernelCase kKernels[] = {
    {"Ht1Kernel1Bit2x1", kRatioHDouble, 1, 8,
     [](Ht1State* s, const kernels1::Ht1PlaneArgs& a, int32_t k) {
         familyC::Ht1Kernel1Bit2x1(s, a, s->errorRowA[k]);
     }},
    {"Ht1Kernel2Bit2x1Ink4", kRatioHDouble, 2, 4,
     [](Ht1State* s, const kernels1::Ht1PlaneArgs& a, int32_t k) {
         familyC::Ht1Kernel2Bit2x1Ink4(s, a, s->errorRowB[k], s->errorRowA[k]);
     }},
    {"Ht1Kernel2Bit2x1Ink8", kRatioHDouble, 2, 8,
     [](Ht1State* s, const kernels1::Ht1PlaneArgs& a, int32_t k) {
         familyC::Ht1Kernel2Bit2x1Ink8(s, a, s->errorRowB[k], s->errorRowA[k]);
     }},
    {"Ht1Kernel2Bit1x1Ink4", kRatioEqual, 2, 4,
     [](Ht1State* s, const kernels1::Ht1PlaneArgs& a, int32_t k) {
         familyC::Ht1Kernel2Bit1x1Ink4(s, a, s->errorRowB[k], s->errorRowA[k]);
     }},
    {"Ht1Kernel2Bit1x1Ink8", kRatioEqual, 2, 8,
     [](Ht1State* s, const kernels1::Ht1PlaneArgs& a, int32_t k) {
         familyC::Ht1Kernel2Bit1x1Ink8(s, a, s->errorRowB[k], s->errorRowA[k]);
     }},
    {"Ht1Kernel2Bit1x2", kRatioVDouble, 2, 8,
     [](Ht1State* s, const kernels1::Ht1PlaneArgs& a, int32_t k) {
         familyC::Ht1Kernel2Bit1x2(s, a, s->errorRowB[k], s->errorRowA[k]);
     }},
    {"Ht1Kernel2Bit4x1", kRatioHQuad, 2, 8,
     [](Ht1State* s, const kernels1::Ht1PlaneArgs& a, int32_t k) {
         familyC::Ht1Kernel2Bit4x1(s, a, s->errorRowB[k], s->errorRowA[k]);
     }},
};

void Kernel(benchmark::State& st) {
    const KernelCase& c = kKernels[st.range(0)];
    const int32_t width = LineDots(c.ratio, c.bits);
    Prepared band(width, c.ratio, c.bits, c.inks);
    Ht1State* s = band.t.state();
    const int32_t k = c.inks == 4 ? 0 : 4;
    const kernels1::Ht1PlaneArgs args = band.Plane(k);
    for (auto _ : st) c.run(s, args, k);
    st.SetLabel(c.name);
    Rate(st, width);
}

// A whole job on an A4 chart of eight inks, media 137 (screened at 720 x 720, diffused at 1440 x 720 and
// 2880 x 1440). args: mode, chart (0: the chart the program's print road sends, at 180 ppi with expand
// v / 180 and conversion h / v - 1; 1: the older dense chart at 720 ppi; see a4_chart_job.h), workers
// (0: the default count).
void Job(benchmark::State& st) {
    constexpr int kModes[][2] = {{720, 720}, {1440, 720}, {2880, 1440}};
    const auto* mode = kModes[st.range(0)];
    joblayer_bench::RunA4ChartJob(st, HALFTONE_C1_PATH, {mode[0], mode[1], 137, 8, kPrnFlagModeRow1, 1},
                                  joblayer_bench::ChartKind(st.range(1)), st.range(2));
}

BENCHMARK(Driver)
    ->ArgNames({"driver", "workers"})
    ->Apply(DriverArgs)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(Kernel)
    ->ArgName("kernel")
    ->DenseRange(0, static_cast<int64_t>(std::size(kKernels)) - 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Job)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1, 0}})
    ->ArgNames({"mode", "chart", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
