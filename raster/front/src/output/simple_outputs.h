#pragma once
// Outputs that write a file of their own: a print file without the interleave engine
// ("s:"), a raw halftone dump (".h2o"), and an output that discards everything.

#include <cstdio>
#include <memory>
#include <vector>

#include "output/output.h"
#include "para_set.h"

// Opens a file "wb" and keeps it until destroyed.
using FileHandle = std::unique_ptr<FILE, int (*)(FILE*)>;

// A print file of its own, one raster row per line. When the file cannot be opened the
// output is not made (ok() false).
class SSvCL final : public OutputCL {
public:
    SSvCL(const char* path, const ParaSetCL& para, const PageRecord& page, int width, int channels);
    ~SSvCL() override;
    bool ok() const { return file_ != nullptr; }
    uint8_t** GetBuffer() override { return buffers_; }
    uint8_t** PutLine(uint8_t** buffers) override;
    void Close() override;

private:
    void Write(const void* data, size_t length);
    void WriteLine(const uint8_t* line);

    FileHandle file_;
    int left_;
    int top_;
    int channels_;
    size_t stride_;
    size_t rowBytes_;
    int lines_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> blank_;
    uint8_t* buffers_[1] = {};
};

class NullOutCL final : public OutputCL {
public:
    NullOutCL(int outputBits, int channels, int width, int linesPerCall);
    uint8_t** GetBuffer() override { return buffers_.data(); }
    uint8_t** PutLine(uint8_t** buffers) override { return buffers; }
    void Close() override {}

private:
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t*> buffers_;
};

// Raw halftone planes behind a 64-byte big-endian header. Not made (ok() false) when the
// file cannot be opened or the planes overlap at the stride.
class HtOutCL final : public OutputCL {
public:
    HtOutCL(const char* path, int channels, int width, size_t stride, int linesPerCall, int bits, int hRes,
            int vRes);
    ~HtOutCL() override;
    bool ok() const { return file_ != nullptr; }
    uint8_t** GetBuffer() override { return buffers_.data(); }
    uint8_t** PutLine(uint8_t** buffers) override;
    void Close() override;

private:
    FileHandle file_;
    int channels_;
    size_t stride_;
    size_t planeBytes_;
    int linesPerCall_;
    uint32_t lines_ = 0;
    std::vector<std::vector<uint8_t>> lineBuffers_;
    std::vector<uint8_t*> buffers_;
};
