#pragma once
// The one place where the library interface reaches the colour engines and the halftone methods.
// Each engine or method fills its entry; an operation left null is one the engine or method does
// not have (status 1, or the neutral answer the interface gives for it). Tests may put doubles in.

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/halftone_library.h"

// The band call as the methods receive it.
struct HalftoneBand {
    const uint8_t* const* input;
    uint8_t* const* output;
    int32_t planePitch;
    int32_t bitOffset;
    int32_t pixelCount;
    int32_t startPixel;
    int32_t lineCount;
    int32_t lineNumber;
    int32_t reserved1;
    int32_t reserved2;
    const HalftoneNextInput* next = nullptr;  // the next call's band, when the caller names it
};

// The band layout of an object made from an information block.
struct HalftoneBandLayout {
    int32_t hRes;
    int32_t vRes;
    int32_t replicationMode;
    int32_t reserved1;
    int32_t lineCapacity;
    int32_t mode;
    int32_t reserved2;
    int32_t inputKind;
};

struct HalftoneMethodOps {
    int32_t (*create)(const HalftoneParam* param, CmOutput* const outputs[2], int32_t reserved,
                      int32_t* firstResource, void** object);
    int32_t (*createFromInfo)(const uint8_t* info, size_t length, void** object);
    int32_t (*setResource)(void* object, const uint8_t* block, size_t length, int32_t* nextResource);
    int32_t (*halftone)(void* object, const HalftoneBand& band);
    int32_t (*destroy)(void* object);
    int32_t (*unlock)(void* object);
    int32_t (*lock)(void* object);
    int32_t (*memorySize)(void* object);
    int32_t (*resetRandom)(void* object);
    void* (*getInfo)(void* object, int32_t* length);
    int32_t (*setBand)(void* object, const HalftoneBandLayout& layout);
    // The finishing call after the last resource (HalftoneFinalize); null: nothing to finish.
    int32_t (*finish)(void* object, int32_t value1, int32_t value2);
};

struct ColourEngineOps {
    int32_t (*create)(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved,
                      int32_t* firstResource, void** engine);
    int32_t (*setResource)(void* engine, const uint8_t* block, size_t length, int32_t* nextResource);
    void* (*output)(void* engine);  // the engine's current output table
    int32_t (*destroy)(void* engine);
    int32_t (*unlockOutput)(void* engine);
    int32_t (*lockOutput)(void* engine);
    int32_t (*memorySize)(void* engine);
};

inline constexpr int32_t kHalftoneMethodCount = 3;  // 0, 1, 2
inline constexpr int32_t kColourEngineCount = 2;    // lookup-table, text-configured

// Indexed by method number and by engine flag.
extern std::array<HalftoneMethodOps, kHalftoneMethodCount> gHalftoneMethods;
extern std::array<ColourEngineOps, kColourEngineCount> gColourEngines;

// The method HalftoneNew gives an object, from the parameter record and the first colour output. The
// default serves family A (method 2 for the text-configured engine, 0 for ink kinds 0 and 5, else 1);
// a plug-in of another family installs its own rule.
using HalftoneMethodRule = int32_t (*)(const HalftoneParam& param, const CmOutput& first);
int32_t HtDefaultMethodRule(const HalftoneParam& param, const CmOutput& first);
extern HalftoneMethodRule gHalftoneMethodRule;

// The method-1 kernel groups, one per bits per dot, resolution ratio and ink count (four or eight).
// The kernels live above the engine, so the program that links them installs them here; a group
// that is not installed refuses its bands with 512.
struct Ht1State;
using Ht1BandGroup = int32_t (*)(Ht1State* state);
void Ht1SetBandGroup(int32_t bits, int32_t ratioMode, int32_t inkCount, Ht1BandGroup group);
Ht1BandGroup Ht1GetBandGroup(int32_t bits, int32_t ratioMode, int32_t inkCount);
