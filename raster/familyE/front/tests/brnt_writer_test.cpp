// The family-E writer byte for byte: the job set-up block from the print-header row, the shorter
// printer set-up, the page end and the job end, and the library parameters of paper code 3.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "familyE/front/create_prn_brnt.h"
#include "joblayer/print_settings.h"
#include "joblayer_test_support.h"
#include "platform/clock.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace familyE {
namespace {

using Bytes = std::vector<uint8_t>;

// A braced list selects this overload and a text literal the string one, so an expected record can
// be written as tag plus payload.
Bytes B(std::initializer_list<uint8_t> bytes) {
    return Bytes(bytes);
}
Bytes B(const std::string& text) {
    return Bytes(text.begin(), text.end());
}
// The left side is taken by value, so a long chain of sums keeps extending its own copy and leaves
// the named constants unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Low byte first, whatever the byte order of the host: 710 (0x02C6) gives C6 02 00 00. Negative
// values wrap to their 32-bit two's complement form.
Bytes Le32(int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    return B({uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
}
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

const Bytes kReset = B({0x1B, '@'});
// The length 8 counts the zero byte and the seven letters of REMOTE1.
const Bytes kEnter = B({0x1B, '(', 'R', 8, 0, 0}) + B("REMOTE1");
const Bytes kExit = B({0x1B, 0, 0, 0});
const Bytes kPreamble = B({0, 0, 0, 0x1B, 0x01}) + B("@KJL 1284.4\n@KJL     \n") + kReset;
// The payload of eight bytes is a zero, the year with its high byte first (0x07EA is 2026), then
// month, day, hour, minute and second of the test clock.
const Bytes kTime = B("TI") + B({8, 0, 0, 0x07, 0xEA, 3, 4, 5, 6, 7});

// The whole header of a 1440 x 720 job.
Bytes Header(uint8_t ink, uint8_t media, uint8_t p0, uint8_t p1, uint8_t us, uint8_t ph, uint8_t ex) {
    // The name has 24 characters, which the fixed record lengths below rely on: JS is 3 + 24 + 1 =
    // 28 and JH is 6 + 24 = 30. Another mode name of a different length would need other lengths.
    const std::string name = "ORVEX Tresselon 1440x720";
    return kPreamble + kReset + kEnter + kTime + B("IK") + B({2, 0, 0, ink}) + B("NC") + B({2, 0, 0, 0}) +
           B("JS") + B({28, 0, 0, 0, 0}) + B(name) + B({0}) + B("JH") + B({30, 0, 0, 2, 0, 0, 0, 0}) +
           B(name) + B("SN") + B({1, 0, 0}) + B("PP") + B({3, 0, 0, p0, p1}) + B("MI") +
           B({4, 0, 0, 1, media, 0}) + B("DP") + B({2, 0, 0, 0}) + B("US") + B({3, 0, 0, 0, us}) + B("US") +
           B({3, 0, 0, 1, 0}) + B("US") + B({3, 0, 0, 2, 1}) + B("PH") + B({2, 0, 0, ph}) + B("EX") +
           B({6, 0, 0, 0, 0, 0, 5, ex}) + kExit;
}

// Gives each test its own folder, a fixed clock and a header row. Frame runs a job without raster
// data and Write a whole one; both leave the bytes of the print file in `file` for comparison.
class BrntWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(resources);
        joblayer_test::WriteText(resources / "NozzlePattern.prn", "PATTERN\r\x0cTAIL");
        // Both bytes are 1, and the PH record carries the low one.
        header.column[16] = 0x0101;
    }
    // Margins are in whole millimetres, 3 at the top and 2 at the left; the expected values below
    // convert them to dots.
    PRNFILE_INFO Job(int32_t hRes, int32_t vRes, uint32_t flags = 0, int32_t paper = 0,
                     int32_t ink = 0) const {
        PRNFILE_INFO info = joblayer_test::A5Job(folder.path() / "chart.tif", prnPath, hRes, vRes);
        info.mediaId = 11;
        info.flags = flags;
        info.paperCode = paper;
        info.blackInk = ink;
        info.topMargin = 3;
        info.leftMargin = 2;
        return info;
    }
    // The header and the trailer of a job without raster data.
    int Frame(const PRNFILE_INFO& info) {
        // Several tests call this in a loop, so the previous file must go first or its bytes could
        // pass for the output of a job that failed.
        std::filesystem::remove(prnPath);
        CCreatePrnBrnt writer(&info, resources);
        int result = writer.WriteHeader(&header);
        if (result == kRasterOk) result = writer.WriteTrailer();
        // A failure in either step ends in Abort. The file may then be gone, which the next line
        // reads as empty text.
        if (result != kRasterOk) writer.Abort();
        const std::string text = std::filesystem::exists(prnPath) ? joblayer_test::ReadText(prnPath) : "";
        file.assign(text.begin(), text.end());
        return result;
    }

    // The whole writer sequence over `rows` image rows of 64 dots, each with ink in plane 0, in the
    // print mode of the shipped print settings; the library reads the shipped SV resources.
    int Write(const PRNFILE_INFO& info, int rows) {
        // As in Frame, a leftover file must not be taken for the result of this job.
        std::filesystem::remove(prnPath);
        if (!std::filesystem::exists(resources / "SV"))
            std::filesystem::copy(std::filesystem::path(E1_RESOURCES) / "SV", resources / "SV");
        std::vector<joblayer::PrintModeRow> modes;
        joblayer::PrintModeRow mode{};
        // A missing settings file or mode gives -100 before a writer exists, so the caller's check
        // against kRasterOk stops the test.
        if (joblayer::LoadPrintModes((std::filesystem::path(E1_RESOURCES) / "PrintSettings.ini").string(),
                                     joblayer::kPrintModeLayout14, &modes) != kRasterOk ||
            joblayer::FindPrintMode(modes, info, &mode) != kRasterOk)
            return -100;
        CCreatePrnBrnt writer(&info, resources);
        writer.SetImageRows(rows);
        HalftoneParam param{};
        param.lineCapacity = 64;
        param.outputBits = 2;
        int result = writer.WriteHeader(&header);
        if (result == kRasterOk)
            result = writer.StartRaster(&param, &mode, 64.0f / static_cast<float>(info.hResolution),
                                        static_cast<float>(rows) / static_cast<float>(info.vResolution));
        // The writer ends with this function, so its parameters are copied for the checks made
        // afterwards.
        page = writer.params();
        // Eight planes of 16 bytes each: 64 dots at two bits make 128 bits.
        Bytes line(8 * 16, 0);
        // The top two bits are the first dot of plane 0 with both its bits set, so no row is
        // empty.
        line[0] = 0xC0;
        // The first failing line ends the loop, and its code is what the function returns.
        for (int r = 0; r < rows && result == kRasterOk; ++r) result = writer.WriteLine(line.data(), line.size());
        if (result == kRasterOk) result = writer.EndRaster();
        if (result == kRasterOk) result = writer.WriteTrailer();
        if (result != kRasterOk) writer.Abort();
        const std::string text = joblayer_test::ReadText(prnPath);
        file.assign(text.begin(), text.end());
        return result;
    }

    platform::TestClock clock{1'772'600'767};  // 2026-03-04 05:06:07
    // Declared after the clock it refers to, so it is built later and destroyed earlier.
    platform::ScopedClock scopedClock{clock};
    platform::test_support::TempFolder folder;
    // Both paths are initialised from the folder and so must stay declared below it.
    std::filesystem::path resources = folder.path() / "Resources";
    std::filesystem::path prnPath = folder.path() / "out.prn";
    joblayer::PrintHeaderRow header{};
    Bytes file;
    familyD::QomaParams page;  // the library's parameters of the last Write
};

TEST_F(BrntWriterTest, HeaderPageEndAndJobEnd) {
    ASSERT_EQ(Frame(Job(1440, 720)), kRasterOk);
    // In the order of the parameters: ink '1', media 11, PP 0 and 0, user setting 0, PH 1 and EX
    // 0.
    const Bytes header = Header('1', 11, 0, 0, 0, 1, 0);
    // 185 fixed bytes and the mode name 1440x720 twice, 2 x 8.
    ASSERT_EQ(header.size(), 201u);
    const Bytes pageEnd = B({0x0C}) + kReset;
    // Two remote blocks in a row, of 23 and 28 bytes; only the second carries the JE record.
    const Bytes jobEnd = kReset + kEnter + B("LD") + B({0, 0}) + kExit + kReset + kEnter + B("LD") +
                         B({0, 0}) + B("JE") + B({1, 0, 0}) + kExit;
    ASSERT_EQ(jobEnd.size(), 51u);
    EXPECT_EQ(file, header + pageEnd + jobEnd);
}

TEST_F(BrntWriterTest, JobSetupValuesByPaperInkAndHeaderRow) {
    struct Case {
        int32_t paper, ink;
        uint32_t flags;
        uint16_t column16;
        Bytes expected;
    };
    // The rows cover every paper code once. Row two has ink 1, sent as 'Q', and the nozzle pattern
    // flag, which gives user setting 2. Row three has column value 258, of which PH keeps the low
    // byte 2. Row four sets the flag as well, but paper code 3 holds the user setting at 0 and
    // turns EX to 1.
    const Case cases[] = {
        {0, 0, 0, 0x0101, Header('1', 11, 0, 0, 0, 1, 0)},
        {1, 1, 1, 0x0101, Header('Q', 11, 1, 255, 2, 1, 0)},
        {2, 0, 1, 258, Header('1', 11, 0, 0, 2, 2, 0)},
        {3, 0, 1, 0x0101, Header('1', 11, 3, 1, 0, 1, 1)},
        {4, 0, 0, 0x0101, Header('1', 11, 2, 2, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        header.column[16] = c.column16;
        const PRNFILE_INFO info = Job(1440, 720, c.flags, c.paper, c.ink);
        CCreatePrnBrnt writer(&info, resources);
        // BuildJobSetup starts at the reset after the preamble, so the preamble is put in front to
        // compare with the whole header.
        EXPECT_EQ(kPreamble + writer.BuildJobSetup(&header), c.expected) << c.paper;
    }
}

TEST_F(BrntWriterTest, UnknownPaperOrInkFailsTheHeaderAndLeavesNoFile) {
    // The table knows paper codes 0 to 4, so 5 and -1 lie just outside on either side. Ink 2 is
    // the first value above the two allowed.
    for (const auto& [paper, ink] : {std::pair{5, 0}, std::pair{-1, 0}, std::pair{0, 2}}) {
        // BuildJobSetup throws its code, and WriteHeader must hand it back as an ordinary result.
        EXPECT_EQ(Frame(Job(1440, 720, 0, paper, ink)), kRasterInvalid) << paper << ink;
        EXPECT_FALSE(std::filesystem::exists(prnPath));
    }
}

TEST_F(BrntWriterTest, PrinterSetupSendsTheColourModeBeforeThePageLength) {
    const PRNFILE_INFO info = Job(1440, 720);
    CCreatePrnBrnt writer(&info, resources);
    const Bytes setup = writer.PrinterSetup();
    ASSERT_EQ(setup.size(), 69u);
    // The records before this point take 2 + 6 + 10 + 3 + 6 = 27 bytes. The seven bytes of the
    // colour mode follow, then the start of the page length record.
    EXPECT_EQ(Bytes(setup.begin() + 27, setup.begin() + 37), B({0x1B, '(', 'K', 2, 0, 0, 2, 0x1B, '(', 'C'}));
    EXPECT_FALSE(Contains(setup, B({0x1B, 0x19})));  // no sheet feeder
}

// The printer set-up byte for byte in a whole job (no sheet feeder, the colour mode before the page
// length), and the left margin of whole millimetres handed to the library's page start in dots.
TEST_F(BrntWriterTest, PrinterSetupAndPageValues) {
    struct Case {
        int32_t hRes, vRes;
        uint32_t flags;
        int32_t paper;
        int32_t top, bottom, variant;
        uint8_t pageUnit, hUnit;
        int64_t lengthOverR;  // page length minus R
    };
    // Without the nozzle pattern the page length exceeds R by twice the value f used below: 2 x 84
    // = 168 at 720 rows per inch and 2 x 168 = 336 at 1440.
    const Case cases[] = {
        {1440, 720, 0, 0, 420, 710, 3, 8, 4, 168},
        {1440, 1440, kPrnFlagNozzlePattern, 3, 840, 1420, 3, 4, 4, 336 + 3615},
        {1440, 720, kPrnFlagNozzlePattern, 0, 420, 710, 2, 8, 4, -142 - 84 + 1807},
        {2880, 1440, 0, 0, 840, 1420, 3, 4, 1, 336},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.hRes) + "x" + std::to_string(c.vRes);
        SCOPED_TRACE(name + " paper " + std::to_string(c.paper));
        ASSERT_EQ(Write(Job(c.hRes, c.vRes, c.flags, c.paper), 10), kRasterOk);
        // R is the top rows, the ten image rows and the bottom rows; the first case gives 420 + 10
        // + 710 = 1140.
        const int64_t r = c.top + 10 + c.bottom;
        EXPECT_EQ(page.geometry.pageRows, r);
        EXPECT_EQ(page.mode.variant, c.variant);
        // Two millimetres cut to whole dots: 113 at 1440 dots per inch and 226 at 2880.
        EXPECT_EQ(page.leftOffset, static_cast<int32_t>(2 * c.hRes / 25.4));
        const int64_t f = c.vRes == 720 ? 84 : 168;
        // The page length stands in this set-up twice, in its own record and as the last value.
        // The width is computed from the same float quotient that Write passes to StartRaster, so
        // that both round alike.
        const Bytes setup = kReset + B({0x1B, '(', 'G', 1, 0, 1}) +
                            B({0x1B, '(', 'U', 5, 0, c.pageUnit, c.pageUnit, c.hUnit, 0x80, 0x16}) +
                            B({0x1B, 'U', 1}) + B({0x1B, '(', 'i', 1, 0, 0}) + B({0x1B, '(', 'K', 2, 0, 0, 2}) +
                            B({0x1B, '(', 'C', 4, 0}) + Le32(r + c.lengthOverR) + B({0x1B, '(', 'c', 8, 0}) +
                            Le32(static_cast<int64_t>(std::floor(3.0 * c.vRes / 25.4)) + f - page.headSize.top) +
                            Le32(page.headSize.bottom + f + r) + B({0x1B, '(', 'S', 8, 0}) +
                            Le32(static_cast<int64_t>(c.vRes * (64.0f / c.hRes))) + Le32(r + c.lengthOverR);
        ASSERT_EQ(setup.size(), 69u);
        // The set-up begins right after the job header, whose length changes with the mode name:
        // 201 bytes for 1440x720 and 203 for 2880x1440.
        const size_t header = 185 + 2 * name.size();
        ASSERT_GE(file.size(), header + 69u);
        EXPECT_EQ(Bytes(file.begin() + static_cast<long>(header), file.begin() + static_cast<long>(header) + 69),
                  setup);
    }
}

TEST_F(BrntWriterTest, PageEndFeedByPaperAndResolution) {
    struct Case {
        int32_t vRes, paper, feed;
    };
    // Paper code 3 feeds as many units as the vertical resolution, 1440 or 720. The other codes
    // feed less, 1330 or 660.
    for (const Case& c : {Case{1440, 3, 1440}, Case{720, 3, 720}, Case{720, 0, 660}, Case{1440, 1, 1330}}) {
        ASSERT_EQ(Frame(Job(1440, c.vRes, kPrnFlagNozzlePattern, c.paper)), kRasterOk) << c.paper;
        // The feed goes out low byte first, so 1440 (0x05A0) is A0 05. The pattern must follow the
        // feed command directly, which is why both are searched as one piece.
        const auto f = static_cast<uint32_t>(c.feed);
        EXPECT_TRUE(
            Contains(file, B({0x1B, '(', 'v', 4, 0, uint8_t(f), uint8_t(f >> 8), 0, 0}) + B("PATTERN\r")))
            << c.vRes << " " << c.paper;
    }
}

// Paper code 3 prints without margins: its rows stay whole, the library runs variant 3 and the mode
// number is the print-mode row's column 13.
TEST_F(BrntWriterTest, PaperCodeThreeKeepsItsMarginsAndVariantThree) {
    struct Case {
        int32_t paper;
        int top, bottom, variant;
    };
    // The two cases differ only in the paper code. The margins agree, so the variant is what sets
    // code 3 apart when the nozzle pattern is printed.
    for (const Case& c : {Case{3, 840, 1420, 3}, Case{0, 840, 1420, 2}}) {
        const PRNFILE_INFO info = Job(1440, 1440, kPrnFlagNozzlePattern, c.paper);
        CCreatePrnBrnt writer(&info, resources);
        writer.SetImageRows(100);
        joblayer::PrintModeRow mode{};
        mode.selector = 255;
        // A value set by hand, so that finding it in the parameters shows it was taken from this
        // row.
        mode.modeNumber = 0x42;
        HalftoneParam param{};
        param.lineCapacity = 64;
        param.outputBits = 2;
        writer.StartRaster(&param, &mode, 1.0f, 1.0f);
        // The margins and parameters are read after Abort and so must survive it.
        writer.Abort();
        EXPECT_EQ(writer.GetTopMargin(), c.top) << c.paper;
        EXPECT_EQ(writer.GetBottomMargin(), c.bottom) << c.paper;
        EXPECT_EQ(writer.params().mode.variant, c.variant) << c.paper;
        EXPECT_EQ(writer.params().mode.modeNumber, 0x42);
    }
}

// The library codes that generation E adds fall under "any other code".
TEST(QomaCodes, GenerationECodesMapToInternal) {
    // EXPECT does not stop the loop, so one run reports each code that maps to something else.
    for (int32_t code : {23, 34, 37, 38, 39, 40, 41, 42, 45, 55, 344})
        EXPECT_EQ(familyD::QomaErrorToResult(code), kRasterInternal) << code;
}

}  // namespace
}  // namespace familyE
