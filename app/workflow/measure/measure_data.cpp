/*
 * Manages the memory of one measurement: a record with three arrays, for the device values, the
 * target values and the measured values of the patches. The record does not keep its own counts,
 * so callers must carry the patch and channel counts along with it. Everything comes from calloc
 * and must be released through FreeMeasureResult, which accepts null.
 */
#include "workflow/measure/measure_data.h"

#include <cstdlib>
#include <cstring>

namespace workflow {

MEASURE_DATA* AllocateMeasureData(int32_t patchCount, int32_t channelCount) {
    if (patchCount < 0 || channelCount < 0) return nullptr;
    auto* data = static_cast<MEASURE_DATA*>(std::calloc(1, sizeof(MEASURE_DATA)));
    if (data == nullptr) return nullptr;
    const size_t patches = static_cast<size_t>(patchCount);
    // calloc refuses sizes that overflow; one element at least keeps the arrays present.
    data->deviceValues =
        static_cast<int32_t*>(std::calloc(patches * static_cast<size_t>(channelCount) + 1, sizeof(int32_t)));
    // Each patch takes three doubles, so patch p begins at index p * 3.
    data->targetValues = static_cast<double*>(std::calloc(patches * 3 + 1, sizeof(double)));
    data->measuredValues = static_cast<double*>(std::calloc(patches * 3 + 1, sizeof(double)));
    if (data->deviceValues == nullptr || data->targetValues == nullptr || data->measuredValues == nullptr) {
        // The record was zeroed, so arrays that could not be allocated are null and the partly
        // built record can be freed as it stands.
        FreeMeasureResult(data);
        return nullptr;
    }
    return data;
}

MEASURE_DATA* CopyMeasureData(const MEASURE_DATA& data, int32_t patchCount, int32_t channelCount) {
    MEASURE_DATA* copy = AllocateMeasureData(patchCount, channelCount);
    if (copy == nullptr) return nullptr;
    const size_t patches = static_cast<size_t>(patchCount);
    // The counts must not exceed those the source was allocated with, since they alone set how
    // much is read. Negative counts never get here, because the allocation refuses them.
    std::memcpy(copy->deviceValues, data.deviceValues, patches * channelCount * sizeof(int32_t));
    std::memcpy(copy->targetValues, data.targetValues, patches * 3 * sizeof(double));
    std::memcpy(copy->measuredValues, data.measuredValues, patches * 3 * sizeof(double));
    return copy;
}

void FreeMeasureResult(MEASURE_DATA* data) {
    if (data == nullptr) return;
    std::free(data->deviceValues);
    std::free(data->targetValues);
    std::free(data->measuredValues);
    std::free(data);
}

}  // namespace workflow
