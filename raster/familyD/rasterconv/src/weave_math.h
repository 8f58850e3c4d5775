#pragma once
// Arithmetic the planner's cyclic lists share.

#include <cstdint>

// value modulo divisor, never negative (divisor above 0).
inline int32_t WeaveMod(int64_t value, int64_t divisor) {
    const int64_t r = value % divisor;
    return static_cast<int32_t>(r < 0 ? r + divisor : r);
}

// Rows of the planner stay within +-2^29: far beyond any page, and room enough that a head row plus a
// head's reach (at most 2^24, checked when the weave is read) or the difference of two rows never
// overflows 32 bits.
inline constexpr int64_t kWeaveRowLimit = int64_t{1} << 29;
inline constexpr int64_t kWeaveReachLimit = int64_t{1} << 24;

inline int32_t WeaveClampRow(int64_t row) {
    if (row > kWeaveRowLimit) return static_cast<int32_t>(kWeaveRowLimit);
    if (row < -kWeaveRowLimit) return static_cast<int32_t>(-kWeaveRowLimit);
    return static_cast<int32_t>(row);
}

// A part of a page plan holds at most this many passes; a weave asking for more is refused.
inline constexpr int32_t kWeaveMaxPartPasses = 1 << 16;

// The largest nozzle-row offset of a weave plane.
inline constexpr uint16_t kWeaveMaxRowOffset = 16383;
