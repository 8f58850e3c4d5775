#pragma once
// The family-E halftone engine's top layer: EngineOpen once per job, EngineBand per band,
// EngineResetPage after each page, EngineClose at the end. Everything the engine allocates comes
// from one pool owned by the handle, so closing the handle releases the whole engine.
//
// The engine reads the shared EngineParams record the halftone link fills; the two colour records and
// the halftone record are the core's CmParam and HalftoneParam, read with family E's meanings
// (accessors below).

#include <cstdint>

#include "engine/engine_top.h"
#include "engine/halftone_library.h"
#include "engine/shift_register.h"
#include "fe_engine/dot_table.h"
#include "fe_engine/ink_set.h"
#include "fe_engine/pool.h"
#include "fe_engine/screen_set.h"
#include "fe_engine/select_table.h"

class HtWorkerPool;

namespace familye {

inline constexpr int32_t kEngineVersion = 1;
inline constexpr int32_t kPipelineAType = 7;
inline constexpr int32_t kMaxInkSet = 28;

struct EngineHandle {
    EnginePool* pool;
    int32_t pipelineA;  // 1 pipeline A, 0 pipeline B
    void* pipeline;  // its PipelineAObject or PipelineBObject
    // Pipeline B's band workers, started by a successful open and stopped with the handle; null runs
    // every band on the caller's thread.
    HtWorkerPool* workers;
};

// Family E's reading of the colour record's words.
inline int32_t PrintModeId(const CmParam& c) { return c.cmSubType; }     // word 7
inline int32_t PrintModeValue(const CmParam& c) { return c.mediaKind; }  // word 8
inline int32_t ModeFlag(const CmParam& c) { return c.cmKind; }           // word 9
inline int32_t PrintModeType(const CmParam& c) { return c.intent; }      // word 10
inline int32_t MustBeZero(const CmParam& c) { return c.blackInkPercent; }  // word 11

// The derived type of the selection key: 4 for mode flag 1; 0 for mode flag 4 or ink set 0; else
// the print-mode type with 2 turned into 4.
int32_t DerivedType(const CmParam& colour, const HalftoneParam& halftone);
HtSelectKey HtSelectKeyFrom(const CmParam& colour, const HalftoneParam& halftone);
// The leading decimal number of the row's ink text (digits only; 0 when none).
int32_t InkValueOf(const HtSelectRow& row);

EngineHandle* EngineHandleNew(int32_t* err);
int32_t EngineHandleDelete(EngineHandle* handle);

int32_t EngineOpen(EngineHandle** out, int32_t version, const ::EngineParams* params);
int32_t EngineBand(EngineHandle* handle, const uint8_t* const* in, uint8_t* const* out, int32_t planeStride,
                   int32_t bitPhase, int32_t count, int32_t x, int32_t rows, int32_t row, int32_t reserved1,
                   int32_t reserved2);
int32_t EngineResetPage(EngineHandle* handle);
void EngineClose(EngineHandle* handle);

}  // namespace familye
