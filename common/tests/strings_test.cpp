/*
 * Checks that the bounded string helpers cut, terminate and stay inside their destination, and
 * that the caseless comparisons fold ASCII letters only. Each row of the table names a helper and
 * its arguments; the parameterised test runs it on a Guarded buffer, then looks at the result, the
 * guard bytes and the terminator. A new case needs just a new row.
 */
#include "common/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// A destination of `size` bytes followed by guard bytes that no helper may touch.
// Bytes not given by `initial` are filled with '#', so a missing zero shows.
struct Guarded {
    static constexpr size_t kGuard = 8;
    // The copy takes the terminator only if it fits: "abcdef" in 3 bytes leaves "abc" with no
    // zero, which is how a row sets up an unterminated destination.
    Guarded(size_t size, const char* initial) : size(size), bytes(size + kGuard, '#') {
        std::memcpy(bytes.data(), initial, std::min(std::strlen(initial) + 1, size));
    }
    char* dest() { return bytes.data(); }
    // The length is bounded by size, so a missing terminator cannot pull guard bytes into the
    // text.
    std::string text() const { return std::string(bytes.data(), strnlen(bytes.data(), size)); }
    bool guardIntact() const { return bytes.compare(size, kGuard, std::string(kGuard, '#')) == 0; }
    // A destination of size 0 has no room for a zero and passes.
    bool terminated() const { return size == 0 || std::memchr(bytes.data(), '\0', size) != nullptr; }

    size_t size;
    std::string bytes;
};

enum class Op { Cpy, NCpy, Cat, Printf };

struct CutCase {
    const char* name;
    Op op;
    size_t size;
    const char* initial;  // destination contents before the call (Cat)
    const char* src;      // source, or the argument of "%s-%d" (Printf)
    size_t count;         // NCpy only
    const char* expected;
    int expectedWritten;  // Printf only
};

// Test names (and CTest names) show the case by its name, not its bytes.
void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class StringsCut : public testing::TestWithParam<CutCase> {};

TEST_P(StringsCut, CutsTerminatesAndStaysInside) {
    const CutCase& c = GetParam();
    Guarded buffer(c.size, c.initial);
    switch (c.op) {
        case Op::Cpy:
            EXPECT_EQ(StrCpyS(buffer.dest(), c.size, c.src), buffer.dest());
            break;
        case Op::NCpy:
            EXPECT_EQ(StrNCpyS(buffer.dest(), c.size, c.src, c.count), buffer.dest());
            break;
        case Op::Cat:
            EXPECT_EQ(StrCatS(buffer.dest(), c.size, c.src), buffer.dest());
            break;
        case Op::Printf:
            // The result counts the characters stored, not those the full text needs: "ab-42" cut
            // into 4 bytes gives 3, and a size of 0 gives -1.
            EXPECT_EQ(SPrintfS(buffer.dest(), c.size, "%s-%d", c.src, 42), c.expectedWritten);
            break;
    }
    EXPECT_TRUE(buffer.guardIntact());
    EXPECT_TRUE(buffer.terminated());
    if (c.size > 0) {
        EXPECT_EQ(buffer.text(), c.expected);
    }
}

// CatOntoUnterminated expects "ab": with no zero in its 3 bytes, the helper must give up the last
// character to terminate. NCpyDestShorter has count 4 but size 3, so the size wins and leaves
// "he".
INSTANTIATE_TEST_SUITE_P(
    Strings, StringsCut,
    testing::Values(CutCase{"CpyFits", Op::Cpy, 6, "old", "hello", 0, "hello", 0},
                    CutCase{"CpyOneTooLong", Op::Cpy, 5, "old", "hello", 0, "hell", 0},
                    CutCase{"CpyIntoOneByte", Op::Cpy, 1, "old", "hello", 0, "", 0},
                    CutCase{"CpyIntoNothing", Op::Cpy, 0, "old", "hello", 0, "", 0},
                    CutCase{"NCpyCountShorter", Op::NCpy, 10, "old", "hello", 3, "hel", 0},
                    CutCase{"NCpyCountLonger", Op::NCpy, 10, "old", "hi", 5, "hi", 0},
                    CutCase{"NCpyDestShorter", Op::NCpy, 3, "old", "hello", 4, "he", 0},
                    CutCase{"CatFits", Op::Cat, 8, "abc", "def", 0, "abcdef", 0},
                    CutCase{"CatCut", Op::Cat, 5, "abc", "def", 0, "abcd", 0},
                    CutCase{"CatOntoFull", Op::Cat, 4, "abc", "def", 0, "abc", 0},
                    CutCase{"CatOntoUnterminated", Op::Cat, 3, "abcdef", "x", 0, "ab", 0},
                    CutCase{"PrintfFits", Op::Printf, 16, "old", "ab", 0, "ab-42", 5},
                    CutCase{"PrintfCut", Op::Printf, 4, "old", "ab", 0, "ab-", 3},
                    CutCase{"PrintfIntoNothing", Op::Printf, 0, "old", "ab", 0, "", -1}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(StringsCompare, IgnoresAsciiCaseOnly) {
    // Only the sign of a nonzero result is checked, never its value.
    EXPECT_EQ(StrICmp("Resources", "rESOURCES"), 0);
    EXPECT_LT(StrICmp("abc", "ABD"), 0);
    EXPECT_GT(StrICmp("abcd", "ABC"), 0);
    EXPECT_LT(StrICmp("", "a"), 0);
    // Bytes outside ASCII compare as they are, above every ASCII letter.
    EXPECT_NE(StrICmp("\xC3\xA9", "\xC3\x89"), 0);
    // Bytes must compare as unsigned: 0xC3 is above 'z' (0x7A), but would be negative as a signed
    // char.
    EXPECT_GT(StrICmp("\xC3\xA9", "z"), 0);

    // Six characters cover "PlugIn" in both; the seventh sets X against Y.
    EXPECT_EQ(StrNICmp("PlugInX", "pluginY", 6), 0);
    EXPECT_NE(StrNICmp("PlugInX", "pluginY", 7), 0);
    // The terminator ends the comparison before the count of 10 is used up.
    EXPECT_EQ(StrNICmp("ab", "AB", 10), 0);
    EXPECT_EQ(StrNICmp("x", "y", 0), 0);
}

}  // namespace
