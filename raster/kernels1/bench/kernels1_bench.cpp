// Speed of each eight-ink band kernel on a full-width two-line band of a 24-inch line, with the
// diffused planes (halftone mode 1) and with every plane screened (mode 3).

#include <benchmark/benchmark.h>

#include "kernels1/ht1_groups.h"
#include "test_state.h"

namespace {

using kernels1_test::BandInput;
using kernels1_test::BandRoot;
using kernels1_test::TestState;

// A photographic-like band: smooth ramps with fine texture, so that uniform and detailed steps mix.
BandInput Image(int32_t width) {
    BandInput in;
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t x = 0; x < width; ++x) {
            const auto r = static_cast<uint8_t>(x * 255 / width);
            const auto g = static_cast<uint8_t>(128 + ((x * 7 + l * 3) % 61) - 30);
            const auto b = static_cast<uint8_t>(255 - (x / 97) % 256);
            in.colour[l].insert(in.colour[l].end(), {r, g, b});
            in.tags[l].push_back(x % 512 < 400 ? 85 : 0);
        }
    }
    return in;
}

void RunGroup(benchmark::State& st, BandRoot root, Ht1RatioMode ratio, int32_t bits, int32_t width) {
    const auto mode = static_cast<int32_t>(st.range(0));
    TestState t(width, ratio, bits, mode);
    t.SetGradientGrid();
    const BandInput in = Image(width);
    int32_t line = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(t.Run(root, line, in, 0, width, 0, 2));
        line += 2;
    }
    st.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * width * 2, benchmark::Counter::kIsRate);
}

// 720 x 720, two bits; 24 inches: 17280 dots a line.
void TwoBitEqual(benchmark::State& st) {
    RunGroup(st, kernels1::Ht1Band2Bit1x1Ink8, kRatioEqual, 2, 17280);
}
// 2880 x 1440, one bit: 69120 dots a line.
void OneBitWide(benchmark::State& st) {
    RunGroup(st, kernels1::Ht1Band1Bit2x1Ink8, kRatioHDouble, 1, 69120);
}
// 1440 x 720, two bits: 34560 dots a line.
void TwoBitWide(benchmark::State& st) {
    RunGroup(st, kernels1::Ht1Band2Bit2x1Ink8, kRatioHDouble, 2, 34560);
}

BENCHMARK(TwoBitEqual)->ArgName("mode")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(OneBitWide)->ArgName("mode")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(TwoBitWide)->ArgName("mode")->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
