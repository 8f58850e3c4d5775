// HalftoneA2's print-file framing and its arguments for the rasterizer, byte for byte.

#include <gtest/gtest.h>

#include "a2_writer.h"
#include "command.h"
#include "family_a_models.h"
#include "framing_bytes.h"
#include "front_test_support.h"
#include "result_codes.h"

namespace front_test {
namespace {

using namespace std::string_literals;
using family_a::a2::CCreatePrnFile;


// The search resumes one byte after each hit, so overlapping matches count too: "aa" occurs twice
// in "aaa".
size_t Count(const std::string& bytes, const std::string& part) {
    size_t count = 0;
    for (size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1)) ++count;
    return count;
}

class A2FramingTest : public ::testing::Test {
protected:
    PRNFILE_INFO Job() {
        PRNFILE_INFO info = ValidJob(folder_ / "chart.tif", prnFile_);
        info.mediaId = 2;
        return info;
    }
    // Declared before prnFile_, whose initializer uses it; members are initialized in declaration
    // order.
    ScratchFolder folder_;
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

// Builds the whole expected header by hand and compares it with the file, so a changed, missing or
// reordered command fails the test.
TEST_F(A2FramingTest, HeaderIsOneRemoteBlockAndThePageSetUp) {
    PRNFILE_INFO info = Job();
    info.paperCode = 3;
    info.blackInk = 1;
    info.autoCut = 1;
    CCreatePrnFile writer;
    writer.SetPageSize(8, 10);
    ASSERT_EQ(WriteWhole(prnFile_, [&](FILE* f) { return writer.WriteHeader(&info, f); }), kRasterOk);

    std::string h(16384, '\x11');
    // The s suffix keeps the zero bytes inside these literals; a plain char pointer would end the
    // text at the first one.
    h += "\0\0\0\x1B\x01@KJL 1284.4\n@KJL     \n\x1B@\x1B@"s + kRemote;
    // The length after the command name covers three zero bytes, 24 characters and the closing
    // NUL: 28, or 0x1C. The JU text below has no NUL, so 3 + 15 gives 0x12.
    h += "JS\x1C\0\0\0\0"s + "ORVEX Tresselon 1440x720\0"s;
    h += "JU\x12\0\0\0\0"s + "ORVEX Tresselon";
    h += "IR\x02\0\0\x03"s + "SN\x03\0\0\xB0\x0C"s;  // media 2 on paper 3 is sent as key 12
    for (const char* sn : {"\x01\0", "\x08\0", "\x02\0", "\x03\0", "\x04\0", "\x05\x33", "\x09\0", "\x82\x47",
                           "\x84\0", "\x85\0", "\x80\0", "\x81\0"}) {
        // The count of 2 is explicit because the second byte is often zero and would otherwise be
        // lost.
        h += "SN\x03\0\0"s + std::string(sn, 2);
    }
    h += "EX\x06\0\0\0\0\0\x05\0"s + "FP\x03\0\0\0\0"s + "DR\x04\0\0\x40\0\0"s + "DR\x04\0\0\x01\0\0"s;
    h += "IK\x02\0\0Q"s + "EX\x06\0\0\0\0\0\x14\0"s + "AC\x02\0\0\x01"s + "AC\x02\0\0\x40"s;
    h += "PH\x02\0\0\x02"s + "PP\x03\0\0\x03\0"s + kLeave;
    // The same 3686 goes out three times: alone in ESC ( C, and after a zero in ESC ( c and ESC (
    // S.
    const uint32_t length = 3600 + 86;
    h += "\x1B(G\x01\0\x01"s + "\x1B(U\x05\0\x08\x04\x02\x40\x0B"s + "\x1BU\x01"s;
    h += "\x1B(C\x04\0"s + U32(length) + "\x1B(c\x08\0"s + U32(0) + U32(length);
    h += "\x1B(S\x08\0"s + U32(0) + U32(length);

    const std::string bytes = ReadFile(prnFile_);
    // 16384 lead-in bytes and 327 bytes of commands. A wrong size shows here as a plain number,
    // beside the long dump of the next check.
    EXPECT_EQ(bytes.size(), 16711u);
    EXPECT_EQ(bytes, h);
    EXPECT_EQ(Count(bytes, kRemote), 1u);
    EXPECT_EQ(Count(bytes, "JH"), 0u);
    // The width stays 0 although SetPageSize was given 8 and 10.
    EXPECT_EQ(writer.pageWidth(), 0u);
}

// For media 2 and 12 the paper decides the key, not the medium: both give 12 on paper 3, and 2 on
// the other papers tried. Media 10 and 6 keep their own number.
TEST_F(A2FramingTest, MediaKeysByPaper) {
    struct Case {
        int32_t media;
        int32_t paper;
        uint8_t sn;
        uint8_t ph;
    };
    for (const Case& c : {Case{2, 3, 12, 2}, Case{2, 1, 2, 2}, Case{12, 1, 2, 2}, Case{12, 2, 2, 2},
                          Case{12, 3, 12, 2}, Case{10, 0, 10, 5}, Case{6, 0, 6, 1}}) {
        PRNFILE_INFO info = Job();
        info.mediaId = c.media;
        info.paperCode = c.paper;
        // A new writer for each case, so no key is carried over from the one before.
        CCreatePrnFile writer;
        ASSERT_EQ(writer.MakeJobName(&info), kRasterOk) << c.media;
        EXPECT_EQ(writer.snValue(), c.sn) << c.media << " on " << c.paper;
        EXPECT_EQ(writer.phValue(), c.ph) << c.media << " on " << c.paper;
    }
}

TEST_F(A2FramingTest, RefusedJobsLeaveNoFile) {
    // The lambdas capture nothing, so they convert to one function pointer type and fit in a
    // single list. Each spoils one field of an otherwise good job, which ties the refusal to that
    // field.
    for (auto refuse : std::initializer_list<void (*)(PRNFILE_INFO&)>{
             [](PRNFILE_INFO& i) { i.mediaId = 99; },  // no key
             [](PRNFILE_INFO& i) { i.autoCut = 2; },
             [](PRNFILE_INFO& i) { i.blackInk = 2; },
             [](PRNFILE_INFO& i) { i.paperCode = 4; },  // past the paper table
             [](PRNFILE_INFO& i) { i.paperCode = -1; },
         }) {
        PRNFILE_INFO info = Job();
        refuse(info);
        CCreatePrnFile writer;
        EXPECT_EQ(WriteWhole(prnFile_, [&](FILE* f) { return writer.WriteHeader(&info, f); }), kRasterInvalid);
        EXPECT_FALSE(std::filesystem::exists(prnFile_));
    }
}

// The parts come in a fixed order: the feed, the nozzle check request, the form feed, then the
// closing block. The flags and the paper code decide which of the first three appear.
TEST_F(A2FramingTest, TrailerAsksForTheNozzleCheck) {
    const std::string end = "\x1B@"s + kRemote + "IR\x02\0\0\x02"s + "LD\0\0"s + "JE\x01\0\0"s + kLeave;
    const std::string request = "\x1B@"s + kRemote + "NC\x02\0\0\0"s + kLeave;
    struct Case {
        uint32_t flags;
        int32_t paper;
        int32_t vRes;
        std::string expected;
    };
    // The feed is half the vertical resolution: 360 at 720 dpi and 720 at 1440.
    const Case cases[] = {
        {0, 0, 720, "\x0C"s + end},
        {kPrnFlagNoFormFeed, 0, 720, end},
        {kPrnFlagNozzlePattern, 0, 720, "\x1B(v\x04\0"s + U32(360) + request + "\x0C" + end},
        {kPrnFlagNozzlePattern, 1, 1440, "\x1B(v\x04\0"s + U32(720) + request + "\x0C" + end},
        {kPrnFlagNozzlePattern, 3, 720, request + "\x0C" + end},  // no feed on paper code 3
    };
    for (const Case& c : cases) {
        // Clears the previous case's output, so the comparison sees only what this case wrote.
        std::filesystem::remove(prnFile_);
        PRNFILE_INFO info = Job();
        info.flags = c.flags;
        info.paperCode = c.paper;
        info.vResolution = c.vRes;
        ASSERT_EQ(WriteWhole(info.prnFilePath, [&](FILE* f) { return CCreatePrnFile().WriteTrailer(&info, nullptr, f); }), kRasterOk);
        EXPECT_EQ(ReadFile(prnFile_), c.expected) << c.flags << " " << c.paper;
    }
    PRNFILE_INFO info = Job();
    info.flags = 0;
    std::filesystem::remove(prnFile_);
    ASSERT_EQ(WriteWhole(info.prnFilePath, [&](FILE* f) { return CCreatePrnFile().WriteTrailer(&info, nullptr, f); }), kRasterOk);
    // One form feed and the 34 bytes of the closing block.
    EXPECT_EQ(ReadFile(prnFile_).size(), 35u);
    // The folder "missing" is not created, so the file cannot be opened, and the result must
    // differ from the one for a refused job.
    Copy(info.prnFilePath, folder_ / "missing" / "Chart.prn");
    EXPECT_EQ(WriteWhole(info.prnFilePath, [&](FILE* f) { return CCreatePrnFile().WriteTrailer(&info, nullptr, f); }), kRasterCannotOpen);
}

// Checks the row lookup and the argument list without printing.
TEST(A2Arguments, RowsAndResourcesByBlackInk) {
    const FamilyAModel& model = HalftoneA2Model();
    PRNFILE_INFO info = ValidJob("/in/chart.tif", "/out/Chart.prn");
    info.mediaId = 10;
    info.hResolution = info.vResolution = 720;
    // Medium 10 has no 720 x 720 row, so the lookup finds nothing and MakeArgs has to refuse the
    // job.
    EXPECT_EQ(CCommand::FindMode(&info, model), -1);
    EXPECT_EQ(CCommand(model).MakeArgs(&info, "/r"), kRasterInvalid);

    struct Case {
        int32_t media, h, v, blackInk;
        const char *code, *microDot, *svMode, *rcDir, *rcFname;
    };
    // The code follows the medium, the dot size follows the resolution, and the black ink selects
    // both the resource folder and the file name. Medium 10 succeeds here because it does have the
    // 2880 x 1440 row.
    for (const Case& c : {Case{2, 720, 720, 0, "144", "size16", "233", "/r/Pk8", "Dovpe"},
                          Case{40, 1440, 720, 1, "126", "size18", "233", "/r/Mk8", "Dovme"},
                          Case{10, 2880, 1440, 0, "145", "size5", "213", "/r/Pk8", "Dovpe"},
                          Case{73, 2880, 1440, 1, "124", "size5", "213", "/r/Mk8", "Dovme"}}) {
        info.mediaId = c.media;
        info.hResolution = c.h;
        info.vResolution = c.v;
        info.blackInk = c.blackInk;
        CCommand command(model);
        ASSERT_EQ(command.MakeArgs(&info, "/r"), kRasterOk) << c.media;
        EXPECT_EQ(command.argc(), 73);
        EXPECT_STREQ(command.value(2), c.code);
        EXPECT_STREQ(command.value(6), c.microDot);
        EXPECT_STREQ(command.value(10), c.rcDir);
        EXPECT_STREQ(command.value(11), c.rcFname);
        EXPECT_STREQ(command.value(14), c.svMode);
    }
    // The medium and resolution are still those of the last good case, so only the ink can cause
    // this refusal; the model has resources for inks 0 and 1.
    info.blackInk = 2;
    EXPECT_EQ(CCommand(model).MakeArgs(&info, "/r"), kRasterInvalid);
}

}  // namespace
}  // namespace front_test
