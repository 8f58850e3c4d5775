// The print-file framing of HalftoneA3 and HalftoneA4 and their arguments for the rasterizer.

#include <gtest/gtest.h>

#include "a3_writer.h"
#include "command.h"
#include "family_a_models.h"
#include "framing_bytes.h"
#include "front_test_support.h"
#include "platform/clock.h"
#include "result_codes.h"

namespace front_test {
namespace {

using namespace std::string_literals;
using family_a::a3::CCreatePrnFile;

// The s suffix keeps the leading zero bytes, which would otherwise make the string empty. The
// header sends this sequence twice, once before each of its two remote blocks.
const std::string kStart = "\0\0\0\x1B\x01@KJL 1284.4\n@KJL     \n\x1B@\x1B@"s + kRemote;

// Freezes the clock so that the time records have known bytes, and keeps the print file and the
// pattern file in one scratch folder.
class A3FramingTest : public ::testing::Test {
protected:
    PRNFILE_INFO Job() {
        PRNFILE_INFO info = ValidJob(folder_ / "chart.tif", prnFile_);
        info.paperCode = 3;
        return info;
    }
    // Returns only the trailer's bytes, since the old file is removed first. The scratch folder is
    // passed as the resource folder, so a test decides through it whether NozzlePattern.prn can be
    // found.
    std::string Trailer(const FamilyAModel& model, const PRNFILE_INFO& info) {
        std::filesystem::remove(prnFile_);
        EXPECT_EQ(WriteWhole(prnFile_, [&](FILE* f) { return model.makeWriter()->WriteTrailer(&info, folder_.path().c_str(), f); }), kRasterOk);
        return ReadFile(prnFile_);
    }
    ScratchFolder folder_;
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
    // 2026-03-04 05:06:07 UTC
    platform::TestClock clock_{1'772'600'767};
    // Must stay below clock_: members are built in order and destroyed in reverse, so the clock
    // exists for as long as it is installed.
    platform::ScopedClock scoped_{clock_};
};

TEST_F(A3FramingTest, HeaderOf1440x720Job) {
    PRNFILE_INFO info = Job();
    info.mediaId = 0x1A2;  // the MI record takes the low byte
    // 0x0103 is 259, a code that yields exValue 1 and usValue 0 even with the pattern flag set.
    info.paperCode = 0x0103;
    info.flags = kPrnFlagNozzlePattern;
    info.biDirectional = 1;
    ASSERT_EQ(WriteWhole(prnFile_, [&](FILE* f) { return HalftoneA3Model().makeWriter()->WriteHeader(&info, f); }), kRasterOk);

    // Eight payload bytes: a zero, the year with its high byte first (0x07EA is 2026), then month,
    // day, hour, minute and second.
    const std::string time = "TI\x08\0\0\x07\xEA\x03\x04\x05\x06\x07"s;
    std::string h = kStart + time;
    // The length counts the payload after it: three zeros, the 24 characters of the name and a
    // closing zero make 28, or 0x1C.
    h += "JS\x1C\0\0\0\0"s + "ORVEX Tresselon 1440x720\0"s;
    // Here six bytes precede the name and no zero closes it: 6 + 24 = 30, or 0x1E.
    h += "JH\x1E\0\0\x02\0\0\0\0"s + "ORVEX Tresselon 1440x720";
    h += "SN\x01\0\0"s + kLeave;
    h += kStart + "PM\x02\0\0\0"s + time + "DP\x02\0\0\0"s + "IR\x02\0\0\x03"s + "SN\x01\0\0"s;
    h += "MI\x04\0\0\x01\xA2\0"s + "US\x03\0\0\0\0"s + "US\x03\0\0\x01\0"s + "US\x03\0\0\x02\x01"s;
    h += "DR\x04\0\0\0\0\0"s + "EX\x06\0\0\0\0\0\x05\x01"s + "FP\x03\0\0\0\0"s + "PP\x03\0\0\x03\x01"s + kLeave;
    // The resolution record divides a base of 0x0B40 = 2880 units per inch: 2880 / 4 = 720
    // vertically and 2880 / 2 = 1440 horizontally.
    h += "\x1B(G\x01\0\x01"s + "\x1B(U\x05\0\x04\x04\x02\x40\x0B"s + "\x1BU\0"s + "\x1B(i\x01\0\0"s + "\x1B\x19\x31"s;
    h += "\x1B(e\x02\0\0\x12"s + "\x1B(K\x02\0\0\x02"s;
    const std::string bytes = ReadFile(prnFile_);
    // The expected string is built from shared constants such as kRemote. The literal size would
    // still catch a change in their length.
    EXPECT_EQ(bytes.size(), 317u);
    EXPECT_EQ(bytes, h);
}

// usValue is 2 only for the rows with the pattern flag and a paper other than 259, and exValue is
// 1 only for 259. 0xFF01 behaves like 3, so a set high byte alone does not decide it.
TEST_F(A3FramingTest, RemoteValuesByPaperAndFlags) {
    struct Case {
        int32_t paper;
        uint32_t flags;
        uint8_t us, ex;
    };
    for (const Case& c : {Case{3, kPrnFlagNozzlePattern, 2, 0}, Case{3, 0, 0, 0}, Case{259, kPrnFlagNozzlePattern, 0, 1},
                          Case{0xFF01, kPrnFlagNozzlePattern, 2, 0}}) {
        PRNFILE_INFO info = Job();
        info.paperCode = c.paper;
        info.flags = c.flags;
        CCreatePrnFile writer({640, 1300});
        // The values are read only after MakeJobName has run on the job.
        ASSERT_EQ(writer.MakeJobName(&info), kRasterOk);
        EXPECT_EQ(writer.usValue(), c.us) << c.paper;
        EXPECT_EQ(writer.exValue(), c.ex) << c.paper;
    }
}

TEST_F(A3FramingTest, TrailerAndThePatternPageFormat) {
    const std::string end = "\x1B@"s + kRemote + "IR\x02\0\0\x02"s + "LD\0\0"s + kLeave + "\x1B@"s + kRemote + "LD\0\0"s +
                            "JE\x01\0\0"s + kLeave;
    PRNFILE_INFO info = Job();
    EXPECT_EQ(Trailer(HalftoneA3Model(), info), "\x0C"s + end);
    EXPECT_EQ(("\x0C"s + end).size(), 58u);

    // The pattern without the page end it carries.
    WriteFile(folder_ / "NozzlePattern.prn", "PATTERN\r\x0C" "after");
    // The pattern page is 10 units longer than the distance moved down before the pattern: a
    // length of 640 gives 650 in the three page records and 640 in the last one. The pattern
    // file's bytes from 0x0C onwards are expected to be dropped.
    auto format = [](uint32_t length) {
        return "\x1B(c\x08\0"s + U32(0) + U32(length + 10) + "\x1B(C\x04\0"s + U32(length + 10) + "\x1B(S\x08\0"s +
               U32(0) + U32(length + 10) + "\x1B(v\x04\0"s + U32(length) + "PATTERN\r";
    };
    struct Case {
        const FamilyAModel* model;
        int32_t paper, vRes;
        uint32_t length;
    };
    // Paper 3 takes its length from the model, one value for 720 and one for 1440. Paper 259
    // ignores the model and uses the vertical resolution itself, 720 or 1440, which is one inch.
    for (const Case& c : {Case{&HalftoneA3Model(), 3, 720, 640}, Case{&HalftoneA3Model(), 3, 1440, 1300},
                          Case{&HalftoneA4Model(), 3, 720, 660}, Case{&HalftoneA4Model(), 3, 1440, 1330},
                          Case{&HalftoneA3Model(), 259, 720, 720}, Case{&HalftoneA4Model(), 259, 1440, 1440}}) {
        // With both flags set the trailer begins with the page format instead of the 0x0C seen
        // above.
        info.flags = kPrnFlagNozzlePattern | kPrnFlagNoFormFeed;
        info.paperCode = c.paper;
        info.vResolution = c.vRes;
        EXPECT_EQ(Trailer(*c.model, info), format(c.length) + end) << c.paper << " " << c.vRes;
    }
    // A vertical resolution of neither 720 nor 1440 gives a pattern page of length 0.
    info.vResolution = 360;
    // The loop leaves paper 259 behind, whose length does not come from the model's pair, so the
    // code goes back to 3.
    info.paperCode = 3;
    // Length 0 does not suppress the pattern: the page records carry 10 and the move is 0.
    EXPECT_EQ(Trailer(HalftoneA3Model(), info), format(0) + end);
    EXPECT_EQ(CCreatePrnFile({640, 1300}).PatternPageLength(info), 0u);

    // A missing pattern fails before the file is touched.
    std::filesystem::remove(folder_ / "NozzlePattern.prn");
    // The earlier trailers left a file at this path; it has to go, or the check that none was
    // created would fail.
    std::filesystem::remove(prnFile_);
    EXPECT_EQ(WriteWhole(prnFile_, [&](FILE* f) { return HalftoneA3Model().makeWriter()->WriteTrailer(&info, folder_.path().c_str(), f); }), kRasterMissing);
    EXPECT_FALSE(std::filesystem::exists(prnFile_));
}

TEST_F(A3FramingTest, ModelsDifferOnlyInThePatternPageLengths) {
    PRNFILE_INFO info = Job();
    ASSERT_EQ(WriteWhole(prnFile_, [&](FILE* f) { return HalftoneA3Model().makeWriter()->WriteHeader(&info, f); }), kRasterOk);
    const std::string a3 = ReadFile(prnFile_);
    ASSERT_EQ(WriteWhole(prnFile_, [&](FILE* f) { return HalftoneA4Model().makeWriter()->WriteHeader(&info, f); }), kRasterOk);
    EXPECT_EQ(ReadFile(prnFile_), a3);
    // Without the pattern flag no pattern length is written, so the two trailers must match byte
    // for byte.
    info.flags = 0;
    EXPECT_EQ(Trailer(HalftoneA3Model(), info), Trailer(HalftoneA4Model(), info));
}

TEST(A3Arguments, KeyTableFirstThenMediaTable) {
    const FamilyAModel& model = HalftoneA3Model();
    PRNFILE_INFO info = ValidJob("/in/chart.tif", "/out/Chart.prn");
    info.paperCode = 259;
    info.flags = 0x11;
    info.version = 0x110;  // no calibration pair
    info.hResolution = 2880;
    info.vResolution = 1440;
    // This key alone gives media 158. Media id 15 has no row at this resolution, so the same job
    // with key 0 is refused further down.
    info.mediaKey = 352;
    info.mediaId = 15;  // no 2880 x 1440 row of its own
    CCommand command(model);
    ASSERT_EQ(command.MakeArgs(&info, "/r"), kRasterOk);
    // The count is 77 even without the calibration pair, while slot 75 holds null. The count
    // therefore does not tell how many words can be read.
    EXPECT_EQ(command.argc(), 77);
    EXPECT_STREQ(command.value(2), "158");
    EXPECT_STREQ(command.argv()[31], "p_path");
    EXPECT_STREQ(command.argv()[32], "3");
    EXPECT_STREQ(command.argv()[33], "extension_param");
    // The job's flags are passed on in decimal: 0x11 becomes 17.
    EXPECT_STREQ(command.argv()[34], "17");
    EXPECT_STREQ(command.argv()[35], "out");
    EXPECT_STREQ(command.argv()[36], "/out/Chart.prn");
    EXPECT_STREQ(command.argv()[37], "fast720");
    EXPECT_EQ(command.argv()[75], nullptr);
    EXPECT_STREQ(command.value(5), "2");
    EXPECT_STREQ(command.value(6), "size16");
    EXPECT_STREQ(command.value(10), "/r/HT/PK");
    EXPECT_STREQ(command.value(11), "Wex");
    EXPECT_STREQ(command.value(14), "233");

    info.mediaKey = 0;
    EXPECT_EQ(CCommand(model).MakeArgs(&info, "/r"), kRasterInvalid);
    // With the key still 0, the media table now decides and gives 130. The black ink setting
    // switches the folder from PK to MK.
    info.mediaId = 3;
    info.blackInk = 1;
    ASSERT_EQ(command.MakeArgs(&info, "/r"), kRasterOk);
    EXPECT_STREQ(command.value(2), "130");
    EXPECT_STREQ(command.value(10), "/r/HT/MK");

    // A null path marks a paper code that must be refused. The first element spells out std::pair
    // so that the braced ones after it take its type. The same command is filled again each time,
    // so a refusal must not spoil the next call.
    for (const auto& [paper, path] : {std::pair{3, "2"}, {259, "3"}, {0xFF01, "1"}, {0, nullptr}, {1, nullptr}}) {
        info.paperCode = paper;
        ASSERT_EQ(command.MakeArgs(&info, "/r"), path ? kRasterOk : kRasterInvalid) << paper;
        if (path) {
            EXPECT_STREQ(command.value(15), path);
        }
    }
}

}  // namespace
}  // namespace front_test
