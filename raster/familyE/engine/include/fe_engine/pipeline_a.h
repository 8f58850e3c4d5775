#pragma once
// Pipeline A: for print-mode type 7 with eight or ten inks. Grey modes turn RGB pixels into one grey
// value each and that into ink amounts through the reshaped ink table; planar modes take 16-bit ink
// channels as they are. Every plane is then halftoned by its plane routine: a threshold screen, or
// for planes 4 to 6 with halftone kind 1 the chosen cell kernel. Built once per job by
// PipelineAOpen; PipelineABand runs one band of one or two rows.

#include <cstdint>

#include "engine/halftone_library.h"
#include "engine/shift_register.h"
#include "fe_engine/dot_table.h"
#include "fe_engine/ink_set.h"
#include "fe_engine/pa_convert.h"
#include "fe_engine/pa_ink_table.h"
#include "fe_engine/pa_kernels.h"
#include "fe_engine/pb_screen.h"
#include "fe_engine/pool.h"
#include "fe_engine/resource.h"
#include "fe_engine/screen_set.h"
#include "fe_engine/select_table.h"

namespace familye {

inline constexpr int32_t kPipelineADotRows = 511;
inline constexpr int32_t kPipelineAInkRows = 256;
// Planes that get a routine call in every band; further planes are cleared.
inline constexpr int32_t kPipelineACalledPlanes = 8;

// Per distinct level table of the dot table, 511 rows of six dot values on the 4080 scale and its
// dot-size count; per ink the block it uses.
struct PipelineADotRecord {
    int32_t blocks;
    int32_t rows[kDotMaxTables][kPipelineADotRows * kPipelineARecordValues];
    int32_t sizes[kDotMaxTables];
    int32_t inkBlock[kInkListChannels];
};

struct PipelineAKernelRecord {
    PipelineAPlaneRoutine routines[kPipelineAPlanes];
    PipelineADotRecord dots;
    int32_t greyTables[kPipelineAPlanes][kPipelineAGreyRecords * kPipelineARecordValues];
    int32_t* planarTables[kPipelineAPlanes];  // 65535 records each; planar modes only
    CurveRecord* curves;
    ScreenSet* screens;
    PipelineAKernelSet* kernels;
    int32_t inkTable[kPipelineAInkRows][kPipelineAPlanes];  // channels in plane order
    int32_t colourMode;
    int32_t outputBits;
};

struct PipelineA {
    uint32_t* buffers[kPipelineAPlanes];
    int32_t channels;
    RandomState* random;
    PipelineAConverter* converter;
    PipelineAKernelRecord* kernels;
    int32_t maxWidth;
};

struct PipelineAObject {
    PipelineA* pipeline;
};

PipelineAObject* PipelineAOpen(const CmParam* colour, const HalftoneParam* halftone, const int32_t options[2],
                               const HtSelectRow* row, const InkList* inks, EnginePool* pool,
                               EngineResource* reader, int32_t* err);
int32_t PipelineABand(PipelineAObject* object, const uint8_t* const* in, uint8_t* const* out, int32_t planeStride,
                      int32_t bitPhase, int32_t count, int32_t x, int32_t rows, int32_t row);
int32_t PipelineAResetPage(PipelineAObject* object);

// Chooses the kernel of a kernel type (1 bit: 7 for 1 : 1, 8 for 2 : 1; 2 bits: 1, 3, 5 for 1 : 1,
// 2 : 1, 4 : 1) with 16-bit input for colour modes 9 and 10, filling the set's level table; 19 and
// no kernel for anything else.
int32_t PipelineAChooseKernel(int32_t kernelType, int32_t outputBits, int32_t colourMode, PipelineAKernelSet* set);
// The kernel type of halftone kind 1 from the resolution pair and output bits; 19 when none.
int32_t PipelineAKernelType(int32_t hRes, int32_t vRes, int32_t outputBits, int32_t* type);

// The set-up pieces.
// The dot-table fill of pipeline A: 511-level tables; a 256-level table is expanded to 511 levels.
extern const DotFillSet kPipelineADotFill;
// Expands the first 256 levels of every level table to 511 in place.
int32_t PipelineAExpandLevels(DotTable* table);
void PipelineADotRecordBuild(const DotTable& dots, PipelineADotRecord* record);
// Plane k's 65535 records from its dot rows, cumulative with 2 bits.
void PipelineAPlanarTableBuild(const int32_t* dotRows, int32_t outputBits, int32_t* table);
// Plane k's 256 records of a grey band: each level's amount through the curve and the dot rows.
void PipelineAGreyTableBuild(const int32_t* amounts, int32_t stride, const int32_t curve[256],
                             const int32_t* dotRows, int32_t outputBits, int32_t* table);
// 0; 19 for a table without 256 rows; 18 when its channel count is not the ink count.
int32_t PipelineAInkTableReorder(const InkTable& table, int32_t inks, int32_t out[kPipelineAInkRows][kPipelineAPlanes]);

}  // namespace familye
