#pragma once
// The engine's random source: the shared four-word shift-register generator in a pool block, seeded
// at creation and reseeded at every page start.

#include <cstdint>

#include "engine/shift_register.h"
#include "fe_engine/pool.h"

namespace familye {

RandomState* RandomNew(EnginePool* pool, int32_t* err);
void RandomReset(RandomState* state);
// The start value of a dither run: the next word, stretched by 17 v - 1 until it lies in
// 0x01000000 .. 0xFF000000. 0 for a null state.
uint32_t RandomDitherStart(RandomState* state);

}  // namespace familye
