#include <gtest/gtest.h>

#include <vector>

#include "rasterconv/tables_e.h"

namespace {

struct Tables {
    int32_t n, bits, shift, phases;
    std::vector<uint16_t> masks;
    std::vector<uint16_t> entries;

    Tables(int32_t n_, int32_t bits_, int32_t shift_, int32_t phases_, std::vector<uint16_t> masks_ = {})
        : n(n_), bits(bits_), shift(shift_), phases(phases_), masks(std::move(masks_)) {
        const int64_t set = PageShiftSetEntries(n, phases);
        entries.assign(static_cast<size_t>(set * (2 * static_cast<int64_t>(masks.size()) + 1)), 0xDEAD);
        Page_BuildShiftTables(n, bits, shift, phases, masks.data(), static_cast<int32_t>(masks.size()),
                              entries.data());
    }
    // Set 0 is the base, 1..m the sets A, m+1..2m the sets B.
    uint16_t At(int set, int32_t phase, int32_t position, int value) const {
        return entries[static_cast<size_t>(set * PageShiftSetEntries(n, phases) +
                                           (phase * n + position) * 256 + value)];
    }
};

TEST(PageShiftTables, OnePhaseMovesEachByteByTheWholeDotShift) {
    const Tables plain(1, 2, 0, 1, {0x1F0});
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(plain.At(0, 0, 0, k), k * 256);
        ASSERT_EQ(plain.At(1, 0, 0, k), (k * 256) & 0xF000);  // set A: the mask's low byte
        ASSERT_EQ(plain.At(2, 0, 0, k), (k * 256) & 0x0F00);  // set B: its complement
    }
    // Five dots at two input bytes per output byte: two whole dots of two bits.
    const Tables shifted(2, 2, 5, 1);
    EXPECT_EQ(shifted.At(0, 0, 1, 0xFF), 0x0FF0);
}

TEST(PageShiftTables, PhasesGatherEveryLthDot) {
    // One-bit dots, two phases, two input bytes per output byte: phase 0 takes the even dots of both
    // bytes into one output byte, phase 1 the odd dots.
    const Tables t(2, 1, 0, 2);
    EXPECT_EQ(t.At(0, 0, 0, 0xAA), 0xF000);
    EXPECT_EQ(t.At(0, 0, 1, 0xAA), 0x0F00);
    EXPECT_EQ(t.At(0, 1, 0, 0x55), 0xF000);
    EXPECT_EQ(t.At(0, 1, 1, 0x55), 0x0F00);
    EXPECT_EQ(t.At(0, 0, 0, 0x80), 0x8000);
    EXPECT_EQ(t.At(0, 0, 1, 0x80), 0x0800);
    // A dot shift of one moves phase 1's dots to phase 0 and one dot to the right.
    const Tables s(2, 1, 1, 2);
    EXPECT_EQ(s.At(0, 0, 0, 0x55), 0x7800);
}

TEST(PageShiftTables, TwoBitDotsAtEightPhasesLeaveEverySecondPositionEmpty) {
    const Tables t(2, 2, 0, 8, {0x0F});
    for (int32_t phase = 0; phase < 8; ++phase) {
        const int empty = phase < 4 ? 1 : 0;
        for (int set = 0; set < 3; ++set)
            for (int v = 0; v < 256; ++v) ASSERT_EQ(t.At(set, phase, empty, v), 0) << phase;
        EXPECT_NE(t.At(0, phase, 1 - empty, 0xFF), 0) << phase;
        EXPECT_EQ(t.At(0, phase, 1 - empty, 0xFF), 0xC000) << phase;
    }
}

TEST(CycleMask, RowsFollowThePeriodOfTheShiftSum) {
    struct Case {
        int32_t set;
        std::vector<uint8_t> shifts;
        int32_t limit, rows;
    };
    const Case cases[] = {
        {1, {32, 32}, 100, 2},    // a sum of 64: period 1
        {1, {40, 24, 64}, 2, 2},  // ... at most the record's count
        {2, {1}, 100, 32},        // 32 rotations of two bits
        {2, {8, 8}, 100, 4},      // sum 16 of 32: period 2
        {1, {0xFD, 1}, 100, -1},  // a negative signed sum
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mask_CycleRows(c.set, c.shifts.data(), static_cast<int32_t>(c.shifts.size()), c.limit),
                  c.rows)
            << c.shifts.size();
}

TEST(CycleMask, ChunkKOfRowRHoldsThePatternAfterRPlus180KPlusOneRotations) {
    const uint8_t shifts[] = {1, 3};
    const int32_t rows = 4;
    std::vector<uint8_t> table(rows * 64), inverted(rows * 64);
    const uint64_t start = 0x8000000000000001ull;
    Mask_BuildCycleTable(2, start, shifts, 2, rows, table.data(), inverted.data());
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t k = 0; k < 8; ++k) {
            uint64_t expected = start;
            for (int32_t j = 0; j <= r + 180 * k; ++j) {
                const int bits = 2 * shifts[j % 2];
                expected = expected >> bits | expected << (64 - bits);
            }
            for (int32_t i = 0; i < 8; ++i) {
                ASSERT_EQ(table[r * 64 + 8 * k + i], static_cast<uint8_t>(expected >> (56 - 8 * i)))
                    << r << k;
                ASSERT_EQ(inverted[r * 64 + 8 * k + i], static_cast<uint8_t>(~table[r * 64 + 8 * k + i]));
            }
        }
}

}  // namespace
