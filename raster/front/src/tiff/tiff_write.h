#pragma once
// Writing TIFF dumps of the rasterizer's output with libtiff.

#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "tiff/tiff_handle.h"

// Thrown for a layout the writer does not handle.
struct TiffError {};

// Writer image types.
enum TiffWriteType : int {
    kTiffWriteBits = 1,  // 1 bit, white is zero
    kTiffWriteGrey = 2,  // 8-bit grey, white is zero
    kTiffWriteRgb = 3,   // 8-bit RGB
    kTiffWriteLab = 5,   // 8-bit CIELab
    kTiffWritePal4 = 6,  // 4-bit palette
    kTiffWritePal8 = 7,  // 8-bit palette
};

class TiffRW {
public:
    virtual ~TiffRW() = default;
    virtual bool Open(const char* path, bool write) = 0;
    virtual void WriteTags() = 0;
    virtual void Create(uint32_t width, uint32_t height, int type) = 0;
    virtual bool WriteLine(const uint8_t* data) = 0;
    virtual bool WriteBufferLine() = 0;
    virtual uint8_t* GetBuffer() = 0;
    virtual void Close() = 0;
    virtual void SetColorMap(const uint16_t* red, const uint16_t* green, const uint16_t* blue) = 0;
    virtual size_t GetLineBytes() const = 0;
};

class LibTiff final : public TiffRW {
public:
    ~LibTiff() override { Close(); }
    // Mode "w" or "r"; reading also reads and checks the tags (TiffError when they do not fit).
    bool Open(const char* path, bool write) override;
    void WriteTags() override;
    void Create(uint32_t width, uint32_t height, int type) override;
    bool WriteLine(const uint8_t* data) override;
    bool WriteBufferLine() override { return WriteLine(buffer_.data()); }
    uint8_t* GetBuffer() override { return buffer_.data(); }
    void Close() override;
    void SetColorMap(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override;
    size_t GetLineBytes() const override { return buffer_.size(); }

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

private:
    void ReadTags();

    TIFF* tiff_ = nullptr;
    TiffMessages messages_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    int type_ = 0;
    std::vector<uint8_t> buffer_;
    uint32_t row_ = 0;
};
