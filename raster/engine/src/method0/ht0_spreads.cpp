// The error spreads of the method-0 line kernels, transcribed once. Each spread lists ranges of
// next-line offsets (from the pixel, on the error line) with their weight, the share kept for the
// pixel to the right, and the divisor as a power of two. A divisor of 64 keeps only o mod 32 as its
// remainder.

#include <initializer_list>

#include "engine/ht0_method.h"

namespace {

// Builds the error-spread tables as compile-time constants and pairs them with the functions that
// apply them. MakeSpread expands Range lists into single taps, Apply moves one pixel's error
// through one spread, and kSpreads groups limits, spreads and Apply instances into rows that
// Ht0SpreadsOf hands out. In each spread the tap weights and the share to the right add up to 1 <<
// shift, and a changed spread has to keep that sum or error is gained or lost from pixel to pixel.
struct Range {
    int32_t first;
    int32_t last;
    int32_t weight;
};

constexpr Ht0Spread MakeSpread(int32_t shift, std::initializer_list<Range> ranges, int32_t right) {
    Ht0Spread spread{};
    spread.shift = shift;
    // With shift 6, o = 100 gives one unit and a remainder of 100 & 31 = 4, not 36; the other
    // shifts keep the full remainder, as 21 & 7 = 5 does for shift 3.
    spread.remainderMask = shift == 6 ? 31 : (1 << shift) - 1;
    spread.right = right;
    for (const Range& range : ranges) {
        for (int32_t d = range.first; d <= range.last; ++d) {
            // Offsets and weights are stored in eight bits; the widest spread here reaches from
            // -27 to 27. tapCount is the write position, so the taps keep the order of the ranges.
            spread.offsets[spread.tapCount] = static_cast<int8_t>(d);
            spread.weights[spread.tapCount] = static_cast<int8_t>(range.weight);
            ++spread.tapCount;
        }
    }
    return spread;
}

// Shared by the one-bit kernels and the 2:1 two-bit kernel.
constexpr Ht0Spread kNoDot16 = MakeSpread(4, {{-4, -3, 1}, {-2, 0, 2}, {1, 1, 1}, {2, 2, 2}, {3, 4, 1}}, 3);
// The taps take 1 + 1 + 2 + 1 = 5 eighths and the pixel to the right 3. Offset 1 has no tap.
constexpr Ht0Spread kNoDot8 = MakeSpread(3, {{-2, -1, 1}, {0, 0, 2}, {2, 2, 1}}, 3);
constexpr Ht0Spread kDot64 = MakeSpread(6, {{-12, -10, 1}, {-9, -4, 2}, {-3, 6, 3}, {7, 13, 2}, {14, 14, 1}}, 4);
constexpr Ht0Spread kDot32 =
    MakeSpread(5, {{-7, -4, 1}, {-3, 0, 2}, {1, 3, 3}, {4, 4, 2}, {5, 5, 3}, {6, 8, 1}}, 3);
constexpr Ht0Spread kDot8 = MakeSpread(3, {{-2, -1, 1}, {0, 0, 2}, {1, 2, 1}}, 2);

// 4:1 two-bit kernel.
constexpr Ht0Spread k4x1NoDotA = MakeSpread(4, {{-4, -3, 1}, {-2, -1, 2}, {0, 0, 3}, {2, 3, 2}, {4, 4, 1}}, 2);
constexpr Ht0Spread k4x1NoDotB = MakeSpread(4, {{-4, 0, 1}, {2, 2, 4}, {3, 3, 2}, {4, 4, 1}}, 4);
constexpr Ht0Spread k4x1NoDotC = MakeSpread(3, {{-2, -1, 1}, {0, 0, 2}, {2, 2, 2}}, 2);
// Half the error, 8 of 16, goes to the right; the taps share 4 + 2 + 2.
constexpr Ht0Spread k4x1NoDotD = MakeSpread(4, {{-4, -1, 1}, {0, 0, 2}, {2, 3, 1}}, 8);
constexpr Ht0Spread k4x1DotA = MakeSpread(6, {{-26, -5, 1}, {-4, 0, 2}, {2, 6, 2}, {7, 26, 1}}, 2);
constexpr Ht0Spread k4x1DotB = MakeSpread(5, {{-14, 0, 1}, {2, 3, 2}, {4, 14, 1}}, 2);
constexpr Ht0Spread k4x1DotD = MakeSpread(5, {{-10, -6, 1}, {-5, 0, 2}, {2, 5, 2}, {6, 10, 1}}, 2);

// 2880 x 1440 two-bit kernel.
constexpr Ht0Spread k2880DotA = MakeSpread(6, {{-27, -4, 1}, {-3, 0, 2}, {2, 5, 2}, {6, 27, 1}}, 2);
constexpr Ht0Spread k2880DotB =
    MakeSpread(6, {{-21, -10, 1}, {-9, -1, 2}, {0, 1, 1}, {2, 9, 2}, {10, 23, 1}}, 2);
constexpr Ht0Spread k2880DotC = MakeSpread(5, {{-14, -2, 1}, {-1, 0, 2}, {2, 14, 1}}, 2);
constexpr Ht0Spread k2880DotD = MakeSpread(5, {{-11, -5, 1}, {-4, 4, 2}, {5, 9, 1}}, 2);
constexpr Ht0Spread k2880DotE = MakeSpread(5, {{-7, -6, 1}, {-5, -2, 2}, {-1, 3, 3}, {4, 7, 1}}, 3);

// Single-dot-size two-bit kernels.
constexpr Ht0Spread kSingleNoDot = MakeSpread(3, {{-2, -2, 1}, {-1, 0, 2}, {2, 2, 1}}, 2);
constexpr Ht0Spread kSingleDotA = MakeSpread(5, {{-11, -4, 1}, {-3, 3, 2}, {4, 11, 1}}, 2);
constexpr Ht0Spread kSingleDotB =
    MakeSpread(5, {{-7, -6, 1}, {-5, -3, 2}, {-2, 0, 3}, {2, 3, 3}, {4, 5, 2}, {6, 7, 1}}, 3);
constexpr Ht0Spread kSingleDotC = MakeSpread(4, {{-4, -1, 1}, {0, 0, 4}, {2, 5, 1}}, 4);
constexpr Ht0Spread kSingleDotD = MakeSpread(4, {{-3, -3, 1}, {-2, -2, 2}, {-1, -1, 3}, {0, 0, 4}, {2, 2, 2}, {3, 3, 1}}, 3);

constexpr Ht0Spread k1x2NoDotA = MakeSpread(2, {{-1, -1, 1}, {0, 0, 2}}, 1);
constexpr Ht0Spread k1x2NoDotB = MakeSpread(4, {{-2, -2, 1}, {-1, -1, 2}, {0, 0, 8}, {1, 1, 2}, {2, 2, 1}}, 2);
constexpr Ht0Spread k1x2Wide8 = MakeSpread(3, {{-2, -1, 1}, {0, 0, 3}, {1, 2, 1}}, 1);
constexpr Ht0Spread k1x2DotA = MakeSpread(5, {{-9, -5, 1}, {-4, 4, 2}, {5, 11, 1}}, 2);
constexpr Ht0Spread k1x2DotB = MakeSpread(4, {{-4, -2, 1}, {-1, -1, 2}, {0, 0, 4}, {1, 1, 3}, {2, 4, 1}}, 1);
constexpr Ht0Spread k1x2DotC = MakeSpread(4, {{-3, -3, 1}, {-2, -1, 2}, {0, 0, 5}, {2, 2, 2}, {3, 3, 1}}, 3);
constexpr Ht0Spread k1x2DotD =
    MakeSpread(4, {{-2, -2, 1}, {-1, -1, 4}, {0, 0, 2}, {1, 1, 3}, {2, 2, 2}, {3, 4, 1}}, 2);

// Closes each limit list with the largest int32_t, so the last spread takes the values above the
// other limits.
constexpr int32_t kRest = 0x7FFFFFFF;

// Spreads the error o of pixel x and returns what the next pixel receives: the remainder, the
// share to the right and the error already waiting at x + 1. With kNoDot8, o = 21 and 5 waiting,
// units is 2, the taps add 10 and the result is 5 + 6 + 5 = 16, so the whole 26 is accounted for.
template <const Ht0Spread& kSpread>
int32_t Apply(int32_t* errors, int32_t x, int32_t o) {
    // The shift rounds down for negative errors too, which matches the masked remainder: -5 with
    // shift 3 gives -1 and 3, and -8 + 3 is -5.
    const int32_t units = o >> kSpread.shift;
    // The waiting error is taken and its cell cleared before the taps are added. A tap at offset 1
    // therefore stays in the cell and is not returned as well.
    const int32_t held = errors[x + 1];
    errors[x + 1] = 0;
#pragma GCC unroll 64
    // The taps are not clipped, so the error line needs room on both sides of x for the spread's
    // widest offsets.
    for (int32_t t = 0; t < kSpread.tapCount; ++t) errors[x + kSpread.offsets[t]] += kSpread.weights[t] * units;
    return (o & kSpread.remainderMask) + kSpread.right * units + held;
}

// A row has two lists, each with its length, rising limits, spreads and Apply instances. The last
// two run in step, so a spread must be changed in both places. The row order has to follow the
// values of Ht0KernelId.
const Ht0KernelSpreads kSpreads[] = {
    // Ht0Line1Bit
    {{2, {1280, kRest}, {&kNoDot16, &kNoDot8}, {Apply<kNoDot16>, Apply<kNoDot8>}},
     {3, {256, 2560, kRest}, {&kDot64, &kDot32, &kDot8}, {Apply<kDot64>, Apply<kDot32>, Apply<kDot8>}}},
    // Ht0Line1Bit2x1 and Ht0Line2Bit2x1
    {{2, {3072, kRest}, {&kNoDot16, &kNoDot8}, {Apply<kNoDot16>, Apply<kNoDot8>}},
     {3, {768, 6144, kRest}, {&kDot64, &kDot32, &kDot8}, {Apply<kDot64>, Apply<kDot32>, Apply<kDot8>}}},
    // Ht0Line2Bit4x1
    {{4, {768, 1536, 2048, kRest}, {&k4x1NoDotA, &k4x1NoDotB, &k4x1NoDotC, &k4x1NoDotD}, {Apply<k4x1NoDotA>, Apply<k4x1NoDotB>, Apply<k4x1NoDotC>, Apply<k4x1NoDotD>}},
     {4, {768, 1536, 2048, kRest}, {&k4x1DotA, &k4x1DotB, &kDot64, &k4x1DotD}, {Apply<k4x1DotA>, Apply<k4x1DotB>, Apply<kDot64>, Apply<k4x1DotD>}}},
    // Ht0Line2Bit2880
    {{2, {384, kRest}, {&kNoDot16, &kNoDot8}, {Apply<kNoDot16>, Apply<kNoDot8>}},
     {6,
      {64, 128, 384, 1152, 2880, kRest},
      {&k2880DotA, &k2880DotB, &k2880DotC, &k2880DotD, &k2880DotE, &k4x1NoDotA}, {Apply<k2880DotA>, Apply<k2880DotB>, Apply<k2880DotC>, Apply<k2880DotD>, Apply<k2880DotE>, Apply<k4x1NoDotA>}}},
    // Ht0Line2BitSingle
    {{1, {kRest}, {&kSingleNoDot}, {Apply<kSingleNoDot>}},
     {4, {512, 1280, 3840, kRest}, {&kSingleDotA, &kSingleDotB, &kSingleDotC, &kSingleDotD}, {Apply<kSingleDotA>, Apply<kSingleDotB>, Apply<kSingleDotC>, Apply<kSingleDotD>}}},
    // Ht0Line2BitSingle1x2
    {{3, {1024, 28416, kRest}, {&k1x2NoDotA, &k1x2NoDotB, &k1x2Wide8}, {Apply<k1x2NoDotA>, Apply<k1x2NoDotB>, Apply<k1x2Wide8>}},
     {5, {512, 1024, 2048, 3328, kRest}, {&k1x2DotA, &k1x2DotB, &k1x2DotC, &k1x2DotD, &k1x2Wide8}, {Apply<k1x2DotA>, Apply<k1x2DotB>, Apply<k1x2DotC>, Apply<k1x2DotD>, Apply<k1x2Wide8>}}},
};

}  // namespace

// The id is used directly as the row number and must lie within the table. The row is constant and
// stays valid for the whole run.
const Ht0KernelSpreads& Ht0SpreadsOf(Ht0KernelId kernel) {
    return kSpreads[kernel];
}
