#pragma once
// The computation's parameter record and workspace: one allocation, sized first
// and then laid out in place; the engine functions take their arrays from it.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace workflow {

inline constexpr size_t kCalcParamsRecordSize = 88;

struct CALC_PARAMS {
    int32_t targetCount;  // patches of the target record
    int32_t measuredCount;
    int32_t components;  // 3
    int32_t levels;      // 256
    int32_t resolution;  // 16 samples per level
    int32_t channels;
    size_t scratchSize;
    uint8_t* scratch;  // right after the record
    size_t scratchUsed;
};
static_assert(sizeof(CALC_PARAMS) <= kCalcParamsRecordSize);

// Parameter codes of CalcSetParam.
enum CalcParamCode : int32_t {
    kCalcParamTargetCount = 1,
    kCalcParamMeasuredCount = 2,
    kCalcParamComponents = 3,
    kCalcParamLevels = 4,
    kCalcParamResolution = 5,
};

// (components x 80 + 20) x channels x samples + 88 bytes.
size_t CalcParamsSize(int32_t components, int32_t channels, int32_t samples);

// 0, or -1 for an unknown code or a value it cannot take.
int32_t CalcSetParam(CALC_PARAMS& params, int32_t code, int32_t value);

// Owns the allocation and hands out zeroed arrays from its scratch area.
class CalcWorkspace {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    CalcWorkspace(int32_t components, int32_t channels, int32_t samples);
    CALC_PARAMS& params() { return *params_; }

    // count zeroed elements, or null when the scratch area is used up.
    template <typename T>
    T* Take(size_t count) {
        return static_cast<T*>(TakeBytes(count * sizeof(T), alignof(T)));
    }

private:
    void* TakeBytes(size_t size, size_t alignment);

    std::unique_ptr<uint8_t[]> memory_;
    CALC_PARAMS* params_;
};

}  // namespace workflow
