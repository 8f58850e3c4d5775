#pragma once
// Arithmetic the planner's cyclic lists share.

#include <cstdint>

// value modulo divisor, never negative (divisor above 0).
inline int32_t WeaveMod(int64_t value, int64_t divisor) {
    const int64_t r = value % divisor;
    return static_cast<int32_t>(r < 0 ? r + divisor : r);
}
