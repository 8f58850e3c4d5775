// Pipeline A's set-up from the colour record, the halftone record and the selection row, the band
// driver, the page reset and the kernel choice.

#include "fe_engine/pipeline_a.h"

#include <algorithm>
#include <cstring>

#include "fe_engine/dot_adjust.h"
#include "fe_engine/pa_screen.h"
#include "fe_engine/random.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Builds a halftoning pipeline from job records and runs it on bands of one or two rows.
// PipelineAOpen loads and adjusts the ink and dot tables, then PipelineBuild creates buffers,
// converter, screens, plane routines and the random state. PipelineABand converts the input lines,
// refreshes the curves and hands each called plane to its routine, while the remaining planes are
// blanked. Random state and diffusion errors live on between bands, so PipelineAResetPage has to
// be called between pages if equal pages are to give equal dots.
constexpr int32_t kHalftoneKindDiffusion = 1;
// Planes 4 to 6 take the kernel with halftone kind 1.
constexpr int32_t kFirstKernelPlane = 4;
constexpr int32_t kLastKernelPlane = 6;

// In these two modes each plane has its own input buffer and a table built once; in the others the
// planes share one buffer and differ by tables rebuilt for each band.
bool PlanarMode(int32_t mode) {
    return mode == 9 || mode == 10;
}

bool ColourModeKnown(int32_t mode) {
    return (mode >= 0 && mode <= 3) || mode == 7 || PlanarMode(mode);
}

// Two words per four pixels plus a fixed reserve: a width of 10 gives 2 * 2 + 6 = 10 words. The
// division drops up to three pixels, which the reserve must cover.
int32_t GreyBufferWords(int32_t w) {
    return 2 * (w / 4) + 6;
}

// Size of one plane's buffer, twice the grey size: a width of 10 gives 4 * 2 + 12 = 20 words.
int32_t PlanarBufferWords(int32_t w) {
    return 4 * (w / 4) + 12;
}

// The tagged resource read and reshaped by the job's tone adjustment.
int32_t LoadInkTable(EngineResource* reader, int32_t number, const CmParam& colour, InkTable* table) {
    // The scale option is settled before the resource is loaded, so a failure here leaves nothing
    // to release.
    int32_t scale = -1;
    if (const int32_t status = InkTableScaleOption(colour, &scale)) return status;
    ResourceBytes resource{};
    if (const int32_t status = EngineResourceLoad(reader, number, &resource)) return status;
    int32_t status = InkTableRead(table, resource.data, resource.size);
    // Released whether or not the read succeeded. Reshaping comes afterwards and is skipped if the
    // read failed.
    EngineResourceRelease(reader);
    if (status == kFeOk) status = InkTableReshape(table, *colour.adjustment, scale);
    return status;
}

// Each plane gets one allocation holding two error rows. The row pointers start behind the left
// margin, so with a margin of m the indexes -m to w + m - 1 are valid and a kernel can spread
// errors beyond both edges. PipelineAResetPage clears through the unshifted buffer pointer and
// relies on the same rowSize.
int32_t KernelSetBuffers(PipelineAKernelSet* set, int32_t w, EnginePool* pool) {
    set->rowSize = w + 2 * kPipelineAErrorMargin;
    for (int32_t k = 0; k < kPipelineAPlanes; ++k) {
        int32_t err = kFeOk;
        int32_t* buffer = EnginePoolNewArray<int32_t>(pool, 2 * set->rowSize, &err);
        if (!buffer) return err;
        set->buffers[k] = buffer;
        set->mediumRows[k] = buffer + kPipelineAErrorMargin;
        set->smallRows[k] = buffer + set->rowSize + kPipelineAErrorMargin;
    }
    return kFeOk;
}

// Fills the record that PipelineABand reads for each band. It needs pipeline->maxWidth to be set
// already, because the error rows are sized from it. The record is attached to the pipeline before
// it is complete, so after an error the pipeline must not be used.
int32_t KernelRecordBuild(PipelineA* pipeline, const HalftoneParam& halftone, const InkTable& inkTable,
                          const DotTable& dots, const int32_t options[2], const HtSelectRow& row,
                          const InkList& inks, EnginePool* pool, EngineResource* reader) {
    const int32_t n = inks.count;
    const bool planar = PlanarMode(halftone.inputKind);
    int32_t err = kFeOk;
    auto* record = EnginePoolNewArray<PipelineAKernelRecord>(pool, 1, &err);
    if (!record) return err;
    pipeline->kernels = record;
    record->colourMode = halftone.inputKind;
    record->outputBits = halftone.outputBits;
    if ((err = PipelineAInkTableReorder(inkTable, n, record->inkTable)) != kFeOk) return err;
    PipelineADotRecordBuild(dots, &record->dots);
    // These tables depend on the dot rows and output bits, not on the curves, so one build lasts
    // for the pipeline's life; the current curve is passed separately with each band. The dot
    // record must be built before them.
    if (planar) {
        for (int32_t k = 0; k < n; ++k) {
            int32_t* table = EnginePoolNewArray<int32_t>(pool, kPipelineAWideRecords * kPipelineARecordValues, &err);
            if (!table) return err;
            record->planarTables[k] = table;
            PipelineAPlanarTableBuild(record->dots.rows[record->dots.inkBlock[k]], halftone.outputBits, table);
        }
    }
    if (!(record->curves = CurveRecordNew(&dots, options, pool, &err))) return err;
    if (!(record->screens = ScreenSetLoad(row.dither, n, kScreenRowPairs, pool, reader, &err))) return err;
    // A vinfo of -1 means that no separate screen offsets are loaded.
    if (row.vinfo != -1 && (err = ScreenOffsetsLoad(record->screens, row.vinfo, n, reader)) != kFeOk) return err;
    // The kernel set is created even without diffusion, since PipelineABand passes it to whichever
    // routine a plane has.
    if (!(record->kernels = EnginePoolNewArray<PipelineAKernelSet>(pool, 1, &err))) return err;
    // Every plane starts with the screening routine; with halftone kind 1, planes 4 to 6 are
    // switched to the kernel further down.
    const PipelineAPlaneRoutine screen = PipelineAScreenFor(planar, halftone.outputBits);
    for (int32_t k = 0; k < kPipelineAPlanes; ++k) record->routines[k] = screen;
    if (halftone.mode != kHalftoneKindDiffusion) return kFeOk;
    if ((err = KernelSetBuffers(record->kernels, pipeline->maxWidth, pool)) != kFeOk) return err;
    int32_t kernelType = 0;
    // The status can be ignored because PipelineBuild has already accepted the same resolutions
    // and bits.
    PipelineAKernelType(halftone.hRes, halftone.vRes, halftone.outputBits, &kernelType);
    if ((err = PipelineAChooseKernel(kernelType, halftone.outputBits, halftone.inputKind, record->kernels)) != kFeOk)
        return err;
    for (int32_t k = kFirstKernelPlane; k <= kLastKernelPlane; ++k) record->routines[k] = record->kernels->kernel;
    return kFeOk;
}

// Checks the record, then creates the parts in order of dependence. The pipeline becomes usable
// when the last step, the random state, succeeds; PipelineABand refuses to run without it.
int32_t PipelineBuild(PipelineA* pipeline, const HalftoneParam& halftone, const InkTable& inkTable,
                      const DotTable& dots, const int32_t options[2], const HtSelectRow& row, const InkList& inks,
                      EnginePool* pool, EngineResource* reader) {
    // Halftone kind 1 needs a kernel for its resolutions and bits, and an ink set whose planes 4 to 6
    // the kernel serves; these depend on the halftone record alone and are checked first.
    if (halftone.mode == kHalftoneKindDiffusion) {
        int32_t kernelType = 0;
        if (const int32_t status = PipelineAKernelType(halftone.hRes, halftone.vRes, halftone.outputBits, &kernelType))
            return status;
        if (halftone.inkSetType != 9 && halftone.inkSetType != 16) return kFeUnsupported;
    }
    const int32_t n = inks.count;
    if (n != 8 && n != kPipelineAPlanes) return kFeMissing;
    if (!ColourModeKnown(halftone.inputKind)) return kFeMissing;
    const bool planar = PlanarMode(halftone.inputKind);
    const int32_t w = halftone.lineCapacity;
    if (w < 1) return kFeMissing;
    // Must be set before KernelRecordBuild, and it's also the limit against which PipelineABand
    // checks x + count.
    pipeline->maxWidth = w;
    pipeline->channels = n;
    int32_t err = kFeOk;
    // Planar modes need one buffer per ink; the other modes put their converted input into buffer
    // 0 alone.
    for (int32_t k = 0; k < (planar ? n : 1); ++k) {
        pipeline->buffers[k] = EnginePoolNewArray<uint32_t>(pool, planar ? PlanarBufferWords(w) : GreyBufferWords(w), &err);
        if (!pipeline->buffers[k]) return err;
    }
    if (!(pipeline->converter = EnginePoolNewArray<PipelineAConverter>(pool, 1, &err))) return err;
    if ((err = PipelineAConverterFor(halftone.replicationMode, planar, pipeline->converter)) != kFeOk) return err;
    if ((err = KernelRecordBuild(pipeline, halftone, inkTable, dots, options, row, inks, pool, reader)) != kFeOk)
        return err;
    return (pipeline->random = RandomNew(pool, &err)) ? kFeOk : err;
}

// The grey plane tables of one band, from the curves as they are now.
void GreyTablesRefresh(PipelineAKernelRecord* record, int32_t planes) {
    // The refresh has to come first, because the tables are built from the curve copies it
    // updates. Swapping the steps would leave the tables one band behind a curve change.
    CurveRecordRefresh(record->curves);
    for (int32_t k = 0; k < planes; ++k) {
        PipelineAGreyTableBuild(&record->inkTable[0][k], kPipelineAPlanes, record->curves->copies[k],
                                record->dots.rows[record->dots.inkBlock[k]], record->outputBits,
                                record->greyTables[k]);
    }
}

}  // namespace

// Accepts horizontal to vertical ratios of 1, 2 and 4, the last with two output bits only. A
// resolution of 1200 by 600 at two bits gives code 2 and type 3; at one bit it gives type 8. On
// failure the type is left unwritten.
int32_t PipelineAKernelType(int32_t hRes, int32_t vRes, int32_t outputBits, int32_t* type) {
    int32_t code = -1;
    if (hRes == vRes) code = 0;
    else if (hRes == 2 * vRes) code = 2;
    else if (hRes == 4 * vRes) code = 3;
    if (outputBits == 1 && (code == 0 || code == 2)) *type = code == 0 ? 7 : 8;
    else if (outputBits == 2 && code >= 0) *type = code == 0 ? 1 : code == 2 ? 3 : 5;
    else return kFeMissing;
    return kFeOk;
}

// Translates the type back into a ratio, and accepts it only with the bit depth it belongs to:
// type 3 with two bits is the doubled ratio, while type 3 with one bit fails.
int32_t PipelineAChooseKernel(int32_t kernelType, int32_t outputBits, int32_t colourMode, PipelineAKernelSet* set) {
    if (!set) return kFeMissing;
    // Cleared first so that a failed choice can't leave an earlier kernel in place.
    set->kernel = nullptr;
    Ht2RatioCode ratio = kHt2RatioOther;
    if (outputBits == 1 && kernelType == 7) ratio = kHt2RatioEqual;
    if (outputBits == 1 && kernelType == 8) ratio = kHt2RatioHDouble;
    if (outputBits == 2 && kernelType == 1) ratio = kHt2RatioEqual;
    if (outputBits == 2 && kernelType == 3) ratio = kHt2RatioHDouble;
    if (outputBits == 2 && kernelType == 5) ratio = kHt2RatioHQuad;
    if (ratio == kHt2RatioOther) return kFeMissing;
    set->kernel = PipelineAKernelFor(ratio, outputBits, PlanarMode(colourMode), set->levels);
    return set->kernel ? kFeOk : kFeMissing;
}

// Returns null on failure with the reason in err, which is set ahead of each group of checks.
// Whatever was allocated by then stays with the pool.
PipelineAObject* PipelineAOpen(const CmParam* colour, const HalftoneParam* halftone, const int32_t options[2],
                               const HtSelectRow* row, const InkList* inks, EnginePool* pool,
                               EngineResource* reader, int32_t* err) {
    *err = kFeMissing;
    if (!colour || !halftone || !row || !inks) return nullptr;
    *err = kFeBadParams;
    // The adjustment pointer is checked here because LoadInkTable dereferences it without a test
    // of its own.
    if (colour->reserved != 0 || colour->blackInkPercent != 0 || !colour->adjustment) return nullptr;
    // The set-up block: ink table and dot table, given back once the pipeline is built.
    auto* inkTable = EnginePoolNewArray<InkTable>(pool, 1, err);
    if (!inkTable) return nullptr;
    if ((*err = LoadInkTable(reader, row->mainResource, *colour, inkTable)) != kFeOk) return nullptr;
    DotTable* dots =
        DotTableLoadWith(row->inkIdResource, inks, halftone->outputBits, kPipelineADotRows, kPipelineADotFill, pool, reader, err);
    if (!dots) return nullptr;
    DotAdjustParams adjust{};
    DotAdjustParamsFrom(*colour, *halftone, *row, *inks, &adjust);
    // The dots must be adjusted before PipelineBuild, which derives the dot record and the planar
    // tables from them; a later adjustment would not reach those.
    if ((*err = DotTableAdjust(dots, adjust, pool, reader, kDotAdjustLevelsA)) != kFeOk) return nullptr;
    auto* object = EnginePoolNewArray<PipelineAObject>(pool, 1, err);
    if (!object) return nullptr;
    if (!(object->pipeline = EnginePoolNewArray<PipelineA>(pool, 1, err))) return nullptr;
    if ((*err = PipelineBuild(object->pipeline, *halftone, *inkTable, *dots, options, *row, *inks, pool, reader)) != kFeOk)
        return nullptr;
    // The curve record keeps reading the dot table's curves, so only the ink table goes.
    EnginePoolFree(pool, inkTable);
    return object;
}

// Handles one or two rows of a band. The arguments are checked before anything is written, so a
// rejected call leaves the output untouched. Planes lie planeStride bytes apart from out[0] and
// out[1].
int32_t PipelineABand(PipelineAObject* object, const uint8_t* const* in, uint8_t* const* out, int32_t planeStride,
                      int32_t bitPhase, int32_t count, int32_t x, int32_t rows, int32_t row) {
    if (!object || !object->pipeline) return kFeNoBandHandle;
    PipelineA& pipeline = *object->pipeline;
    if (!in || !out || (rows != 1 && rows != 2) || !in[0] || !out[0]) return kFeBadBand;
    if (rows == 2 && (!in[1] || !out[1])) return kFeBadBand;
    if (!pipeline.converter || !pipeline.kernels || !pipeline.random) return kFeMissing;
    if (count < 0 || x < 0 || bitPhase < 0 || pipeline.maxWidth < count + x) return kFeBadBand;
    if (pipeline.channels > kPipelineAPlanes || !pipeline.buffers[0]) return kFeMissing;
    PipelineAKernelRecord& record = *pipeline.kernels;
    const int32_t bits = record.outputBits;
    // The phase is checked before the converters run, so that they never write past their buffers.
    if (bitPhase >= (bits == 1 ? 8 : 4)) return kFeBadBand;
    const bool planar = PlanarMode(record.colourMode);
    // A single row is passed as both lines of the pair, so the converter has two valid pointers in
    // either case.
    const LineSet lines{{in[0], rows == 2 ? in[1] : in[0]}};
    PipelineAConvert(*pipeline.converter, pipeline.buffers, lines, bitPhase, count, pipeline.channels);
    // The curves are brought up to date once per band, before the plane loop reads them directly
    // or through the grey tables.
    if (planar)
        CurveRecordRefresh(record.curves);
    else
        GreyTablesRefresh(&record, pipeline.channels);
    const ScreenSet& screens = *record.screens;
    for (int32_t k = 0; k < kPipelineACalledPlanes; ++k) {
        const ScreenSlot& slot = screens.slots[screens.inkSlot[k]];
        const int32_t start = PipelineAScreenStart(slot, screens.offsets[k], x, row);
        uint8_t* upper = out[0] + static_cast<ptrdiff_t>(k) * planeStride;
        // With one row, upper and lower point to the same output, so a routine that writes both
        // rows stays inside the caller's memory.
        uint8_t* lower = (rows == 2 ? out[1] : out[0]) + static_cast<ptrdiff_t>(k) * planeStride;
        const int32_t* records = planar ? record.planarTables[k] : record.greyTables[k];
        const uint32_t* input = planar ? pipeline.buffers[k] : pipeline.buffers[0];
        const int32_t* curve = planar ? record.curves->copies[k] : nullptr;
        // The planes share one random state, which also carries on into the next band. The kernel
        // set is shared too, with k telling the routine which plane's rows to use.
        record.routines[k](upper, lower, records, input, &slot, x, count, bitPhase, start, pipeline.random,
                           record.kernels, curve, k);
    }
    // Whole bytes, counted from the start of the row and including the phase: two bits, phase 3
    // and 10 pixels make 26 bits, so 4 bytes. Planes without a routine call are zeroed over this
    // length, because their output would otherwise keep its previous contents.
    const size_t bytes = (static_cast<size_t>(bits) * (bitPhase + count) + 7) / 8;
    for (int32_t k = kPipelineACalledPlanes; k < pipeline.channels; ++k) {
        std::memset(out[0] + static_cast<ptrdiff_t>(k) * planeStride, 0, bytes);
        if (rows == 2) std::memset(out[1] + static_cast<ptrdiff_t>(k) * planeStride, 0, bytes);
    }
    return kFeOk;
}

// Returns the pipeline to its page-start state without rebuilding tables, screens or buffers.
int32_t PipelineAResetPage(PipelineAObject* object) {
    if (!object || !object->pipeline) return kFeNoResetHandle;
    PipelineA& pipeline = *object->pipeline;
    RandomReset(pipeline.random);
    // The kernels' error rows carry diffusion from row pair to row pair; a page starts without any,
    // so that the same page gives the same dots.
    PipelineAKernelSet* set = pipeline.kernels ? pipeline.kernels->kernels : nullptr;
    for (int32_t k = 0; set && k < kPipelineAPlanes; ++k) {
        // The length covers both rows with their margins, since errors pushed past an edge would
        // otherwise reach the next page. Planes without a buffer are skipped; KernelSetBuffers
        // runs for halftone kind 1 alone.
        if (set->buffers[k]) std::fill_n(set->buffers[k], 2 * set->rowSize, 0);
    }
    return kFeOk;
}

}  // namespace familye
