#pragma once
// The lookup-table colour engine: the colour object that CmNew creates for every intent but 7. From
// the numbered colour resources (header table, input LUTs, matrix block, colour table, level table,
// calibration) it builds one CmTable with every job adjustment composed into its grid.

#include <cstddef>
#include <cstdint>

#include "engine/cm_calib.h"
#include "engine/cm_lut_profile.h"
#include "engine/cm_table.h"
#include "engine/halftone_library.h"

struct CmLutEngine;

int32_t CmLutNew(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved, int32_t* nextResource,
                 CmLutEngine** engine);
int32_t CmLutSetResource(CmLutEngine* engine, const uint8_t* block, size_t length, int32_t* nextResource);
int32_t CmLutDelete(CmLutEngine* engine);
CmTable* CmLutGetTable(CmLutEngine* engine);
// Converts `count` pixels in the engine's pixel layout (3 or 4 bytes, the three colour inputs where
// the channel-order code puts them) through the finished table's grid: C bytes a pixel into out.
// 0; 512 without a finished 3-D grid or with a channel-order code that names no layout.
int32_t CmLutInterpolate(CmLutEngine* engine, int32_t count, const uint8_t* pixels, uint8_t* out);
int32_t CmLutUnlockTable(CmLutEngine* engine);
int32_t CmLutLockTable(CmLutEngine* engine);
int32_t CmLutGetMemorySize(CmLutEngine* engine);

// The engine's entry in the library's dispatch table.
int32_t CmLutCreateOp(const CmParam* cmParam, const HalftoneParam* param, int32_t reserved,
                      int32_t* firstResource, void** engine);
int32_t CmLutSetResourceOp(void* engine, const uint8_t* block, size_t length, int32_t* nextResource);
void* CmLutOutputOp(void* engine);
int32_t CmLutDeleteOp(void* engine);
int32_t CmLutUnlockOp(void* engine);
int32_t CmLutLockOp(void* engine);
int32_t CmLutMemorySizeOp(void* engine);
