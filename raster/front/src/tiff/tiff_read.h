#pragma once
// Reading the rasterizer's input image line by line. The front TiffReadCL tries the
// plug-in's own minimal parser first (uncompressed images stored contiguously) and falls
// back to libtiff for everything else, then classifies the image.

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tiff/tiff_handle.h"

// The largest image the rasterizer takes: wider than any page the printers print at their
// highest resolution, and far below what would make a line buffer of gigabytes.
inline constexpr uint32_t kTiffMaxWidth = 1u << 17;
inline constexpr uint32_t kTiffMaxHeight = 1u << 20;

// Image types of the classification.
enum TiffImageType : int {
    kTiffTypeNone = 0,
    kTiffBitBlackZero = 1,
    kTiffBitWhiteZero = 2,
    kTiffGreyBlackZero = 3,
    kTiffGreyWhiteZero = 4,
    kTiffRgb = 5,
    kTiffCmyk = 6,
    kTiffSixChannel = 7,
    kTiffLab = 8,
};

// The low-level reader.
class TiffRLowIF {
public:
    virtual ~TiffRLowIF() = default;
    virtual int Open(const char* path) = 0;  // 1 or 0
    virtual int ReadTags() = 0;              // 1 success, -1 failure
    // Reads the next line into `buffer` of GetLineBytes() bytes: 0, or negative.
    virtual int ReadLine(uint8_t* buffer) = 0;
    virtual void Rewind() = 0;
    virtual uint32_t GetWidth() const { return width_; }
    virtual size_t GetLineBytes() const { return lineBytes_; }

    uint32_t height() const { return height_; }
    int photometric() const { return photometric_; }
    int samples() const { return samples_; }
    int bits() const { return bits_; }
    int planar() const { return planar_; }
    bool error() const { return error_; }
    const std::string& errorText() const { return errorText_; }

protected:
    void Fail(std::string text) {
        error_ = true;
        errorText_ = std::move(text);
    }
    // Samples times width, in bits below 8 bits per sample.
    void SetLineBytes() {
        const uint64_t units = uint64_t(samples_) * width_;
        lineBytes_ = static_cast<size_t>(bits_ < 8 ? (units + 7) / 8 : units);
    }

    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int photometric_ = -1;  // -1 when the file names none
    int samples_ = 1;
    int bits_ = 1;
    int planar_ = 1;
    size_t lineBytes_ = 0;
    bool error_ = false;
    std::string errorText_;
};

// The plug-in's own parser: the first directory of an uncompressed image whose lines are
// stored one after another from the first strip on.
class SimpleTiffRead final : public TiffRLowIF {
public:
    ~SimpleTiffRead() override;
    int Open(const char* path) override;
    int ReadTags() override;
    int ReadLine(uint8_t* buffer) override;
    void Rewind() override;

private:
    bool ReadBytes(long offset, void* data, size_t size);
    uint32_t Unsigned(const uint8_t* bytes, int size) const;
    int ReadValue(uint16_t type, uint32_t count, const uint8_t* field, bool last, uint32_t* value);

    FILE* file_ = nullptr;
    int byteOrder_ = 0;  // 0 little-endian, 1 big-endian
    long firstStrip_ = 0;
};

// The reader over libtiff.
class LibTiffR final : public TiffRLowIF {
public:
    ~LibTiffR() override;
    int Open(const char* path) override;
    int ReadTags() override;
    int ReadLine(uint8_t* buffer) override;
    void Rewind() override { linesRead_ = 0; }
    size_t GetLineBytes() const override;

private:
    TIFF* tiff_ = nullptr;
    TiffMessages messages_;
    uint32_t linesRead_ = 0;
};

class TiffReadCL {
public:
    virtual ~TiffReadCL() = default;
    // 1 success, 0 the file does not open, -1 unreadable or unsupported (see errorText()).
    virtual int Open(const char* path);
    // Reads the next line into `buffer` of `size` bytes; a buffer shorter than a line is refused.
    virtual int ReadLine(uint8_t* buffer, size_t size);
    virtual void Rewind();
    virtual size_t GetLineBytes() const;

    uint32_t width() const { return reader_ ? reader_->GetWidth() : 0; }
    uint32_t height() const { return reader_ ? reader_->height() : 0; }
    int samples() const { return reader_ ? reader_->samples() : 0; }
    int imageType() const { return imageType_; }
    int planar() const { return reader_ ? reader_->planar() : 0; }
    int bits() const { return reader_ ? reader_->bits() : 0; }
    bool error() const { return !errorText_.empty() || (reader_ && reader_->error()); }
    const std::string& errorText() const { return errorText_; }

private:
    int Classify();

    std::unique_ptr<TiffRLowIF> reader_;
    std::string errorText_;
    int imageType_ = kTiffTypeNone;
};
