// Speed of one pipeline-B band of two rows across a 24-inch page at 720 dpi, eight inks of ink values
// in, two bits per dot out, through EngineBand on the shipped resource set.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/mem.h"
#include "engine_band_bench.h"
#include "fe_engine/engine.h"

namespace {

constexpr int32_t kWidth = 24 * 720;
constexpr int32_t kInks = 8;

void PipelineBBandFullWidth(benchmark::State& state) {
    SetResourcePattern(FAMILYE_RESOURCES, "Brnt%03d.bin");
    MemInit();
    int token = 0;
    CmParam colour{};
    colour.cmSubType = 1;
    colour.intent = 1;
    HalftoneParam halftone{};
    halftone.mode = 3;
    halftone.inputKind = 9;
    halftone.inkSetType = 9;
    halftone.hRes = 720;
    halftone.vRes = 720;
    halftone.outputBits = 2;
    halftone.lineCapacity = kWidth;
    const ::EngineParams params{0, &colour, 0, nullptr, 0, &halftone, 0, 0, &token};
    std::vector<uint8_t> line(static_cast<size_t>(kWidth) * kInks);
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<uint8_t>((i / kInks * 255 / kWidth + i % 7) & 0xFF);
    BenchEngineBands(state, params, line, kWidth, kInks, "the engine does not open on the shipped resources");
    MemTerm();
}
BENCHMARK(PipelineBBandFullWidth)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
