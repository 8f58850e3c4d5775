#pragma once
// The input pipeline: a line source delivers raw lines, a list of converters turns them
// in place into the layout the halftone library expects, and a vertical ratio repeats or
// skips lines for scaling.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CmykLimitCL;
class InputChainCL;

// Input type codes of a source and of the data after each converter.
enum InputType : int {
    kInputOneChannel = 0,
    kInputRgb = 1,
    kInputCmyk = 4,
    kInputThreeFiles = 5,
    kInputSixChannel = 6,
    kInputEightChannel = 8,
    kInputBitBlackZero = 0x8000,
    kInputBitWhiteZero = 0x8001,
    kInputGrey = 0x8003,
    kInputUnknown = 0x8FFF,
};

// The largest line the pipeline allocates, after every converter has widened it.
inline constexpr int64_t kMaxInputLineBytes = 64 * 1024 * 1024;

class InSrcCL {
public:
    virtual ~InSrcCL() = default;
    // Writes the next line into `line`; false when no line is left or it cannot be read.
    virtual bool ReadLine(uint8_t* line) = 0;
    // Passes a constant colour once through the ink limit; sources of images ignore it.
    virtual void LimitConst(CmykLimitCL&) {}
    // Starts the lines again from the first.
    virtual void Rewind() { remaining_ = lines_; }

    int inputType() const { return inputType_; }
    int bytesPerPixel() const { return bytesPerPixel_; }
    int width() const { return width_; }
    int lines() const { return lines_; }
    int remaining() const { return remaining_; }
    bool isConstant() const { return constant_; }
    bool error() const { return error_; }
    // Bytes one raw line of the source occupies.
    int64_t lineBytes() const { return rawLineBytes_ > 0 ? rawLineBytes_ : int64_t(width_) * bytesPerPixel_; }

protected:
    int inputType_ = kInputUnknown;
    int bytesPerPixel_ = 1;
    int width_ = 0;
    int lines_ = 0;
    int remaining_ = 0;
    bool constant_ = false;
    bool error_ = false;
    int64_t rawLineBytes_ = 0;  // when it differs from width times bytes per pixel
};

class IbModCL {
public:
    virtual ~IbModCL() = default;
    // Converts the line in place.
    virtual void Convert(uint8_t* line) = 0;
    // Adjusts the pipeline's pixel format to what Convert leaves.
    virtual void Setup(InputChainCL& chain) = 0;
};

class InputChainCL {
public:
    void SetSource(std::unique_ptr<InSrcCL> source);
    // Appends the converter and lets it adjust the pixel format.
    void AddConverter(std::unique_ptr<IbModCL> converter);
    // Sets the vertical ratio; both terms must be above 0.
    bool SetRatio(int numerator, int denominator);
    // (Re)allocates the line buffer for the widest stage; false when it is too large.
    bool AllocBuffer();

    // Delivers the next output line into buffer(); false when a source line could not be read.
    bool NextLine();
    bool HasLine() const;
    void Rewind();
    int OutputLineCount() const;

    // Set by converters in Setup.
    void SetFormat(int64_t pixelsPerLine, int bytesPerPixel);

    InSrcCL* source() const { return source_.get(); }
    uint8_t* buffer() { return buffer_.data(); }
    int64_t bytesPerLine() const { return int64_t(pixelsPerLine_) * bytesPerPixel_; }
    int pixelsPerLine() const { return pixelsPerLine_; }
    int bytesPerPixel() const { return bytesPerPixel_; }
    int numerator() const { return numerator_; }
    int denominator() const { return denominator_; }
    size_t converterCount() const { return converters_.size(); }
    const IbModCL* converter(size_t i) const { return converters_[i].get(); }

private:
    int pixelsPerLine_ = 0;
    int bytesPerPixel_ = 0;
    int64_t widestLine_ = 0;  // the widest line any stage writes
    std::vector<std::unique_ptr<IbModCL>> converters_;
    int64_t sourcePosition_ = 0;
    int64_t outputPosition_ = 0;
    int numerator_ = 1;
    int denominator_ = 1;
    std::unique_ptr<InSrcCL> source_;
    std::vector<uint8_t> buffer_;
};
