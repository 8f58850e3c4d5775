// The run-length coders on a full-width row of two-bit halftone data.
#include <benchmark/benchmark.h>

#include <vector>

#include "rasterconv/cmd_out.h"
#include "test_client.h"

namespace {

std::vector<uint8_t> HalftoneRow(size_t bytes) {
    std::vector<uint8_t> row(bytes);
    uint32_t state = 1;
    for (size_t i = 0; i < bytes; ++i) {
        state = state * 1664525u + 1013904223u;
        // Runs of blank paper between stretches of dots, as a chart row has.
        row[i] = (i / 200) % 3 == 0 ? 0 : static_cast<uint8_t>(state >> 24);
    }
    return row;
}

void BM_RunLength(benchmark::State& state) {
    TestClient client;
    const int32_t minimum = static_cast<int32_t>(state.range(0));
    const std::vector<uint8_t> row = HalftoneRow(32760);  // the widest raster block
    std::vector<uint8_t> out(2 * row.size());
    const auto coder = minimum < 1 ? CmdOut_CodeLiteralFirst : CmdOut_CodeRepeatFirst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            coder(&client.callbacks, minimum, row.data(), static_cast<int32_t>(row.size()), out.data()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(row.size()));
}
BENCHMARK(BM_RunLength)->Arg(2)->Arg(-2);

}  // namespace

BENCHMARK_MAIN();
