/*
 * Dithers one synthetic two-line band on every iteration into packed two-bit dots, carrying the
 * error rows over between iterations, and reports pixels per second.
 */
#pragma once
// The yardstick of the kernel benchmarks.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kernels2_bench {

// The yardstick: Floyd-Steinberg to four levels over one plane, two lines a band, plain scalar code.
inline void ReferenceFloydSteinberg(benchmark::State& st) {
    constexpr int32_t kWidth = 24 * 720;
    std::vector<uint8_t> in(2 * kWidth);
    for (int32_t i = 0; i < 2 * kWidth; ++i)
        in[i] = static_cast<uint8_t>((i * 255 / kWidth + (i % 61)) & 0xFF);
    std::vector<int32_t> errors[2] = {std::vector<int32_t>(kWidth + 2), std::vector<int32_t>(kWidth + 2)};
    std::vector<uint8_t> out(2 * kWidth / 4);
    for (auto _ : st) {
        for (int32_t l = 0; l < 2; ++l) {
            // The rows swap roles by line parity; the offset of one keeps below[-1] and
            // below[kWidth] inside the buffer.
            int32_t* below = errors[(l + 1) & 1].data() + 1;
            int32_t* here = errors[l & 1].data() + 1;
            std::fill(below - 1, below + kWidth + 1, 0);
            int32_t carry = 0;
            for (int32_t x = 0; x < kWidth; ++x) {
                const int32_t v = in[l * kWidth + x] * 16 + here[x] + carry;
                // Rounds to the nearest multiple of 1360, as 255 * 16 = 3 * 1360. Input 100
                // without error gives v = 1600, level 1, e = 240, split into 105, 45, 75 and 15.
                const int32_t level = std::clamp((v + 680) / 1360, 0, 3);
                const int32_t e = v - level * 1360;
                carry = e * 7 / 16;
                below[x - 1] += e * 3 / 16;
                below[x] += e * 5 / 16;
                below[x + 1] += e / 16;
                uint8_t& byte = out[(l * kWidth + x) / 4];
                // Replaces only this dot's two bits, leftmost dot highest, so out needs no
                // clearing between bands.
                byte = static_cast<uint8_t>((byte & ~(3 << (6 - 2 * (x & 3)))) | level << (6 - 2 * (x & 3)));
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    st.counters["px/s"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * kWidth * 2, benchmark::Counter::kIsRate);
}

}  // namespace kernels2_bench
