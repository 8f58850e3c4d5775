#pragma once
// The core loop both generations' row converters share: each group of N input bytes ORs its 16-bit
// windows; the high byte completes the current output byte, the low byte begins the next.

#include <cstdint>

// `tablesOf(s)` gives the N x 256 windows of group s; `mask(s, &high, &low)` may clear dots of both bytes
// before they are stored. Returns the bytes written: one more than the number of groups.
template <int N, typename TablesOf, typename Mask>
int32_t ConvertGroups(const uint8_t* in, int32_t count, uint8_t* out, TablesOf tablesOf, Mask mask) {
    const int32_t steps = (count + N - 1) / N;
    out[0] = 0;
    for (int32_t s = 0; s < steps; ++s) {
        const uint16_t* tables = tablesOf(s);
        uint32_t window = 0;
        for (int32_t k = 0; k < N; ++k) {
            const int32_t i = s * N + k;
            window |= tables[k * 256 + (i < count ? in[i] : 0)];
        }
        auto high = static_cast<uint8_t>(window >> 8);
        auto low = static_cast<uint8_t>(window);
        mask(s, &high, &low);
        out[s] = static_cast<uint8_t>(out[s] | high);
        out[s + 1] = low;
    }
    return steps + 1;
}
