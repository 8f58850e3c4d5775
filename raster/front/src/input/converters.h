#pragma once
// The converters of the input pipeline. Each works in place in the line buffer; one that
// widens the line works from its end.

#include <array>
#include <cstdint>

#include "input/input_chain.h"

// The pixel format a converter receives, recorded when it is added.
class FormatConverter : public IbModCL {
protected:
    void Record(const InputChainCL& chain) {
        pixels_ = chain.pixelsPerLine();
        inBytes_ = chain.bytesPerPixel();
    }
    int pixels_ = 0;
    int inBytes_ = 0;
};

// RGB to grey: (3 R + 6 G + B) / 10.
class Rgb2Mono256CL final : public FormatConverter {
public:
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override;
};

// One bit per pixel, most significant bit first, to 255 where the bit differs from `bit`.
class BitMap2Gray256CL final : public FormatConverter {
public:
    explicit BitMap2Gray256CL(int bit) : bit_(bit) {}
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override;

private:
    int bit_;
};

// As BitMap2Gray256CL, the value written to R, G and B.
class BitMap2Rgb24CL final : public FormatConverter {
public:
    explicit BitMap2Rgb24CL(int bit) : bit_(bit) {}
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override;

private:
    int bit_;
};

// Grey copied to R, G and B.
class Mono256MinBlack2RgbCL final : public FormatConverter {
public:
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override;
};

// Every pixel repeated n times.
class XExpandCL final : public FormatConverter {
public:
    explicit XExpandCL(int factor) : factor_(factor) {}
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override;

private:
    int factor_;
};

// Resamples a line of a dpi to b dpi: output pixel i takes source pixel i * b / a.
class DpiXExpandCL final : public FormatConverter {
public:
    DpiXExpandCL(int a, int b) : a_(a), b_(b) {}
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override;

private:
    int a_;
    int b_;
    int outPixels_ = 0;
};

// CMYK to six channels: cyan and magenta each split into a dark and a light channel.
class Fn4to6CL final : public FormatConverter {
public:
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override;
};

// Reorders channels by a digit list: digit d takes source channel d - 1; 0, or a channel
// the source pixel lacks, gives 0. With `invert`, source channels from the fifth on are
// inverted first. Throws the integer 1 when a digit exceeds the source channel limit or
// the output has fewer channels than that limit.
class OrderChangeCL final : public FormatConverter {
public:
    OrderChangeCL(int sourceLimit, int outputChannels, const int* order, bool invert);
    void Convert(uint8_t* line) override;
    void Setup(InputChainCL& chain) override;

private:
    int outputChannels_;
    std::array<int, 16> order_{};
    bool invert_;
};
