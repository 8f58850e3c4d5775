#pragma once
// Basic types shared by the program and the plug-ins.

#include <cstdint>

// Boolean results of the main program are 16-bit values.
using Bool16 = int16_t;
inline constexpr Bool16 kTrue = 1;
inline constexpr Bool16 kFalse = 0;

// Length of a path buffer, as the system's path limit.
inline constexpr int kMaxPath = 260;
