#pragma once
// Reading the rasterizer's input image line by line. The front TiffReadCL tries the
// plug-in's own minimal parser first, which takes only images it reads exactly (uncompressed,
// contiguous samples, strips one after another in file order covering the whole image), and
// falls back to libtiff for everything else, then classifies the image.

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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
    int sampleFormat() const { return sampleFormat_; }
    int extraSamples() const { return extraSamples_; }
    bool error() const { return error_; }
    const std::string& errorText() const { return errorText_; }
    // Why the lines of an image the tags allow cannot be read, or empty.
    const std::string& layoutRefusal() const { return layoutRefusal_; }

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
    int sampleFormat_ = 1;  // 1 unsigned integers
    int extraSamples_ = 0;  // samples beyond the colour channels, such as alpha
    size_t lineBytes_ = 0;
    bool error_ = false;
    std::string errorText_;
    std::string layoutRefusal_;
};

// The plug-in's own parser: the first directory of a classic TIFF whose lines it can read
// exactly as libtiff would. Anything else fails ReadTags, so that libtiff reads the file.
class SimpleTiffRead final : public TiffRLowIF {
public:
    ~SimpleTiffRead() override;
    int Open(const char* path) override;
    int ReadTags() override;
    int ReadLine(uint8_t* buffer) override;
    void Rewind() override;

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        const uint8_t* field;  // the four value bytes of the entry
    };

    bool ReadBytes(off_t offset, void* data, size_t size);
    uint32_t Unsigned(const uint8_t* bytes, int size) const;
    // All values of an entry, or false (a type without a size, values beyond the file).
    bool ReadValues(const Entry& entry, std::vector<uint32_t>* values);
    // Whether the strips hold the image's lines one after another from the first strip on.
    bool StripsAreContiguous(const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts,
                             uint32_t rowsPerStrip);

    FILE* file_ = nullptr;
    off_t fileSize_ = 0;
    int byteOrder_ = 0;  // 0 little-endian, 1 big-endian
    off_t firstStrip_ = 0;
};

// The reader over libtiff: strips line by line, tiles one row of tiles at a time.
class LibTiffR final : public TiffRLowIF {
public:
    ~LibTiffR() override;
    int Open(const char* path) override;
    int ReadTags() override;
    int ReadLine(uint8_t* buffer) override;
    void Rewind() override { linesRead_ = 0; }

private:
    bool ReadTileLayout();
    // Decodes the row of tiles that holds image row `row` into whole lines.
    bool LoadTileRow(uint32_t row);

    TIFF* tiff_ = nullptr;
    TiffMessages messages_;
    uint32_t linesRead_ = 0;
    bool tiled_ = false;
    uint32_t tileWidth_ = 0;
    uint32_t tileLength_ = 0;
    std::vector<uint8_t> tile_;  // one decoded tile
    std::vector<uint8_t> band_;  // the lines of one row of tiles
    int64_t bandFirstRow_ = -1;  // the image row band_ starts with, -1 when it holds none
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
    int Refuse(std::string text);

    std::unique_ptr<TiffRLowIF> reader_;
    std::string errorText_;
    int imageType_ = kTiffTypeNone;
};

// The reader's refusal texts: `format` holds %s = %d once or twice.
std::string TiffTagText(const char* format, const char* name1, int value1, const char* name2 = nullptr,
                        int value2 = 0);
