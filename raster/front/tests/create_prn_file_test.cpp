// The print file's job header, page set-up, trailer and nozzle pattern, byte for
// byte.

#include "create_prn_file.h"

#include <gtest/gtest.h>

#include "front_test_support.h"
#include "plugin/print_file.h"
#include "result_codes.h"

namespace front_test {
namespace {

using namespace std::string_literals;

const std::string kKjl = "\x1B\x01@KJL 1284.4\n@KJL     \n"s;
// The count 8, low byte first, covers the zero byte and the seven characters of REMOTE1. The s
// suffix keeps the embedded zeros, at which a plain C string would end.
const std::string kRemote = "\x1B(R\x08\x00\x00REMOTE1"s;
const std::string kLeave = "\x1B\x00\x00\x00"s;

// Least significant byte first on any host: 3600, or 0x0E10, gives 10 0E 00 00.
std::string U32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// The header as the printer expects it, written out from the command layout.
std::string ExpectedHeader(const std::string& job, char mi, char ph, char ink, char pp0, char pp1,
                           const std::string& unitVH, char direction, uint32_t length, uint32_t width) {
    // The job name counts towards the lengths of JS and JH. In JS, 0x14 covers three zeros, the 16
    // characters before the name and a closing zero, so 1440x720 gives 28. JH has six bytes in
    // front and no closing zero, hence 0x16.
    const char n = char(job.size());
    std::string h(16384, '\x11');
    h += "\0\0\0"s + kKjl + "\x1B@\x1B@" + kRemote;
    h += "JS"s + char(0x14 + n) + "\0\0\0\0"s + "ORVEX Tresselon " + job + "\0"s;
    h += "JH"s + char(0x16 + n) + "\0\0\x02\0\0\0\0"s + "ORVEX Tresselon " + job;
    h += "JU\x12\0\0\0\0"s + "ORVEX Tresselon" + kLeave + "\0\0\0"s + kKjl;
    h += "\x1B@\x1B@" + kRemote;
    h += "MI\x04\0\0\x01\0"s + mi;
    h += "IR\x02\0\0\x03"s;
    h +=
        "SN\x03\0\0\x01\0SN\x03\0\0\x08\0SN\x03\0\0\x02\0SN\x03\0\0\x03\0SN\x03\0\0\x04\0SN\x03\0\0\x82\x47"s;
    h += "US\x03\0\0\0\x02"s + "FP\x03\0\0\0\0"s + "DR\x04\0\0\x40\0\0"s + "DR\x04\0\0\x01\0\0"s;
    h += "IK\x02\0\0"s + ink + "PH\x02\0\0"s + ph + "PP\x03\0\0"s + pp0 + pp1 + kLeave;
    // The bytes 40 0B are 2880, low byte first. unitVH holds 2880 divided by the vertical, then
    // the horizontal resolution: 720 and 1440 give 04 02.
    h += "\x1B(G\x01\0\x01"s + "\x1B(U\x05\0\x08"s + unitVH + "\x40\x0B" + "\x1BU"s + direction;
    // The pair runs from -7, wrapped to F9 FF FF FF, to 7 past the length: 3600 gives 3607.
    h += "\x1B(C\x04\0"s + U32(length) + "\x1B(c\x08\0"s + U32(uint32_t(-7)) + U32(length + 7);
    h += "\x1B(S\x08\0"s + U32(width) + U32(length);
    return h;
}

// These are 34 bytes; the form feed in front makes the 35 of the size check below. LD has a zero
// count and no data.
const std::string kTrailerAfterFormFeed =
    "\x1B@"s + kRemote + "IR\x02\0\0\x02"s + "LD\0\0"s + "JE\x01\0\0"s + kLeave;

class PrintFileFramingTest : public ::testing::Test {
protected:
    PRNFILE_INFO Job() { return ValidJob(folder_ / "chart.tif", prnFile_); }
    // Runs writer steps on the print file, which is published when they succeed; the steps' result.
    template <typename Steps>
    int Written(Steps steps, const std::string& before = "") {
        // When the steps fail, the file is destroyed without Commit, and RefusedJobsWriteNoFile
        // relies on nothing being left at the path.
        plugin::PrintFile file(prnFile_);
        std::fwrite(before.data(), 1, before.size(), file.stream());
        const int result = steps(file.stream());
        if (result == kRasterOk) {
            EXPECT_EQ(file.Commit(), 0);
        }
        return result;
    }
    // Declared before prnFile_, whose initializer uses it.
    ScratchFolder folder_;
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

TEST_F(PrintFileFramingTest, HeaderOf1440x720Job) {
    PRNFILE_INFO info = Job();
    info.mediaId = 15;
    // The two low bytes, 02 then 03, are the ones expected in PP.
    info.paperCode = 0x00070302;
    info.blackInk = 1;
    CCreatePrnFile writer;
    writer.SetPageSize(8, 10);
    ASSERT_EQ(Written([&](FILE* stream) { return writer.WriteHeader(&info, stream); }), kRasterOk);
    const std::string bytes = ReadFile(prnFile_);
    EXPECT_EQ(bytes.size(), 16727u);
    // A page size counts 360 units per step: 10 gives the length 3600, and 8 gives 2880 plus a
    // fixed 86, the width 2966.
    EXPECT_EQ(bytes, ExpectedHeader("1440x720", 15, 2, 'Q', 0x02, 0x03, "\x04\x02", 1, 3600, 2966));
}

TEST_F(PrintFileFramingTest, HeaderVariesWithResolutionMediaInkAndDirection) {
    PRNFILE_INFO info = Job();
    info.hResolution = 2880;
    info.vResolution = 1440;
    info.mediaId = 25;
    info.blackInk = 0;
    info.biDirectional = 1;
    CCreatePrnFile writer;
    writer.SetPageSize(2.5f, 1);
    ASSERT_EQ(Written([&](FILE* stream) { return writer.WriteHeader(&info, stream); }), kRasterOk);
    const std::string bytes = ReadFile(prnFile_);
    // The job name occurs twice, so 16711 is the size without it: 8 characters gave 16727 above, 9
    // give 16729.
    EXPECT_EQ(bytes.size(), 16711u + 2 * 9);
    // Resolution changes unitVH but not the 360-unit scale of length and width. Setting
    // biDirectional turns the direction byte from 1 to 0.
    EXPECT_EQ(bytes, ExpectedHeader("2880x1440", 25, 5, '1', 0, 0, "\x02\x01", 0, 360, 900 + 86));
}

TEST_F(PrintFileFramingTest, RefusedJobsWriteNoFile) {
    struct Case {
        const char* name;
        int mediaId;
        int blackInk;
    };
    // Each case pairs one refused value with an accepted one, so that value alone explains the
    // result.
    for (const Case& c : {Case{"media 14", 14, 0}, Case{"black ink 2", 15, 2}}) {
        SCOPED_TRACE(c.name);
        PRNFILE_INFO info = Job();
        info.mediaId = c.mediaId;
        info.blackInk = c.blackInk;
        EXPECT_EQ(Written([&](FILE* stream) { return CCreatePrnFile().WriteHeader(&info, stream); }),
                  kRasterInvalid);
        EXPECT_FALSE(std::filesystem::exists(prnFile_));
    }
    EXPECT_EQ(CCreatePrnFile().WriteHeader(nullptr, stdout), kRasterInternal);
    PRNFILE_INFO info = Job();
    EXPECT_EQ(CCreatePrnFile().WriteHeader(&info, nullptr), kRasterCannotOpen);
}

TEST_F(PrintFileFramingTest, TrailerWithAndWithoutFormFeed) {
    PRNFILE_INFO info = Job();
    // info is captured by reference, so flags changed further down apply to the next call.
    const auto trailer = [&](FILE* stream) {
        return CCreatePrnFile().WriteTrailer(&info, folder_.path().c_str(), stream);
    };
    ASSERT_EQ(Written(trailer, "DATA"), kRasterOk);
    EXPECT_EQ(ReadFile(prnFile_), "DATA\x0C" + kTrailerAfterFormFeed);
    EXPECT_EQ(ReadFile(prnFile_).size(), 4u + 35);

    info.flags = kPrnFlagNoFormFeed;
    ASSERT_EQ(Written(trailer, "DATA"), kRasterOk);
    EXPECT_EQ(ReadFile(prnFile_), "DATA" + kTrailerAfterFormFeed);

    info.flags = 0;
    EXPECT_EQ(trailer(nullptr), kRasterCannotOpen);
    // A full volume is told as a full disk.
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Unbuffered, the write reaches the device at once; a buffered one could seem to succeed until
    // the flush.
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(trailer(full), kRasterDiskFull);
    std::fclose(full);
}

TEST_F(PrintFileFramingTest, NozzlePatternIsCutAfterTheLastCrBeforeAFormFeed) {
    struct Case {
        const char* name;
        std::string file;
        std::string written;
    };
    // The cut keeps the CR and drops the form feed and the rest, since the trailer adds its own
    // form feed. The last CR FF pair decides, and FF CR is no pair. Literals are split after \x0C
    // because a following B or C would be read as another hex digit.
    const Case cases[] = {
        {"ends CR FF CR LF", "PAT\r\x0C\r\n"s, "PAT\r"s},
        {"two page ends",
         "A\r\x0C"
         "B\r\x0C"
         "C"s,
         "A\r\x0C"
         "B\r"s},
        {"no CR FF", "PAT\x0C\r"s, "PAT\x0C\r"s},
        {"empty", ""s, ""s},
    };
    const std::string resources = (folder_ / "Resources").string();
    std::filesystem::create_directories(resources);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder_ / "Resources" / "NozzlePattern.prn", c.file);
        PRNFILE_INFO info = Job();
        info.flags = kPrnFlagNozzlePattern;
        ASSERT_EQ(Written([&](FILE* stream) {
                      return CCreatePrnFile().WriteTrailer(&info, resources.c_str(), stream);
                  }),
                  kRasterOk);
        EXPECT_EQ(ReadFile(prnFile_), c.written + "\x0C" + kTrailerAfterFormFeed);
    }

    std::filesystem::remove(folder_ / "Resources" / "NozzlePattern.prn");
    PRNFILE_INFO info = Job();
    info.flags = kPrnFlagNozzlePattern;
    EXPECT_EQ(CCreatePrnFile().WriteTrailer(&info, (resources + "/").c_str(), stdout), kRasterMissing);
    std::vector<uint8_t> data;
    EXPECT_EQ(CCreatePrnFile().LoadNozzlePattern(&data, nullptr), kRasterInvalid);
}

TEST(PrintFileData, ShortWriteAndNullArguments) {
    // A full volume and any other failed write are told apart.
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(WritePrnData("x", 1, full), kRasterDiskFull);
    std::fclose(full);
    // Writing to a stream opened for reading fails for a reason other than lack of space, so the
    // general code is due.
    FILE* readOnly = std::fopen("/dev/null", "rb");
    ASSERT_NE(readOnly, nullptr);
    std::setvbuf(readOnly, nullptr, _IONBF, 0);
    EXPECT_EQ(WritePrnData("x", 1, readOnly), kRasterWriteError);
    std::fclose(readOnly);
    EXPECT_EQ(WritePrnData(nullptr, 1, stdout), kRasterInvalid);
    EXPECT_EQ(WritePrnData("x", 1, nullptr), kRasterInvalid);
}

}  // namespace
}  // namespace front_test
