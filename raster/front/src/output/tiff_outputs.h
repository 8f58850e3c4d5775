#pragma once
// TIFF dumps of the halftoned output, for inspection: one palette image of all channels,
// one grey image per channel, or one bilevel image per bit plane of selected channels.

#include <memory>
#include <string>
#include <vector>

#include "output/output.h"
#include "tiff/tiff_write.h"

// Creation results of the TIFF outputs.
enum TiffOutResult : int {
    kTiffOutMade = 1,
    kTiffOutNotOpened = -1,
    kTiffOutColours = -2,
    kTiffOutMemory = -3,
    kTiffOutLayout = -4,
};

// The file name of channel n: the first "%d" of the name replaced by n. Nothing else of
// the name is interpreted.
std::string ChannelFileName(const std::string& pattern, int n);

// The geometry every TIFF output shares.
struct TiffOutGeometry {
    int channels;
    int width;   // dots
    int height;  // output lines
    size_t stride;
    int linesPerCall;
};

class TiffOutBase : public OutputCL {
public:
    int result() const { return result_; }
    uint8_t** GetBuffer() override { return buffers_.data(); }
    void Close() override {}

protected:
    explicit TiffOutBase(const TiffOutGeometry& geometry, size_t planeBytes);

    TiffOutGeometry g_;
    int result_ = kTiffOutMade;
    std::vector<std::vector<uint8_t>> lineBuffers_;
    std::vector<uint8_t*> buffers_;
};

// One palette TIFF of all channels (1 output bit): 4-bit for 1 or 4 channels, 8-bit for 6.
class TiffOutCL final : public TiffOutBase {
public:
    TiffOutCL(const char* path, const TiffOutGeometry& geometry, int outBitOfs);
    uint8_t** PutLine(uint8_t** buffers) override;

private:
    int bitOffset_;
    bool eightBit_ = false;
    LibTiff tiff_;
};

// One 8-bit grey TIFF per channel for 1- or 2-bit output.
class McTiffOutCL final : public TiffOutBase {
public:
    McTiffOutCL(const std::string& pattern, const TiffOutGeometry& geometry, int bits, int outBitOfs);
    uint8_t** PutLine(uint8_t** buffers) override;

private:
    int bits_;
    std::vector<std::unique_ptr<LibTiff>> files_;
    std::vector<uint8_t> grey_;
};

// One 8-bit grey TIFF per channel for 4-bit dot codes.
class Dot6TiffOutCL final : public TiffOutBase {
public:
    Dot6TiffOutCL(const std::string& pattern, const TiffOutGeometry& geometry, int bits, int outBitOfs);
    uint8_t** PutLine(uint8_t** buffers) override;

    static uint8_t GreyOfCode(int code);

private:
    std::vector<std::unique_ptr<LibTiff>> files_;
    std::vector<uint8_t> grey_;
};

// One 1-bit TIFF per bit plane of each selected channel (all channels without a list).
class Tiff2bOut final : public TiffOutBase {
public:
    Tiff2bOut(const std::string& pattern, const TiffOutGeometry& geometry, int bits,
              const std::vector<int>& list);
    uint8_t** PutLine(uint8_t** buffers) override;

private:
    int bits_;
    std::vector<int> selected_;
    std::vector<std::unique_ptr<LibTiff>> files_;
    std::vector<uint8_t> row_;
};
