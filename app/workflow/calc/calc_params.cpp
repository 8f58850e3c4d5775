/*
 * Holds the parameters and working memory of a calculation in a single allocation. CalcParamsSize
 * gives its size, the CalcWorkspace constructor places the parameter record at the front, and
 * TakeBytes hands out the rest piece by piece without taking any back. CalcSetParam fills in the
 * counts and refuses negative values and unknown codes with -1.
 */
#include "workflow/calc/calc_params.h"

#include <cstring>
#include <new>

namespace workflow {

size_t CalcParamsSize(int32_t components, int32_t channels, int32_t samples) {
    // For 3 components, 8 channels and 2 samples this is (240 + 20) * 8 * 2 = 4160 bytes plus the
    // record.
    return (static_cast<size_t>(components) * 80 + 20) * static_cast<size_t>(channels) *
               static_cast<size_t>(samples) +
           kCalcParamsRecordSize;
}

int32_t CalcSetParam(CALC_PARAMS& params, int32_t code, int32_t value) {
    if (value < 0) return -1;
    switch (code) {
        case kCalcParamTargetCount:
            params.targetCount = value;
            return 0;
        case kCalcParamMeasuredCount:
            params.measuredCount = value;
            return 0;
        case kCalcParamComponents:
            params.components = value;
            return 0;
        case kCalcParamLevels:
            params.levels = value;
            return 0;
        case kCalcParamResolution:
            params.resolution = value;
            return 0;
        default:
            return -1;
    }
}

CalcWorkspace::CalcWorkspace(int32_t components, int32_t channels, int32_t samples) {
    const size_t size = CalcParamsSize(components, channels, samples);
    memory_.reset(new uint8_t[size]);
    params_ = new (memory_.get()) CALC_PARAMS{};
    params_->channels = channels;
    params_->scratch = memory_.get() + kCalcParamsRecordSize;
    params_->scratchSize = size - kCalcParamsRecordSize;
}

void* CalcWorkspace::TakeBytes(size_t size, size_t alignment) {
    // Rounds the offset up to the alignment: with 10 bytes used and alignment 8, the block starts
    // at 16.
    const size_t start = (params_->scratchUsed + alignment - 1) / alignment * alignment;
    // Subtracting instead of adding start and size keeps a huge size from wrapping round and
    // seeming to fit.
    if (start > params_->scratchSize || size > params_->scratchSize - start) return nullptr;
    params_->scratchUsed = start + size;
    void* block = params_->scratch + start;
    std::memset(block, 0, size);
    return block;
}

}  // namespace workflow
