#pragma once
// The halftone line loop: lines from the input pipeline go through the library, band by band of one
// or two lines, to the dot counter and the output. Buffers are allocated once per run. With more than
// one halftone worker, reading the next band and writing the previous one run beside the library call.

#include <cstdint>
#include <vector>

#include "engine/halftone_library.h"
#include "para_set.h"

class CountDotCL;
class InputChainCL;
class OutputCL;

class HalftoneCL {
public:
    enum Result : int { kDone = 0, kLibraryFailed = 1, kOutputFailed = 2, kInputFailed = 3 };

    // Halftones one band starting at line firstLine: the library's status. nextInput: the next band's
    // lines, read already and unchanged until its own call, which the library may convert meanwhile.
    virtual int32_t HalftoneBand(const uint8_t* const* input, uint8_t* const* output, int32_t count,
                                 int32_t firstLine, const uint8_t* const* nextInput = nullptr);
    virtual ~HalftoneCL() = default;
    void Init(const HalftoneParam& param, const ParaSetCL& para, HalftoneObject* handle, InputChainCL* input,
              OutputCL* output, CountDotCL* counter, int outputColours);
    // Runs the whole image once: kDone, kLibraryFailed (status holds the library's code),
    // kOutputFailed or kInputFailed (an input line could not be read: the page would be short).
    // The ticks are milliseconds of halftoning and of the whole run.
    int Run(int32_t* status, int64_t* halftoneTicks, int64_t* totalTicks);

    int linesDone() const { return linesDone_; }

private:
    HalftoneObject* handle_ = nullptr;
    const ParaSetCL* para_ = nullptr;
    HalftoneParam param_{};
    OutputCL* output_ = nullptr;
    InputChainCL* input_ = nullptr;
    CountDotCL* counter_ = nullptr;
    int linesDone_ = 0;
    int outputColours_ = 0;
};
