// Speed of the family-B one-bit drivers on a full-width two-line band of a 24-inch line (720 dots
// an inch at equal resolutions, 2880 at H = 2V), each ink with the diffusion, screen and hybrid
// kernels in turn. Reports pixels per second. Built, not run by ctest.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "familyB/ht1_band.h"
#include "ht1_band_fixture.h"

namespace {

using familyB_test::BandFixture;

void OneBitDriver(benchmark::State& run, int32_t inks, int32_t ratio) {
    const int32_t width = ratio == kRatioEqual ? 24 * 720 : 24 * 2880;
    BandFixture f(inks, ratio, width);
    f.FillGrid([](int32_t b, int32_t i0, int32_t i1, int32_t i2) {
        return static_cast<uint8_t>((i0 * 3 + i1 * (b + 1) + i2 * 2) % 256);
    });
    for (int32_t k = 0; k < kHt1WideSlots; ++k) f.state->outputFlags[k] = k % 3;
    const int32_t pixelBytes = inks == 1 ? 1 : 3;
    // Smooth ramps with fine texture, so that flat and mixed cells alternate.
    std::vector<uint8_t> lines[2];
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t c = 0; c < pixelBytes; ++c)
                lines[l].push_back(static_cast<uint8_t>((x * (c + 1) / 64 + ((x * 7 + l * 3) % 13)) % 256));
        }
    }
    const int32_t pitch = width / 8 + 4;
    std::vector<uint8_t> out[2];
    for (auto& o : out) o.assign(static_cast<size_t>(kHt1WideSlots) * pitch, 0);
    const uint8_t* input[4] = {lines[0].data(), lines[1].data(), lines[0].data(), lines[1].data()};
    uint8_t* output[2] = {out[0].data(), out[1].data()};
    int32_t y = 0;
    for (auto _ : run) {
        benchmark::DoNotOptimize(f.Band(input, output, pitch, 0, width, 0, 2, y));
        y += 2;
    }
    run.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(run.iterations()) * 2 * width, benchmark::Counter::kIsRate);
}

void Register() {
    for (const int32_t inks : {1, 4, 8, 10}) {
        for (const int32_t ratio : {kRatioEqual, kRatioHDouble}) {
            const std::string name = std::string("Ht1Band1Bit") + (ratio == kRatioEqual ? "1x1" : "2x1") +
                                     "Ink" + std::to_string(inks);
            benchmark::RegisterBenchmark(name.c_str(), [inks, ratio](benchmark::State& run) {
                OneBitDriver(run, inks, ratio);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
