#pragma once
// Pipeline B: per band of one or two input rows, the cell converter turns pixels into 8-bit ink
// values per output pixel in the cell buffer, the screen stage turns those into dots in the caller's
// planes, and the edge pass may mark black-white edges. Built once per job from the colour records,
// the halftone record and the selection row.

#include <cstdint>

#include "engine/halftone_library.h"
#include "engine/shift_register.h"
#include "fe_engine/dot_table.h"
#include "fe_engine/ink_set.h"
#include "fe_engine/pb_cells.h"
#include "fe_engine/pb_colour.h"
#include "fe_engine/pb_screen.h"
#include "fe_engine/pb_table.h"
#include "fe_engine/pool.h"
#include "fe_engine/resource.h"
#include "fe_engine/select_table.h"

namespace familye {

inline constexpr int32_t kOptionGammaTarget = 1;
inline constexpr int32_t kOptionTableScale = 768;
inline constexpr int32_t kMaskInkId = 10;
inline constexpr uint8_t kMaskMarker = 0x55;

struct InkMaskRule {
    int32_t twoRecords;
    int32_t value1;
    int32_t value2;
    int32_t inkIndex;  // channel of ink id 10, -1 when none
};

struct PipelineBKernelSet {
    ColumnRoutine column;
    CellConverter cells;
    StepPattern steps;
    PipelineBToneGrid toneGrid;  // zero for the direct colour modes
    InkMaskRule mask;
};

struct ScreenStage {
    CurveRecord* curves;
    int32_t outputKind;
    ScreenObject* screen;
};

struct PipelineB {
    CellBuffer* cells;
    RandomState* random;
    PipelineBKernelSet* kernels;
    ScreenStage* screen;
    int32_t maxWidth;
    EdgeRecord* edge;
};

struct PipelineBObject {
    PipelineB* pipeline;
};

// Where the colour and dot resources of the selection row lie.
struct ColourSource {
    int32_t colour;
    int32_t curves;
    int32_t dots;
    int32_t fourth;
    int32_t srcProfId;
    const char* inkText;
    const char* secondName;
};

PipelineBObject* PipelineBOpen(const CmParam* colour1, const CmParam* colour2, const HalftoneParam* halftone,
                               int32_t value1, int32_t value2, const int32_t options[2],
                               const HtSelectRow* row, const InkList* inks, EnginePool* pool,
                               EngineResource* reader, int32_t* err);
// With workers, the band's inks are packed (ink input) and screened at once; the bytes do not depend
// on them.
int32_t PipelineBBand(PipelineBObject* object, const uint8_t* const* in, uint8_t* const* out,
                      int32_t planeStride, int32_t bitPhase, int32_t count, int32_t x, int32_t rows,
                      int32_t row, HtWorkerPool* workers = nullptr);
int32_t PipelineBResetPage(PipelineBObject* object);

// The set-up steps, each usable on its own.
int32_t PipelineBSlotOpen(EnginePool* pool, EngineResource* reader, const ColourSource& source,
                          const CmParam& colour, const HalftoneParam& halftone, int32_t value,
                          const HtSelectRow& row, const InkList& inks, ColourSlot** out);
PipelineBKernelSet* PipelineBKernelSetNew(const HalftoneParam& halftone, const PipelineBColour* colour1,
                                          const PipelineBColour* colour2, const InkList* inks,
                                          int32_t twoRecords, EnginePool* pool, int32_t* err);
// The cell stage of one band: the single-column path for odd edges, the cell converter between, the
// blank columns around the band. The line set is advanced.
void PipelineBConvertRun(const PipelineBKernelSet& kernels, RandomState* random, int32_t start, int32_t count,
                         CellBuffer* cells, LineSet* lines, HtWorkerPool* workers = nullptr);
// 0, or 11 when the rule needs the second image and a row of it is missing.
int32_t InkMaskApply(CellBuffer* cells, const InkMaskRule& rule, const LineSet& second, int32_t count,
                     int32_t start, const StepPattern& steps);

}  // namespace familye
