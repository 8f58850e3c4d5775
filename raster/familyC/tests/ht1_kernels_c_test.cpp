// The family-C H = 2V diffusion kernels against family A's on the same noise, and the band state the
// family-C drivers keep between calls: the error rows a line jump or a sixteenth line clears, and the
// dots a band's first byte already holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "c1_drivers.h"
#include "familyC/ht1_drivers_c.h"
#include "kernels1/ht1_blocks.h"
#include "test_state.h"

namespace familyC {
namespace {

using kernels1_test::BandInput;
using kernels1_test::TestState;

// The nibbles of a call that takes one generator word and steps it itself: the pool is refilled by
// x 17 - 1 on the first layer's draw and x 9 - 1 on the second's. Returns the refill values, the words
// a routine that refills from the generator must be given to see the same nibbles.
std::vector<uint32_t> RefillsOf(uint32_t word, int32_t layers, int32_t draws) {
    std::vector<uint32_t> refills;
    uint32_t pool = 0;
    for (int32_t n = 0; n < draws; ++n) {
        pool >>= 4;
        if (pool == 0) {
            word = word * (n % layers == 0 ? 17u : 9u) - 1u;
            pool = word >> 16;
            refills.push_back(pool);
        }
    }
    return refills;
}

// A diffusion kernel on one plane's medium and small error rows (one bit: the small row alone).
using KernelFn = void (*)(Ht1State*, const kernels1::Ht1PlaneArgs&, int32_t* mediumRow, int32_t* smallRow);

// Family A's kernels, which take their noise word by word.
template <auto kKernel>
void FamilyA(Ht1State* s, const kernels1::Ht1PlaneArgs& plane, int32_t* mediumRow, int32_t* smallRow) {
    kKernel(s, plane, mediumRow, smallRow, kernels1::Ht1Noise::kWordWhenEmpty);
}
template <auto kKernel>
void OneRow(Ht1State* s, const kernels1::Ht1PlaneArgs& plane, int32_t*, int32_t* smallRow) {
    kKernel(s, plane, smallRow);
}
template <auto kKernel>
void OneRowA(Ht1State* s, const kernels1::Ht1PlaneArgs& plane, int32_t*, int32_t* smallRow) {
    kKernel(s, plane, smallRow, kernels1::Ht1Noise::kWordWhenEmpty);
}

// One plane's kernel call over a band of cell words, as the band walk hands it.
struct KernelBand {
    static constexpr int32_t kWidth = 128;
    static constexpr int32_t kPlane = 0;

    KernelBand(int32_t bits, const std::vector<uint32_t>& words, const uint32_t mixed[4],
               Ht1RatioMode ratio = kRatioHDouble, int32_t inks = 8)
        : t(kWidth, ratio, bits, 1, inks) {
        Ht1State* s = t.state();
        s->bandWidth = kWidth;
        s->bitOffset = 0;
        t.ClearOutput();
        plane.lineKind = 1;
        plane.bandZones = zones;
        plane.tables = &s->dotTables[1];
        plane.matrixOffset = -4;
        plane.stepWords = words.data();
        plane.stepFlags = mixed;
        plane.lines[0] = t.Plane(0, kPlane);
        plane.lines[1] = t.Plane(1, kPlane);
    }
    void Run(KernelFn kernel, const uint32_t* draws) {
        plane.draws = draws;
        kernel(t.state(), plane, t.ErrorRowB(0), t.ErrorRowA(0));
    }
    std::vector<int32_t> Dots() {
        std::vector<int32_t> dots;
        for (int32_t line = 0; line < 2; ++line)
            for (int32_t x = 0; x < kWidth; ++x) dots.push_back(t.Dot(line, kPlane, x));
        return dots;
    }

    const Ht1Zone zones[5] = {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, kWidth, kWidth, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    TestState t;
    kernels1::Ht1PlaneArgs plane{};
};

// Given one nibble sequence, family C's one-word-a-call kernels and family A's word-when-empty
// kernels place the same dots and leave the same error rows: the two families differ only in
// where the noise comes from.
TEST(FamilyCKernels, TheDiffusionKernelsMatchFamilyAOnTheSameNibbles) {
    constexpr int32_t kCells = KernelBand::kWidth;
    // Cell n: flat level (13 n) mod 256, every third cell mixed, every seventh flat and white.
    std::vector<uint32_t> words(kCells);
    uint32_t mixed[4] = {};
    for (int32_t n = 0; n < kCells; ++n) {
        const uint32_t l = n % 7 == 6 ? 0 : (13u * n) % 256u;
        words[n] =
            n % 3 == 0 ? l << 24 | ((l + 40) % 256) << 16 | ((l + 90) % 256) << 8 | ((l + 7) % 256) : l;
        if (n % 3 == 0) mixed[n / 32] |= 1u << (n % 32);
    }
    constexpr uint32_t kWord = 0x1234567u;

    struct Case {
        const char* name;
        int32_t bits;
        KernelFn familyC;
        KernelFn familyA;
        Ht1RatioMode ratio = kRatioHDouble;
        int32_t inks = 8;
        // Family A's four-ink H = V and H = 2V and its V = 2H kernels fill the nibble pool with a word drawn at
        // their entry; family C's pool starts empty. A word of 0 there gives the same nibbles.
        bool familyADrawsAtEntry = false;
    } cases[] = {
        {"H = 2V, two bits", 2, Ht1Kernel2Bit2x1Ink8, FamilyA<kernels1::Ht1Diffuse2Bit2x1>},
        {"H = 2V, one bit", 1, OneRow<Ht1Kernel1Bit2x1>, OneRowA<kernels1::Ht1Diffuse1Bit2x1>},
        {"H = 2V, four inks", 2, Ht1Kernel2Bit2x1Ink4, FamilyA<kernels1::Ht1Diffuse2Bit2x1Ink4>, kRatioHDouble, 4, true},
        {"H = V, four inks", 2, Ht1Kernel2Bit1x1Ink4, FamilyA<kernels1::Ht1DiffusePlane2Bit>, kRatioEqual, 4, true},
        {"H = V, eight inks", 2, Ht1Kernel2Bit1x1Ink8, FamilyA<kernels1::Ht1DiffusePlane2Bit8>, kRatioEqual},
        {"V = 2H", 2, Ht1Kernel2Bit1x2, FamilyA<kernels1::Ht1Diffuse2Bit1x2>, kRatioVDouble, 8, true},
        {"H = 4V", 2, Ht1Kernel2Bit4x1, FamilyA<kernels1::Ht1Diffuse2Bit4x1>, kRatioHQuad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Family C reads exactly one word: a second read would leave the single-word buffer.
        const uint32_t word[1] = {kWord};
        KernelBand fc(c.bits, words, mixed, c.ratio, c.inks);
        fc.Run(c.familyC, word);
        std::vector<uint32_t> refills = RefillsOf(kWord, c.bits, c.bits * kCells);
        if (c.familyADrawsAtEntry) refills.insert(refills.begin(), 0u);
        KernelBand fa(c.bits, words, mixed, c.ratio, c.inks);
        fa.Run(c.familyA, refills.data());

        const std::vector<int32_t> dots = fc.Dots();
        EXPECT_EQ(dots, fa.Dots());
        for (int32_t x = -12; x < KernelBand::kWidth + 17; ++x) {
            EXPECT_EQ(fc.t.ErrorRowA(0)[x], fa.t.ErrorRowA(0)[x]) << x;
            EXPECT_EQ(fc.t.ErrorRowB(0)[x], fa.t.ErrorRowB(0)[x]) << x;
        }
        // The band reaches every dot size the kernel can set.
        for (int32_t code = 1; code < (1 << c.bits); ++code)
            EXPECT_NE(std::count(dots.begin(), dots.end(), code), 0) << "code " << code;
    }
}

// The error rows a family-C driver starts a band with. A jump of more than two lines clears them
// all; the sixteenth consecutive line (15, 31, ...) clears them right of the band only; other lines
// keep them. The band covers columns 32..95 of 200; the kernels touch only a few columns beyond it.
TEST(FamilyCDrivers, ALineJumpOrASixteenthLineClearsTheErrorRows) {
    constexpr int32_t kWidth = 200;
    constexpr int32_t kStart = 32;
    constexpr int32_t kBand = 64;
    constexpr int32_t kMarker = 0x1357;
    struct Case {
        int32_t previous, line, lineCount;
        bool leftCleared, rightCleared;
    } cases[] = {
        {-4, 0, 2, true, true},     // page start
        {0, 2, 2, false, false},    // the next band
        {0, 4, 2, true, true},      // one band skipped
        {13, 15, 1, false, false},  // a jump of two lines
        {14, 15, 1, false, true},   // the sixteenth line
        {30, 31, 1, false, true},  {15, 16, 1, false, false}, {13, 14, 1, false, false},
    };
    for (const Driver& d : kDrivers) {
        if (!d.diffuses) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(d.name + " line " + std::to_string(c.previous) + " -> " + std::to_string(c.line));
            TestState t(kWidth, d.ratio, d.bits, 1, d.inks);
            std::fill_n(t.state()->inkAltFlags, 8, 1);
            t.SetGradientGrid();
            for (int32_t k = 0; k < 8; ++k) {
                std::fill_n(t.ErrorRowA(k), kWidth, kMarker);
                std::fill_n(t.ErrorRowB(k), kWidth, kMarker);
            }
            t.state()->lineNumber = c.previous;
            ASSERT_EQ(t.Run(d.root, c.line, BandInput::Varied(kWidth, c.line), kStart, kBand, 0, c.lineCount),
                      0);
            for (int32_t k = 0; k < d.inks; ++k) {
                for (int32_t* row : {t.ErrorRowA(k), t.ErrorRowB(k)}) {
                    for (int32_t x = 0; x < kStart - 16; ++x)
                        ASSERT_EQ(row[x], c.leftCleared ? 0 : kMarker) << "row " << k << " x " << x;
                    for (int32_t x = kStart + kBand + 24; x < kWidth; ++x)
                        ASSERT_EQ(row[x], c.rightCleared ? 0 : kMarker) << "row " << k << " x " << x;
                }
            }
        }
    }
}

// Mode 1 with plane 0's slot and three others diffused.
constexpr int32_t kFlagRowsForOffsetTest[8] = {0, 1, 0, 0, 1, 1, 1, 0};

// A band that starts two dots into its first byte keeps the two dots already there, and places the
// dots it would have placed at offset 0 after them.
TEST(FamilyCDrivers, BitOffsetTwoKeepsTheTwoDotsAlreadyInTheFirstByte) {
    constexpr int32_t kWidth = 96;
    for (const Driver& d : kDrivers) {
        for (const uint8_t held : {uint8_t{0x00}, uint8_t{0xFF}}) {
            SCOPED_TRACE(d.name + (held ? " dots held" : " no dots held"));
            auto run = [&](int32_t bitOffset, TestState& t) {
                std::copy(kFlagRowsForOffsetTest, kFlagRowsForOffsetTest + 8, t.state()->inkAltFlags);
                t.SetGradientGrid();
                t.ClearOutput();
                for (int32_t l = 0; l < 2; ++l)
                    for (int32_t p = 0; p < d.inks; ++p) t.Plane(l, p)[0] = held;
                ASSERT_EQ(t.Run(d.root, 0, BandInput::Varied(kWidth, 0), 0, kWidth, bitOffset, 2), 0);
            };
            TestState aligned(kWidth, d.ratio, d.bits, d.diffuses ? 1 : 3, d.inks);
            TestState shifted(kWidth, d.ratio, d.bits, d.diffuses ? 1 : 3, d.inks);
            run(0, aligned);
            run(2, shifted);
            const int32_t heldCode = held ? (1 << d.bits) - 1 : 0;
            int32_t placed = 0;
            for (int32_t l = 0; l < 2; ++l) {
                for (int32_t p = 0; p < d.inks; ++p) {
                    EXPECT_EQ(shifted.Dot(l, p, 0), heldCode) << "line " << l << " plane " << p;
                    EXPECT_EQ(shifted.Dot(l, p, 1), heldCode) << "line " << l << " plane " << p;
                    for (int32_t x = 0; x < kWidth; ++x) {
                        ASSERT_EQ(shifted.Dot(l, p, x + 2), aligned.Dot(l, p, x))
                            << "line " << l << " plane " << p << " x " << x;
                        placed += aligned.Dot(l, p, x) != 0 ? 1 : 0;
                    }
                }
            }
            EXPECT_GT(placed, 0);
        }
    }
}

}  // namespace
}  // namespace familyC
