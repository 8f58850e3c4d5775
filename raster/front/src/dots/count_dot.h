#pragma once
// Dot counters: add up the dots of every channel of the halftoned lines over a page and
// report them as totals, as a fraction of 255 and as a percentage of the possible dots.

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "output/output_type.h"

// Which bytes of a plane line hold its pixels, and the masks of the partial ends.
struct DotLineMasks {
    int bytes = 0;      // bytes the line spans
    uint8_t first = 0;  // mask of byte 0
    uint8_t last = 0;   // mask of the last byte (the only byte when bytes is 1: both masks)
};

// The masks of a line of `width` pixels of `bitsPerPixel` (1 or 2) after `bitOffset` pixels.
DotLineMasks MakeDotLineMasks(int width, int bitOffset, int bitsPerPixel);

// The share of `count` in `total`, 0 when nothing was counted.
double Coverage(double count, int64_t total);

class CountDotCL {
public:
    CountDotCL(int outputType, size_t stride, int width, int bitOffset);
    virtual void Report(FILE* stream);
    virtual ~CountDotCL() = default;
    virtual void CountLine(const uint8_t* line);
    virtual void Reset();

    int64_t count(int channel) const { return counts_[channel]; }
    int64_t total() const { return total_; }

protected:
    CountDotCL(int outputType, size_t stride, int width, int bitOffset, int bitsPerPixel);
    // Calls `visit(word)` over the plane of `channel`: its masked first byte, the bytes between in words of
    // up to eight, its masked last byte. Every counter adds per byte, so any such split gives its counts.
    template <typename Visit>
    void ForEachWord(const uint8_t* line, int channel, Visit visit) const;
    const char* Name(int channel) const { return type_.ChannelName(channel); }
    // One set of counters per channel; throws the integer 3 when memory runs out.
    template <typename Counters>
    void AllocateCounters(std::vector<Counters>& counters) const;

    OutputType type_;
    int channels_;
    size_t stride_;
    int width_;
    int bitOffset_;
    DotLineMasks masks_;
    std::vector<int64_t> counts_;
    int64_t total_ = 0;
};

// Two bits per pixel: small (1), mid (2) and large (3) dots.
class VarCountDotCL : public CountDotCL {
public:
    VarCountDotCL(int outputType, size_t stride, int width, int bitOffset);
    void Report(FILE* stream) override;
    void CountLine(const uint8_t* line) override;
    void Reset() override;

    int64_t small(int c) const { return sizes_[c][0]; }
    int64_t mid(int c) const { return sizes_[c][1]; }
    int64_t large(int c) const { return sizes_[c][2]; }

protected:
    std::vector<std::array<int64_t, 3>> sizes_;
};

// As VarCountDotCL, also reported as ink weighted with the mid and small ratios.
class VarCCountDotCL final : public VarCountDotCL {
public:
    VarCCountDotCL(int outputType, size_t stride, int width, int bitOffset, double smallRatio,
                   double midRatio);
    void Report(FILE* stream) override;

private:
    double smallRatio_;
    double midRatio_;
};

// Four-bit dot codes; throws the integer 3 for a bit offset other than 0.
class B4K7CountDotCL final : public CountDotCL {
public:
    enum Code { kB02, kB01, kM02, kM01, kS02, kS01 };
    B4K7CountDotCL(int outputType, size_t stride, int width, int bitOffset);
    void Report(FILE* stream) override;
    void CountLine(const uint8_t* line) override;
    void Reset() override;

    int64_t codeCount(int c, Code code) const { return codes_[c][code]; }

private:
    std::vector<std::array<int64_t, 6>> codes_;
};

// One bit per pixel, also split by line parity and column parity.
class CountDot4pCL final : public CountDotCL {
public:
    // Parity counters in this order.
    enum Parity { kEvenLineEvenColumn, kEvenLineOddColumn, kOddLineEvenColumn, kOddLineOddColumn };
    // flags of 16 and above switch the parity sum on with the low four bits as selection.
    CountDot4pCL(int outputType, size_t stride, int width, int bitOffset, int flags);
    void Report(FILE* stream) override;
    void CountLine(const uint8_t* line) override;
    void Reset() override;

    int64_t parity(int c, Parity p) const { return parity_[c][p]; }

private:
    bool paritySum_;
    int selection_;
    int64_t lines_ = 0;
    std::vector<std::array<int64_t, 4>> parity_;
};
