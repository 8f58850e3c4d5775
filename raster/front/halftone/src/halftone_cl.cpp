/*
 * Halftones a page in bands of one or two lines. Init stores the objects to work with; Run then
 * rewinds the input, sizes the buffers and gives the band stages to HtRunBands. A slot carries one
 * band from Read, which fills its input lines, through the halftone call, which fills its output
 * blocks, to Write, which passes them to the dot counter, if there is one, and to the output.
 */
#include "halftone_cl.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "dots/count_dot.h"
#include "engine/ht_band_pipeline.h"
#include "engine/ht_workers.h"
#include "input/input_chain.h"
#include "output/output.h"

namespace {

// Steady clock, so setting the system time cannot distort the durations.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int32_t HalftoneCL::HalftoneBand(const uint8_t* const* input, uint8_t* const* output, int32_t count,
                                 int32_t firstLine, const uint8_t* const* nextInput) {
    if (nextInput) {
        // The next band is read: the library may convert its input beside this band's dots.
        const HalftoneNextInput next{nextInput, 0, param_.lineCapacity, 0, count};
        return HalftoneBesideNext(handle_, input, output, para_->lineBytes, 0, param_.lineCapacity, 0, count,
                                  firstLine, &next);
    }
    return Halftone(handle_, input, output, para_->lineBytes, 0, param_.lineCapacity, 0, count, firstLine, 0,
                    0);
}

void HalftoneCL::Init(const HalftoneParam& param, const ParaSetCL& para, HalftoneObject* handle,
                      InputChainCL* input, OutputCL* output, CountDotCL* counter, int outputColours) {
    param_ = param;
    // Unlike param, which is copied, para and the objects below are kept by address and must
    // outlive Run.
    para_ = &para;
    handle_ = handle;
    input_ = input;
    output_ = output;
    counter_ = counter;
    outputColours_ = outputColours;
    linesDone_ = 0;
}

namespace {

// The loop's band stages over kHtBandSlots sets of input lines and output blocks.
class LoopStages final : public HtBandStages {
public:
    LoopStages(HalftoneCL& loop, InputChainCL& input, OutputCL& output, CountDotCL* counter, int linesPerCall,
               size_t inputBytes, int dots, bool tagged, size_t blockBytes)
        : loop_(loop),
          input_(input),
          output_(output),
          counter_(counter),
          linesPerCall_(linesPerCall),
          inputBytes_(inputBytes),
          blockBytes_(blockBytes) {
        // The pointers lead into the slot's own vectors, which are never resized after this, so
        // they stay good for the whole run.
        for (Slot& slot : slots_) {
            for (int k = 0; k < 2; ++k) {
                slot.lines[k].assign(inputBytes, 0);
                slot.inputs[k] = slot.lines[k].data();
                slot.blocks[k].assign(blockBytes, 0);
                slot.outputs[k] = slot.blocks[k].data();
            }
        }
        if (tagged) {
            // The tag lines are never filled: every pixel carries tag 0.
            for (auto& line : tagLines_) line.assign(static_cast<size_t>(std::max(dots, 0)), 0);
            // Tags take inputs 2 and 3, even at one line per call. The slots can share the two
            // lines because they are only read; without tags these inputs stay null.
            for (Slot& slot : slots_) {
                for (int k = 0; k < 2; ++k) slot.inputs[2 + k] = tagLines_[k].data();
            }
        }
    }

    int32_t Read(int64_t band, int32_t slot) override {
        Slot& s = slots_[slot];
        s.read = 0;
        while (s.read < linesPerCall_ && input_.HasLine()) {
            if (!input_.NextLine()) return HalftoneCL::kInputFailed;
            std::memcpy(s.lines[s.read].data(), input_.buffer(), inputBytes_);
            ++s.read;
        }
        if (s.read == 0) return kNoMoreBands;
        // A short last band halftones the previous band's later line again, as one set of lines would.
        const Slot& previous = slots_[(slot + kHtBandSlots - 1) % kHtBandSlots];
        for (int k = s.read; k < linesPerCall_ && band > 0; ++k) {
            std::memcpy(s.lines[k].data(), previous.lines[k].data(), inputBytes_);
        }
        return 0;
    }

    int32_t Halftone(int64_t band, int32_t slot) override { return HalftoneBesideNext(band, slot, -1); }

    // The library's own code stays in status_ for Run to report, while the pipeline sees just
    // kLibraryFailed. A negative nextSlot means that no next band is offered.
    int32_t HalftoneBesideNext(int64_t band, int32_t slot, int32_t nextSlot) override {
        Slot& s = slots_[slot];
        const int64_t before = NowMs();
        status_ =
            loop_.HalftoneBand(s.inputs, s.outputs, linesPerCall_, static_cast<int32_t>(band) * linesPerCall_,
                               nextSlot >= 0 ? slots_[nextSlot].inputs : nullptr);
        halftoneTicks_ += NowMs() - before;
        return status_ != 0 ? HalftoneCL::kLibraryFailed : 0;
    }

    int32_t Write(int64_t, int32_t slot) override {
        const Slot& s = slots_[slot];
        // Goes by the lines really read, so the filler line of a short band is halftoned but
        // neither counted nor written.
        for (int k = 0; k < s.read; ++k) {
            if (counter_) counter_->CountLine(s.outputs[k]);
            // Asked for once; after that each PutLine returns the buffers for the next line.
            if (buffers_ == nullptr) buffers_ = output_.GetBuffer();
            if (!buffers_ || !buffers_[0]) return HalftoneCL::kOutputFailed;
            // The block with all its colours goes into the first buffer, which must have room for
            // blockBytes_ bytes.
            std::memcpy(buffers_[0], s.outputs[k], blockBytes_);
            buffers_ = output_.PutLine(buffers_);
            if (!buffers_) return HalftoneCL::kOutputFailed;
        }
        return 0;
    }

    int32_t status() const { return status_; }
    int64_t halftoneTicks() const { return halftoneTicks_; }

private:
    struct Slot {
        std::vector<uint8_t> lines[2];
        std::vector<uint8_t> blocks[2];
        // The library's input order: two image lines, then two tag lines.
        const uint8_t* inputs[4] = {};
        uint8_t* outputs[2] = {};
        int read = 0;
    };

    HalftoneCL& loop_;
    InputChainCL& input_;
    OutputCL& output_;
    CountDotCL* counter_;
    const int linesPerCall_;
    const size_t inputBytes_;
    const size_t blockBytes_;
    Slot slots_[kHtBandSlots];
    std::vector<uint8_t> tagLines_[2];
    uint8_t** buffers_ = nullptr;  // the output's buffers to fill next, once asked for
    int32_t status_ = 0;
    int64_t halftoneTicks_ = 0;
};

}  // namespace

int HalftoneCL::Run(int32_t* status, int64_t* halftoneTicks, int64_t* totalTicks) {
    const int64_t start = NowMs();
    input_->Rewind();
    // A slot has room for two lines, so a larger setting would run past its arrays.
    const int linesPerCall = std::clamp(para_->linesPerCall, 1, 2);
    const size_t inputBytes = static_cast<size_t>(std::max<int64_t>(input_->bytesPerLine(), 0));
    const int dots = param_.lineCapacity;
    // One block holds a line of every output colour: 4 colours of 100 bytes take 400. Without a
    // positive lineBytes the size comes from the dots and output bits.
    const size_t blockBytes =
        para_->lineBytes > 0 ? static_cast<size_t>(outputColours_) * static_cast<size_t>(para_->lineBytes)
                             : PlaneLineBytes(dots, param_.outputBits);
    LoopStages stages(*this, *input_, *output_, counter_, linesPerCall, inputBytes, dots,
                      para_->intent2 != -1, blockBytes);
    int64_t bands = 0;
    const int32_t result = HtRunBands(stages, HtWorkerCount(), &bands);
    linesDone_ = static_cast<int>(bands) * linesPerCall;
    *status = stages.status();
    *halftoneTicks = stages.halftoneTicks();
    // On failure the status, halftone time and linesDone_ are already set, but totalTicks keeps
    // the caller's value.
    if (result != 0) return result;
    *totalTicks = NowMs() - start;
    return kDone;
}
