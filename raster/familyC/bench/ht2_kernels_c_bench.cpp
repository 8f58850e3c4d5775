// Speed of each family-C method-2 plane kernel on one plane of a full-width two-line band of a
// 24-inch line at 720 dpi, in its luminance and 16-bit forms, with the ratio curve of its set. Built,
// not run by ctest.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "familyC/ht2_kernels_c.h"
#include "test_object.h"

namespace {

using familyC::Ht2PlaneArgs;
using kernels2_test::TestObject;

constexpr int32_t kWidth = 24 * 720;

using Kernel = void (*)(Ht2Object*, const Ht2PlaneArgs&, int32_t* mediumRow, int32_t* smallRow);
struct Entry {
    const char* name;
    int32_t bits;
    bool wide;
    Ht2RatioCode ratio;
    Kernel kernel;
};

template <void (*k)(const Ht2Object*, const Ht2PlaneArgs&)>
void Screened(Ht2Object* o, const Ht2PlaneArgs& a, int32_t*, int32_t*) {
    k(o, a);
}
template <void (*k)(Ht2Object*, const Ht2PlaneArgs&, int32_t*)>
void OneRow(Ht2Object* o, const Ht2PlaneArgs& a, int32_t*, int32_t* row) {
    k(o, a, row);
}

const Entry kEntries[] = {
    {"Ht2MatrixPlane1Bit", 1, false, kHt2RatioEqual, Screened<familyC::Ht2MatrixPlane1Bit>},
    {"Ht2MatrixPlaneWide1Bit", 1, true, kHt2RatioEqual, Screened<familyC::Ht2MatrixPlaneWide1Bit>},
    {"Ht2MatrixPlane2Bit", 2, false, kHt2RatioEqual, Screened<familyC::Ht2MatrixPlane2Bit>},
    {"Ht2MatrixPlaneWide2Bit", 2, true, kHt2RatioEqual, Screened<familyC::Ht2MatrixPlaneWide2Bit>},
    {"Ht2DiffusePlane1Bit", 1, false, kHt2RatioHDouble, OneRow<familyC::Ht2DiffusePlane1Bit>},
    {"Ht2DiffusePlaneWide1Bit", 1, true, kHt2RatioHDouble, OneRow<familyC::Ht2DiffusePlaneWide1Bit>},
    {"Ht2DiffusePlane2Bit", 2, false, kHt2RatioEqual, familyC::Ht2DiffusePlane2Bit},
    {"Ht2DiffusePlaneWide2Bit", 2, true, kHt2RatioEqual, familyC::Ht2DiffusePlaneWide2Bit},
    {"Ht2DiffusePlane2Bit2x1", 2, false, kHt2RatioHDouble, familyC::Ht2DiffusePlane2Bit2x1},
    {"Ht2DiffusePlaneWide2Bit2x1", 2, true, kHt2RatioHDouble, familyC::Ht2DiffusePlaneWide2Bit2x1},
    {"Ht2DiffusePlane2Bit4x1", 2, false, kHt2RatioHQuad, familyC::Ht2DiffusePlane2Bit4x1},
    {"Ht2DiffusePlaneWide2Bit4x1", 2, true, kHt2RatioHQuad, familyC::Ht2DiffusePlaneWide2Bit4x1},
};

// A ramp across the line with fine texture, as luminance words (one a group) and sample words (two
// a group) of the same values.
struct BandWords {
    std::vector<uint32_t> luminance;
    std::vector<uint32_t> samples;
    BandWords() {
        for (int32_t x = 0; x < kWidth; x += 2) {
            uint32_t word = 0;
            uint32_t pair[2] = {};
            for (int32_t i = 0; i < 4; ++i) {
                const int32_t column = x + (i & 1);
                const auto v =
                    static_cast<uint32_t>((column * 255 / kWidth + (column * 7 + i * 3) % 29) % 256);
                word = word << 8 | v;
                pair[i >> 1] = pair[i >> 1] << 16 | (v * 257);
            }
            luminance.push_back(word);
            samples.push_back(pair[0]);
            samples.push_back(pair[1]);
        }
    }
};

// args: index into kEntries. Plane 4 (slot 4), its generator word drawn as the family's driver draws it.
void PlaneKernel(benchmark::State& st) {
    const Entry& e = kEntries[st.range(0)];
    static const BandWords words;
    TestObject t(kWidth, e.bits, 1, e.wide ? 9 : 1);
    t.SetRatio(e.ratio);
    t.SetTables([](int32_t v) { return Ht2Triple{16 * v, 11 * v, 5 * v}; });
    t.SetWideTables([](int32_t s) { return Ht2Triple{s / 16, s / 24, s / 48}; });
    t.SetBayerMatrix(64, 3);
    Ht2Object* o = t.object();
    o->startX = 0;
    o->bandWidth = o->endX = kWidth;
    o->bitOffset = 0;
    kernels2::Ht2ColumnZones(o);
    Ht2Zone clipped[5] = {};
    clipped[2] = {0, kWidth, kWidth, 1};
    uint32_t draw = 0x9E3779B9u;
    Ht2PlaneArgs args{};
    args.lineKind = 1;
    args.clipped = clipped;
    args.slot = 4;
    args.matrixIndex = -4;
    args.input = e.wide ? words.samples.data() : words.luminance.data();
    args.lines[0] = t.Plane(0, 4);
    args.lines[1] = t.Plane(1, 4);
    args.draws = &draw;
    for (auto _ : st) {
        e.kernel(o, args, o->errorRowB[4], o->errorRowA[4]);
        draw = draw * 1664525u + 1013904223u;
    }
    st.SetLabel(e.name);
    st.counters["px/s"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * kWidth * 2, benchmark::Counter::kIsRate);
}

BENCHMARK(PlaneKernel)
    ->ArgName("kernel")
    ->DenseRange(0, static_cast<int64_t>(std::size(kEntries)) - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
