#pragma once
// Pipeline A's ink table: up to 256 rows of ink amounts for eight or ten inks, read from the
// pipeline's tagged resource ("inkd" total ink, "abwp" table, "ctcn" tone-shift curves) with the
// text-configured colour engine's tag reader, then reshaped once by the job's tone adjustment: the
// tone curve, the tone shift of the three ink pairs, the total-ink limit and the scale option.

#include <cstddef>
#include <cstdint>

#include "engine/halftone_library.h"
#include "familyB/cm_ic_engine.h"

namespace familye {

// The job's tone adjustment is the text-configured engine's adjustment record.
using ToneAdjust = CmAdjustParam;

inline constexpr int32_t kInkTableOptionScale = 768;
inline constexpr int32_t kInkTableScaleNeutral = 1024;

struct InkTable {
    familyB::CmIcOutput tags;  // "abwp" rows in tags.levels, "ctcn" in tags.balance
    int32_t totalInk;          // the "inkd" value
    int32_t hasToneShift;      // a "ctcn" record was read
};

// 0, or 14 for a version other than "5000"/"5100", a tag past the end, a field out of its range, a
// table of more than ten channels or 256 rows, no "abwp", or no total-ink value.
int32_t InkTableRead(InkTable* table, const uint8_t* data, size_t length);

// 0, or 6 when the adjustment is out of its ranges.
int32_t ToneAdjustCheck(const ToneAdjust& adjust);
// The tone curve through the table; false when no step applied (the table is untouched).
bool InkTableToneCurve(InkTable* table, const ToneAdjust& adjust);
// 0; 14 for a missing or unusable "ctcn" record or ink ids 1-5 not all in the table; 19 for a
// negative multiplier. Nothing happens for the tone point (0, 0).
int32_t InkTableToneShift(InkTable* table, const ToneAdjust& adjust);
// 0, or 14 when ink ids 1-5 are not all in the table.
int32_t InkTableInkLimit(InkTable* table);
// Every amount times scale / 1024, rounded, within 0..65280; -1 and 1024 leave the table alone.
void InkTableScale(InkTable* table, int32_t scale);

// The scale option of the colour record: -1 when absent; 14 when its value is not one 32-bit integer.
int32_t InkTableScaleOption(const CmParam& colour, int32_t* scale);

// The whole reshaping in its order: check, tone curve, tone shift, ink limit, scale.
int32_t InkTableReshape(InkTable* table, const ToneAdjust& adjust, int32_t scale);

}  // namespace familye
