#include "fe_engine/random.h"

namespace familye {

RandomState* RandomNew(EnginePool* pool, int32_t* err) {
    auto* state = EnginePoolNewArray<RandomState>(pool, 1, err);
    if (state) RandomSeed(state);
    return state;
}

void RandomReset(RandomState* state) {
    if (state) RandomSeed(state);
}

uint32_t RandomDitherStart(RandomState* state) {
    if (!state) return 0;
    uint32_t v = RandomNext(state);
    // Both ends are left by multiplying: 0 wraps to 0xFFFFFFFF, which then falls into range.
    while (v < 0x01000000u || v > 0xFF000000u) v = 17u * v - 1u;
    return v;
}

}  // namespace familye
