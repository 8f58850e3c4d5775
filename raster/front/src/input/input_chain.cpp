/*
 * Pulls raw lines from one source, runs the converters over them in a single shared buffer and
 * repeats or drops lines to meet the vertical ratio. SetSource has to come first, because each
 * AddConverter builds on the format left so far. AllocBuffer belongs after the last converter,
 * since SetFormat can still raise the widest line until then. NextLine and HasLine share the two
 * positions that Rewind clears.
 */
#include "input/input_chain.h"

#include <algorithm>
#include <cstdint>
#include <new>

void InputChainCL::SetSource(std::unique_ptr<InSrcCL> source) {
    source_ = std::move(source);
    pixelsPerLine_ = source_->width();
    bytesPerPixel_ = source_->bytesPerPixel();
    widestLine_ = std::max(source_->lineBytes(), bytesPerLine());
}

void InputChainCL::AddConverter(std::unique_ptr<IbModCL> converter) {
    converter->Setup(*this);
    converters_.push_back(std::move(converter));
}

void InputChainCL::SetFormat(int64_t pixelsPerLine, int bytesPerPixel) {
    // A line too wide for an int is kept as the widest stage, which AllocBuffer refuses.
    widestLine_ = std::max(widestLine_, pixelsPerLine * bytesPerPixel);
    pixelsPerLine_ = static_cast<int>(std::min<int64_t>(pixelsPerLine, INT32_MAX));
    bytesPerPixel_ = bytesPerPixel;
}

bool InputChainCL::SetRatio(int numerator, int denominator) {
    if (numerator <= 0 || denominator <= 0) return false;
    numerator_ = numerator;
    denominator_ = denominator;
    return true;
}

bool InputChainCL::AllocBuffer() {
    // A stage that narrows the line still receives the wider line before it, so the
    // buffer holds the widest stage.
    if (widestLine_ <= 0 || widestLine_ > kMaxInputLineBytes || pixelsPerLine_ <= 0) return false;
    try {
        buffer_.assign(static_cast<size_t>(widestLine_), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool InputChainCL::NextLine() {
    bool ok = true;
    if (outputPosition_ >= sourcePosition_) {
        bool read = false;
        while (sourcePosition_ <= outputPosition_) {
            if (!source_->ReadLine(buffer_.data())) {
                ok = false;
                break;
            }
            sourcePosition_ += numerator_;
            read = true;
        }
        if (read) {
            // Runs only after a read: a repeated line is already converted in the buffer, and a
            // second pass would convert it again.
            for (auto& converter : converters_) converter->Convert(buffer_.data());
        }
    }
    outputPosition_ += denominator_;
    return ok;
}

bool InputChainCL::HasLine() const {
    return source_ != nullptr && outputPosition_ < int64_t(source_->lines()) * numerator_;
}

void InputChainCL::Rewind() {
    sourcePosition_ = 0;
    outputPosition_ = 0;
    if (source_ != nullptr) source_->Rewind();
}

int InputChainCL::OutputLineCount() const {
    if (source_ == nullptr) return 0;
    return static_cast<int>(int64_t(source_->lines()) * numerator_ / denominator_);
}
