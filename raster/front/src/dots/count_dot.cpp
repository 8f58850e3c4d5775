/*
 * Counts the dots in lines of halftoned output, per ink channel, and prints them as shares of the
 * pixels seen. A line holds one plane per channel, stride_ bytes apart, and CountLine takes one
 * such line at a time, adding to the running counts and to total_. Edge masks worked out in the
 * constructor keep bits outside the image from being counted. The derived counters read other
 * pixel codes or split the dots by position, reusing the base class for the set-up, total_ and the
 * reset. Report can be called at any point, and Reset starts a new count.
 */
#include "dots/count_dot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr uint64_t kLowBits = 0x5555555555555555;   // the low bit of every 2-bit field
constexpr uint64_t kEvenBits = 0xAAAAAAAAAAAAAAAA;  // in each byte the columns 0, 2, 4 and 6 (top bit first)

// The sum of the 2-bit fields of `x`, each 0 to 2. Shifts and masks only: without a machine-specific build
// flag, std::popcount is a library call per use on x86-64.
int SumOfPairs(uint64_t x) {
    // Neighbouring fields are added in ever wider groups: pairs into 4-bit sums of at most 4, then
    // those into byte sums of at most 8. The multiplication adds the eight bytes up in the top
    // byte, where the largest total, 64, fits.
    x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((x * 0x0101010101010101) >> 56);
}

// The subtraction turns each bit pair into its number of set bits, 11 into 3 - 1 = 2 and 10 into 2
// - 1 = 1, which is the form SumOfPairs expects.
int SetBits(uint64_t x) {
    return SumOfPairs(x - ((x >> 1) & kLowBits));
}

// Loads up to eight bytes into a word, the rest zero. The byte order does not matter to the counts: every
// pixel lies inside one byte, and a zero byte counts nothing.
uint64_t LoadWord(const uint8_t* bytes, size_t n) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, n);
    return word;
}

// Matches the argument to the %ld formats, since int64_t is not long on every platform.
long AsLong(int64_t value) {
    return static_cast<long>(value);
}

}  // namespace

// Works out how many bytes a line covers and which bits of its two end bytes belong to it. For
// width 10, offset 3 and one bit per pixel there are 13 bits, so 2 bytes with the masks 0x1F and
// 0xF8, which leave 5 + 5 = 10 pixels. A negative width counts as zero.
DotLineMasks MakeDotLineMasks(int width, int bitOffset, int bitsPerPixel) {
    const int64_t bits = int64_t(bitsPerPixel) * (std::max(width, 0) + bitOffset);
    DotLineMasks masks;
    masks.bytes = static_cast<int>((bits + 7) / 8);
    masks.first = bitOffset > 0 ? static_cast<uint8_t>(0xFF >> (bitsPerPixel * bitOffset)) : 0xFF;
    const int rest = static_cast<int>(bits % 8);
    masks.last = rest != 0 ? static_cast<uint8_t>(0xFF << (8 - rest)) : 0xFF;
    if (masks.bytes == 1) {
        // One byte is both ends: it is counted once, under both masks.
        masks.first &= masks.last;
        masks.last = masks.first;
    }
    return masks;
}

// Before the first line the total is zero, and the share is then reported as 0 instead of dividing
// by it.
double Coverage(double count, int64_t total) {
    return total > 0 ? count / static_cast<double>(total) : 0.0;
}

// ---- CountDotCL ----

template <typename Counters>
void CountDotCL::AllocateCounters(std::vector<Counters>& counters) const {
    // Needs channels_, so it can run only after the base constructor has set the output type.
    // Running out of memory is reported and thrown on as the int 3.
    try {
        counters.assign(static_cast<size_t>(channels_), Counters{});
    } catch (const std::bad_alloc&) {
        std::fputs("Memory can not allocate\n", stderr);
        throw 3;
    }
}

CountDotCL::CountDotCL(int outputType, size_t stride, int width, int bitOffset)
    : CountDotCL(outputType, stride, width, bitOffset, 1) {}

CountDotCL::CountDotCL(int outputType, size_t stride, int width, int bitOffset, int bitsPerPixel)
    : stride_(stride), width_(width), bitOffset_(bitOffset) {
    // An offset out of range is reported and clamped, and construction goes on. The masks below
    // use the clamped member, not the parameter.
    if (bitOffset < 0 || bitOffset > 7) {
        std::fprintf(stderr, "CountDotCL paramater aOutBitOffset error %d\n", bitOffset);
        bitOffset_ = std::clamp(bitOffset, 0, 7);
    }
    type_.Set(outputType);
    channels_ = type_.Channels();
    masks_ = MakeDotLineMasks(width_, bitOffset_, bitsPerPixel);
    counts_.assign(static_cast<size_t>(channels_), 0);
}

// Passes the bytes of one plane to visit in order: the masked first byte, the inner bytes in words
// of eight, what remains of them, and the masked last byte. A line of 27 bytes has 25 inner ones,
// so visit runs 1 + 3 + 1 + 1 = 6 times. The callback must add up its results, as it cannot tell
// where in the line a word came from.
template <typename Visit>
void CountDotCL::ForEachWord(const uint8_t* line, int channel, Visit visit) const {
    const int bytes = masks_.bytes;
    if (bytes == 0) return;
    const uint8_t* plane = line + channel * stride_;
    visit(uint64_t{static_cast<uint8_t>(plane[0] & masks_.first)});
    if (bytes == 1) return;
    const uint8_t* inner = plane + 1;
    // At least two bytes are left here because the shorter cases have returned, so the subtraction
    // cannot go below zero.
    size_t rest = static_cast<size_t>(bytes - 2);
    for (; rest >= 8; rest -= 8, inner += 8) visit(LoadWord(inner, 8));
    if (rest > 0) visit(LoadWord(inner, rest));
    visit(uint64_t{static_cast<uint8_t>(plane[bytes - 1] & masks_.last)});
}

void CountDotCL::CountLine(const uint8_t* line) {
    // The width is added once per line and not per channel, so a share is measured against the
    // pixels of one plane.
    total_ += width_;
    for (int c = 0; c < channels_; ++c) {
        int64_t dots = 0;
        ForEachWord(line, c, [&](uint64_t word) { dots += SetBits(word); });
        counts_[c] += dots;
    }
}

void CountDotCL::Reset() {
    std::fill(counts_.begin(), counts_.end(), 0);
    total_ = 0;
}

void CountDotCL::Report(FILE* stream) {
    std::fputs("               /255      %\n", stream);
    int64_t sum = 0;
    for (int c = 0; c < channels_; ++c) {
        const double share = Coverage(double(counts_[c]), total_);
        std::fprintf(stream, "%-2s: %9ld,%6.2lf,%6.2lf\n", Name(c), AsLong(counts_[c]), share * 255,
                     share * 100);
        sum += counts_[c];
    }
    // The total adds up the channels against the pixels of a single plane, so it can exceed 100%:
    // four channels at 50% each give 200%.
    if (channels_ > 1)
        std::fprintf(stream, "Total:                   %6.2f%%\n", Coverage(double(sum), total_) * 100);
}

// ---- VarCountDotCL ----

VarCountDotCL::VarCountDotCL(int outputType, size_t stride, int width, int bitOffset)
    : CountDotCL(outputType, stride, width, bitOffset, 2) {
    AllocateCounters(sizes_);
}

void VarCountDotCL::CountLine(const uint8_t* line) {
    total_ += width_;
    for (int c = 0; c < channels_; ++c) {
        int64_t small = 0, mid = 0, large = 0;
        ForEachWord(line, c, [&](uint64_t word) {
            // Splits the 2-bit codes into small (1), mid (2) and large (3) without looking at
            // single pixels. Taking the bits of code 3 out of both halves leaves the pure 1s and
            // 2s. The byte 0x1B holds the codes 0, 1, 2, 3: low is 0x11, high 0x05 and both 0x01,
            // so each size counts one.
            const uint64_t low = word & kLowBits;
            const uint64_t high = (word >> 1) & kLowBits;
            const uint64_t both = low & high;
            small += SumOfPairs(low ^ both);
            mid += SumOfPairs(high ^ both);
            large += SumOfPairs(both);
        });
        sizes_[c][0] += small;
        sizes_[c][1] += mid;
        sizes_[c][2] += large;
    }
}

void VarCountDotCL::Reset() {
    CountDotCL::Reset();
    std::fill(sizes_.begin(), sizes_.end(), std::array<int64_t, 3>{0, 0, 0});
}

void VarCountDotCL::Report(FILE* stream) {
    std::fputs("         Big   /255      %|      Mid   /255      %|    Small   /255      %\n", stream);
    for (int c = 0; c < channels_; ++c) {
        std::fprintf(stream, "%-2s:", Name(c));
        // Sizes are stored from small to large but printed from large to small, to match the
        // column headings.
        for (int s = 2; s >= 0; --s) {
            const double share = Coverage(double(sizes_[c][s]), total_);
            std::fprintf(stream, "%9ld,%6.2lf,%6.2lf|", AsLong(sizes_[c][s]), share * 255, share * 100);
        }
        std::fputc('\n', stream);
    }
}

// ---- VarCCountDotCL ----

VarCCountDotCL::VarCCountDotCL(int outputType, size_t stride, int width, int bitOffset, double smallRatio,
                               double midRatio)
    : VarCountDotCL(outputType, stride, width, bitOffset), smallRatio_(smallRatio), midRatio_(midRatio) {}

void VarCCountDotCL::Report(FILE* stream) {
    VarCountDotCL::Report(stream);
    std::fprintf(stream, "               /255      %%  Mid = %.2f  Small = %.2f\n", midRatio_, smallRatio_);
    double sum = 0;
    for (int c = 0; c < channels_; ++c) {
        // Weighs the sizes into an equivalent number of large dots. With ratios of 0.5 for mid and
        // 0.25 for small, 4 small, 2 mid and 1 large dots give 1 + 1 + 1 = 3.
        const double ink = midRatio_ * sizes_[c][1] + sizes_[c][2] + smallRatio_ * sizes_[c][0];
        const double share = Coverage(ink, total_);
        std::fprintf(stream, "%-2s:%9ld,%6.1lf,%6.2lf\n", Name(c), static_cast<long>(std::lround(ink)),
                     share * 255, share * 100);
        sum += share * 100;
    }
    if (channels_ > 1) std::fprintf(stream, "Total:              %6.2f%%\n", sum);
}

// ---- B4K7CountDotCL ----

B4K7CountDotCL::B4K7CountDotCL(int outputType, size_t stride, int width, int bitOffset)
    : CountDotCL(outputType, stride, width, bitOffset) {
    // CountLine reads from the high half of a plane's first byte and does not use the edge masks,
    // so a shifted line cannot be counted.
    if (bitOffset != 0) throw 3;
    AllocateCounters(codes_);
}

void B4K7CountDotCL::CountLine(const uint8_t* line) {
    total_ += width_;
    for (int c = 0; c < channels_; ++c) {
        const uint8_t* plane = line + c * stride_;
        for (int j = 0; j < width_; ++j) {
            // A byte holds two pixels, the even column in its high half. Column 5 is therefore the
            // low half of byte 2.
            const int code = (plane[j / 2] >> (j % 2 == 0 ? 4 : 0)) & 15;
            switch (code) {
                case 4:
                    ++codes_[c][kS01];
                    break;
                case 1:
                    ++codes_[c][kS02];
                    break;
                case 8:
                    ++codes_[c][kM01];
                    break;
                case 2:
                    ++codes_[c][kM02];
                    break;
                case 10:
                    ++codes_[c][kB01];
                    break;
                case 15:
                    ++codes_[c][kB02];
                    break;
                // Other codes, zero among them, add to no size, but their pixels are still part of
                // total_.
                default:
                    break;
            }
        }
    }
}

void B4K7CountDotCL::Reset() {
    CountDotCL::Reset();
    std::fill(codes_.begin(), codes_.end(), std::array<int64_t, 6>{});
}

void B4K7CountDotCL::Report(FILE* stream) {
    std::fputs("       B02   /255      %|     B01   /255      %|      M02   /255      %\n", stream);
    std::fputs("       M01   /255      %|     S02   /255      %|      S01   /255      %\n", stream);
    // Prints one size of one channel. The calls below must keep the order of the two heading
    // lines, three sizes to a row.
    auto field = [&](int c, Code code) {
        const double share = Coverage(double(codes_[c][code]), total_);
        std::fprintf(stream, "%8ld,%6.1lf,%6.2lf|", AsLong(codes_[c][code]), share * 255, share * 100);
    };
    for (int c = 0; c < channels_; ++c) {
        std::fprintf(stream, "%-2s ", Name(c));
        field(c, kB02);
        field(c, kB01);
        field(c, kM02);
        std::fputs("\n  ", stream);
        field(c, kM01);
        field(c, kS02);
        field(c, kS01);
        std::fputc('\n', stream);
    }
}

// ---- CountDot4pCL ----

CountDot4pCL::CountDot4pCL(int outputType, size_t stride, int width, int bitOffset, int flags)
    : CountDotCL(outputType, stride, width, bitOffset), paritySum_(flags >= 16), selection_(flags & 15) {
    parity_.assign(static_cast<size_t>(channels_), {});
}

void CountDot4pCL::CountLine(const uint8_t* line) {
    CountDotCL::CountLine(line);
    // Line parity is counted from construction or the last Reset, and the first line is even.
    const bool oddLine = lines_ % 2 == 1;
    for (int c = 0; c < channels_; ++c) {
        int64_t evenColumns = 0, oddColumns = 0;
        ForEachWord(line, c, [&](uint64_t word) {
            // The bits of the even columns are moved down to the low bit of their pair, so that
            // each 2-bit field holds 0 or 1 as SumOfPairs needs. Columns are bit positions within
            // the plane, so with an offset of 1 the first pixel falls in an odd column.
            evenColumns += SumOfPairs((word & kEvenBits) >> 1);
            oddColumns += SumOfPairs(word & kLowBits);
        });
        parity_[c][oddLine ? kOddLineEvenColumn : kEvenLineEvenColumn] += evenColumns;
        parity_[c][oddLine ? kOddLineOddColumn : kEvenLineOddColumn] += oddColumns;
    }
    ++lines_;
}

void CountDot4pCL::Reset() {
    CountDotCL::Reset();
    // Without this the next page could begin on an odd line and its parity counts would be
    // swapped.
    lines_ = 0;
    std::fill(parity_.begin(), parity_.end(), std::array<int64_t, 4>{});
}

void CountDot4pCL::Report(FILE* stream) {
    int64_t sum = 0;
    for (int c = 0; c < channels_; ++c) {
        const double share = Coverage(double(counts_[c]), total_);
        const auto& p = parity_[c];
        std::fprintf(stream, "%c: %7ld %6.1lf/255,%5.1lf%% (%6ld %6ld %6ld %6ld)", Name(c)[0],
                     AsLong(counts_[c]), share * 255, share * 100, AsLong(p[kEvenLineEvenColumn]),
                     AsLong(p[kEvenLineOddColumn]), AsLong(p[kOddLineEvenColumn]),
                     AsLong(p[kOddLineOddColumn]));
        // The constructor's flags turn this sum on from 16 upwards, and their low four bits choose
        // the positions to add. For flags 25 the selection is 9: odd lines with odd columns plus
        // even lines with even columns.
        if (paritySum_) {
            int64_t selected = 0;
            if (selection_ & 1) selected += p[kOddLineOddColumn];
            if (selection_ & 2) selected += p[kOddLineEvenColumn];
            if (selection_ & 4) selected += p[kEvenLineOddColumn];
            if (selection_ & 8) selected += p[kEvenLineEvenColumn];
            std::fprintf(stream, " (%6ld %5.1lf%%)", AsLong(selected),
                         Coverage(double(selected), total_) * 100);
        }
        std::fputc('\n', stream);
        sum += counts_[c];
    }
    if (channels_ > 1)
        std::fprintf(stream, "Total:               %6.1f%%\n", Coverage(double(sum), total_) * 100);
}
