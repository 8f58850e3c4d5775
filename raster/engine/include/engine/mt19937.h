#pragma once
// The halftone methods' random source: MT19937 as published by its authors, in the variant that
// refills the state when its words run out.

#include <cstdint>

struct HtMtState {
    uint32_t words[624];
    int32_t wordsLeft;
    int32_t initialised;
    const uint32_t* next;
};

void HtMtInit(uint32_t seed, HtMtState* state);
void HtMtReset(HtMtState* state);
void HtMtInitByArray(const uint32_t* key, int32_t keyLength, HtMtState* state);
void HtMtRefill(HtMtState* state);
uint32_t HtMtNext(HtMtState* state);
