// Speed of each method-0 line kernel on a full-width line of a 24-inch page, beside a one-plane
// Floyd-Steinberg pass over the same line as the reference (aim: within twice its time per pixel).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/ht0_method.h"
#include "engine/mem.h"
#include "ht0_test_blocks.h"

namespace {

// A level function for Ht0RawLevels: a quarter of the index, rounded down, so 255 gives 63.
uint8_t QuarterMedium(int32_t j) {
    return static_cast<uint8_t>(j / 4);
}
uint8_t NoDots(int32_t) {
    return 0;
}

std::vector<uint8_t> RampLine(int32_t width) {
    std::vector<uint8_t> line(static_cast<size_t>(width));
    // A ramp with a ripple of 0 to 22 on top, so that neighbouring pixels differ. Near the right
    // end the sum wraps: for width 17280, x = 17279 gives 254 + 19 = 273, stored as 17.
    for (int32_t x = 0; x < width; ++x) line[x] = static_cast<uint8_t>((x * 255 / width + (x * 7) % 23) & 0xFF);
    return line;
}

// An object for the resolution pair and bits, with level tables that give the wanted kernel.
Ht0Object* MakeObject(GreyColourTable& grey, int32_t bits, int32_t h, int32_t v, bool threeSizes, int32_t width) {
    MemInit();
    HalftoneParam param = Ht0TestParam(bits, h, v);
    param.lineCapacity = width;
    grey.table.levelTableNumber = 300;
    const CmTable* tables[2] = {&grey.table, nullptr};
    Ht0Object* object = nullptr;
    int32_t next = 0;
    // A failure here or in a block below gives nullptr, which RunKernel reports as a skipped
    // benchmark.
    if (Ht0New(&param, tables, 0, &next, &object) != kHtOk) return nullptr;
    const Bytes blocks[3] = {Ht0ResourceList({10, 11, 12, 13, 14}), Ht0NewMatrix(64, 64, 65535),
                             threeSizes ? Ht0Version2Levels(2, 2) : Ht0RawLevels(QuarterMedium, NoDots)};
    for (const Bytes& block : blocks) {
        if (Ht0SetResource(object, block.data(), block.size(), &next) != kHtOk) return nullptr;
    }
    return object;
}

void RunKernel(benchmark::State& st, int32_t bits, int32_t h, int32_t v, bool threeSizes) {
    const int32_t width = 24 * h;
    // Lives here rather than in MakeObject, because the object is made with a pointer to its
    // table.
    GreyColourTable grey;
    Ht0Object* object = MakeObject(grey, bits, h, v, threeSizes, width);
    // Chosen once, outside the timed loop, so that only the work on the line is measured.
    const Ht0LineKernel kernel = object ? Ht0SelectKernel(*object) : nullptr;
    if (!kernel) {
        st.SkipWithError("no kernel");
        return;
    }
    const std::vector<uint8_t> in = RampLine(width);
    // Room for two bits per pixel plus two spare bytes: 17280 pixels give 4322 bytes. One-bit
    // lines need less.
    std::vector<uint8_t> out(static_cast<size_t>(width) / 4 + 2);
    int32_t line = 0;
    for (auto _ : st) {
        // The line number advances with each pass, as it does down a page.
        kernel(object, {in.data(), out.data(), 0, width, 0, line++});
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["pixels/s"] = benchmark::Counter(static_cast<double>(st.iterations()) * width, benchmark::Counter::kIsRate);
    Ht0Delete(object);
}

// The reference: one plane of Floyd-Steinberg, 7/3/5/1 sixteenths, one bit per dot.
void FloydSteinbergReference(benchmark::State& st) {
    // The same 17280 pixels as the kernels at 720 across.
    const int32_t width = 24 * 720;
    const std::vector<uint8_t> in = RampLine(width);
    // Cell x + 1 holds the error carried down to pixel x. Pixel x writes cell x, which the pixel
    // before has already read, so one array serves both the current and the next line. It is kept
    // between passes, as for successive lines of a page.
    std::vector<int32_t> errors(static_cast<size_t>(width) + 2);
    std::vector<uint8_t> out(static_cast<size_t>(width) / 8 + 1);
    for (auto _ : st) {
        int32_t right = 0;
        int32_t below = 0;
        int32_t belowRight = 0;
        uint8_t byte = 0;
        for (int32_t x = 0; x < width; ++x) {
            // Multiplying by 257 stretches 8 bits to 16: 255 becomes 65535, the value of a full
            // dot.
            const int32_t value = in[x] * 257 + right + errors[x + 1];
            const bool dot = value >= 32768;
            // Two pixels of 100 in a fresh line: the first has 25700, below 32768, so no dot, and
            // passes 11243 to the right. The second has 36943, sets a dot and leaves -28592.
            const int32_t e = dot ? value - 65535 : value;
            byte = static_cast<uint8_t>(byte << 1 | dot);
            // The first pixel ends up in the top bit. The width is a multiple of eight, so no bits
            // are left over at the end.
            if ((x & 7) == 7) out[x >> 3] = byte;
            right = e * 7 / 16;
            // The share for the pixel below left completes that cell; the shares below and below
            // right wait in variables until the next pixels add theirs.
            errors[x] = below + e * 3 / 16;
            below = belowRight + e * 5 / 16;
            belowRight = e / 16;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(errors.data());
    }
    st.counters["pixels/s"] = benchmark::Counter(static_cast<double>(st.iterations()) * width, benchmark::Counter::kIsRate);
}

// Each of these wrappers fixes bits, horizontal and vertical resolution, and the kind of level
// table. The line grows with the horizontal resolution, 34560 pixels at 1440, so compare pixels/s
// rather than time per pass.
void Line1Bit(benchmark::State& st) {
    RunKernel(st, 1, 720, 720, false);
}
void Line1Bit2x1(benchmark::State& st) {
    RunKernel(st, 1, 1440, 720, false);
}
void Line2BitSingle(benchmark::State& st) {
    RunKernel(st, 2, 720, 720, false);
}
void Line2BitSingle1x2(benchmark::State& st) {
    RunKernel(st, 2, 360, 720, false);
}
void Line2Bit2x1(benchmark::State& st) {
    RunKernel(st, 2, 1440, 720, true);
}
void Line2Bit4x1(benchmark::State& st) {
    RunKernel(st, 2, 1440, 360, true);
}
// The longest line here: 69120 pixels in and 17282 bytes of output buffer.
void Line2Bit2880(benchmark::State& st) {
    RunKernel(st, 2, 2880, 1440, true);
}

BENCHMARK(FloydSteinbergReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(Line1Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(Line1Bit2x1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Line2BitSingle)->Unit(benchmark::kMicrosecond);
BENCHMARK(Line2BitSingle1x2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Line2Bit2x1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Line2Bit4x1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Line2Bit2880)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
