/*
 * Rewrites a scan line from one pixel format to the next inside a single buffer. Each Setup
 * records the format the chain has at that moment and then sets the converter's own output format,
 * so the order of adding converters decides what each one receives. Convert depends on those
 * recorded values, so Setup has to run first. Loops run forward where pixels shrink and backward
 * where they grow, so that no source pixel is overwritten before it is read.
 */
#include "input/converters.h"

#include <cstring>

namespace {

uint8_t BitPixel(const uint8_t* line, int j, int bit) {
    // Pixel 10 is in byte 1, shifted right by 5.
    const int value = (line[j / 8] >> (7 - j % 8)) & 1;
    return value != bit ? 255 : 0;
}

}  // namespace

void Rgb2Mono256CL::Setup(InputChainCL& chain) {
    Record(chain);
    chain.SetFormat(pixels_, 1);
}

void Rgb2Mono256CL::Convert(uint8_t* line) {
    for (int j = 0; j < pixels_; ++j) {
        const uint8_t* p = line + 3 * j;
        // The weights add up to 10, so white stays at 2550 / 10 = 255.
        line[j] = static_cast<uint8_t>((3 * p[0] + 6 * p[1] + p[2]) / 10);
    }
}

void BitMap2Gray256CL::Setup(InputChainCL& chain) {
    Record(chain);
    chain.SetFormat(pixels_, 1);
}

void BitMap2Gray256CL::Convert(uint8_t* line) {
    // Pixel j is read from byte j / 8, which is never after j, so going down keeps the bits still
    // to be read.
    for (int j = pixels_ - 1; j >= 0; --j) line[j] = BitPixel(line, j, bit_);
}

void BitMap2Rgb24CL::Setup(InputChainCL& chain) {
    Record(chain);
    chain.SetFormat(pixels_, 3);
}

void BitMap2Rgb24CL::Convert(uint8_t* line) {
    for (int j = pixels_ - 1; j >= 0; --j) {
        const uint8_t value = BitPixel(line, j, bit_);
        std::memset(line + 3 * j, value, 3);
    }
}

void Mono256MinBlack2RgbCL::Setup(InputChainCL& chain) {
    Record(chain);
    chain.SetFormat(pixels_, 3);
}

void Mono256MinBlack2RgbCL::Convert(uint8_t* line) {
    for (int j = pixels_ - 1; j >= 0; --j) std::memset(line + 3 * j, line[j], 3);
}

void XExpandCL::Setup(InputChainCL& chain) {
    Record(chain);
    // The product is formed in 64 bits so that a long line cannot overflow an int.
    chain.SetFormat(int64_t(pixels_) * factor_, inBytes_);
}

void XExpandCL::Convert(uint8_t* line) {
    for (int j = pixels_ - 1; j >= 0; --j) {
        const uint8_t* from = line + size_t(j) * inBytes_;
        uint8_t pixel[16];
        // The pixel is copied out first because the repeats of pixel 0 land on their own source.
        std::memcpy(pixel, from, inBytes_);
        for (int r = factor_ - 1; r >= 0; --r) {
            std::memcpy(line + (size_t(j) * factor_ + r) * inBytes_, pixel, inBytes_);
        }
    }
}

void DpiXExpandCL::Setup(InputChainCL& chain) {
    Record(chain);
    // The output length is pixels * a / b, rounded down: a = 3 and b = 2 turn 100 pixels into 150.
    outPixels_ = static_cast<int>(int64_t(pixels_) * a_ / b_);
    chain.SetFormat(int64_t(pixels_) * a_ / b_, inBytes_);
}

void DpiXExpandCL::Convert(uint8_t* line) {
    // With a = 3 and b = 2, outputs 0, 1 and 2 take source pixels 0, 0 and 1.
    auto source = [&](int i) { return static_cast<size_t>(int64_t(i) * b_ / a_); };
    if (b_ >= a_) {
        // Narrowing: every output pixel comes from at or after its own place.
        for (int i = 0; i < outPixels_; ++i) {
            std::memmove(line + size_t(i) * inBytes_, line + source(i) * inBytes_, inBytes_);
        }
    } else {
        // When widening, each source is at or before its output, so the work starts at the end.
        for (int i = outPixels_ - 1; i >= 0; --i) {
            std::memmove(line + size_t(i) * inBytes_, line + source(i) * inBytes_, inBytes_);
        }
    }
}

void Fn4to6CL::Setup(InputChainCL& chain) {
    Record(chain);
    chain.SetFormat(pixels_, 6);
}

void Fn4to6CL::Convert(uint8_t* line) {
    auto split = [](uint8_t value, uint8_t* out) {
        const uint8_t doubled = static_cast<uint8_t>(2 * value);  // modulo 256
        // Level 200 gives 400 - 256 = 144 in the first channel and 0 in the second; level 100
        // gives 0 and 200.
        out[0] = value >= 128 ? doubled : 0;
        out[1] = value >= 128 ? 0 : doubled;
    };
    for (int j = pixels_ - 1; j >= 0; --j) {
        uint8_t cmyk[4];
        // The copy is needed because the six output bytes of the first pixels overlap their four
        // source bytes.
        std::memcpy(cmyk, line + 4 * size_t(j), 4);
        uint8_t* out = line + 6 * size_t(j);
        split(cmyk[0], out);
        split(cmyk[1], out + 2);
        out[4] = cmyk[2];
        out[5] = cmyk[3];
    }
}

OrderChangeCL::OrderChangeCL(int sourceLimit, int outputChannels, const int* order, bool invert)
    : outputChannels_(outputChannels), invert_(invert) {
    if (outputChannels < sourceLimit || outputChannels > static_cast<int>(order_.size())) throw 1;
    for (int i = 0; i < outputChannels; ++i) {
        if (order[i] < 0 || order[i] > sourceLimit) throw 1;
        order_[i] = order[i];
    }
}

void OrderChangeCL::Setup(InputChainCL& chain) {
    Record(chain);
    chain.SetFormat(pixels_, outputChannels_);
}

void OrderChangeCL::Convert(uint8_t* line) {
    // Forward order is sound while an output pixel is no wider than its source; a wider one needs
    // the reverse.
    const bool forward = outputChannels_ <= inBytes_;
    for (int n = 0; n < pixels_; ++n) {
        const int j = forward ? n : pixels_ - 1 - n;
        uint8_t source[16];
        std::memcpy(source, line + size_t(j) * inBytes_, inBytes_);
        if (invert_) {
            for (int c = 4; c < inBytes_; ++c) source[c] = static_cast<uint8_t>(255 - source[c]);
        }
        uint8_t* out = line + size_t(j) * outputChannels_;
        for (int i = 0; i < outputChannels_; ++i) {
            const int digit = order_[i];
            // The constructor checked digits against sourceLimit, but the actual pixel may have
            // fewer channels, hence the second test.
            out[i] = digit >= 1 && digit <= inBytes_ ? source[digit - 1] : 0;
        }
    }
}
