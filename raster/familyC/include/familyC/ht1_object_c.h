#pragma once
// The family-C method-1 object: the engine's method-1 object with the shift-register generator, the
// family's table of diffused ink slots, and six- and seven-ink bands that leave the output alone.

#include <cstdint>

#include "engine/dispatch.h"
#include "engine/ht1_method.h"

namespace familyC {

// Per ink slot, 1 when its plane takes the diffusion kernel in mode 1: row 0, or row 1 for sub-mode 1.
inline constexpr int32_t kInkAltFlags[2][8] = {{0, 1, 0, 0, 1, 1, 1, 0}, {1, 1, 1, 0, 0, 0, 1, 0}};

inline constexpr Ht1Family kHt1Family{
    .shiftRegisterRandom = true,
    .inkAltFlags = kInkAltFlags,
    .sixSevenInksUntouched = true,
    .refuseRatioWithoutMatrix = true,
};

// The library's method-1 entry with the family's object.
HalftoneMethodOps Ht1MethodOps();

}  // namespace familyC
