// Speed of one pipeline-A band of two rows across a 24-inch page at 720 dpi, RGB in, eight planes
// out, for each print mode of the pipeline-A resource set: screening only, and the cell kernels at
// 1 : 1, 2 : 1 and 4 : 1 with two bits and at 1 : 1 and 2 : 1 with one bit.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/mem.h"
#include "engine_band_bench.h"
#include "fe_engine/engine.h"

namespace {

constexpr int32_t kWidth = 24 * 720;
constexpr int32_t kPlanes = 8;

struct Mode {
    int32_t id, kind, hRes, bits;
};
constexpr Mode kModes[] = {{1, 3, 720, 2},  {2, 3, 1440, 1}, {3, 1, 720, 2}, {4, 1, 1440, 2},
                           {5, 1, 2880, 2}, {6, 1, 720, 1},  {7, 1, 1440, 1}};

void PipelineABandFullWidth(benchmark::State& state) {
    const Mode& mode = kModes[state.range(0)];
    SetResourcePattern(PIPELINE_A_RESOURCES, "Brnt%03d.bin");
    MemInit();
    int token = 0;
    CmAdjustParam adjust{0, 0, 220, 0, 0, 0, 0, 0, 0};
    CmParam colour{};
    colour.cmSubType = mode.id;
    colour.intent = familye::kPipelineAType;
    colour.adjustment = &adjust;
    HalftoneParam halftone{};
    halftone.mode = mode.kind;
    halftone.inputKind = 0;
    halftone.inkSetType = 9;
    halftone.hRes = mode.hRes;
    halftone.vRes = 720;
    halftone.outputBits = mode.bits;
    halftone.lineCapacity = kWidth;
    const ::EngineParams params{0, &colour, 0, nullptr, 0, &halftone, 0, 0, &token};
    std::vector<uint8_t> line(static_cast<size_t>(kWidth) * 3);
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<uint8_t>((i / 3 * 255 / kWidth + i % 3 * 40) & 0xFF);
    BenchEngineBands(state, params, line, kWidth, kPlanes,
                     "the engine does not open on the pipeline-A resource set");
    MemTerm();
}
BENCHMARK(PipelineABandFullWidth)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
