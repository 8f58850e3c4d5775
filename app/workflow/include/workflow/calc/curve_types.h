#pragma once
// Units of the computation: every curve holds 16 samples per ink level, 4096
// samples in all; sample s stands for level s / 16, level 255 is sample 4080.

#include <cstdint>

namespace workflow {

inline constexpr int32_t kSamplesPerLevel = 16;
inline constexpr int32_t kCurveSamples = 4096;
inline constexpr int32_t kLastLevelSample = 4080;
inline constexpr int32_t kLevels = 256;
inline constexpr int32_t kLabComponents = 3;

// One CIELAB colour.
struct Lab {
    double v[kLabComponents];  // L*, a*, b*
};

// A point of a channel's ramp: its device value and its colour.
struct Knot {
    int32_t device;
    Lab lab;
};

// Euclidean CIELAB distance.
double LabDistance(const Lab& a, const Lab& b);

}  // namespace workflow
