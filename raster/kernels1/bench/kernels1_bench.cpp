// Speed of the method-1 band kernels on a full-width two-line band of a 24-inch line: every group
// in halftone modes 1 and 3 on one worker and on the default worker count, then on one worker the
// input stage, one plane's screening and each diffusion routine alone. A plain scalar four-level
// Floyd-Steinberg over one plane gives each run its own yardstick. Built, not run by ctest.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/ht_workers.h"
#include "group_cases.h"
#include "kernels1/ht1_blocks.h"
#include "prepared_band.h"
#include "reference_floyd_steinberg.h"
#include "test_state.h"

namespace {

using kernels1_bench::Image;
using kernels1_bench::LineDots;
using kernels1_bench::Prepared;
using kernels1_test::BandInput;
using kernels1_test::GroupCase;
using kernels1_test::TestState;

int32_t LineDots(const GroupCase& g) {
    return LineDots(g.ratio, g.bits);
}

TestState MakeState(const GroupCase& g, int32_t mode) {
    TestState t(LineDots(g), g.ratio, g.bits, mode, g.inks);
    t.SetGradientGrid();
    return t;
}

// args: group index, halftone mode, workers (0: the default count).
void Group(benchmark::State& st) {
    const GroupCase& g = kernels1_test::kGroupCases[st.range(0)];
    const auto mode = static_cast<int32_t>(st.range(1));
    const int32_t workers = st.range(2) == 0 ? HtWorkerCount() : static_cast<int32_t>(st.range(2));
    if (std::find(g.modes.begin(), g.modes.end(), mode) == g.modes.end()) {
        st.SkipWithError("mode not admitted");
        return;
    }
    const int32_t width = LineDots(g);
    TestState t = MakeState(g, mode);
    if (workers > 1) t.SetWorkers(workers);
    const BandInput in = Image(width);
    int32_t line = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(t.Run(g.root, line, in, 0, width, 0, 2));
        line += 2;
    }
    const double pixels = static_cast<double>(st.iterations()) * width * 2;
    st.SetLabel(g.name + " workers " + std::to_string(workers));
    st.counters["band px/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsRate);
    st.counters["plane px/s/worker"] =
        benchmark::Counter(pixels * g.inks / std::min(workers, g.inks), benchmark::Counter::kIsRate);
}

void GroupArgs(benchmark::internal::Benchmark* b) {
    for (int64_t g = 0; g < static_cast<int64_t>(std::size(kernels1_test::kGroupCases)); ++g) {
        for (int64_t mode : kernels1_test::kGroupCases[g].modes) {
            for (int64_t workers : {1, 0}) b->Args({g, mode, workers});
        }
    }
}

void Rate(benchmark::State& st, int32_t width) {
    st.counters["px/s"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * width * 2, benchmark::Counter::kIsRate);
}

void InputStage(benchmark::State& st) {
    const auto inks = static_cast<int32_t>(st.range(0));
    Prepared band(24 * 720, kRatioEqual, 2, inks);
    for (auto _ : st) benchmark::DoNotOptimize(band.Convert());
    Rate(st, 24 * 720);
}

void ScreenPlane(benchmark::State& st) {
    const auto bits = static_cast<int32_t>(st.range(0));
    Prepared band(24 * 720, kRatioEqual, bits, 8);
    const kernels1::Ht1PlaneArgs args = band.Plane(0);
    for (auto _ : st) {
        if (bits == 1) {
            kernels1::Ht1ScreenPlane1Bit(band.t.state(), args);
        } else {
            kernels1::Ht1ScreenPlane2Bit(band.t.state(), args);
        }
    }
    Rate(st, 24 * 720);
}

// Each diffusion routine on the first diffused plane of a group that runs it, over the step words
// that group's input stage makes.
using TwoBitRoutine = void (*)(Ht1State*, const kernels1::Ht1PlaneArgs&, int32_t*, int32_t*,
                               kernels1::Ht1Noise);
void Diffuse2Bit4x1(Ht1State* s, const kernels1::Ht1PlaneArgs& plane, int32_t* medium, int32_t* small,
                    kernels1::Ht1Noise noise) {
    kernels1::Ht1Diffuse2Bit4x1(s, plane, medium, small, noise);
}
struct Routine {
    const char* name;
    TwoBitRoutine twoBit;  // null: the one-bit routine
    Ht1RatioMode ratio;
    int32_t inks;
};
const Routine kRoutines[] = {
    {"Ht1DiffusePlane2Bit", kernels1::Ht1DiffusePlane2Bit, kRatioEqual, 4},
    {"Ht1DiffusePlane2Bit8", kernels1::Ht1DiffusePlane2Bit8, kRatioEqual, 8},
    {"Ht1Diffuse1Bit2x1", nullptr, kRatioHDouble, 8},
    {"Ht1Diffuse2Bit2x1", kernels1::Ht1Diffuse2Bit2x1, kRatioHDouble, 8},
    {"Ht1Diffuse2Bit2x1Ink4", kernels1::Ht1Diffuse2Bit2x1Ink4, kRatioHDouble, 4},
    {"Ht1Diffuse2Bit1x2", kernels1::Ht1Diffuse2Bit1x2, kRatioVDouble, 8},
    {"Ht1Diffuse2Bit4x1", Diffuse2Bit4x1, kRatioHQuad, 8},
};

// args: index into kRoutines.
void DiffusePlane(benchmark::State& st) {
    const Routine& r = kRoutines[st.range(0)];
    const int32_t bits = r.twoBit ? 2 : 1;
    const int32_t width = LineDots(r.ratio, bits);
    Prepared band(width, r.ratio, bits, r.inks);
    Ht1State* s = band.t.state();
    const int32_t k = r.inks == 4 ? 0 : 4;
    const kernels1::Ht1PlaneArgs args = band.Plane(k);
    for (auto _ : st) {
        if (r.twoBit) {
            r.twoBit(s, args, s->errorRowB[k], s->errorRowA[k], kernels1::Ht1Noise::kWordWhenEmpty);
        } else {
            kernels1::Ht1Diffuse1Bit2x1(s, args, s->errorRowA[k]);
        }
    }
    st.SetLabel(r.name);
    Rate(st, width);
}

BENCHMARK(Group)
    ->ArgNames({"group", "mode", "workers"})
    ->Apply(GroupArgs)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(InputStage)->ArgName("inks")->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScreenPlane)->ArgName("bits")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(DiffusePlane)
    ->ArgName("routine")
    ->DenseRange(0, static_cast<int64_t>(std::size(kRoutines)) - 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(kernels2_bench::ReferenceFloydSteinberg)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
