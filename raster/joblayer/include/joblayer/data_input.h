#pragma once
// Line input of the newer job layer: a line source reads a source line, repeats it for the vertical
// expansion and runs it through a chain of modifiers that reorder or complement channels and expand
// pixels across, so that the halftone link receives output lines of the final width.

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plugin/result_codes.h"

struct TiffMessages;

namespace joblayer {

// What ReadTiffInfo reads of a chart TIFF.
struct TiffInfo {
    float xResolution = 0;
    float yResolution = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t resolutionUnit = 0;
};

// Checks that a chart TIFF has the one layout the rasterizers accept (resolutions 90, 180, 360 or 720
// per inch, across at most twice down; uncompressed or LZW; 8 bits; samplesPerPixel samples of which
// samplesPerPixel - 4 are extra; separated; contiguous; strips). 0; kRasterInvalid (a value outside
// the layout, a null or empty path), kRasterQueryFailed (not a TIFF libtiff opens),
// kRasterReadError (a tag missing), kRasterInternal.
// A sample count other than samplesPerPixel is a chart the job cannot print: -11.
int ReadTiffInfo(const char* path, TiffInfo* info, uint16_t samplesPerPixel = 8);

class CDataModify {
public:
    CDataModify(int width, int inBytesPerPixel, int outBytesPerPixel, int expand);
    virtual ~CDataModify() = default;
    // Modifies the line in place; 0 or a result code.
    virtual int Apply(uint8_t* line) = 0;
    // Modifies the inBytes of a source line into a line of lineBytes: by default the source copied in,
    // the rest of the line zeroed, and Apply in place. A modifier that reads its source only once
    // writes the line straight from it.
    virtual int ApplyTo(const uint8_t* in, size_t inBytes, uint8_t* line, size_t lineBytes);
    // A work buffer of the given size; kRasterNoMemory when it cannot be had.
    int Prepare(size_t size);
    int Release();
    uint8_t* GetWorkBuffer() { return work_.empty() ? nullptr : work_.data(); }
    int GetWidth() const { return width_; }
    int GetInBytesPerPixel() const { return inBytes_; }
    int GetOutBytesPerPixel() const { return outBytes_; }
    int GetExpand() const { return expand_; }
    size_t GetInLineSize() const { return size_t(inBytes_) * size_t(width_); }
    size_t GetOutLineSize() const { return size_t(expand_) * size_t(outBytes_) * size_t(width_); }

private:
    int width_, inBytes_, outBytes_, expand_;
    std::vector<uint8_t> work_;
};

// Each source pixel written expand times in a row.
class CDataModifyExp : public CDataModify {
public:
    using CDataModify::CDataModify;
    int Apply(uint8_t* line) override;
};

// Output byte target of a pixel = input byte source, complemented where the table says.
struct ChannelMove {
    uint8_t source;
    uint8_t target;
    bool complement;
};

// Moves the input channels of every pixel into output channels by a table of up to 16 moves.
class CDataModifyNtoM : public CDataModify {
public:
    CDataModifyNtoM(int width, int inChannels, int outChannels, std::span<const ChannelMove> moves);
    int Apply(uint8_t* line) override;
    int ApplyTo(const uint8_t* in, size_t inBytes, uint8_t* line, size_t lineBytes) override;

private:
    // Output channel k of a pixel is (input byte from_[k] & keep_[k]) ^ flip_[k]: the last move to
    // a channel wins, and a channel no move reaches is 0.
    void Move(const uint8_t* in, uint8_t* out) const;

    std::vector<uint8_t> from_, keep_, flip_;
};

// Eight channels in, eight out, with identity moves until a table is given.
class CDataModifyNto8 : public CDataModifyNtoM {
public:
    CDataModifyNto8(int width, int inChannels, std::span<const ChannelMove> moves);
};

// The eight-ink order and complements of the newer plug-ins' charts.
extern const ChannelMove kVesKChannelMoves[8];
class CDataModify8to8 : public CDataModifyNto8 {
public:
    explicit CDataModify8to8(int width) : CDataModifyNto8(width, 8, kVesKChannelMoves) {}
};

class CDataInput {
public:
    CDataInput(int width, int height, int samplesPerPixel, int outChannels, int expandX, int expandY,
               bool trackExtent);
    virtual ~CDataInput() = default;

    virtual int Open();
    // The next output line: 0, 1 at the end of the image, or a result code.
    int ReadLine(uint8_t** line);
    virtual int Close();
    virtual void Release();
    // Takes the modifier; it is prepared for the output line size. kRasterInvalid for none.
    int AddModifier(std::unique_ptr<CDataModify> modifier);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetSamplesPerPixel() const { return samples_; }
    int GetOutChannels() const { return outChannels_; }
    int GetExpandX() const { return expandX_; }
    int GetExpandY() const { return expandY_; }
    int GetLineIndex() const { return lineIndex_; }
    size_t GetSourceLineSize() const { return size_t(samples_) * size_t(width_); }
    size_t GetLineSize() const { return size_t(expandX_) * size_t(outChannels_) * size_t(width_); }
    // The inked span of the last source line, in output pixels.
    int GetExtentStart() const { return extentStart_; }
    int GetExtentCount() const { return extentCount_; }

    // First and count of the pixels with any byte other than fill; count 0 for none.
    static int FindExtent(const uint8_t* line, int pixels, int bytesPerPixel, uint8_t fill, int* first,
                          int* count);

protected:
    virtual int ReadSourceLine() = 0;
    virtual int UpdateExtent() { return 0; }
    uint8_t* SourceBuffer() { return source_.data(); }

    int width_, height_, samples_;
    int extentStart_ = 0, extentCount_ = 0;

private:
    int outChannels_, expandX_, expandY_;
    bool trackExtent_;
    std::vector<uint8_t> source_, line_;
    int lineIndex_ = -1;
    bool ended_ = false;
    std::vector<std::unique_ptr<CDataModify>> modifiers_;
};

class CDataInputTiff : public CDataInput {
public:
    CDataInputTiff(std::string path, int outChannels, int expandX, int expandY, bool trackExtent,
                   uint16_t samplesPerPixel = 8);
    ~CDataInputTiff() override;
    int Open() override;
    void Release() override;
    int CheckTiff(TiffInfo* info) const;

protected:
    int ReadSourceLine() override;
    int UpdateExtent() override;

private:
    std::string path_;
    uint16_t wantedSamples_;
    std::unique_ptr<TiffMessages> messages_;  // libtiff's reports for this handle only
    TIFF* tiff_ = nullptr;
    uint8_t fill_ = 0;
};

}  // namespace joblayer
