/*
 * Generates 32-bit pseudo-random numbers with the Mersenne Twister MT19937. Seeding fills 624
 * state words, a refill replaces them all at once, and each draw takes the next word and scrambles
 * its bits. All state is in the caller's HtMtState, so separate states give independent,
 * repeatable sequences.
 */
#include "engine/mt19937.h"

namespace {
constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far) {
    const uint32_t y = (upper & kUpper) | (lower & kLower);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}
}  // namespace

void HtMtInit(uint32_t seed, HtMtState* state) {
    state->words[0] = seed;
    for (uint32_t i = 1; i < kN; ++i) {
        const uint32_t prev = state->words[i - 1];
        state->words[i] = 1812433253u * (prev ^ (prev >> 30)) + i;
    }
    // One word left makes the next draw count down to 0 and refill, which also sets the next
    // pointer before it is read.
    state->wordsLeft = 1;
    state->initialised = 1;
}

void HtMtReset(HtMtState* state) {
    state->wordsLeft = 1;
    state->initialised = 0;
    state->next = nullptr;
}

// keyLength must be at least 1, as key[0] is read at once. The longer of key and state sets the
// number of rounds, so every key word is used.
void HtMtInitByArray(const uint32_t* key, int32_t keyLength, HtMtState* state) {
    HtMtReset(state);
    HtMtInit(19650218u, state);
    uint32_t* mt = state->words;
    int i = 1;
    int j = 0;
    for (int k = kN > keyLength ? kN : keyLength; k > 0; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kN) {
            mt[0] = mt[kN - 1];
            i = 1;
        }
        if (j >= keyLength) j = 0;
    }
    for (int k = kN - 1; k > 0; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        ++i;
        if (i >= kN) {
            mt[0] = mt[kN - 1];
            i = 1;
        }
    }
    // A set top bit ensures that the state is not all zero, which would yield only zeros.
    mt[0] = 0x80000000u;
    state->wordsLeft = 1;
    state->initialised = 1;
}

void HtMtRefill(HtMtState* state) {
    if (!state->initialised) HtMtInit(5489u, state);
    uint32_t* mt = state->words;
    int k = 0;
    for (; k < kN - kM; ++k) mt[k] = Twist(mt[k], mt[k + 1], mt[k + kM]);
    // From here the far word wraps round to one already replaced in this refill, so the loops must
    // run in ascending order.
    for (; k < kN - 1; ++k) mt[k] = Twist(mt[k], mt[k + 1], mt[k + kM - kN]);
    mt[kN - 1] = Twist(mt[kN - 1], mt[0], mt[kM - 1]);
    state->wordsLeft = kN;
    state->next = mt;
}

uint32_t HtMtNext(HtMtState* state) {
    if (--state->wordsLeft <= 0) HtMtRefill(state);
    uint32_t y = *state->next++;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}
