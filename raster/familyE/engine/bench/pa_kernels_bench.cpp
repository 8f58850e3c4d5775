// Speed of each pipeline-A cell kernel on one row pair across a 24-inch page at 720 dpi: a ramp of
// levels from white to full across the line, so every tier of the member's rule is met.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pa_kernels_plane.h"

namespace {

using familye::test::kPaKernels;
using familye::test::PaCell;
using familye::test::PaPlane;

constexpr int32_t kWidth = 24 * 720;

void PaKernelFullWidth(benchmark::State& state) {
    PaPlane plane(kPaKernels[state.range(0)], kWidth);
    for (int32_t l = 0; l < 256; ++l) plane.SetLevel(l, 16 * l, 32 * l / 3, 16 * l / 3);
    for (size_t t = 0; t < plane.thresholds().size(); ++t) {
        plane.thresholds()[t] = static_cast<int32_t>((t * 40503u) % 4096);
    }
    std::vector<PaCell> cells(kWidth / 2);
    for (size_t c = 0; c < cells.size(); ++c) {
        const auto l = static_cast<uint8_t>(c * 255 / cells.size());
        cells[c] = PaCell{l, static_cast<uint8_t>(l ^ 3), static_cast<uint8_t>(l ^ 1), l};
    }
    const std::vector<uint32_t> words = plane.Words(cells);
    std::vector<uint8_t> upper(plane.LineBytes()), lower(plane.LineBytes());
    for (auto _ : state) {
        plane.Run(words, 0, kWidth, 0, upper.data(), lower.data());
        benchmark::DoNotOptimize(upper.data());
        benchmark::DoNotOptimize(lower.data());
    }
    state.SetLabel(kPaKernels[state.range(0)].name);
    state.SetItemsProcessed(state.iterations() * kWidth * 2);
}
BENCHMARK(PaKernelFullWidth)->DenseRange(0, std::size(kPaKernels) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
