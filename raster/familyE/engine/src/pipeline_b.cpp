// Pipeline B's set-up from the colour records, the halftone record and the selection row, the band
// driver and the page reset.

#include "fe_engine/pipeline_b.h"

#include <algorithm>
#include <cstring>

#include "engine/cm_table.h"
#include "fe_engine/dot_adjust.h"
#include "fe_engine/random.h"
#include "fe_engine/status.h"

namespace familye {

namespace {

// Opens a pipeline from one or two colour records and a halftone record, then turns bands of input
// rows into output rows. Opening loads each record into a temporary slot, builds the conversion
// kernels and the screen stage from the slots, and frees them. A band passes through one shared
// cell buffer: conversion or direct packing fills it, the ink mask may clear cells, the screen
// makes the output and the edge pass runs last. The random state carries over from band to band,
// so a band's result depends on those before it until a page reset seeds it again.
constexpr int32_t kMaxRowsPerBand = 2;

// The integer an option points to; `absent` without the option or its bytes.
int32_t OptionInteger(const CmParam& colour, int32_t code, int32_t absent) {
    const CmOption* option = CmFindOption(&colour, code);
    // A length of 0 is accepted as it stands; only a length of 1 to 3 bytes counts as too short
    // and gives the fallback.
    if (!option || !option->data || (option->length != 0 && option->length < sizeof(int32_t))) return absent;
    int32_t value;
    // Copied as bytes, since nothing here guarantees that the option data is aligned for an
    // int32_t.
    std::memcpy(&value, option->data, sizeof value);
    return value;
}

bool DirectMode(int32_t mode) {
    return mode == 6 || (mode >= 8 && mode <= 12);
}

// With DirectMode this covers 0 to 3 and 6 to 12. Modes 4 and 5 and values outside those ranges
// belong to neither set, and PipelineBKernelSetNew refuses them.
bool TableMode(int32_t mode) {
    return (mode >= 0 && mode <= 3) || mode == 7;
}

bool ScaleCodeKnown(int32_t code) {
    StepPattern unused;
    return StepPatternFor(code, &unused) == kFeOk;
}

// Resolution code of (h, v), -1 when the pair has none.
int32_t ResolutionCode(int32_t h, int32_t v) {
    // The tests multiply instead of dividing, so uneven pairs are not rounded into a match: 1200
    // by 600 gives 2, 600 by 1200 gives 1, and 1200 by 500 falls through to -1.
    if (v == h) return 0;
    if (2 * v == h) return 2;
    if (4 * v == h) return 3;
    if (v == 2 * h) return 1;
    if (v == 4 * h) return 4;
    return -1;
}

// Halftone kind 1 needs a method for its resolution pair and output kind.
bool MethodCodeExists(const HalftoneParam& halftone) {
    const int32_t r = ResolutionCode(halftone.hRes, halftone.vRes);
    if (r < 0) return false;
    return halftone.outputBits == 1 || halftone.outputBits == 2;
}

// Limits halftone mode 1 only; mode 3 accepts an ink count such as 2, 3 or 9 that fails here.
bool InkCountScreens(int32_t n) {
    return n == 1 || (n >= 4 && n <= 8) || n == 10;
}

// Direct modes are tested first, so the ink count matters only for table modes. There a null
// result means the colour grid has no entry size for that many inks, and the caller must check for
// it.
CellConverter ConverterFor(int32_t mode, int32_t scaleCode, int32_t inks) {
    const bool half = scaleCode == -1;
    if (DirectMode(mode)) return half ? CellPackDirectHalf : CellPackDirect;
    if (inks == 1) return half ? CellConvertGreyHalf : CellConvertGrey;
    if (ColourGridEntryWords(inks) > 0) return half ? CellConvertColourHalf : CellConvertColour;
    return nullptr;
}

ColumnRoutine ColumnFor(int32_t mode, int32_t scaleCode, int32_t inks) {
    if (DirectMode(mode)) return ColumnPackDirect;
    if (scaleCode != -1) return ColumnConvert;
    return inks == 1 ? ColumnConvertGreyHalf : ColumnConvertHalf;
}

// Code -1 must leave first, because the last line would then divide by zero. Plain codes need
// whole groups of code + 1 columns: code 0 takes any count, code 3 takes 8 but not 10.
int32_t CountFitsScale(int32_t count, int32_t scaleCode) {
    if (scaleCode == -1) return true;
    if (scaleCode == 1027) return count % 4 == 0;
    if (scaleCode == 2051) return count % 8 == 0;
    return count % (scaleCode + 1) == 0;
}

// The single-column path: column c (and the columns up to `through` that no routine writes) from one
// converted pixel column.
void FillColumns(const PipelineBKernelSet& kernels, CellBuffer* cells, LineSet* lines, int32_t c,
                 int32_t through, uint32_t generator) {
    uint32_t words[kCellMaxPlanes];
    const int32_t bytes =
        kernels.column(words, lines, kernels.steps.scaleCode, cells->planes, &kernels.toneGrid, generator);
    for (int32_t column = c; column <= through; ++column) {
        // Each word holds two columns, the even one in the bytes of 0xFF00FF00 and the odd one in
        // those of 0x00FF00FF. Column 5 therefore changes half of word 2 and must keep the other
        // half, which belongs to column 4.
        const uint32_t mine = (column & 1) ? 0x00FF00FFu : 0xFF00FF00u;
        for (int32_t k = 0; k < cells->planes; ++k) {
            uint32_t& word = cells->words[k * cells->wordsPerPlane + column / 2];
            word = (word & ~mine) | (words[k] & mine);
        }
        CellSetDetail(cells, column);
    }
    // The rows advance once however many columns were filled, since all of them came from the same
    // input pixel.
    lines->rows[0] += bytes;
    lines->rows[1] += bytes;
}

int32_t PipelineBStagesNew(PipelineB** out, EnginePool* pool, EngineResource* reader,
                           const DitherSource& dither, const HalftoneParam& halftone,
                           const PipelineBColour* colour1, const PipelineBColour* colour2, int32_t twoRecords,
                           const DotTable* dots, const int32_t options[2], const InkList* inks) {
    const int32_t n = InkListCount(inks);
    if (n <= 0) return kFeMissing;
    int32_t err = kFeOk;
    auto* pipeline = EnginePoolNewArray<PipelineB>(pool, 1, &err);
    if (!pipeline) return err;
    *out = pipeline;
    // From here on the pipeline is already visible through the out pointer, so a later failure
    // leaves it partly built. PipelineBOpen checks the status before it uses the pointer.
    pipeline->maxWidth = halftone.lineCapacity;
    if (!(pipeline->cells = CellBufferNew(halftone.lineCapacity, n, pool, &err))) return err;
    if (halftone.mode == 1 && !MethodCodeExists(halftone)) return kFeUnsupported;
    if (!(pipeline->kernels =
              PipelineBKernelSetNew(halftone, colour1, colour2, inks, twoRecords, pool, &err))) {
        return err;
    }
    auto* stage = EnginePoolNewArray<ScreenStage>(pool, 1, &err);
    if (!stage) return err;
    pipeline->screen = stage;
    if (!(stage->curves = CurveRecordNew(dots, options, pool, &err))) return err;
    if (!(halftone.mode == 3 || (halftone.mode == 1 && InkCountScreens(n)))) return kFeBadParams;
    stage->outputKind = halftone.outputBits;
    stage->screen = ScreenObjectOpen(dither, halftone.outputBits, dots, n, inks->ids, pool, reader, &err);
    if (!stage->screen) return err;
    if (!(pipeline->random = RandomNew(pool, &err))) return err;
    auto* edge = EnginePoolNewArray<EdgeRecord>(pool, 1, &err);
    if (!edge) return err;
    // Ink id 0 is preferred and id 12 is the fallback. With neither in the list the index stays
    // negative and is passed on to the edge record like that.
    int32_t black = InkListFind(inks, 0);
    if (black < 0) black = InkListFind(inks, 12);
    *edge = EdgeRecordFor(halftone.edgeValue, halftone.replicationMode, halftone.outputBits, n, black);
    pipeline->edge = edge;
    return kFeOk;
}

}  // namespace

int32_t PipelineBSlotOpen(EnginePool* pool, EngineResource* reader, const ColourSource& source,
                          const CmParam& colour, const HalftoneParam& halftone, int32_t value,
                          const HtSelectRow& row, const InkList& inks, ColourSlot** out) {
    int32_t err = kFeOk;
    auto* slot = EnginePoolNewArray<ColourSlot>(pool, 1, &err);
    if (!slot) return err;
    *out = slot;
    // Records that set either field are refused, not ignored, before any table is loaded.
    if (colour.reserved != 0 || colour.blackInkPercent != 0) return kFeBadParams;
    slot->brightness = colour.brightness;
    slot->contrast = colour.contrast;
    slot->saturation = colour.saturation;
    slot->balance[0] = colour.redAdjust;
    slot->balance[1] = colour.greenAdjust;
    slot->balance[2] = colour.blueAdjust;
    const int32_t gamma = OptionInteger(colour, kOptionGammaTarget, -1);
    // A gamma of 0 means the same as a missing option, so both end up as -1.
    slot->gammaTarget = gamma == 0 ? -1 : gamma;
    slot->controlMode = (colour.cmKind == 4 || halftone.inkSetType == 0) ? 0 : colour.intent;
    slot->modeFlag = colour.cmKind;
    slot->value = value;
    slot->scale = OptionInteger(colour, kOptionTableScale, -1);
    DotAdjustParams adjust{};
    DotAdjustParamsFrom(colour, halftone, row, inks, &adjust);
    slot->corrections = adjust.corrections;
    slot->correctionsLength = adjust.correctionsLength;
    slot->calibration = adjust.calibration;
    slot->calibrationLength = adjust.calibrationLength;
    slot->colour = PipelineBColourLoad(slot, source.colour, halftone.inkSetType, pool, reader, &err);
    if (!slot->colour) return err;
    // The adjustment takes the whole slot, so the brightness, balance, gamma and mode fields above
    // have to be filled in before this call.
    if ((err = PipelineBColourAdjust(slot->colour, slot, slot->scale, value, pool)) != kFeOk) return err;
    slot->dots = DotTableLoad(source.dots, &inks, halftone.outputBits, pool, reader, &err);
    if (!slot->dots) return err;
    return DotTableAdjust(slot->dots, adjust, pool, reader, kDotAdjustLevelsB);
}

PipelineBKernelSet* PipelineBKernelSetNew(const HalftoneParam& halftone, const PipelineBColour* colour1,
                                          const PipelineBColour* colour2, const InkList* inks,
                                          int32_t twoRecords, EnginePool* pool, int32_t* err) {
    const int32_t n = InkListCount(inks);
    // The error code is set ahead of each group of checks, so a bare null return already carries
    // the right status. Keep each assignment before the checks it serves.
    const int32_t mode = halftone.inputKind, scaleCode = halftone.replicationMode;
    *err = kFeMissing;
    if (!colour1 || !inks || n < 1 || n > kInkListChannels) return nullptr;
    *err = kFeUnsupported;
    if (!(TableMode(mode) || DirectMode(mode)) || !ScaleCodeKnown(scaleCode)) return nullptr;
    auto* kernels = EnginePoolNewArray<PipelineBKernelSet>(pool, 1, err);
    if (!kernels) return nullptr;
    // Direct modes skip the tone grid and leave it as allocated; their converters are still handed
    // its address.
    if (TableMode(mode) &&
        (*err = ColourTableBuild(&kernels->toneGrid, colour1, n, inks->ids, kToneGridSize, pool)) != kFeOk) {
        return nullptr;
    }
    kernels->column = ColumnFor(mode, scaleCode, n);
    kernels->cells = ConverterFor(mode, scaleCode, n);
    *err = kFeMissing;
    if (!kernels->cells) return nullptr;
    StepPatternFor(scaleCode, &kernels->steps);
    if (twoRecords == 1 && !colour2) return nullptr;
    // The second value is 0 when there is no second record. An ink list without the mask ink gives
    // a negative index, which turns InkMaskApply into a no-op and allows the packing path in
    // PipelineBBand.
    kernels->mask = InkMaskRule{twoRecords == 1 ? 1 : 0, colour1->value, colour2 ? colour2->value : 0,
                                InkListFind(inks, kMaskInkId)};
    *err = kFeOk;
    return kernels;
}

PipelineBObject* PipelineBOpen(const CmParam* colour1, const CmParam* colour2, const HalftoneParam* halftone,
                               int32_t value1, int32_t value2, const int32_t options[2],
                               const HtSelectRow* row, const InkList* inks, EnginePool* pool,
                               EngineResource* reader, int32_t* err) {
    *err = kFeMissing;
    if (!colour1 || !halftone || !row || !inks) return nullptr;
    // Both records load from the same selection row, so one source description serves both slots.
    // They differ only in their colour record and value.
    const ColourSource source{row->mainResource, row->pipelineValue, row->inkIdResource, row->fourthField,
                              row->srcProfId,    row->inkText,       row->secondName};
    const DitherSource dither{row->dither, row->vinfo, row->extraTable, row->htId};
    ColourSlot* slot1 = nullptr;
    ColourSlot* slot2 = nullptr;
    if ((*err = PipelineBSlotOpen(pool, reader, source, *colour1, *halftone, value1, *row, *inks, &slot1)) !=
        kFeOk) {
        return nullptr;
    }
    const int32_t twoRecords = colour2 ? 1 : 0;
    if (colour2 && (*err = PipelineBSlotOpen(pool, reader, source, *colour2, *halftone, value2, *row, *inks,
                                             &slot2)) != kFeOk) {
        return nullptr;
    }
    // The screen stage takes its dot table from the first slot even with two records; the second
    // slot contributes only its colour tables.
    PipelineB* pipeline = nullptr;
    *err = PipelineBStagesNew(&pipeline, pool, reader, dither, *halftone, slot1->colour,
                              slot2 ? slot2->colour : nullptr, twoRecords, slot1->dots, options, inks);
    if (*err != kFeOk) return nullptr;
    // This frees just the slot structs. EnginePoolFree releases the single block at the given
    // address, so the colour and dot tables the slots point to stay allocated, and a null second
    // slot is accepted.
    EnginePoolFree(pool, slot1);
    EnginePoolFree(pool, slot2);
    auto* object = EnginePoolNewArray<PipelineBObject>(pool, 1, err);
    if (!object) return nullptr;
    object->pipeline = pipeline;
    return object;
}

void PipelineBConvertRun(const PipelineBKernelSet& kernels, RandomState* random, int32_t start, int32_t count,
                         CellBuffer* cells, LineSet* lines, HtWorkerPool* workers) {
    // Drawn once per band, even for a band with no single columns. PackAndScreenByInk makes the
    // same draw to keep the random sequence of both paths in step.
    const uint32_t seed = RandomDitherStart(random);
    for (int32_t x = 0; x < start; ++x) CellBlankColumn(cells, x);
    const int32_t scaleCode = kernels.steps.scaleCode;
    const int32_t end = start + count;
    int32_t first = start;
    if ((start & 1) && count > 0) {
        // An odd start lies in the second half of a cell, so that column is filled singly. With
        // start 3 and scale code 3, first is 7 and columns 3 to 5 get the first pixel; with code
        // -1, first is 4 and only column 3 is filled.
        first = start + 1 + (scaleCode >= 1 ? scaleCode : 0);
        // The columns up to the converter's first cell carry the same pixel, so no column of the band
        // keeps what an earlier band left there.
        const int32_t through = std::min((first & ~1) - 1, end - 1);
        FillColumns(kernels, cells, lines, start, std::max(through, start), seed);
    }
    // One step of the 17v - 1 sequence separates the cell converter's generator from the seed that
    // the single columns receive. The arithmetic wraps modulo 2^32 by design of unsigned types.
    uint32_t generator = seed * 17u - 1u;
    // Only some converters have a version for the workers. That version gets neither the generator
    // nor the tone grid, so it suits only conversions that need neither.
    if (const CellPlanesConverter planes = workers ? CellPlanesFor(kernels.cells) : nullptr) {
        planes(workers, cells, lines, &kernels.steps, first, end & ~1);
    } else {
        kernels.cells(cells, &generator, lines, &kernels.steps, &kernels.toneGrid, first, end & ~1);
    }
    if ((end & 1) && count > 0 && end - 1 > start) FillColumns(kernels, cells, lines, end - 1, end - 1, seed);
    // Blanks up to the next multiple of four columns so that nothing from an earlier, wider band
    // remains there: an end of 10 blanks columns 10 and 11, an end of 12 none.
    for (int32_t x = end; x % 4 != 0; ++x) CellBlankColumn(cells, x);
}

int32_t InkMaskApply(CellBuffer* cells, const InkMaskRule& rule, const LineSet& second, int32_t count,
                     int32_t start, const StepPattern& steps) {
    if (rule.inkIndex < 0) return kFeOk;
    if (rule.twoRecords && (!second.rows[0] || !second.rows[1])) return kFeBadBand;
    // With two records, values 1 and 1 clear every cell, 0 and 1 clear the cells without a mark, 1
    // and 0 clear the marked ones, and 0 and 0 clear nothing. With one record only a first value
    // of 1 clears.
    const bool clearAll = rule.value1 == 1 && (rule.value2 == 1 || !rule.twoRecords);
    const bool clearUnmarked = rule.twoRecords && rule.value1 == 0 && rule.value2 == 1;
    const bool clearMarked = rule.twoRecords && rule.value1 == 1 && rule.value2 == 0;
    if (!clearAll && !clearUnmarked && !clearMarked) return kFeOk;
    uint32_t* plane = cells->words + rule.inkIndex * cells->wordsPerPlane;
    const uint8_t* marks = second.rows[0];
    StepCursor cursor{&steps};
    // Each pass handles one word, which is two columns of the mask ink's plane: start 4 and i 3
    // clear word 5, columns 10 and 11. Other inks keep their cells.
    for (int32_t i = 0; 2 * i < count; ++i) {
        bool clear = clearAll;
        if (rule.twoRecords) {
            const bool marked = *marks == kMaskMarker;
            clear = clear || (clearUnmarked && !marked) || (clearMarked && marked);
            // The marks advance by the step pattern the converter also uses, which keeps them in
            // line with the replicated input pixels. Only the first row's marks are read.
            marks += cursor.Advance();
            cursor.Next();
        }
        if (clear) plane[(start + 2 * i) / 2] = 0;
    }
    return kFeOk;
}

namespace {

// Every ink's cells of a band packed straight from the input by the worker that then dithers the ink;
// the planes past the inks go with the ink they are a multiple of the ink count from.
struct InkCells {
    CellPlanePacker pack;
    CellBuffer* cells;
    LineSet lines;
    const StepPattern* steps;
    int32_t end;
    int32_t inks;

    // With 4 inks and 8 planes, ink 1 packs planes 1 and 5. No two inks share a plane, so workers
    // do not write the same one, and the context is only read.
    static void Run(void* context, int32_t ink) {
        const InkCells& c = *static_cast<const InkCells*>(context);
        for (int32_t plane = ink; plane < c.cells->planes; plane += c.inks)
            c.pack(c.cells, plane, c.lines, c.steps, 0, c.end);
    }
};

// Direct ink input of a band of whole cells from column 0 without the ink mask, on the workers in
// one run: the words, random draws and bytes of the stage-by-stage path. A band that starts or ends
// inside a cell has single columns and blank cells around its planes and takes that path instead.
bool PacksWithItsInks(const PipelineB& p, CellPlanePacker packer, int32_t bitPhase, int32_t count) {
    // The mask has to run between packing and screening, which this path merges. The ink count
    // must be above 0 because Run uses it as its loop step, and missing curves or screen are left
    // for the staged path to report.
    return packer && bitPhase == 0 && count > 0 && count % 4 == 0 && p.kernels->mask.inkIndex < 0 &&
           p.screen->curves && p.screen->screen && p.screen->screen->inks > 0;
}

int32_t PackAndScreenByInk(PipelineB& p, CellPlanePacker packer, const uint8_t* const* in,
                           uint8_t* const* out, int32_t planeStride, int32_t count, int32_t x, int32_t rows,
                           int32_t row, HtWorkerPool* workers) {
    // The seed the converter draws for the single columns a band of whole cells does not have.
    RandomDitherStart(p.random);
    // Detail is marked for the whole band up front, because packing a plane for one ink covers
    // only that ink's words.
    CellMarkAllDetail(p.cells, 0, count);
    ScreenStage& stage = *p.screen;
    InkCells cells{packer, p.cells, LineSet{{in[0], rows == 2 ? in[1] : in[0]}}, &p.kernels->steps, count,
                   stage.screen->inks};
    // The screen receives the packing as a first stage for each ink. Its context lives on this
    // stack frame, so it must not be used after ScreenObjectBand returns.
    const InkFirstStage first{InkCells::Run, &cells};
    CurveRecordRefresh(stage.curves);
    if (const int32_t status = ScreenObjectBand(out, stage.screen, p.random, p.cells, stage.curves, x, count,
                                                rows, 0, row, planeStride, workers, &first)) {
        return status;
    }
    EdgePass(out, *p.edge, in, count, 0, planeStride, rows, stage.outputKind);
    return kFeOk;
}

}  // namespace

// Checks arguments and stages before anything is written, then takes either the per-ink path or
// the staged one. Rows must be 1 or 2, and a failing status from any stage ends the band at once.
int32_t PipelineBBand(PipelineBObject* object, const uint8_t* const* in, uint8_t* const* out,
                      int32_t planeStride, int32_t bitPhase, int32_t count, int32_t x, int32_t rows,
                      int32_t row, HtWorkerPool* workers) {
    if (!object || !object->pipeline) return kFeNoBandHandle;
    PipelineB& p = *object->pipeline;
    if (!in || !out) return kFeBadBand;
    if (rows == 1) {
        if (!in[0] || !out[0]) return kFeBadBand;
    } else if (rows == kMaxRowsPerBand) {
        if (!in[0] || !in[1] || !out[0] || !out[1]) return kFeBadBand;
    } else {
        return kFeBadBand;
    }
    // The cell buffer holds the band from its bit phase: a phase past one output byte or a negative
    // count or column would write outside it.
    if (bitPhase < 0 || bitPhase > 7 || count < 0 || x < 0) return kFeBadBand;
    if (!p.cells || !p.random || !p.kernels || !p.screen || !p.edge) return kFeMissing;
    // The sum is made in 64 bits because a large count plus a large column could overflow 32 bits
    // and slip under the width limit.
    if (static_cast<int64_t>(count) + x > p.maxWidth || !p.cells->words || !p.cells->detail)
        return kFeMissing;
    const PipelineBKernelSet& kernels = *p.kernels;
    if (!kernels.column || !kernels.cells) return kFeMissing;
    if (!CountFitsScale(count, kernels.steps.scaleCode)) return kFeBadBand;
    if (const CellPlanePacker packer = workers ? CellPlanePackerFor(kernels.cells) : nullptr;
        PacksWithItsInks(p, packer, bitPhase, count)) {
        return PackAndScreenByInk(p, packer, in, out, planeStride, count, x, rows, row, workers);
    }
    // A cell always covers two rows, so a one-row band supplies the same line twice. The set is a
    // local copy whose pointers conversion moves on, while the caller's row pointers stay at the
    // start for the edge pass.
    LineSet lines{{in[0], rows == 2 ? in[1] : in[0]}};
    PipelineBConvertRun(kernels, p.random, bitPhase, count, p.cells, &lines, workers);
    // The second image is read only for the ink-10 mask.
    if (kernels.mask.inkIndex >= 0) {
        // With a mask ink in the list the caller's array must reach index 2, or 3 for two rows,
        // even when there is only one colour record.
        const LineSet second{{in[2], rows == 2 ? in[3] : in[2]}};
        if (const int32_t status =
                InkMaskApply(p.cells, kernels.mask, second, count, bitPhase, kernels.steps)) {
            return status;
        }
    }
    ScreenStage& stage = *p.screen;
    if (!stage.curves || !stage.screen) return kFeMissing;
    CurveRecordRefresh(stage.curves);
    if (const int32_t status = ScreenObjectBand(out, stage.screen, p.random, p.cells, stage.curves, x, count,
                                                rows, bitPhase, row, planeStride, workers)) {
        return status;
    }
    EdgePass(out, *p.edge, in, count, bitPhase, planeStride, rows, stage.outputKind);
    return kFeOk;
}

// Seeds the random state just as RandomNew does, so every page starts from the same sequence.
// Tables and cells are left alone.
int32_t PipelineBResetPage(PipelineBObject* object) {
    if (!object || !object->pipeline) return kFeNoResetHandle;
    PipelineB& p = *object->pipeline;
    if (!p.cells || !p.random || !p.screen) return kFeNoResetHandle;
    RandomReset(p.random);
    return kFeOk;
}

}  // namespace familye
