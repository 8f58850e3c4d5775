/*
 * Pins down how the conversions treat text that is short, malformed or out of range, where they
 * return a value and never an error. The model loader depends on these results for incomplete INI
 * lines.
 */
#include "ini_values.h"

#include <gtest/gtest.h>

namespace models {
namespace {

// The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int.
TEST(DecimalAtTest, ConvertsTheNumberAtTheStart) {
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"12", 12},
        {"  -7", -7},
        {"+5", 5},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(DecimalAt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(DoubleAtTest, ReadsDecimalPointWhateverTheLocale) {
    EXPECT_DOUBLE_EQ(DoubleAt("1.15"), 1.15);
    EXPECT_DOUBLE_EQ(DoubleAt(" +2.5x"), 2.5);
    EXPECT_DOUBLE_EQ(DoubleAt("0"), 0.0);
    EXPECT_DOUBLE_EQ(DoubleAt("x"), 0.0);
}

TEST(CommaListTest, BeforeGivesZeroAndStaysWhenNoCommaFollows) {
    CommaList list("25");
    EXPECT_EQ(list.Before(), 0);
    EXPECT_EQ(list.Rest(), 25);

    CommaList three("11,12,15");
    EXPECT_EQ(three.Before(), 11);
    EXPECT_EQ(three.Before(), 12);
    // No comma follows 15, so this call gives 0 and leaves 15 for Rest().
    EXPECT_EQ(three.Before(), 0);
    EXPECT_EQ(three.Rest(), 15);
}

TEST(ScanIntegersTest, StopsAtTheFirstMissingNumber) {
    EXPECT_EQ(ScanIntegers("1,2,x,4", 9), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(ScanIntegers("1, 2,3", 9), (std::vector<int32_t>{1, 2, 3}));
    // A blank after a comma is skipped, but one before it ends the scan.
    EXPECT_EQ(ScanIntegers("1 ,2", 9), (std::vector<int32_t>{1}));
    EXPECT_EQ(ScanIntegers("1,2,3", 2), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(ScanIntegers("", 9).empty());
}

}  // namespace
}  // namespace models
