#pragma once
// The timed loop the family-E engine benchmarks share: open the engine on the caller's parameters,
// run two-row bands of one repeated input line across `width` pixels, and close it again.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fe_engine/engine.h"

inline void BenchEngineBands(benchmark::State& state, const ::EngineParams& params,
                             const std::vector<uint8_t>& line, int32_t width, int32_t planes,
                             const char* openFailure) {
    familye::EngineHandle* handle = nullptr;
    if (familye::EngineOpen(&handle, familye::kEngineVersion, &params) != 0) {
        state.SkipWithError(openFailure);
        return;
    }
    const int32_t stride = width / 4;
    std::vector<uint8_t> row0(static_cast<size_t>(stride) * planes), row1(row0.size());
    const uint8_t* in[4] = {line.data(), line.data(), nullptr, nullptr};
    uint8_t* out[2] = {row0.data(), row1.data()};
    int32_t row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(familye::EngineBand(handle, in, out, stride, 0, width, 0, 2, row, 0, 0));
        row += 2;
    }
    state.SetItemsProcessed(state.iterations() * width * 2);
    familye::EngineClose(handle);
}
