#pragma once
// Line-stage arithmetic of the block-converting method-1 kernels: the flat/edge test of a 2 x 2
// block, the run test that decides whether a flat block starts afresh, the level-noise chain and the
// per-ink table lookup with its threshold noise. Families share these; their noise sources differ.

#include <cstdint>
#include <cstdlib>

inline constexpr int32_t kHt1EdgeThreshold = 25;
inline constexpr int32_t kHt1RunThresholds[3] = {8, 8, 20};
inline constexpr int32_t kHt1PreviousStart = -9;  // no channel value can continue a run from here
inline constexpr int32_t kHt1FullLevel = 65280;   // a table value at or above it always prints 255

// An edge: some channel differs by more than the threshold between A and D, A and B, or B and C.
inline bool Ht1IsEdgeBlock(const int32_t* a, const int32_t* b, const int32_t* c, const int32_t* d,
                           int32_t channels, int32_t threshold = kHt1EdgeThreshold) {
    for (int32_t k = 0; k < channels; ++k) {
        if (std::abs(a[k] - d[k]) > threshold || std::abs(b[k] - a[k]) > threshold ||
            std::abs(b[k] - c[k]) > threshold) {
            return true;
        }
    }
    return false;
}

// A flat block breaks the run when a channel moved further than its threshold from the previous one.
inline bool Ht1RunBroken(const int32_t* current, const int32_t* previous, int32_t channels,
                         const int32_t* thresholds = kHt1RunThresholds) {
    for (int32_t k = 0; k < channels; ++k) {
        if (std::abs(current[k] - previous[k]) > thresholds[k]) return true;
    }
    return false;
}

// The next word of the level-noise chain (x 17 - 1, wrapping).
inline uint32_t Ht1NextLevelNoise(uint32_t r) {
    return r * 17u - 1u;
}

// The printed level of a per-ink table value with eight bits of noise below it.
inline int32_t Ht1InkTableLevel(int32_t value, uint32_t noise) {
    if (value >= kHt1FullLevel) return 255;
    return static_cast<int32_t>((static_cast<uint32_t>(value) + noise) >> 8 & 255u);
}
