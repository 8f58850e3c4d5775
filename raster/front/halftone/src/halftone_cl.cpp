#include "halftone_cl.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "dots/count_dot.h"
#include "input/input_chain.h"
#include "output/output.h"

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int32_t HalftoneCL::HalftoneBand(const uint8_t* const* input, uint8_t* const* output, int32_t count) {
    return Halftone(handle_, input, output, para_->lineBytes, 0, param_.lineCapacity, 0, count, linesDone_, 0,
                    0);
}

void HalftoneCL::Init(const HalftoneParam& param, const ParaSetCL& para, HalftoneObject* handle,
                      InputChainCL* input, OutputCL* output, CountDotCL* counter, int outputColours) {
    param_ = param;
    para_ = &para;
    handle_ = handle;
    input_ = input;
    output_ = output;
    counter_ = counter;
    outputColours_ = outputColours;
    linesDone_ = 0;
}

int HalftoneCL::Run(int32_t* status, int64_t* halftoneTicks, int64_t* totalTicks) {
    const int64_t start = NowMs();
    *halftoneTicks = 0;
    input_->Rewind();
    const int linesPerCall = std::clamp(para_->linesPerCall, 1, 2);
    const size_t inputBytes = static_cast<size_t>(std::max<int64_t>(input_->bytesPerLine(), 0));
    const int dots = param_.lineCapacity;
    std::vector<uint8_t> inputLines[2] = {std::vector<uint8_t>(inputBytes), std::vector<uint8_t>(inputBytes)};
    std::vector<uint8_t> tagLines[2];
    const uint8_t* inputs[4] = {inputLines[0].data(), inputLines[1].data(), nullptr, nullptr};
    if (para_->intent2 != -1) {
        for (int k = 0; k < 2; ++k) {
            tagLines[k].assign(static_cast<size_t>(std::max(dots, 0)), 0);
            inputs[2 + k] = tagLines[k].data();
        }
    }
    const size_t blockBytes =
        para_->lineBytes > 0 ? static_cast<size_t>(outputColours_) * static_cast<size_t>(para_->lineBytes)
                             : PlaneLineBytes(dots, param_.outputBits);
    std::vector<uint8_t> blocks[2] = {std::vector<uint8_t>(blockBytes), std::vector<uint8_t>(blockBytes)};
    uint8_t* outputs[2] = {blocks[0].data(), blocks[1].data()};
    uint8_t** buffers = nullptr;
    bool first = true;

    for (;;) {
        int read = 0;
        while (read < linesPerCall && input_->HasLine()) {
            if (!input_->NextLine()) return kInputFailed;
            std::memcpy(inputLines[read].data(), input_->buffer(), inputBytes);
            ++read;
        }
        if (read == 0) break;
        const int64_t before = NowMs();
        *status = HalftoneBand(inputs, outputs, linesPerCall);
        *halftoneTicks += NowMs() - before;
        if (*status != 0) return kLibraryFailed;
        for (int k = 0; k < read; ++k) {
            if (counter_) counter_->CountLine(outputs[k]);
            buffers = first ? output_->GetBuffer() : buffers;
            first = false;
            if (!buffers || !buffers[0]) return kOutputFailed;
            std::memcpy(buffers[0], outputs[k], blockBytes);
            buffers = output_->PutLine(buffers);
            if (!buffers) return kOutputFailed;
        }
        linesDone_ += linesPerCall;
    }
    *totalTicks = NowMs() - start;
    return kDone;
}
