#pragma once
// The engine's top layer: the interface through which the rasterizers of families B to D reach the
// halftone library. EngineOpen builds one engine for a job (one or two colour objects and a halftone
// object, fed from the numbered resource files), EngineBand halftones one band, EngineResetPage
// restarts the error rows and the generator after a page, EngineClose frees everything.
//
// Every status is a library status (0 success; engine/status.h). The resource-file pattern and the
// engine memory manager are process-wide: one engine is open at a time.

#include <cstddef>
#include <cstdint>

#include "engine/halftone_library.h"
#include "engine/mem.h"

inline constexpr int32_t kEngineApiVersion = 1;
inline constexpr int32_t kCmOptionMarker = 1024;  // the option whose byte always comes from EngineParams

// Filled by the caller and read once by EngineOpen.
struct EngineParams {
    int32_t colourKind;  // 1: two colour objects (A and B); any other value: A only
    const CmParam* colourParamA;
    int32_t option1024A;  // low byte: option 1024 of colour object A
    const CmParam* colourParamB;
    int32_t option1024B;
    const HalftoneParam* halftoneParam;
    int32_t halftoneOption1;  // the two finishing values handed on after the last halftone resource
    int32_t halftoneOption2;
    const void* resourceContext;  // non-null token handed to LoadResourceFile; null makes every load fail
};

// What EngineOpen returns; a locked block of the memory manager for its whole life.
struct EngineContext {
    MemHandle handle;
    CmObject* colourA;
    CmObject* colourB;
    HalftoneObject* halftone;
};

// The family's way of halftoning a band, resetting a page and finishing the halftone object after its
// last resource. Families B and C use the library's Halftone, HalftoneResetRandom and (B)
// HalftoneFinalize or (C, D) HalftoneSetOption; family D installs its own band and reset operations.
struct EngineFamilyOps {
    int32_t (*band)(HalftoneObject* object, const uint8_t* const* input, uint8_t* const* output,
                    int32_t planePitch, int32_t bitOffset, int32_t pixelCount, int32_t startPixel,
                    int32_t lineCount, int32_t lineNumber, int32_t reserved1, int32_t reserved2);
    int32_t (*resetPage)(HalftoneObject* object);
    int32_t (*finish)(HalftoneObject* object, int32_t value1, int32_t value2);
};
inline constexpr EngineFamilyOps kEngineFamilyB{Halftone, HalftoneResetRandom, HalftoneFinalize};
inline constexpr EngineFamilyOps kEngineFamilyC{Halftone, HalftoneResetRandom, HalftoneSetOption};
void EngineInstallFamily(const EngineFamilyOps& ops);

// Numbered resource files: <folder>/<name>, the name being the pattern with the number in place of its
// one conversion ("%d", "%03d" or "%3.3d"). Only the name is formatted; the folder is joined to it.
// A pattern with no conversion or more than one makes every load fail.
void SetResourcePattern(const char* folder, const char* namePattern);
// The whole file of the number; null (nothing left open or allocated) for a null context, a negative
// number, no pattern, or a file that cannot be opened, sized or read whole.
uint8_t* LoadResourceFile(const void* context, int32_t number, size_t* length);
void FreeResourceFile(const void* context, uint8_t* block);

int32_t EngineOpen(EngineContext** context, int32_t version, const EngineParams* params);
int32_t EngineBand(EngineContext* context, const uint8_t* const* input, uint8_t* const* output,
                   int32_t planePitch, int32_t bitOffset, int32_t pixelCount, int32_t startPixel,
                   int32_t lineCount, int32_t lineNumber, int32_t reserved1, int32_t reserved2);
int32_t EngineResetPage(EngineContext* context);
int32_t EngineClose(EngineContext* context);
// Deletes whatever objects the context holds and frees it, ignoring failures.
void EngineFree(EngineContext* context);

// Inner steps of EngineOpen: one colour object with the option-1024 byte in its option list, and the
// colour object fed from its resource chain.
int32_t EngineLoadColour(CmObject** object, CmOutput** output, const void* resourceContext,
                         const CmParam* cmParam, const HalftoneParam* param, uint8_t option1024);
int32_t EngineFeedColour(CmObject** object, const CmParam* cmParam, const HalftoneParam* param,
                         CmOutput** output, const void* resourceContext);
