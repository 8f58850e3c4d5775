// CCreatePrnVesK byte for byte: the job set-up, the page end, the job end and the failures that
// leave nothing half-written.

#include "joblayer/create_prn.h"

#include <gtest/gtest.h>

#include "joblayer_test_support.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace joblayer {
namespace {

using namespace std::string_literals;
using joblayer_test::ReadText;
using joblayer_test::WriteText;
using platform::test_support::TempFolder;

// Runs CCreatePrnVesK on a job whose paths all lie in a temporary folder and compares the bytes it
// makes with literals. BuildJobSetup is checked alone first, then as part of a file made by
// WriteHeader followed by WriteTrailer, which is the call that makes the output appear. The tests
// change the fixture's job between writers, and the failure cases check both the result code and
// that the folder is left empty.
std::string Text(const printfile::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

class WriterTest : public ::testing::Test {
protected:
    WriterTest()
        : info(joblayer_test::A5Job(folder.path() / "chart.tif", folder.path() / "out.prn", 1440, 720)) {
        // Distinctive values can be followed into the job set-up: 0x33 and 71 (0x47) end up in SN
        // records, and 0x1234 in the first DR record as 34 12, low byte first.
        header.column[2] = 15;
        header.column[3] = 2;
        header.column[4] = 1;
        header.column[5] = 0x33;
        header.column[7] = 1;
        header.column[11] = 71;
        header.column[13] = 5;
        header.column[16] = 2;
        header.column[17] = 0x1234;
    }
    // Must stay the first member: info and pattern are initialised from its path, and members are
    // built in order of declaration.
    TempFolder folder;
    PRNFILE_INFO info;
    PrintHeaderRow header{};
    std::filesystem::path pattern = folder.path() / "NozzlePattern.prn";
};

TEST_F(WriterTest, JobSetupOfA1440x720Job) {
    CCreatePrnVesK writer(&info, pattern, 1);
    const std::string setup = Text(writer.BuildJobSetup(header));
    ASSERT_EQ(setup.size(), 232u);
    // Each record is two letters, a two-byte length with the low byte first, and as many bytes as
    // the length says. For JS, 0x1C = 28 is three zeros, 24 characters of text and a closing zero.
    // The s suffix is needed because a plain literal would end at its first zero byte.
    const std::string expected =
        "\x1B(R\x08\0\0REMOTE1"s + "JS\x1C\0\0\0\0ORVEX Tresselon 1440x720\0"s +
        "JH\x1E\0\0\x02\0\0\0\0ORVEX Tresselon 1440x720"s + "JU\x12\0\0\0\0ORVEX Tresselon"s +
        "MI\x04\0\0\x01\x0F\0"s + "SN\x03\0\0\x01\x0F"s + "SN\x03\0\0\x08\x01"s + "SN\x03\0\0\x02\x02"s +
        "SN\x03\0\0\x03\x01"s + "SN\x03\0\0\x04\x33"s + "SN\x03\0\0\x82\x47"s + "SN\x03\0\0\x86\0"s +
        "SN\x03\0\0\x87\0"s + "FP\x03\0\0\0\0"s + "PP\x03\0\0\0\0"s + "US\x03\0\0\0\x02"s +
        "DR\x04\0\0\x40\x34\x12"s + "DR\x04\0\0\x01\0\0"s + "IK\x02\0\0\x31"s + "PH\x02\0\0\x02"s +
        "IR\x02\0\0\x03"s + "DP\x02\0\0\x05"s + "\x1B\0\0\0\x1B@"s;
    EXPECT_EQ(setup, expected);
}

TEST_F(WriterTest, PaperCodesAndBlackInkOfTheRecords) {
    // The two bytes that end the PP record for paper codes 0 to 3; only code 2 sets the second
    // one.
    const std::string pp[] = {"\0\0"s, "\x01\0"s, "\x02\x01"s, "\x03\0"s};
    for (int code = 0; code < 4; ++code) {
        info.paperCode = code;
        CCreatePrnVesK writer(&info, pattern, 1);
        EXPECT_NE(Text(writer.BuildJobSetup(header)).find("PP\x03\0\0"s + pp[code]), std::string::npos)
            << code;
    }
    info.paperCode = 0;
    info.blackInk = 1;
    EXPECT_NE(Text(CCreatePrnVesK(&info, pattern, 1).BuildJobSetup(header)).find("IK\x02\0\0Q"s),
              std::string::npos);
    // One step outside each accepted range: paper codes run from 0 to 3 and black ink is 0 or 1.
    for (auto [paper, ink] : {std::pair{4, 0}, std::pair{-1, 0}, std::pair{0, 2}}) {
        info.paperCode = paper;
        info.blackInk = ink;
        CCreatePrnVesK writer(&info, pattern, 1);
        // BuildJobSetup throws an int, while WriteHeader turns the same failure into a return
        // code.
        EXPECT_THROW(writer.BuildJobSetup(header), int);
        // The header fails with the job set-up's code and leaves nothing.
        EXPECT_EQ(writer.WriteHeader(&header), kRasterInvalid);
        writer.Abort();
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

TEST_F(WriterTest, HeaderAndTrailerForms) {
    // Only the pattern's last form feed is dropped; the inner one stays. The page end then adds
    // its own CR LF and form feed, or neither when kPrnFlagNoFormFeed is set.
    WriteText(pattern, "PAT\r\x0C\r\x0C");
    const std::string jobEnd = "\x1B@\x1B(R\x08\0\0REMOTE1IR\x02\0\0\x02JE\x01\0\0LD\0\0\x1B\0\0\0"s;
    ASSERT_EQ(jobEnd.size(), 34u);
    struct Case {
        uint32_t flags;
        std::string pageEnd;
    } cases[] = {
        {0, "\x0C\x1B@"s},
        {kPrnFlagNozzlePattern, "PAT\r\x0C\r\r\n\x0C\x1B@"s},
        {kPrnFlagNozzlePattern | kPrnFlagNoFormFeed, "PAT\r\x0C\r\x1B@"s},
        {kPrnFlagNoFormFeed, "\x1B@"s},
    };
    for (const Case& c : cases) {
        info.flags = c.flags;
        // The previous round's file has to go, or the check that nothing exists before the trailer
        // would fail.
        std::filesystem::remove(info.prnFilePath);
        CCreatePrnVesK writer(&info, pattern, 1);
        ASSERT_EQ(writer.WriteHeader(&header), kRasterOk);
        EXPECT_FALSE(std::filesystem::exists(info.prnFilePath));  // published with its trailer
        ASSERT_EQ(writer.WriteTrailer(), kRasterOk);
        const std::string file = ReadText(info.prnFilePath);
        // 16384 bytes of lead-in, 29 bytes of opening commands and the 232 bytes of job set-up;
        // the page end starts right after them.
        constexpr size_t kHeaderSize = 16413 + 232;
        ASSERT_EQ(file.size(), kHeaderSize + c.pageEnd.size() + jobEnd.size());
        EXPECT_EQ(file.substr(16384, 29), "\0\0\0\x1B\x01@KJL 1284.4\n@KJL     \n\x1B@"s);
        EXPECT_EQ(file.substr(kHeaderSize), c.pageEnd + jobEnd) << c.flags;
    }
    info.flags = kPrnFlagNozzlePattern;
    // An empty pattern file is valid: only the CR LF, the form feed and the reset remain of the
    // page end.
    WriteText(pattern, "");
    CCreatePrnVesK empty(&info, pattern, 1);
    ASSERT_EQ(empty.WriteHeader(&header), kRasterOk);
    ASSERT_EQ(empty.WriteTrailer(), kRasterOk);
    EXPECT_EQ(ReadText(info.prnFilePath).substr(16413 + 232), "\r\n\x0C\x1B@"s + jobEnd);
    std::filesystem::remove(pattern);
    std::filesystem::remove(info.prnFilePath);
    CCreatePrnVesK missing(&info, pattern, 1);
    ASSERT_EQ(missing.WriteHeader(&header), kRasterOk);
    // The missing pattern is noticed only here, after WriteHeader has succeeded, so the trailer
    // must also remove what was already written, without a call to Abort.
    EXPECT_EQ(missing.WriteTrailer(), kRasterMissing);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));  // neither the file nor its temporary
}

TEST_F(WriterTest, OpenAndCloseResults) {
    CCreatePrnVesK writer(&info, pattern, 1);
    // Closing a writer that is not open and opening one that already is both give kRasterInternal,
    // but flushing an unopened one gives kRasterInvalid.
    EXPECT_EQ(writer.Close(), kRasterInternal);
    EXPECT_EQ(writer.Flush(), kRasterInvalid);
    ASSERT_EQ(writer.Open("wb"), kRasterOk);
    EXPECT_EQ(writer.Open("wb"), kRasterInternal);
    EXPECT_EQ(writer.Close(), kRasterOk);
    // The writer already exists, yet Open follows the new path: it reads the job through the
    // pointer it was given, so info must outlive it.
    joblayer_test::CopyPath(info.prnFilePath, folder.path() / "no" / "such" / "out.prn");
    EXPECT_EQ(writer.Open("wb"), kRasterQueryFailed);
    // An empty path is refused as invalid, unlike a path whose folder does not exist, which fails
    // as kRasterQueryFailed.
    info.prnFilePath[0] = '\0';
    EXPECT_EQ(writer.Open("wb"), kRasterInvalid);
    EXPECT_THROW(CCreatePrnVesK(nullptr, pattern, 1), int);
}

TEST_F(WriterTest, StartRasterRefusesAResolutionTheWeaveCannotPrint) {
    // The fixture's job is 1440 across, so this asks for 1440 x 2880. StartRaster answers with a
    // code rather than a throw and creates no output file.
    info.vResolution = 2880;
    CCreatePrnVesK writer(&info, pattern, 1);
    HalftoneParam param{};
    param.lineCapacity = 8;
    PrintModeRow mode{};
    mode.bitsPerDot = 1;
    EXPECT_EQ(writer.StartRaster(&param, &mode, 1, 1), kRasterInvalid);
    EXPECT_EQ(writer.StartRaster(nullptr, &mode, 1, 1), kRasterInvalid);
    EXPECT_FALSE(std::filesystem::exists(info.prnFilePath));
}

}  // namespace
}  // namespace joblayer
