/*
 * Checks the INI reader through a table of small files, each written to disk and read back with
 * one of three operations. The builders Value, InSection and Lines fill an IniCase, and the
 * parameterized test runs the operation it names and compares the outcome. A separate test covers
 * opening a missing file.
 */
#include "common/ini_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

using platform::test_support::TempFolder;

// Callers clear the value buffer before a lookup; the tests fill it with a marker
// instead to show that a lookup that finds nothing leaves it alone.
constexpr const char* kUntouched = "(untouched)";

// Selects the reader call: lookup over the whole file, lookup within a section, or reading line by
// line.
enum class Op { Value, SectionValue, Lines };

struct IniCase {
    const char* name;
    // A std::string, so that long contents can be put together with repeated characters.
    std::string content;
    Op op;
    // Null except for Op::SectionValue; key is null for Op::Lines.
    const char* section;
    const char* key;
    int expectedResult;
    // Holds kUntouched where the lookup must not write to the buffer.
    std::string expectedValue;
    std::vector<std::string> expectedLines;  // Op::Lines
};

// Test names (and CTest names) show the case by its name, not its bytes.
void PrintTo(const IniCase& c, std::ostream* out) {
    *out << c.name;
}

IniCase Value(const char* name, std::string content, const char* key, int result, std::string value) {
    return {name, std::move(content), Op::Value, nullptr, key, result, std::move(value), {}};
}
IniCase InSection(const char* name, std::string content, const char* section, const char* key, int result,
                  std::string value) {
    return {name, std::move(content), Op::SectionValue, section, key, result, std::move(value), {}};
}
IniCase Lines(const char* name, std::string content, std::vector<std::string> lines) {
    return {name, std::move(content), Op::Lines, nullptr, nullptr, 0, "", std::move(lines)};
}

// The UTF-8 byte order mark. The reader does not strip it, so the first line no longer begins with
// its key or bracket.
const std::string kBom = "\xEF\xBB\xBF";

class IniReaderCases : public testing::TestWithParam<IniCase> {};

TEST_P(IniReaderCases, ReadsAsCallersExpect) {
    const IniCase& c = GetParam();
    TempFolder temp;
    const auto file = temp.Write("test.ini", c.content);
    CIniReader reader;
    ASSERT_TRUE(reader.IniOpen(file.c_str()));

    if (c.op == Op::Lines) {
        std::vector<std::string> lines;
        char line[kIniLineSize];
        while (reader.IniReadLine(line, sizeof line) == 0) lines.emplace_back(line);
        // The loop ends at the first nonzero result, so an extra or a missing piece shows up here
        // as well.
        EXPECT_EQ(lines, c.expectedLines);
        return;
    }
    char value[kIniLineSize];
    // The marker goes in before the lookup, which makes an unwanted write visible even when the
    // result is right.
    std::strcpy(value, kUntouched);
    const int result = c.op == Op::Value ? reader.IniGetValue(c.key, value)
                                         : reader.IniGetSectionValue(c.section, c.key, value);
    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(std::string(value), c.expectedValue);
}

// The long cases follow from a read returning at most 1023 bytes. "K=" takes 2 of them, leaving
// 1021 for the value, and 1500 characters arrive as 1023 and 477. With 1022 characters before CR
// LF, the first piece ends in the CR, which is removed, and the line feed alone makes an empty
// second piece. Text that starts a later piece is neither key nor header. A redirect to a missing
// key returns 0 with the value untouched, while a cycle returns -1.
INSTANTIATE_TEST_SUITE_P(
    Ini, IniReaderCases,
    testing::Values(
        Value("Plain", "A=1\nB=2\n", "B", 0, "2"), Value("CrLfLikeLf", "A=1\r\nB=2\r\n", "A", 0, "1"),
        Value("LastLineWithoutLineEnd", "A=1\nB=2", "B", 0, "2"),
        Value("MissingKey", "A=1\n", "C", -1, kUntouched), Value("Redirect", "A:B\nB=5\n", "A", 0, "5"),
        Value("RedirectToEarlierLine", "B=5\nA:B\n", "A", 0, "5"),
        Value("RedirectChain", "A:B\nB:C\r\nC=7\r\n", "A", 0, "7"),
        Value("RedirectToMissingKey", "A:C\nB=5\n", "A", 0, kUntouched),
        Value("RedirectCycle", "A:B\nB:C\nC:A\nA=1\n", "A", -1, kUntouched),
        Value("RedirectToItself", "A:A\n", "A", -1, kUntouched),
        Value("ShorterKeyFirstLookUpLonger", "AB=1\nABC=2\n", "ABC", 0, "2"),
        Value("ShorterKeyFirstLookUpShorter", "AB=1\nABC=2\n", "AB", 0, "1"),
        Value("BlankBeforeEqualsIsAnotherKey", "K =1\nK=2\n", "K", 0, "2"),
        Value("BlanksAfterEqualsAreKept", "K= v \n", "K", 0, " v "),
        Value("LetterCaseCounts", "key=1\nKEY=2\n", "KEY", 0, "2"),
        Value("HeadersAreOrdinaryLines", "[S]\nK=1\n[T]\nK=2\n", "K", 0, "1"),
        Value("ByteOrderMarkHidesFirstLine", kBom + "K=1\n", "K", -1, kUntouched),
        Value("LongValueIsCut", "K=" + std::string(1100, 'v') + "\n", "K", 0, std::string(1021, 'v')),
        Value("KeyInsideLongLineIsNoKey", std::string(1023, 'x') + "K=1\nK=2\n", "K", 0, "2"),
        InSection("Section", "K=0\n[A]\nK=1\n[S]\nK=2\n", "S", "K", 0, "2"),
        InSection("SectionCrLf", "[S]\r\nK=1\r\n", "S", "K", 0, "1"),
        InSection("LinesBeforeFirstHeaderAreOutside", "K=0\n[S]\nX=1\n", "S", "K", -1, kUntouched),
        InSection("HeaderWithTrailingBlankIsNeverEntered", "[S] \nK=1\n", "S", "K", -1, kUntouched),
        InSection("HeaderLetterCaseCounts", "[s]\nK=1\n", "S", "K", -1, kUntouched),
        InSection("SectionEndsAtNextHeader", "[S]\nX=1\n[T]\nK=2\n", "S", "K", -1, kUntouched),
        InSection("SectionReenteredLater", "[S]\nX=1\n[T]\nK=2\n[S]\nK=3\n", "S", "K", 0, "3"),
        InSection("NoRedirectInSections", "[S]\nK:L\nL=1\n", "S", "K", -1, kUntouched),
        InSection("ByteOrderMarkHidesFirstHeader", kBom + "[S]\nK=1\n", "S", "K", -1, kUntouched),
        InSection("HeaderInsideLongLineIsNoHeader", "[S]\n" + std::string(1023, 'x') + "[T]\nK=1\n", "S", "K",
                  0, "1"),
        Lines("LongLineInPieces", std::string(1500, 'x') + "\nK=1\n",
              {std::string(1023, 'x'), std::string(477, 'x'), "K=1"}),
        Lines("CrLfSplitBetweenPieces", std::string(1022, 'x') + "\r\nK=1\r\n",
              {std::string(1022, 'x'), "", "K=1"}),
        Lines("EmptyLinesAndBareCr", "\n\r\nA\r\r\n", {"", "", "A\r"})),
    [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

// A failed open must leave the reader closed, so that both lookups answer -1 instead of reading
// the earlier file.
TEST(IniReaderOpen, MissingFileIsNotOpenedAndFindsNothing) {
    TempFolder temp;
    const auto file = temp.Write("a.ini", "K=1\n");
    CIniReader reader;
    ASSERT_TRUE(reader.IniOpen(file.c_str()));
    // Opening another file closes the first, also when the second is missing.
    EXPECT_FALSE(reader.IniOpen((temp.path() / "missing.ini").c_str()));
    // Empty from the start, so the last check shows that neither lookup wrote to it.
    char value[kIniLineSize] = "";
    EXPECT_EQ(reader.IniGetValue("K", value), -1);
    EXPECT_EQ(reader.IniGetSectionValue("S", "K", value), -1);
    EXPECT_STREQ(value, "");
}

}  // namespace
