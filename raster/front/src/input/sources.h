#pragma once
// Line sources of the input pipeline: a TIFF image, a set of single-channel TIFF files,
// and a constant colour.

#include <memory>
#include <string>
#include <vector>

#include "input/input_chain.h"
#include "tiff/tiff_read.h"

// One TIFF image, read line by line.
class TiffInputCL final : public InSrcCL {
public:
    explicit TiffInputCL(const char* path);
    bool ReadLine(uint8_t* line) override;
    void Rewind() override;

private:
    TiffReadCL reader_;
};

// One channel per file: the file name holds a "0" that the digits 1 to n - 1 replace for
// the further channels. The error flag is set when the set cannot be used.
class TiffNCmykCL final : public InSrcCL {
public:
    TiffNCmykCL(const char* path, int channels);
    bool ReadLine(uint8_t* line) override;
    void Rewind() override;

private:
    struct Channel {
        TiffReadCL reader;
        bool invert = false;
    };
    bool OpenChannel(Channel& channel, const std::string& path, bool first);

    std::vector<std::unique_ptr<Channel>> channels_;
    std::vector<uint8_t> plane_;
};

// A constant colour of 1, 3, 4, 6, 7 or 8 values.
class ConstInputNCL final : public InSrcCL {
public:
    ConstInputNCL(int channels, const int* values, int width, int lines);
    bool ReadLine(uint8_t* line) override;
    void LimitConst(CmykLimitCL& limit) override;

    const std::vector<uint8_t>& values() const { return values_; }

private:
    std::vector<uint8_t> values_;
};

// The input type of a TIFF image type; kInputUnknown for a type the pipeline does not take.
int InputTypeOfTiff(int imageType);
// The input type of a channel count (constant colours, patterns).
int InputTypeOfChannels(int channels);
