// Speed of the family-B drivers on a full-width two-line band of a 24-inch line. One bit a dot: 720
// dots an inch at equal resolutions, 2880 at H = 2V, each ink with the diffusion, screen and hybrid
// kernels in turn. Two bits a dot: one entry per kernel, every ink on it, at 720 dots an inch
// (1440 at H = 2V, 2880 at H = 4V). Reports pixels per second. Built, not run by ctest.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ht1_method.h"
#include "familyB/ht1_band.h"
#include "ht1_band_fixture.h"

namespace {

using familyB_test::BandFixture;

// selector < 0: the kernels in turn over the inks.
void Driver(benchmark::State& run, int32_t bits, int32_t inks, int32_t ratio, int32_t width,
            int32_t selector) {
    BandFixture f(inks, ratio, width);
    f.state->bitsPerDot = bits;
    Ht1MakeRatioCurve(f.state->diffusionThresholds, static_cast<Ht1RatioMode>(ratio), bits);
    f.FillGrid([](int32_t b, int32_t i0, int32_t i1, int32_t i2) {
        return static_cast<uint8_t>((i0 * 3 + i1 * (b + 1) + i2 * 2) % 256);
    });
    for (int32_t k = 0; k < kHt1WideSlots; ++k) f.state->outputFlags[k] = selector < 0 ? k % 3 : selector;
    const int32_t pixelBytes = inks == 1 ? 1 : 3;
    // Smooth ramps with fine texture, so that flat and mixed cells alternate.
    std::vector<uint8_t> lines[2];
    for (int32_t l = 0; l < 2; ++l) {
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t c = 0; c < pixelBytes; ++c)
                lines[l].push_back(static_cast<uint8_t>((x * (c + 1) / 64 + ((x * 7 + l * 3) % 13)) % 256));
        }
    }
    const int32_t pitch = width * bits / 8 + 4;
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
            const int32_t width = ratio == kRatioEqual ? 24 * 720 : 24 * 2880;
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& run) {
                Driver(run, 1, inks, ratio, width, -1);
            })->Unit(benchmark::kMillisecond);
        }
    }
    struct TwoBitKernel {
        const char* name;
        int32_t ratio;
        int32_t inks;
        int32_t selector;
        int32_t dpi;
    };
    const TwoBitKernel kernels[] = {
        {"Ht1Diffuse2Bit1x1", kRatioEqual, 10, 0, 720},
        {"Ht1Diffuse2Bit1x1Ink4", kRatioEqual, 4, 0, 720},
        {"Ht1Diffuse2Bit1x2", kRatioVDouble, 10, 0, 720},
        {"Ht1Diffuse2Bit2x1", kRatioHDouble, 10, 0, 1440},
        {"Ht1Diffuse2Bit2x1Ink4", kRatioHDouble, 4, 0, 1440},
        {"Ht1Diffuse2Bit4x1", kRatioHQuad, 10, 0, 2880},
        {"Ht1Screen2Bit", kRatioEqual, 10, 1, 720},
    };
    for (const TwoBitKernel& k : kernels) {
        benchmark::RegisterBenchmark(k.name, [k](benchmark::State& run) {
            Driver(run, 2, k.inks, k.ratio, 24 * k.dpi, k.selector);
        })->Unit(benchmark::kMillisecond);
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
