// The family-E top layer: argument checks, the selection, the ink list and the job's resources.

#include "fe_engine/engine.h"

#include <exception>

#include "engine/ht_workers.h"
#include "fe_engine/pipeline_a.h"
#include "fe_engine/pipeline_b.h"
#include "fe_engine/random.h"
#include "fe_engine/resource.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Checks a job's parameters, opens one of two pipelines for it and passes bands and page resets on
// to that pipeline. EngineOpen runs in order: parameter check, handle in its own pool, resource
// reader, selection row, ink list, pipeline. The handle keeps the pipeline as an untyped pointer,
// and its pipelineA flag says which type to cast it to. EngineBand and EngineResetPage rely on
// that flag, and EngineClose releases the workers and then the pool.
bool ParamsOk(const ::EngineParams& p) {
    if (!p.colourParamA || !p.halftoneParam) return false;
    if (p.colourKind != 0 && p.colourKind != 1) return false;
    if (p.colourKind == 1 &&
        (!p.colourParamB || PrintModeType(*p.colourParamB) != PrintModeType(*p.colourParamA))) {
        return false;
    }
    return true;
}

// The selection row and ink list, then the pipeline the print-mode type names.
int32_t OpenPipeline(const ::EngineParams& params, EnginePool* pool, EngineResource* reader, void** out) {
    const CmParam& colour = *params.colourParamA;
    const HalftoneParam& halftone = *params.halftoneParam;
    int32_t err = kFeOk;
    // The row supplies both the ink value for the list below and the selection data handed to the
    // pipeline.
    HtSelectRow* row = HtSelectLookup(pool, reader, HtSelectKeyFrom(colour, halftone), &err);
    if (!row) return err;
    auto* inks = EnginePoolNewArray<InkList>(pool, 1, &err);
    if (!inks) return err;
    // Alternate 0 keeps the set's standard row. The row's ink value takes the place of id 0 in
    // that set.
    if (const int32_t status = InkListBuild(inks, halftone.inkSetType, InkValueOf(*row), 0)) return status;
    const int32_t options[2] = {params.halftoneOption1, params.halftoneOption2};
    if (PrintModeType(colour) == kPipelineAType) {
        *out = PipelineAOpen(&colour, &halftone, options, row, inks, pool, reader, &err);
        return *out ? kFeOk : err;
    }
    // The second colour parameter counts only for colourKind 1, where ParamsOk has matched its
    // print-mode type to the first. For kind 0 it is dropped even if the caller filled it in.
    const CmParam* second = params.colourKind == 1 ? params.colourParamB : nullptr;
    *out = PipelineBOpen(&colour, second, &halftone, params.option1024A, params.option1024B, options, row,
                         inks, pool, reader, &err);
    return *out ? kFeOk : err;
}

}  // namespace

// The order of tests matters: mode flag 1 gives 4 even with ink set 0, while flag 4 or ink set 0
// gives 0. Otherwise the print-mode type passes through, except that type 2 becomes 4.
int32_t DerivedType(const CmParam& colour, const HalftoneParam& halftone) {
    if (ModeFlag(colour) == 1) return 4;
    if (ModeFlag(colour) == 4 || halftone.inkSetType == 0) return 0;
    return PrintModeType(colour) == 2 ? 4 : PrintModeType(colour);
}

HtSelectKey HtSelectKeyFrom(const CmParam& colour, const HalftoneParam& halftone) {
    return HtSelectKey{PrintModeId(colour), PrintModeValue(colour), DerivedType(colour, halftone),
                       halftone.mode,       halftone.inkSetType,    halftone.hRes,
                       halftone.vRes,       halftone.outputBits};
}

// Reads the leading decimal digits of the row's text, so "12a" gives 12 and text that starts with
// a non-digit gives 0. The room limit ends the scan when the text fills its field with no
// terminator.
int32_t InkValueOf(const HtSelectRow& row) {
    int32_t value = 0;
    for (size_t i = 0; i < kSelectTextRoom && row.inkText[i] >= '0' && row.inkText[i] <= '9'; ++i) {
        value = value * 10 + (row.inkText[i] - '0');
    }
    return value;
}

// The handle is allocated inside the pool it points to, so deleting the pool also ends the handle.
// Null is returned with the reason in err.
EngineHandle* EngineHandleNew(int32_t* err) {
    EnginePool* pool = EnginePoolNew(err);
    if (!pool) return nullptr;
    auto* handle = EnginePoolNewArray<EngineHandle>(pool, 1, err);
    if (!handle) {
        EnginePoolDelete(pool);
        return nullptr;
    }
    handle->pool = pool;
    return handle;
}

int32_t EngineHandleDelete(EngineHandle* handle) {
    if (!handle) return kFeMissing;
    // The workers come from new, not from the pool, and must go first: once the pool is deleted
    // the handle can no longer be read.
    delete handle->workers;
    handle->workers = nullptr;
    return EnginePoolDelete(handle->pool);
}

int32_t EngineOpen(EngineHandle** out, int32_t version, const ::EngineParams* params) {
    if (!out) return kFeNoOutPointer;
    if (!params) return kFeBadParams;
    if (version != kEngineVersion) return kFeBadVersion;
    if (!ParamsOk(*params)) return kFeBadParams;
    *out = nullptr;
    int32_t err = kFeOk;
    EngineHandle* handle = EngineHandleNew(&err);
    if (!handle) return err;
    EngineResource* reader = EngineResourceOpen(handle->pool, params->resourceContext, &err);
    if (reader) {
        // Must be the same test OpenPipeline uses, because later calls cast the pipeline pointer
        // by this flag.
        handle->pipelineA = PrintModeType(*params->colourParamA) == kPipelineAType ? 1 : 0;
        err = OpenPipeline(*params, handle->pool, reader, &handle->pipeline);
        // The reader serves only the opening and is closed whether or not the pipeline opened. A
        // close error is reported only if nothing failed earlier, so the first cause is kept.
        const int32_t closed = EngineResourceClose(reader);
        if (err == kFeOk) err = closed;
    }
    if (err != kFeOk) {
        EngineHandleDelete(handle);
        return err;
    }
    if (handle->pipelineA == 0) {
        // Only the other pipeline's band call takes workers. If the pool cannot be created the
        // open still succeeds, and PipelineBBand is given a null pool.
        try {
            handle->workers = new HtWorkerPool(HtWorkerCount());
        } catch (const std::exception&) {
            handle->workers = nullptr;
        }
    }
    *out = handle;
    return kFeOk;
}

int32_t EngineBand(EngineHandle* handle, const uint8_t* const* in, uint8_t* const* out, int32_t planeStride,
                   int32_t bitPhase, int32_t count, int32_t x, int32_t rows, int32_t row, int32_t, int32_t) {
    // A flag other than 0 or 1 is refused together with a null handle or pipeline, before any cast
    // is made.
    if (!handle || (handle->pipelineA != 0 && handle->pipelineA != 1) || !handle->pipeline)
        return kFeNoBandHandle;
    if (handle->pipelineA == 1) {
        return PipelineABand(static_cast<PipelineAObject*>(handle->pipeline), in, out, planeStride, bitPhase, count,
                             x, rows, row);
    }
    return PipelineBBand(static_cast<PipelineBObject*>(handle->pipeline), in, out, planeStride, bitPhase,
                         count, x, rows, row, handle->workers);
}

int32_t EngineResetPage(EngineHandle* handle) {
    if (!handle || (handle->pipelineA != 0 && handle->pipelineA != 1) || !handle->pipeline)
        return kFeNoResetHandle;
    if (handle->pipelineA == 1) return PipelineAResetPage(static_cast<PipelineAObject*>(handle->pipeline));
    return PipelineBResetPage(static_cast<PipelineBObject*>(handle->pipeline));
}

// Accepts null and drops the status; EngineHandleDelete reports it.
void EngineClose(EngineHandle* handle) {
    if (handle) EngineHandleDelete(handle);
}

}  // namespace familye
