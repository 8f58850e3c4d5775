#pragma once
// The three per-patch arrays of one measured chart, as the measuring plug-in
// filled them: device values, target CIELAB and measured CIELAB.

#include <cstdint>

namespace workflow {

struct MEASURE_DATA {
    int32_t* deviceValues;   // patch count x channel count
    double* targetValues;    // patch count x (L*, a*, b*)
    double* measuredValues;  // patch count x (L*, a*, b*)
};

// The record and its three zeroed arrays; null when memory runs out or the counts
// are negative.
MEASURE_DATA* AllocateMeasureData(int32_t patchCount, int32_t channelCount);
// A copy of the three arrays; null when memory runs out.
MEASURE_DATA* CopyMeasureData(const MEASURE_DATA& data, int32_t patchCount, int32_t channelCount);
// Frees each array that is present and then the record; null is fine.
void FreeMeasureResult(MEASURE_DATA* data);

}  // namespace workflow
