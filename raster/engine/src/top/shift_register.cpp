#include "engine/shift_register.h"

void RandomSeed(RandomState* state) {
    *state = RandomState{0x207a4465u, 0x218701aeu, 0x4225cab8u, 0x17b9061bu};
}

uint32_t RandomNext(RandomState* state) {
    const uint32_t a = (state->s1 << 3) | (state->s0 >> 29);
    const uint32_t b = (state->s3 << 1) | (state->s2 >> 31);
    const uint32_t n = a ^ b;
    *state = RandomState{n, state->s0, state->s1, state->s2};
    return n;
}

uint32_t Ht1Random24(RandomState* state) {
    constexpr uint32_t kFloor = 1u << 24;
    uint32_t n = RandomNext(state);
    // 0 wraps to 0xffffffff at once; any other value grows seventeen-fold, so the loop ends.
    while (n < kFloor) n = n * 17u - 1u;
    return n;
}
