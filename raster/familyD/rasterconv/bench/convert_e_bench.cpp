// Generation E's row converters on a full-width row: two input bytes per output byte, two phases of
// computed page shift tables, and each converter kind.
#include <benchmark/benchmark.h>

#include <vector>

#include "rasterconv/convert_e.h"
#include "rasterconv/tables_e.h"

namespace {

void BM_ConvertE(benchmark::State& state) {
    constexpr int32_t kN = 2;
    constexpr int32_t kPhases = 2;
    const uint16_t byteMask = 0x55;
    // One byte mask makes three sets: the base set, one set A and one set B.
    std::vector<uint16_t> tables(static_cast<size_t>(3 * PageShiftSetEntries(kN, kPhases)));
    Page_BuildShiftTables(kN, 2, 1, kPhases, &byteMask, 1, tables.data());
    // Two input bytes make one output byte, so `out` holds 32760 / 2 + 2 = 16382 bytes.
    std::vector<uint8_t> row(32760), out(row.size() / kN + 2), mask(64);
    uint32_t seed = 1;
    for (uint8_t& b : row) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    for (uint8_t& b : mask) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    QomaConvertContext context{};
    // A phase takes 256 entries per input byte, so 2 x 256 = 512 entries in starts phase 1 of the
    // base set.
    context.table = tables.data() + kN * 256;
    context.maskRow1 = context.maskRow2 = mask.data();
    // maskPhase1 stays 0, so the two phases differ although both masks share one row.
    context.maskPhase2 = 17;
    const QomaConverterE converter = PassConvertE_Slots(kN)[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            converter(row.data(), static_cast<int32_t>(row.size()), &context, out.data()));
    }
    // Throughput counts input bytes, not the converted output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(row.size()));
}
BENCHMARK(BM_ConvertE)->Arg(kQomaSlotPlain)->Arg(kQomaSlotMask)->Arg(kQomaSlotDoubleMask);

}  // namespace
