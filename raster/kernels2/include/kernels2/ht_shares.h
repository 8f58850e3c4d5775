#pragma once
// A share of an error as data: a sum of shifted copies of the error (a negative shift subtracts),
// shifted once more by `post`: {{3, 5}, 2} is ((e >> 3) + (e >> 5)) >> 2, {{4, -6}} is
// (e >> 4) - (e >> 6). The routing tables of the diffusion layers are written in shares.

#include <cstdint>

namespace kernels2 {

struct HtShare {
    int8_t terms[4] = {};
    int8_t post = 0;
};

[[gnu::always_inline]] constexpr int32_t HtShareOf(const HtShare& s, int32_t e) {
    int32_t v = 0;
    for (int8_t t : s.terms) {
        if (t > 0) v += e >> t;
        if (t < 0) v -= e >> -t;
    }
    return v >> s.post;
}

}  // namespace kernels2
