#pragma once
// The halftone selection table (resource file 0): a tab-separated text table that maps a job's print
// mode, ink set, resolution and output bits to the resource numbers the pipelines load.

#include <cstddef>
#include <cstdint>

#include "fe_engine/pool.h"
#include "fe_engine/resource.h"

namespace familye {

struct HtSelectKey {
    int32_t printModeId;     // colour word 7
    int32_t printModeValue;  // colour word 8
    int32_t derivedType;
    int32_t halftoneKind;  // halftone word 0
    int32_t inkSet;        // halftone word 3
    int32_t hRes;
    int32_t vRes;
    int32_t outputBits;
};

inline constexpr size_t kSelectTextRoom = 16;

struct HtSelectRow {
    int32_t mainResource;
    int32_t htId;            // 0 is stored as -1
    int32_t pipelineValue;   // the correction-curve resource number, -1 for none
    int32_t inkIdResource;   // the dot-table resource
    int32_t fourthField;     // must be -1
    int32_t srcProfId;       // must be -1
    char inkText[kSelectTextRoom];
    char secondName[kSelectTextRoom];
    int32_t dither;
    int32_t extraTable;
    int32_t vinfo;
    int32_t tmp;
};

// Parses the table text and fills the row that matches the key: 0, 13 (syntax or dictionary) or 18
// (no row, or the matching row is not accepted).
int32_t HtSelectParse(const uint8_t* text, size_t length, const HtSelectKey& key, HtSelectRow* row);
// Loads resource file 0, parses it and releases it; the row is a pool block. err 13, 18, 3 or a
// reader code.
HtSelectRow* HtSelectLookup(EnginePool* pool, EngineResource* reader, const HtSelectKey& key, int32_t* err);

}  // namespace familye
