#pragma once
// The fixed tone-grid positions onto which colour tables are resampled: 32 levels (the default) and a
// finer 64-level variant. Both rise from 0 to 255, closer together near the dark end.

#include <cstdint>

inline constexpr int32_t kToneGrid32Count = 32;
inline constexpr uint8_t kToneGrid32[kToneGrid32Count] = {
    0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,  98,  107, 116, 125, 134,
    143, 152, 161, 170, 179, 188, 197, 206, 215, 224, 233, 239, 244, 248, 252, 255};

inline constexpr int32_t kToneGrid64Count = 64;
inline constexpr uint8_t kToneGrid64[kToneGrid64Count] = {
    0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,  58,  62,  66,
    71,  75,  79,  83,  88,  92,  96,  100, 105, 109, 113, 117, 122, 126, 130, 134,
    139, 143, 147, 151, 156, 160, 164, 168, 173, 177, 181, 185, 190, 194, 198, 202,
    207, 211, 215, 219, 223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};
