#pragma once
// Where the H = 4V kernel sends a step's residual errors, as data: the single-dot table by block sum,
// and the dense table by block sum for the residuals e0..e3 of P0..P3. A share is a sum of shifted
// copies of the error (a negative shift subtracts), shifted once more by `post`:
// {{3, 5}, 2} is ((e >> 3) + (e >> 5)) >> 2, {{4, -6}} is (e >> 4) - (e >> 6).

#include <cstdint>

namespace kernels1 {

struct Ht1Share {
    int8_t terms[4] = {};
    int8_t post = 0;
};

[[gnu::always_inline]] constexpr int32_t Ht1ShareOf(const Ht1Share& s, int32_t e) {
    int32_t v = 0;
    for (int8_t t : s.terms) {
        if (t > 0) v += e >> t;
        if (t < 0) v -= e >> -t;
    }
    return v >> s.post;
}

// The carries a step leaves: c into the next step's P0, q into its P2, X and P for its R[x-2] and
// R[x-1], Y for the step after (it joins X there).
inline constexpr int32_t kHt1SingleBands = 7;
// Upper block sums of the single-dot bands (0, 64], (64, 128], ..., (448, 640].
inline constexpr int32_t kHt1SingleBandEnd[kHt1SingleBands] = {64, 128, 192, 256, 320, 448, 640};

inline constexpr int32_t kHt1SingleRows = 16;
inline constexpr int32_t kHt1SingleRowOffset[kHt1SingleRows] = {-17, -15, -13, -11, -9, -7, -5, -3,
                                                                4,   6,   8,   10,  12, 14, 16, 18};
struct Ht1SingleRoute {
    Ht1Share row[kHt1SingleRows];  // at kHt1SingleRowOffset
    Ht1Share left1;                // R[x-1], besides P
    Ht1Share carry;                // c'
    Ht1Share x;                    // X', besides Y
    Ht1Share pq;                   // P' and q' each
    Ht1Share y;                    // Y'
};

// The seven single-dot bands; the last one passes on 63/64 of the error.
// clang-format off
inline constexpr Ht1SingleRoute kHt1SingleRoutes[kHt1SingleBands] = {
    // (0, 64]
    {{{{5}}, {{5}}, {{5}}, {{3, 5}, 2}, {{3, 5}, 2}, {{5, 6}}, {{5, 6}}, {{5, 6}},  //
      {{4}}, {{4}}, {{5, 6}}, {{3, 5}, 2}, {{3, 5}, 2}, {{5}}, {{5}}, {{5}}},
     {{4}}, {{4}}, {{4}}, {{4, -6}}, {{4}}},
    // (64, 128]
    {{{}, {{5}}, {{5}}, {{5, 6}}, {{5, 6}}, {{5, 6}}, {{5, 6}}, {{5, 6}},  //
      {{4}}, {{4}}, {{5, 6}}, {{5, 6}}, {{5, 6}}, {{5}}, {{5}}, {}},
     {{4}}, {{4}}, {{4}}, {{4}}, {{4}}},
    // (128, 192]
    {{{}, {}, {{5}}, {{5, 6}}, {{5, 6}}, {{5, 6}}, {{5, 6}}, {{5, 6}},  //
      {{4, 6}}, {{4, 6}}, {{4}}, {{4}}, {{5, 6}}, {{5}}, {}, {}},
     {{4}}, {{4}}, {{4}}, {{4}}, {{4}}},
    // (192, 256]
    {{{}, {}, {}, {{4, 6}, 1}, {{4, -6}}, {{4, -6}}, {{4, -7}}, {{4}},  //
      {{4, 5}}, {{4, 6, 7}}, {{4, 6}}, {{4}}, {{4, -7}}, {}, {}, {}},
     {{4}}, {{4}}, {{4}}, {{4}}, {{4}}},
    // (256, 320]
    {{{}, {}, {}, {}, {{4, -6}}, {{4, -7}}, {{4}}, {{4, 7}},  //
      {{4, 5}}, {{4, 5}}, {{4, 6}}, {{4}}, {}, {}, {}, {}},
     {{4}}, {{3, -6}}, {{4, 6}}, {{4}}, {{4}}},
    // (320, 448]
    {{{}, {}, {}, {}, {}, {{5}}, {{4, -6}}, {{4}},  //
      {{3, 6}}, {{3, -6}}, {{4, 6}}, {}, {}, {}, {}, {}},
     {{4, 6}}, {{3}}, {{4, 5}}, {{4, 6}}, {{4, 6}}},
    // (448, 640]
    {{{}, {}, {}, {}, {}, {}, {{5}}, {{4}},  //
      {{3, 5}}, {{3}}, {{4}}, {}, {}, {}, {}, {}},
     {{4, 5}}, {{3, 6}}, {{4, 6}}, {{4, 6}}, {{4, 6}}},
};
// clang-format on

inline constexpr int32_t kHt1DenseBands = 6;
// Upper block sums of the dense bands (640, 1472], ..., (5440, 11520], (11520, 16320).
inline constexpr int32_t kHt1DenseBandEnd[kHt1DenseBands] = {1472, 1792, 2880, 5440, 11520, 16320};

// Destinations of the dense table: the inputs of P1..P3 (decided within the step), R[x-2] and R[x-1]
// besides X and P, R[x+3], R[x+4], and the carries (X besides Y).
enum Ht1DenseTo { kToI1, kToI2, kToI3, kToLeft2, kToLeft1, kToPlus3, kToPlus4, kToC, kToQ, kToX, kToP, kToY };
inline constexpr int32_t kHt1DenseDestinations = 12;

// Shares of e0..e3 for each destination.
struct Ht1DenseRoute {
    Ht1Share to[kHt1DenseDestinations][4];
};

// The six dense bands, then the last band again for a step whose P2 got its dot with random bit 1
// set: P3's input and R[x-1] then take 3/8 of e2 each instead of 1/2 and 1/4.
// clang-format off
inline constexpr Ht1DenseRoute kHt1DenseRoutes[kHt1DenseBands + 1] = {
    // (640, 1472]
    {{
        {{{2, 4, 5}}, {}, {}, {}},                        // i1
        {{{3}}, {{2}}, {}, {}},                           // i2
        {{{2, 3, 4, 5}}, {{2}}, {{3, 4}}, {}},            // i3
        {{}, {}, {}, {{4}}},                              // R[x-2]
        {{}, {}, {{3}}, {{4}}},                           // R[x-1]
        {{{4}}, {{4}}, {{3, 4}}, {{4}}},                  // R[x+3]
        {{}, {{3}}, {}, {{4}}},                           // R[x+4]
        {{}, {{3}}, {{3, 4}}, {{2}}},                     // c'
        {{}, {{3, 4}}, {{3}}, {{2}}},                     // q'
        {{}, {}, {{3}}, {{3}}},                           // X'
        {{}, {}, {}, {{3}}},                              // P'
        {{}, {}, {{4}}, {}},                              // Y'
    }},
    // (1472, 1792]
    {{
        {{{2, 4, 5}}, {}, {}, {}},
        {{{4}}, {{3, 4}}, {}, {}},
        {{{1, 5}}, {{2, 4, 5}}, {{3, 4}}, {}},
        {{}, {}, {}, {{4}}},
        {{}, {}, {{3}}, {{4}}},
        {{{4}}, {{4}}, {{3, 4}}, {{4}}},
        {{}, {{3}}, {}, {{4}}},
        {{}, {{4, 5}}, {{3, 4}}, {{2}}},
        {{}, {{3, 4}}, {{3}}, {{2}}},
        {{}, {}, {{3}}, {{3}}},
        {{}, {}, {}, {{3}}},
        {{}, {}, {{4}}, {}},
    }},
    // (1792, 2880]
    {{
        {{{2, 3, 5}}, {}, {}, {}},
        {{{4, 5}}, {{4}}, {}, {}},
        {{{2, 3, 4}}, {{2, 3, 5}}, {{3}}, {}},
        {{}, {}, {}, {{4}}},
        {{}, {}, {{3, 4}}, {{4}}},
        {{{4}}, {{4}}, {{2}}, {{3}}},
        {{}, {{3, 5}}, {}, {{4}}},
        {{}, {{3, 5}}, {{3, 4}}, {{3, 4}}},
        {{}, {{3, 5}}, {{4, 5}}, {{2}}},
        {{}, {}, {}, {{4}}},
        {{}, {}, {{4, 5}}, {{3, 4}}},
        {{}, {}, {{4}}, {}},
    }},
    // (2880, 5440]
    {{
        {{{2, 4, 5}}, {}, {}, {}},
        {{{3, 5}}, {{2, 3, 5}}, {}, {}},
        {{{2, 3, 4}}, {{2, 5}}, {{3, 4}}, {}},
        {{}, {}, {{4}}, {{4}}},
        {{}, {}, {{2, 4}}, {{4}}},
        {{}, {{4}}, {{3}}, {}},
        {{}, {{3}}, {}, {}},
        {{}, {{3}}, {}, {{3, 4}}},
        {{{4}}, {}, {{3}}, {{2}}},
        {{}, {}, {{3}}, {{3}}},
        {{}, {}, {{4}}, {{3, 4}}},
        {{}, {}, {}, {{3}}},
    }},
    // (5440, 11520]
    {{
        {{{2, 3}}, {}, {}, {}},
        {{{2, 3}}, {{2}}, {}, {}},
        {{{2}}, {{2}}, {{2, 5}}, {}},
        {{}, {}, {}, {}},
        {{}, {}, {{2, -5}}, {}},
        {{}, {}, {}, {}},
        {{}, {}, {}, {}},
        {{}, {{2}}, {}, {{3}}},
        {{}, {{2}}, {}, {{2}}},
        {{}, {}, {{2, 5}}, {{3}}},
        {{}, {}, {{2, -5}}, {{2}}},
        {{}, {}, {}, {{2}}},
    }},
    // (11520, 16320)
    {{
        {{{1}}, {}, {}, {}},
        {{{2}}, {{2}}, {}, {}},
        {{{2}}, {{3}}, {{1}}, {}},
        {{}, {}, {}, {}},
        {{}, {}, {{2}}, {}},
        {{}, {}, {}, {}},
        {{}, {}, {}, {}},
        {{}, {{2, 3}}, {}, {{2}}},
        {{}, {{2}}, {}, {{2}}},
        {{}, {}, {{3}}, {{2}}},
        {{}, {}, {{3}}, {{3}}},
        {{}, {}, {}, {{3}}},
    }},
    // (11520, 16320), P2 a dot and random bit 1 set
    {{
        {{{1}}, {}, {}, {}},
        {{{2}}, {{2}}, {}, {}},
        {{{2}}, {{3}}, {{2, 3}}, {}},
        {{}, {}, {}, {}},
        {{}, {}, {{2, 3}}, {}},
        {{}, {}, {}, {}},
        {{}, {}, {}, {}},
        {{}, {{2, 3}}, {}, {{2}}},
        {{}, {{2}}, {}, {{2}}},
        {{}, {}, {{3}}, {{2}}},
        {{}, {}, {{3}}, {{3}}},
        {{}, {}, {}, {{3}}},
    }},
};
// clang-format on

}  // namespace kernels1
