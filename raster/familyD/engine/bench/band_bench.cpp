// Speed of one full-width family-D band: eight inks of direct ink input (the job layer's road) and
// four inks of colour input through the block conversion, at two bits a dot.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/mem.h"
#include "fd_blocks.h"
#include "fd_engine/ht1_object.h"

namespace {

constexpr int32_t kWidth = 11520;  // 8 inches at 1440 dpi

void RunBand(benchmark::State& bench, int32_t channels, int32_t inkSet, int32_t layout, int32_t bytesPerPixel) {
    MemInit();
    auto table = familyd::test::MakeTable(channels, inkSet, 3);
    const HalftoneParam param = familyd::test::MakeParam(inkSet, layout, 2, kWidth);
    const CmTable* tables[2] = {table.table.get(), nullptr};
    familyd::Ht1Object* object = nullptr;
    int32_t next = 0;
    familyd::Ht1Create(&param, tables, &next, &object);
    const auto screen = familyd::test::ScreenBlock(8, 2, 100, 500);
    const auto phases = familyd::test::PhaseBlock(8);
    // The object needs its screen, then its phases, then the ink tables before it can halftone.
    // All of this stays outside the timed loop.
    familyd::Ht1SetResourceStep(object, screen.data(), screen.size(), &next);
    familyd::Ht1SetResourceStep(object, phases.data(), phases.size(), &next);
    familyd::Ht1MakeInkTableSet(object, 0, 0);
    std::vector<uint8_t> line(static_cast<size_t>(bytesPerPixel) * kWidth);
    // The value changes every 97 bytes and wraps at 256. As 97 is no multiple of 3 or 8, the steps
    // also fall inside pixels.
    for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>((i / 97) * 13);
    // Two lines of eight planes at four dots a byte: 2 x 8 x 2880 = 46080 bytes, the second line
    // starting at 23040. The four-ink run gets the same room.
    std::vector<uint8_t> out(2 * 8 * kWidth / 4);
    const uint8_t* input[4] = {line.data(), line.data(), nullptr, nullptr};
    uint8_t* output[2] = {out.data(), out.data() + 8 * kWidth / 4};
    for (auto _ : bench) {
        benchmark::DoNotOptimize(
            familyd::Ht1HalftoneBand(object, HalftoneBand{input, output, kWidth / 4, 0, kWidth, 0, 2, 0, 0, 0}));
    }
    // A band is two lines, so one pass counts 23040 pixels and the reported rate is pixels a
    // second, comparable between both runs.
    bench.SetItemsProcessed(bench.iterations() * 2 * kWidth);
    familyd::Ht1Delete(object);
}

void BM_EightInkInput(benchmark::State& bench) {
    RunBand(bench, 8, 9, 9, 8);
}
void BM_FourInkColourInput(benchmark::State& bench) {
    RunBand(bench, 4, 1, 1, 3);
}
BENCHMARK(BM_EightInkInput);
BENCHMARK(BM_FourInkColourInput);

}  // namespace

BENCHMARK_MAIN();
