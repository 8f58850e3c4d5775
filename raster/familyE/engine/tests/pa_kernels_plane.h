#pragma once
// One plane of pipeline A in memory for the cell kernels: its two error rows, level records, a screen
// and the curve copy T[i] = 256 i, so that a 16-bit sample s << 8 reaches the record that the 8-bit
// sample s reaches in the 8-bit table. Cells are given as four 8-bit levels (UL, UR, LL, LR); the
// plane packs them the way its kernel reads them.

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/shift_register.h"
#include "fe_engine/pa_kernels.h"

namespace familye::test {

struct PaKernelCase {
    const char* name;
    PipelineAPlaneRoutine kernel;
    int32_t bits;
    bool wide;
    Ht2RatioCode ratio;
    int32_t emptyCells;  // empty cells that still pass their error on
};

inline constexpr PaKernelCase kPaKernels[] = {
    {"1Bit1to1", PipelineAKernel1Bit1to1, 1, false, kHt2RatioEqual, 5},
    {"1Bit1to1Wide", PipelineAKernel1Bit1to1Wide, 1, true, kHt2RatioEqual, 5},
    {"1Bit2to1", PipelineAKernel1Bit2to1, 1, false, kHt2RatioHDouble, 7},
    {"1Bit2to1Wide", PipelineAKernel1Bit2to1Wide, 1, true, kHt2RatioHDouble, 7},
    {"2Bit1to1", PipelineAKernel2Bit1to1, 2, false, kHt2RatioEqual, 5},
    {"2Bit1to1Wide", PipelineAKernel2Bit1to1Wide, 2, true, kHt2RatioEqual, 5},
    {"2Bit2to1", PipelineAKernel2Bit2to1, 2, false, kHt2RatioHDouble, 7},
    {"2Bit2to1Wide", PipelineAKernel2Bit2to1Wide, 2, true, kHt2RatioHDouble, 7},
    {"2Bit4to1", PipelineAKernel2Bit4to1, 2, false, kHt2RatioHQuad, 12},
    {"2Bit4to1Wide", PipelineAKernel2Bit4to1Wide, 2, true, kHt2RatioHQuad, 12},
};

inline void PrintTo(const PaKernelCase& k, std::ostream* os) {
    *os << k.name;
}

using PaCell = std::array<uint8_t, 4>;

class PaPlane {
public:
    static constexpr int32_t kScreenWidth = 8;
    static constexpr int32_t kScreenHeight = 8;

    PaPlane(const PaKernelCase& k, int32_t width)
        : kernel_(k),
          width_(width),
          rows_(2 * (width + 2 * kPipelineAErrorMargin)),
          records_(static_cast<size_t>(k.wide ? kPipelineAWideRecords : kPipelineAGreyRecords) *
                   kPipelineARecordValues),
          thresholds_(kScreenWidth * kScreenHeight + 2, 4095) {
        set_.buffers[0] = rows_.data();
        set_.rowSize = width + 2 * kPipelineAErrorMargin;
        set_.mediumRows[0] = rows_.data() + kPipelineAErrorMargin;
        set_.smallRows[0] = rows_.data() + set_.rowSize + kPipelineAErrorMargin;
        set_.kernel = PipelineAKernelFor(k.ratio, k.bits, k.wide, set_.levels);
        screen_ = ScreenSlot{thresholds_.data(), kScreenWidth, kScreenHeight, 0, 2, nullptr, 1, 1, 2, 2};
        for (int32_t i = 0; i < 256; ++i) curve_[i] = 256 * i;
        RandomSeed(&random_);
    }

    const PaKernelCase& kernel() const { return kernel_; }
    // Record of 8-bit level l (16-bit sample l << 8): amounts of any size, medium or larger, large.
    void SetLevel(int32_t level, int32_t any, int32_t medium, int32_t large) {
        int32_t* r = Record(kernel_.wide ? 256 * level : level);
        r[0] = any;
        r[1] = medium;
        r[2] = large;
    }
    int32_t* Record(int32_t index) {
        return records_.data() + static_cast<size_t>(index) * kPipelineARecordValues;
    }
    int32_t* curve() { return curve_.data(); }
    std::vector<int32_t>& thresholds() { return thresholds_; }
    RandomState& random() { return random_; }
    // Error rows by absolute column.
    int32_t& Small(int32_t x) { return set_.smallRows[0][x]; }
    int32_t& Medium(int32_t x) { return set_.mediumRows[0][x]; }

    // Input words of cells 0.. (cell k covers output positions 2k and 2k + 1).
    std::vector<uint32_t> Words(const std::vector<PaCell>& cells) const {
        std::vector<uint32_t> words;
        for (const PaCell& c : cells) {
            if (kernel_.wide) {
                words.push_back(uint32_t{c[0]} << 24 | uint32_t{c[1]} << 8);
                words.push_back(uint32_t{c[2]} << 24 | uint32_t{c[3]} << 8);
            } else {
                words.push_back(uint32_t{c[0]} << 24 | uint32_t{c[1]} << 16 | uint32_t{c[2]} << 8 | c[3]);
            }
        }
        return words;
    }

    void Run(const std::vector<uint32_t>& words, int32_t x, int32_t count, int32_t phase, uint8_t* upper,
             uint8_t* lower, int32_t screenIndex = 0) {
        kernel_.kernel(upper, lower, records_.data(), words.data(), &screen_, x, count, phase, screenIndex,
                       &random_, &set_, kernel_.wide ? curve_.data() : nullptr, 0);
    }
    // Two fresh output rows of `bytes` bytes filled with `fill`.
    struct Lines {
        std::vector<uint8_t> upper;
        std::vector<uint8_t> lower;
    };
    Lines Run(const std::vector<PaCell>& cells, int32_t x, int32_t count, int32_t phase, uint8_t fill = 0) {
        Lines lines{std::vector<uint8_t>(LineBytes(), fill), std::vector<uint8_t>(LineBytes(), fill)};
        Run(Words(cells), x, count, phase, lines.upper.data(), lines.lower.data());
        return lines;
    }
    int32_t LineBytes() const { return (kernel_.bits * width_ + 7) / 8 + 4; }

    // The code of the dot at output position p of a line.
    int32_t Dot(const std::vector<uint8_t>& line, int32_t p) const {
        const int32_t bits = kernel_.bits;
        const int32_t bit = p * bits;
        return (line[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
    }

private:
    PaKernelCase kernel_;
    int32_t width_;
    std::vector<int32_t> rows_;
    std::vector<int32_t> records_;
    std::vector<int32_t> thresholds_;
    std::array<int32_t, 256> curve_{};
    ScreenSlot screen_{};
    PipelineAKernelSet set_{};
    RandomState random_{};
};

}  // namespace familye::test
