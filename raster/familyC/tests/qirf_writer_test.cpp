// CCreatePrnQirf byte for byte: the job set-up, the PH table, the page and job end, and the interleave
// start, raster headers and line ends of family C.

#include "create_prn_qirf.h"

#include <gtest/gtest.h>

#include "framing_bytes.h"
#include "joblayer_test_support.h"
#include "platform/system.h"
#include "plugin/result_codes.h"
#include "print_modes_c1.h"
#include "temp_folder.h"

namespace joblayer {
namespace {

using front_test::kLeave;
using front_test::kRemote;
using front_test::U32;
using namespace std::string_literals;

// Offset of the job set-up in a written file. The raster bytes start at this plus the length of
// BuildJobSetup(), which changes with the job name: 16413 + 327 is the 16740 checked for 1440 x
// 720.
constexpr size_t kPreamble = 16413;

std::string Text(const printfile::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The compiled row of a job's keys.
PrintModeRow ModeOf(const PRNFILE_INFO& info) {
    PrintModeRow row{};
    EXPECT_EQ(FindPrintMode(familyC::kPrintModes, info, &row, true), kRasterOk);
    return row;
}

class QirfTest : public ::testing::Test {
protected:
    QirfTest() : info(joblayer_test::A5Job(folder.path() / "chart.tif", folder.path() / "out.prn", 1440, 720)) {
        info.mediaId = 15;
        info.blackInk = 1;
        info.paperCode = 1;
        std::strcpy(info.productName, "ORVEX Qirf 100");
        // The override outlives a test object, so it is cleared here as well as in the destructor;
        // a text left set would turn up in the second HD field of the next job set-up.
        platform::SetOsVersionTextOverride(std::nullopt);
    }
    ~QirfTest() override { platform::SetOsVersionTextOverride(std::nullopt); }

    // A whole print file with the given lines of `dots` dots each; the bytes between the job set-up and
    // the page end.
    std::string RasterPart(const std::vector<std::vector<uint8_t>>& lines, int dots, float lengthInches) {
        const PrintModeRow mode = ModeOf(info);
        HalftoneParam param{};
        param.lineCapacity = dots;
        CCreatePrnQirf writer(&info, 1);
        EXPECT_EQ(writer.WriteHeader(nullptr), kRasterOk);
        EXPECT_EQ(writer.StartRaster(&param, &mode, 1.0f, lengthInches), kRasterOk);
        for (const std::vector<uint8_t>& line : lines) EXPECT_EQ(writer.WriteLine(line.data(), line.size()), kRasterOk);
        EXPECT_EQ(writer.EndRaster(), kRasterOk);
        EXPECT_EQ(writer.WriteTrailer(), kRasterOk);
        const std::string file = joblayer_test::ReadText(info.prnFilePath);
        const size_t header = kPreamble + writer.BuildJobSetup().size();
        const size_t trailer = (info.flags & kPrnFlagNozzlePattern) != 0 && info.paperCode != 3 ? 71 : 37;
        // Both ends are cut off by length, not searched for, so a command that grows or shrinks
        // shows up as stray or lacking bytes in the comparisons.
        return file.substr(header, file.size() - header - trailer);
    }

    // Stands before info because members are built in this order and the constructor takes info's
    // paths from the folder.
    platform::test_support::TempFolder folder;
    PRNFILE_INFO info;
};

TEST_F(QirfTest, JobSetupByteForByte) {
    const std::string setup = Text(CCreatePrnQirf(&info, 1).BuildJobSetup());
    // A block is two letters, a two-byte length with the low byte first, then that many bytes. In
    // JS the 0x1C is 28: three zeros, the 24 characters of the name and its closing zero. JH has
    // no closing zero: six bytes and 24 characters make 0x1E, or 30. Changing a text means
    // changing its length too.
    std::string expected = kRemote + "JS\x1C\0\0\0\0ORVEX Tresselon 1440x720\0"s +
                           "JH\x1E\0\0\x02\0\0\0\0ORVEX Tresselon 1440x720"s + "JU\x12\0\0\0\0ORVEX Tresselon"s +
                           "HD\x2A\0\0\x01"s + "ORVEX Qirf 100" + std::string(26, ' ') + "HD\x0C\0\0\x02"s +
                           std::string(10, ' ') + "MI\x04\0\0\x01\x0F\0"s;
    for (const char code : {'\x01', '\x08', '\x02', '\x03', '\x04', '\x82', '\x05', '\x80', '\x81', '\x84'}) {
        expected += "SN\x03\0\0"s + code + '\0';
    }
    expected += "FP\x03\0\0\0\0"s + "PP\x03\0\0\x01\0"s + "AC\x02\0\0\0"s + "AC\x02\0\0\x40"s;
    expected += "EX\x06\0\0\0\0\0\x05\0"s + "EX\x06\0\0\0\0\0\x14\0"s + "DR\x04\0\0\x40\0\0"s + "DR\x04\0\0\x01\0\0"s;
    // PH carries 2 because PhValue gives that for the fixture's media 15 on paper 1.
    expected += "IK\x02\0\0Q"s + "PH\x02\0\0\x02"s + "IR\x02\0\0\x03"s + kLeave + "\x1B@";
    EXPECT_EQ(setup, expected);
    EXPECT_EQ(kPreamble + setup.size(), 16740u);

    // The header's length follows the job name; the product name fills or pads its field; the system
    // text is cut to ten characters.
    for (const auto& [h, v, size] : {std::tuple{720, 720, 16738u}, std::tuple{2880, 1440, 16742u}}) {
        info.hResolution = h;
        info.vResolution = v;
        // The name stands in both JS and JH, so one character moves the size by two: "720x720" is
        // one shorter than "1440x720" and gives 16738, "2880x1440" is one longer and gives 16742.
        EXPECT_EQ(kPreamble + CCreatePrnQirf(&info, 1).BuildJobSetup().size(), size);
    }
    std::strcpy(info.productName, "0123456789012345678901234567890123456789");
    platform::SetOsVersionTextOverride("WinNT10.123456");
    const std::string full = Text(CCreatePrnQirf(&info, 1).BuildJobSetup());
    // The name has exactly 40 characters, so the second HD follows without a blank, and MI must
    // follow the cut system text at once.
    EXPECT_NE(full.find("HD\x2A\0\0\x01"s + info.productName + "HD\x0C\0\0\x02WinNT10.12MI"s), std::string::npos);
}

TEST_F(QirfTest, PhValuesByMediaAndPaper) {
    struct Case {
        int32_t media, paper, ph;
    };
    // A result of -1 means the pair has no PH value, and WriteHeader refuses such a job. Media 39
    // is decided by the paper: 2 gives 5, 3 gives 3, while 1 and 7 give -1.
    const Case cases[] = {{15, 1, 2},  {137, 0, 3}, {138, 2, 3}, {139, 3, 3}, {140, 1, 2}, {141, 1, 2},
                          {11, 1, 3},  {12, 1, 3},  {13, 1, 3},  {142, 1, 3}, {143, 1, 2}, {25, 1, 5},
                          {16, 1, 3},  {39, 2, 5},  {39, 3, 3},  {39, 7, -1}, {39, 1, -1}, {99, 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(CCreatePrnQirf::PhValue(c.media, c.paper), c.ph) << c.media << " " << c.paper;

    for (auto refuse : std::initializer_list<void (*)(PRNFILE_INFO&)>{
             [](PRNFILE_INFO& i) { i.mediaId = 39, i.paperCode = 7; },
             [](PRNFILE_INFO& i) { i.autoCut = 2; },
             [](PRNFILE_INFO& i) { i.blackInk = 2; },
         }) {
        // A fresh copy for each pass keeps one bad setting as the sole cause of the refusal, which
        // must leave no file behind.
        PRNFILE_INFO job = info;
        refuse(job);
        EXPECT_EQ(CCreatePrnQirf(&job, 1).WriteHeader(nullptr), kRasterInvalid);
        EXPECT_FALSE(std::filesystem::exists(job.prnFilePath));
    }
}

TEST_F(QirfTest, TrailerByFlagsAndPaper) {
    const std::string jobEnd = "\x1B@"s + kRemote + "IR\x02\0\0\x02"s + "JE\x01\0\0"s + "LD\0\0"s + kLeave;
    const std::string request = "\x1B@"s + kRemote + "NC\x02\0\0\0"s + kLeave;
    struct Case {
        uint32_t flags;
        int32_t paper, vRes;
        std::string trailer;
    };
    // The feed ahead of the NC request scales with the vertical resolution: 432 at 720 and 864 at
    // 1440 are both 0.6 inch. Paper 3 gets the request without the feed.
    const Case cases[] = {
        {0, 1, 720, "\x0C\x1B@"s + jobEnd},
        {kPrnFlagNozzlePattern, 1, 720, "\x1B(v\x04\0"s + U32(432) + request + "\x0C\x1B@" + jobEnd},
        {kPrnFlagNozzlePattern, 1, 1440, "\x1B(v\x04\0"s + U32(864) + request + "\x0C\x1B@" + jobEnd},
        {kPrnFlagNozzlePattern, 3, 720, request + "\x0C\x1B@" + jobEnd},
        {kPrnFlagNoFormFeed, 1, 720, "\x1B@"s + jobEnd},
    };
    for (const Case& c : cases) {
        info.flags = c.flags;
        info.paperCode = c.paper;
        info.vResolution = c.vRes;
        CCreatePrnQirf writer(&info, 1);
        ASSERT_EQ(writer.WriteHeader(nullptr), kRasterOk);
        ASSERT_EQ(writer.WriteTrailer(), kRasterOk);
        const std::string file = joblayer_test::ReadText(info.prnFilePath);
        EXPECT_EQ(file.substr(kPreamble + writer.BuildJobSetup().size()), c.trailer) << c.flags << " " << c.paper;
    }
    // RasterPart relies on these two lengths. The longer one is the 37 bytes plus 9 for the feed
    // command and 25 for the NC request.
    EXPECT_EQ(cases[0].trailer.size(), 37u);
    EXPECT_EQ(cases[1].trailer.size(), 71u);
}

TEST_F(QirfTest, StartSequenceAndPageLength) {
    // 720 rows at 360 dpi; bi-directional 0, selector 0.
    info.blackInk = 0;
    info.mediaId = 137;
    // In ESC ( U, 0x0B40 is 2880, which 8, 4 and 2 divide into 360, 720 and 1440 units an inch.
    // Two inches are therefore 720 page units, and the expected page length of 806 is 86 more.
    const std::string start = "\x1B(G\x01\0\x01"s + "\x1B(U\x05\0\x08\x04\x02\x40\x0B"s + "\x1B" "U\x01"s +
                              "\x1B(K\x02\0\0\0"s + "\x1B(i\x03\0\x01\0\0"s + "\x1B(e\x02\0\0\x12"s +
                              "\x1B(C\x04\0"s + U32(806) + "\x1B(c\x08\0"s + U32(0) + U32(806) + "\x1B(S\x08\0"s +
                              U32(0) + U32(806) + "\x1B(D\x04\0\x40\x0B\x04\x02"s;
    EXPECT_EQ(RasterPart({}, 64, 2.0f), start);

    // Selector 1 sends the weave argument 16; the page-end feed adds its room unless the paper is 3.
    info.flags = kPrnFlagModeRow1 | kPrnFlagNozzlePattern;
    std::string weave = RasterPart({}, 64, 2.0f);
    // The four commands before this one take 6 + 10 + 3 + 7 = 26 bytes; this one's 8 and the next
    // one's 7 lead to 41. Both offsets move if a command is added or changes length.
    EXPECT_EQ(weave.substr(26, 8), "\x1B(i\x03\0\x01\x10\0"s);
    // 216 units at 360 an inch are 0.6 inch, the same distance as the trailer's feed of 432 at
    // 720.
    EXPECT_EQ(weave.substr(41, 9), "\x1B(C\x04\0"s + U32(806 + 216));
    info.paperCode = 3;
    weave = RasterPart({}, 64, 2.0f);
    EXPECT_EQ(weave.substr(41, 9), "\x1B(C\x04\0"s + U32(806));
}

TEST_F(QirfTest, LinesAtTheLeftStartWithTheBlackInkColour) {
    // Two bits at 1440 x 720: 64 dots are 16 bytes a plane. 3 mm at 1440 dpi start at dot 170, the
    // first line included.
    info.leftMargin = 3;
    // Eight planes of 16 bytes lie one after the other, four dots a byte with the first dot in the
    // top bits. The 0x03 set below in the last byte of plane 5 is thus its 64th dot.
    std::vector<uint8_t> line(8 * 16, 0);
    const std::vector<uint8_t> empty = line;
    line[3 * 16] = 0xC0;  // channel 3, the first dot large
    line[5 * 16 + 15] = 0x03;
    const std::string hpos = "\x1B($\x04\0"s + U32(170);
    // This move and hpos are 9 bytes each. A line ends with both even when it is empty, so two
    // lines leave 36 known bytes at the tail.
    const std::string down = "\x1B(v\x04\0"s + U32(1);
    for (int32_t ink : {0, 1}) {
        info.blackInk = ink;
        const std::string part = RasterPart({line, empty}, 64, 2.0f);
        // The 9 is the length of the ESC ( D command itself, the last one of the start sequence.
        const size_t lines = part.find("\x1B(D\x04\0\x40\x0B\x04\x02"s) + 9;
        ASSERT_EQ(part.substr(lines, hpos.size()), hpos);
        const std::string raster = part.substr(lines + hpos.size());
        const std::string black = "\x1Bi"s + char(ink == 1 ? 0x40 : 0x00) + '\x01' + '\x02';
        const std::string light = "\x1Bi\x11\x01\x02"s;
        ASSERT_EQ(raster.substr(0, black.size()), black) << ink;
        EXPECT_NE(raster.find(light), std::string::npos);
        // The empty line: one row down and back to the start.
        EXPECT_EQ(raster.substr(raster.size() - 2 * (down.size() + hpos.size())), down + hpos + down + hpos);
    }

    // One bit at 2880 x 1440: the bits byte is 01; 5 mm at 720 start at 141.
    info.hResolution = 2880;
    info.vResolution = 1440;
    info.flags = kPrnFlagModeRow1;
    const std::string oneBit = RasterPart({std::vector<uint8_t>(8 * 8, 0xFF)}, 64, 1.0f);
    // Selector 1 does not always bring the weave argument 16: at 1440 x 720 it does, here it stays
    // 0.
    EXPECT_NE(oneBit.find("\x1B(i\x03\0\x01\0\0"s), std::string::npos);
    EXPECT_NE(oneBit.find("\x1Bi\x02\x01\x01"s), std::string::npos);
    EXPECT_EQ(oneBit.find("\x1Bi\x02\x01\x02"s), std::string::npos);
    info.hResolution = 720;
    info.vResolution = 720;
    info.flags = 0;
    info.leftMargin = 5;
    const std::string at720 = RasterPart({empty}, 64, 1.0f);
    // 5 mm at 720 dpi are 141.7 dots, so the start is cut down, not rounded. The last four bytes
    // are the operand of the final horizontal move.
    EXPECT_EQ(at720.substr(at720.size() - 4), U32(141));
}

// A writer whose writes come short once the raster part has begun.
class ShortRasterWriter : public CCreatePrnQirf {
public:
    using CCreatePrnQirf::CCreatePrnQirf;
    bool shortWrites = false;

protected:
    size_t PutBytes(const void* data, size_t count) override {
        // Half of any count above zero is less than was asked for, so the caller sees a short
        // write; nothing is passed on to the file.
        return shortWrites ? count / 2 : CCreatePrnQirf::PutBytes(data, count);
    }
};

TEST_F(QirfTest, WriteFailureInsideTheInterleaveEngineIsAWriteError) {
    const PrintModeRow mode = ModeOf(info);
    HalftoneParam param{};
    param.lineCapacity = 64;
    ShortRasterWriter writer(&info, 1);
    ASSERT_EQ(writer.WriteHeader(nullptr), kRasterOk);
    ASSERT_EQ(writer.StartRaster(&param, &mode, 1.0f, 1.0f), kRasterOk);
    // Switched on only now, so that the header and the start sequence succeed and the failure has
    // to come from the raster part.
    writer.shortWrites = true;
    const std::vector<uint8_t> line(8 * 16, 0x5A);
    int result = kRasterOk;
    // The engine may hold rows back before it writes, so the short write can surface in some
    // WriteLine or not until EndRaster; either must report it as a write error.
    for (int i = 0; i < 4 && result == kRasterOk; ++i) result = writer.WriteLine(line.data(), line.size());
    if (result == kRasterOk) result = writer.EndRaster();
    EXPECT_EQ(result, kRasterWriteError);
    writer.Abort();
    EXPECT_FALSE(std::filesystem::exists(info.prnFilePath));
}

}  // namespace
}  // namespace joblayer
