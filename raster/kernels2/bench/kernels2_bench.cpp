// Speed of the method-2 kernel sets on a full-width two-line band of a 24-inch line at 720 dpi: each
// set (equal resolutions, H = 2V and H = 4V) in the 8-bit and the 16-bit path, in halftone modes 1
// and 3, on one worker and on the default worker count; then on one worker the luminance packing, the 16-bit
// preparation and each plane kernel alone. A plain scalar four-level Floyd-Steinberg over one plane
// gives each run its own yardstick. Built, not run by ctest.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ht_workers.h"
#include "kernels2/ht2_kernels.h"
#include "reference_floyd_steinberg.h"
#include "test_object.h"

namespace {

using kernels2_test::BandInput;
using kernels2_test::BandRoot;
using kernels2_test::TestObject;

constexpr int32_t kWidth = 24 * 720;

// A photographic-like band: smooth ramps with fine texture; 16-bit samples of the same shape.
BandInput Image(bool samples) {
    BandInput in;
    for (int32_t l = 0; l < 2; ++l) {
        auto& line = in.lines[l];
        if (samples) {
            line.resize(static_cast<size_t>(kWidth) * 16 + 32);
            for (int32_t x = 0; x <= kWidth; ++x) {
                for (int32_t c = 0; c < 8; ++c) {
                    const auto v =
                        static_cast<uint16_t>(x * 65535 / kWidth / (c + 1) + ((x * 7 + l * 3) % 61) * 64);
                    memcpy(&line[static_cast<size_t>(16 * x + 2 * c)], &v, 2);
                }
            }
        } else {
            for (int32_t x = 0; x < kWidth + 2; ++x) {
                const auto r = static_cast<uint8_t>(x * 255 / kWidth);
                const auto g = static_cast<uint8_t>(128 + ((x * 7 + l * 3) % 61) - 30);
                const auto b = static_cast<uint8_t>(255 - (x / 97) % 256);
                line.insert(line.end(), {r, g, b});
            }
        }
    }
    return in;
}

void FillTables(TestObject& t) {
    t.SetTables([](int32_t v) { return Ht2Triple{16 * v, 11 * v, 5 * v}; });
    t.SetWideTables([](int32_t s) { return Ht2Triple{s / 16, s / 24, s / 48}; });
    t.SetBayerMatrix(64, 3);
}

// The root of a set by bits and ratio, and the set's number.
BandRoot RootOf(int32_t bits, Ht2RatioCode ratio) {
    if (ratio == kHt2RatioHQuad) return kernels2::Ht2Band2Bit4x1;
    if (ratio == kHt2RatioHDouble) return bits == 1 ? kernels2::Ht2Band1Bit2x1 : kernels2::Ht2Band2Bit2x1;
    return bits == 1 ? kernels2::Ht2Band1Bit1x1 : kernels2::Ht2Band2Bit1x1;
}
int32_t SetNumber(int32_t bits, Ht2RatioCode ratio) {
    return ratio == kHt2RatioHQuad ? 5 : ratio == kHt2RatioHDouble ? 2 + bits : bits;
}

// args: bits, ratio code, 16-bit samples, halftone mode, workers (0: the default count).
void Set(benchmark::State& st) {
    const auto bits = static_cast<int32_t>(st.range(0));
    const auto ratio = static_cast<Ht2RatioCode>(st.range(1));
    const bool samples = st.range(2) != 0;
    const auto mode = static_cast<int32_t>(st.range(3));
    const int32_t workers = st.range(4) == 0 ? HtWorkerCount() : static_cast<int32_t>(st.range(4));
    TestObject t(kWidth, bits, mode, samples ? 9 : 1);
    t.SetRatio(ratio);
    FillTables(t);
    if (workers > 1) t.SetWorkers(workers);
    const BandInput in = Image(samples);
    const BandRoot root = RootOf(bits, ratio);
    int32_t line = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(t.Run(root, line, in, 0, kWidth, 0, 2));
        line += 2;
    }
    const double pixels = static_cast<double>(st.iterations()) * kWidth * 2;
    st.SetLabel("set " + std::to_string(SetNumber(bits, ratio)) + (samples ? " 16-bit" : " 8-bit") +
                " mode " + std::to_string(mode) + " workers " + std::to_string(workers));
    st.counters["band px/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsRate);
    st.counters["plane px/s/worker"] =
        benchmark::Counter(pixels * 8 / std::min(workers, 8), benchmark::Counter::kIsRate);
}

// Set 1 is screened only; every other set in both modes.
void SetArgs(benchmark::internal::Benchmark* b) {
    struct {
        int64_t bits;
        int64_t ratio;
    } const sets[] = {{1, kHt2RatioEqual},
                      {2, kHt2RatioEqual},
                      {1, kHt2RatioHDouble},
                      {2, kHt2RatioHDouble},
                      {2, kHt2RatioHQuad}};
    for (const auto& set : sets) {
        for (int64_t samples : {0, 1}) {
            for (int64_t workers : {1, 0}) {
                for (int64_t mode : {1, 3}) {
                    if (set.bits == 1 && set.ratio == kHt2RatioEqual && mode == 1) continue;
                    b->Args({set.bits, set.ratio, samples, mode, workers});
                }
            }
        }
    }
}

// One band prepared as a set prepares it: zones clipped to the whole line and the input words.
struct Prepared {
    TestObject t;
    BandInput in;
    Ht2Zone clipped[5];

    // One bit is screened only (halftone mode 3); two bits in mode 1, so that the band fills the
    // rows the diffusion kernels read.
    Prepared(int32_t bits, bool samples)
        : t(kWidth, bits, bits == 1 ? 3 : 1, samples ? 9 : 1), in(Image(samples)) {
        FillTables(t);
        t.Run(bits == 1 ? kernels2::Ht2Band1Bit1x1 : kernels2::Ht2Band2Bit1x1, 0, in, 0, kWidth, 0, 2);
        kernels2::Ht2ClipZones(clipped, t.object(), 0);
    }
    kernels2::Ht2PlaneArgs Plane(int32_t k) {
        Ht2Object* o = t.object();
        kernels2::Ht2PlaneArgs args{};
        args.lineKind = 1;
        args.clipped = clipped;
        args.slot = kernels2::kHtPlaneSlot[k];
        args.matrixIndex = -4;
        args.input = reinterpret_cast<const uint32_t*>(o->prepBuffers[o->inputLayout == 9 ? k + 1 : 1]);
        args.lines[0] = t.Plane(0, k);
        args.lines[1] = t.Plane(1, k);
        return args;
    }
};

void Rate(benchmark::State& st) {
    st.counters["px/s"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * kWidth * 2, benchmark::Counter::kIsRate);
}

// args: 16-bit samples.
void PrepareInput(benchmark::State& st) {
    const bool samples = st.range(0) != 0;
    Prepared band(2, samples);
    Ht2Object* o = band.t.object();
    const uint8_t* frame[4] = {band.in.lines[0].data(), band.in.lines[1].data(), band.in.lines[0].data(),
                               band.in.lines[1].data()};
    o->inputLines = frame;
    for (auto _ : st) {
        if (samples) {
            benchmark::DoNotOptimize(Ht2PrepareInput(o));
        } else {
            const uint8_t* cursors[4] = {frame[0], frame[1], frame[2], frame[3]};
            benchmark::DoNotOptimize(kernels2::Ht2PackLuminance(o, cursors, 0, 0));
        }
    }
    st.SetLabel(samples ? "Ht2PrepareInput" : "Ht2PackLuminance");
    Rate(st);
}

using Screen = void (*)(const Ht2Object*, const kernels2::Ht2PlaneArgs&);
using Diffuse = void (*)(Ht2Object*, const kernels2::Ht2PlaneArgs&, int32_t* mediumRow, int32_t* smallRow);
struct Kernel {
    const char* name;
    int32_t bits;
    bool samples;
    Ht2RatioCode ratio;
    Screen screen;
    Diffuse diffuse;
};
const Kernel kKernels[] = {
    {"Ht2ScreenPlane1Bit", 1, false, kHt2RatioEqual, kernels2::Ht2ScreenPlane1Bit, nullptr},
    {"Ht2ScreenPlane1BitIn16", 1, true, kHt2RatioEqual, kernels2::Ht2ScreenPlane1BitIn16, nullptr},
    {"Ht2ScreenPlane2Bit", 2, false, kHt2RatioEqual, kernels2::Ht2ScreenPlane2Bit, nullptr},
    {"Ht2ScreenPlane2BitIn16", 2, true, kHt2RatioEqual, kernels2::Ht2ScreenPlane2BitIn16, nullptr},
    {"Ht2DiffusePlane2Bit", 2, false, kHt2RatioEqual, nullptr, kernels2::Ht2DiffusePlane2Bit},
    {"Ht2DiffusePlane2BitIn16", 2, true, kHt2RatioEqual, nullptr, kernels2::Ht2DiffusePlane2BitIn16},
    {"Ht2DiffusePlane1Bit2x1", 1, false, kHt2RatioHDouble, nullptr,
     [](Ht2Object* o, const kernels2::Ht2PlaneArgs& a, int32_t*, int32_t* row) {
         kernels2::Ht2DiffusePlane1Bit2x1(o, a, row);
     }},
    {"Ht2DiffusePlane1Bit2x1In16", 1, true, kHt2RatioHDouble, nullptr,
     [](Ht2Object* o, const kernels2::Ht2PlaneArgs& a, int32_t*, int32_t* row) {
         kernels2::Ht2DiffusePlane1Bit2x1In16(o, a, row);
     }},
    {"Ht2DiffusePlane2Bit2x1", 2, false, kHt2RatioHDouble, nullptr, kernels2::Ht2DiffusePlane2Bit2x1},
    {"Ht2DiffusePlane2Bit2x1In16", 2, true, kHt2RatioHDouble, nullptr, kernels2::Ht2DiffusePlane2Bit2x1In16},
    {"Ht2DiffusePlane2Bit4x1", 2, false, kHt2RatioHQuad, nullptr, kernels2::Ht2DiffusePlane2Bit4x1},
    {"Ht2DiffusePlane2Bit4x1In16", 2, true, kHt2RatioHQuad, nullptr, kernels2::Ht2DiffusePlane2Bit4x1In16},
};

// args: index into kKernels. Plane 4, the first diffused plane, with the ratio curve of the kernel's set.
void PlaneKernel(benchmark::State& st) {
    const Kernel& kernel = kKernels[st.range(0)];
    Prepared band(kernel.bits, kernel.samples);
    band.t.SetRatio(kernel.ratio);
    Ht2Object* o = band.t.object();
    const kernels2::Ht2PlaneArgs args = band.Plane(4);
    for (auto _ : st) {
        if (kernel.diffuse) {
            kernel.diffuse(o, args, o->errorRowB[4], o->errorRowA[4]);
        } else {
            kernel.screen(o, args);
        }
    }
    st.SetLabel(kernel.name);
    Rate(st);
}

BENCHMARK(Set)
    ->ArgNames({"bits", "ratio", "samples", "mode", "workers"})
    ->Apply(SetArgs)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(PrepareInput)->ArgName("samples")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlaneKernel)
    ->ArgName("kernel")
    ->DenseRange(0, static_cast<int64_t>(std::size(kKernels)) - 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(kernels2_bench::ReferenceFloydSteinberg)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
