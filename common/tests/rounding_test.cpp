/*
 * Runs RoundDecimal over a table of halves, negatives, zero and values needing the extra decimal.
 */
#include "common/rounding.h"

#include <gtest/gtest.h>

namespace {

TEST(Rounding, RoundDecimalRoundsHalfAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    for (const Case c : {Case{2.5, 0, 3.0}, Case{-2.5, 0, -3.0}, Case{1.25, 1, 1.3}, Case{-1.25, 1, -1.3},
                         Case{2.49, 0, 2.0}, Case{0.0, 0, 0.0}, Case{31.875, 0, 32.0}, Case{19.1, 0, 19.0},
                         // The value is cut to one decimal more before rounding.
                         Case{2.449, 1, 2.4}, Case{0.05, 1, 0.1}}) {
        // Dividing by ten is inexact in binary, so the comparison allows a few units in the last
        // place.
        EXPECT_DOUBLE_EQ(RoundDecimal(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;
    }
}

}  // namespace
