#pragma once
// The engine's small pseudo-random source for families B, C and E: a 128-bit shift register of four
// 32-bit words with one XOR a step. Every method object owns one state; it is reseeded after each
// page, so a page's dots depend only on its input.

#include <cstdint>

struct RandomState {
    uint32_t s0;
    uint32_t s1;
    uint32_t s2;
    uint32_t s3;
};

// Loads the fixed seed.
void RandomSeed(RandomState* state);
// The next word: ((s1 << 3) | (s0 >> 29)) XOR ((s3 << 1) | (s2 >> 31)), shifted in at s0.
uint32_t RandomNext(RandomState* state);
// The next word of at least 2^24: small draws are stretched by n x 17 - 1 until they reach it.
uint32_t Ht1Random24(RandomState* state);
