// Speed of each family-C method-2 band driver on a full-width two-line band of a 24-inch line at
// 720 dpi: the band check, the luminance preparation and the eight planes, diffused where the
// driver diffuses in mode 1, on the caller's thread. Built, not run by ctest.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "familyC/ht2_drivers_c.h"
#include "test_object.h"

namespace {

using kernels2_test::BandInput;
using kernels2_test::TestObject;

constexpr int32_t kWidth = 24 * 720;

struct Driver {
    const char* name;
    int32_t (*root)(Ht2Object*);
    int32_t bits;
    int32_t mode;
    Ht2RatioCode ratio;
};

const Driver kDrivers[] = {
    {"Ht2Band1Bit1x1", familyC::Ht2Band1Bit1x1, 1, 3, kHt2RatioEqual},
    {"Ht2Band1Bit2x1", familyC::Ht2Band1Bit2x1, 1, 1, kHt2RatioHDouble},
    {"Ht2Band2Bit1x1", familyC::Ht2Band2Bit1x1, 2, 1, kHt2RatioEqual},
    {"Ht2Band2Bit2x1", familyC::Ht2Band2Bit2x1, 2, 1, kHt2RatioHDouble},
    {"Ht2Band2Bit4x1", familyC::Ht2Band2Bit4x1, 2, 1, kHt2RatioHQuad},
};

// A grey ramp across the line with a fine texture.
BandInput Ramp() {
    BandInput in;
    for (auto& line : in.lines) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const auto v = static_cast<uint8_t>((x * 255 / kWidth) ^ (x & 3));
            line.insert(line.end(), {v, v, v});
        }
        line.resize(line.size() + 6, 0);
    }
    return in;
}

void BM_Driver(benchmark::State& state, const Driver& d) {
    TestObject t(kWidth, d.bits, d.mode);
    t.SetRatio(d.ratio);
    t.SetBayerMatrix(64, 3);
    t.SetTables([](int32_t v) { return Ht2Triple{16 * v, 10 * v, 4 * v}; });
    RandomSeed(&t.object()->noise);
    const BandInput input = Ramp();
    int32_t line = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.Run(d.root, line, input, 0, kWidth, 0, 2));
        line += 2;
    }
    state.SetItemsProcessed(state.iterations() * 2 * kWidth);
}

const bool kRegistered = [] {
    for (const Driver& d : kDrivers) benchmark::RegisterBenchmark(d.name, BM_Driver, d);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
