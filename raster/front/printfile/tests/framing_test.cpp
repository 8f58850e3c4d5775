// The print-file framing: preamble, remote-mode records, job names, record tables, job ends and the
// nozzle-pattern cut.

#include "printfile/framing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace printfile {
namespace {

using namespace std::string_literals;

// Turns the bytes into a string of the same length, zeros included, so a mismatch prints as
// readable text.
std::string Text(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The size is 16384 filler bytes, 3 zeros and 26 bytes of job-language text and reset: 16413 in
// total.
TEST(FramingTest, PreambleIsSyncRunJobLanguageStartAndReset) {
    Bytes out;
    AppendPreamble(out);
    ASSERT_EQ(out.size(), 16413u);
    EXPECT_EQ(Text(out), std::string(16384, '\x11') + "\0\0\0"s + "\x1B\x01@KJL 1284.4\n@KJL     \n\x1B@"s);
}

// The byte pair after the two letters is the payload length, low byte first. For JS that is 0x1C =
// 28: 3 zeros, 24 characters of text and a closing zero. JH has no closing zero but 6 leading
// bytes, giving 30. The s suffix keeps the embedded zeros, where a plain literal would end at the
// first one.
TEST(FramingTest, JobNameRecordsCarryTheirLengths) {
    const std::string name = JobName(1440, 720);
    EXPECT_EQ(name, "1440x720");
    EXPECT_EQ(Text(JobStartRecord(name)), "JS\x1C\0\0\0\0ORVEX Tresselon 1440x720\0"s);
    EXPECT_EQ(Text(JobHeaderRecord(name)), "JH\x1E\0\0\x02\0\0\0\0ORVEX Tresselon 1440x720"s);
    EXPECT_EQ(Text(JobUserRecord()), "JU\x12\0\0\0\0ORVEX Tresselon"s);
}

TEST(FramingTest, RecordTableTakesVariableBytesFromTheValues) {
    // The second list holds 1-based positions in the values, and 0 keeps the fixed byte. MI
    // therefore takes values[0] = 11 as its third byte, and DR takes 0x34 and 0x12 as its last
    // two.
    constexpr RecordSpec table[] = {
        {"MI", 4, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {"DR", 4, {0, 0x40, 0, 0}, {0, 0, 2, 3}},
        {"LD", 0, {}, {}},
    };
    const uint8_t values[] = {11, 0x34, 0x12};
    Bytes out;
    AppendRecordTable(out, table, values);
    EXPECT_EQ(Text(out), "MI\x04\0\0\x01\x0B\0"s + "DR\x04\0\0\x40\x34\x12"s + "LD\0\0"s);
    const uint8_t tooFew[] = {11, 0x34};
    // DR asks for position 3 while two values are given, so the append must throw instead of
    // reading past the end.
    EXPECT_THROW(AppendRecordTable(out, table, tooFew), std::out_of_range);
}

TEST(FramingTest, JobEndIsARemoteBlockOfItsRecords) {
    constexpr RecordSpec records[] = {{"IR", 2, {0, 2}, {}}, {"JE", 1, {0}, {}}, {"LD", 0, {}, {}}};
    Bytes out;
    AppendJobEnd(out, records);
    EXPECT_EQ(Text(out), "\x1B@\x1B(R\x08\0\0REMOTE1IR\x02\0\0\x02JE\x01\0\0LD\0\0\x1B\0\0\0"s);
}

TEST(NozzlePatternTest, CutAfterTheLastCrBeforeAFormFeed) {
    // A CR counts only when a form feed follows it directly. With two such pairs the later one
    // decides, and data without a pair, such as CR LF or FF CR, stays whole.
    struct Case {
        std::string file, kept;
    } cases[] = {
        {"ab\r\x0C\r\x0C", "ab\r\x0C\r"},
        {"ab\r\x0Cxy", "ab\r"},
        {"ab\r\ncd", "ab\r\ncd"},
        {"\x0C\r", "\x0C\r"},
        {"", ""},
    };
    platform::test_support::TempFolder folder;
    const auto path = folder.path() / "NozzlePattern.prn";
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary) << c.file;
        // The two bytes put in beforehand show that loading replaces the old content and does not
        // append to it.
        Bytes data{1, 2};
        ASSERT_EQ(LoadNozzlePattern(path, &data), kRasterOk);
        EXPECT_EQ(Text(data), c.kept) << c.file;
    }
    Bytes data;
    EXPECT_EQ(LoadNozzlePattern(folder.path() / "absent.prn", &data), kRasterMissing);
    EXPECT_EQ(LoadNozzlePattern(folder.path(), &data), kRasterMissing);
}

}  // namespace
}  // namespace printfile
