// The family-E top layer: argument checks, the selection, the ink list and the job's resources.

#include "fe_engine/engine.h"

#include "fe_engine/dot_adjust.h"
#include "fe_engine/random.h"
#include "fe_engine/resource.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

constexpr int32_t kScreenModeB = kScreenAsStored;

bool ParamsOk(const ::EngineParams& p) {
    if (!p.colourParamA || !p.halftoneParam) return false;
    if (p.colourKind != 0 && p.colourKind != 1) return false;
    if (p.colourKind == 1 && (!p.colourParamB || PrintModeType(*p.colourParamB) != PrintModeType(*p.colourParamA))) {
        return false;
    }
    return true;
}

// The resources pipeline B starts from: the selection row, the ink list, the dot table with its
// adjustment, the screen set in the stored layout and the random source. Its colour and band stages
// build on these.
int32_t LoadJobResources(const ::EngineParams& params, EnginePool* pool, EngineResource* reader,
                         EngineJobResources** out) {
    const CmParam& colour = *params.colourParamA;
    const HalftoneParam& halftone = *params.halftoneParam;
    int32_t err = kFeOk;
    auto* job = EnginePoolNewArray<EngineJobResources>(pool, 1, &err);
    if (!job) return err;
    *out = job;
    job->row = HtSelectLookup(pool, reader, HtSelectKeyFrom(colour, halftone), &err);
    if (!job->row) return err;
    if (const int32_t status = InkListBuild(&job->inks, halftone.inkSetType, InkValueOf(*job->row), 0)) return status;
    if (PrintModeType(colour) == kPipelineAType) {
        // Pipeline A cannot run without its tone-adjustment input and a zero word 0; its own set-up
        // (511-level dot tables, row-pair screens) is not part of this engine yet.
        if (!colour.adjustment || colour.reserved != 0) return kFeBadParams;
        return kFeUnsupported;
    }
    if (MustBeZero(colour) != 0) return kFeBadParams;
    job->dots = DotTableLoad(job->row->inkIdResource, &job->inks, halftone.outputBits, pool, reader, &err);
    if (!job->dots) return err;
    DotAdjustParams adjust{};
    DotAdjustParamsFrom(colour, halftone, *job->row, job->inks, &adjust);
    if (const int32_t status = DotTableAdjust(job->dots, adjust, pool, reader, kDotAdjustLevelsB)) return status;
    if (job->row->dither >= 0) {
        job->screens = ScreenSetLoad(job->row->dither, job->inks.count, kScreenModeB, pool, reader, &err);
        if (!job->screens) return err;
        if (job->row->vinfo >= 0) {
            if (const int32_t status = ScreenOffsetsLoad(job->screens, job->row->vinfo, job->inks.count, reader)) {
                return status;
            }
        }
    }
    job->random = RandomNew(pool, &err);
    return job->random ? kFeOk : err;
}

}  // namespace

int32_t DerivedType(const CmParam& colour, const HalftoneParam& halftone) {
    if (ModeFlag(colour) == 1) return 4;
    if (ModeFlag(colour) == 4 || halftone.inkSetType == 0) return 0;
    return PrintModeType(colour) == 2 ? 4 : PrintModeType(colour);
}

HtSelectKey HtSelectKeyFrom(const CmParam& colour, const HalftoneParam& halftone) {
    return HtSelectKey{PrintModeId(colour),  PrintModeValue(colour), DerivedType(colour, halftone),
                       halftone.mode,        halftone.inkSetType,    halftone.hRes,
                       halftone.vRes,        halftone.outputBits};
}

int32_t InkValueOf(const HtSelectRow& row) {
    int32_t value = 0;
    for (size_t i = 0; i < kSelectTextRoom && row.inkText[i] >= '0' && row.inkText[i] <= '9'; ++i) {
        value = value * 10 + (row.inkText[i] - '0');
    }
    return value;
}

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
    return handle ? EnginePoolDelete(handle->pool) : kFeMissing;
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
        handle->pipelineA = PrintModeType(*params->colourParamA) == kPipelineAType ? 1 : 0;
        EngineJobResources* job = nullptr;
        err = LoadJobResources(*params, handle->pool, reader, &job);
        handle->pipeline = job;
        const int32_t closed = EngineResourceClose(reader);
        if (err == kFeOk) err = closed;
    }
    if (err != kFeOk) {
        EngineHandleDelete(handle);
        return err;
    }
    *out = handle;
    return kFeOk;
}

int32_t EngineBand(EngineHandle* handle, const uint8_t* const* in, uint8_t* const* out, int32_t planeStride,
                   int32_t bitPhase, int32_t count, int32_t x, int32_t rows, int32_t row, int32_t, int32_t) {
    if (!handle || (handle->pipelineA != 0 && handle->pipelineA != 1) || !handle->pipeline) return kFeNoBandHandle;
    static_cast<void>(in), static_cast<void>(out), static_cast<void>(planeStride), static_cast<void>(bitPhase);
    static_cast<void>(count), static_cast<void>(x), static_cast<void>(rows), static_cast<void>(row);
    // The pipelines' band stages are not part of this engine yet: no band is reported as done.
    return kFeUnsupported;
}

int32_t EngineResetPage(EngineHandle* handle) {
    if (!handle || (handle->pipelineA != 0 && handle->pipelineA != 1) || !handle->pipeline) return kFeNoResetHandle;
    RandomReset(static_cast<EngineJobResources*>(handle->pipeline)->random);
    return kFeOk;
}

void EngineClose(EngineHandle* handle) {
    if (handle) EngineHandleDelete(handle);
}

}  // namespace familye
