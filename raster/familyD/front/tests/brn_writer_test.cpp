// The family-D writer byte for byte: the header blocks, the printer set-up and its page values, the page
// end with the nozzle pattern, the job end, the library's codes, and failures while the last passes are
// written.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "familyD/front/create_prn_brn.h"
#include "familyD/front/profile_d.h"
#include "joblayer/print_settings.h"
#include "joblayer_test_support.h"
#include "platform/clock.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace familyD {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(std::initializer_list<uint8_t> bytes) {
    return Bytes(bytes);
}
// A string made from a literal stops at its first zero byte, so zeros have to go through the list
// form above.
Bytes B(const std::string& text) {
    return Bytes(text.begin(), text.end());
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Low byte first. The cast keeps the two's complement bits, so negative page values compare
// correctly too.
Bytes Le32(int64_t v) {
    const auto u = static_cast<uint32_t>(v);
    return B({uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)});
}

// A writer whose file writes can be made to fail from some point on.
class TestWriter : public CCreatePrnBrn {
public:
    using CCreatePrnBrn::CCreatePrnBrn;
    bool failWrites = false;

protected:
    // Reporting 0 bytes written imitates a full disk, and the real error path in WriteBytes runs
    // from there.
    size_t PutBytes(const void* data, size_t count) override {
        return failWrites ? 0 : CCreatePrnBrn::PutBytes(data, count);
    }
};

// Gives each test its own folder with resources and output, and a fixed clock, so time records
// come out the same on every run. Write copies the writer's parameters into members, because the
// writer is gone when the checks run.
class BrnWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(resources);
        std::filesystem::copy(std::filesystem::path(D1_RESOURCES) / "SV", resources / "SV");
        // The pattern has a CR FF in the middle, so the tests can see that the form feed and the
        // text after it are cut off.
        SetPattern(B("PATTERN") + B({0x0D, 0x0C}) + B("TAIL"));
    }
    void SetPattern(const Bytes& bytes) {
        joblayer_test::WriteText(resources / "NozzlePattern.prn", std::string(bytes.begin(), bytes.end()));
    }
    // The media id and the two margins set here turn up as numbers in the expected bytes below.
    PRNFILE_INFO Job(int32_t hRes, int32_t vRes, uint32_t flags = 0, int32_t paper = 0) const {
        PRNFILE_INFO info = joblayer_test::A5Job(folder.path() / "chart.tif", prnPath, hRes, vRes);
        info.mediaId = 11;
        info.flags = flags;
        info.paperCode = paper;
        info.topMargin = 3;
        info.leftMargin = 2;
        return info;
    }
    // The whole writer sequence over `rows` image rows of `dots` dots, each with ink in plane 0.
    int Write(const PRNFILE_INFO& info, int rows, BrnVariant variant = kBrnD1, bool failLastPasses = false) {
        // An output left by an earlier case could otherwise satisfy the checks of this one.
        std::filesystem::remove(prnPath);
        joblayer::PrintModeRow row{};
        // Not one of the results the tests expect, so a missing mode row cannot pass for a writer
        // failure.
        if (joblayer::FindPrintMode(kPrintModes, info, &row, true, false) != kRasterOk) return -100;
        TestWriter writer(&info, resources, 1, variant);
        writer.SetImageRows(rows);
        HalftoneParam param{};
        // 64 dots of 2 bits make 16 bytes a plane, which is why the line below has 8 * 16 bytes.
        param.lineCapacity = 64;
        param.outputBits = 2;
        int result = writer.WriteHeader(nullptr);
        if (result == kRasterOk)
            result = writer.StartRaster(&param, &row, 64.0f / info.hResolution,
                                        static_cast<float>(rows) / static_cast<float>(info.vResolution));
        // Read even when StartRaster has failed, since the geometry is filled before the row limit
        // is tested.
        geometryRows = writer.params().geometry.pageRows;
        variantUsed = writer.params().mode.variant;
        modeNumber = writer.params().mode.modeNumber;
        leftOffset = writer.params().leftOffset;
        headTop = writer.params().headSize.top;
        headBottom = writer.params().headSize.bottom;
        Bytes line(8 * 16, 0);
        // Sets the top two bits of plane 0, so no image row is blank.
        line[0] = 0xC0;
        for (int r = 0; r < rows && result == kRasterOk; ++r) result = writer.WriteLine(line.data(), line.size());
        // Switched on after the last WriteLine, so the header and the row writes have already
        // succeeded.
        writer.failWrites = failLastPasses;
        if (result == kRasterOk) result = writer.EndRaster();
        if (result == kRasterOk) result = writer.WriteTrailer();
        if (result != kRasterOk) writer.Abort();
        const std::string text = joblayer_test::ReadText(prnPath);
        file.assign(text.begin(), text.end());
        return result;
    }

    platform::TestClock clock{1'772'600'767};  // 2026-03-04 05:06:07
    platform::ScopedClock scopedClock{clock};
    platform::test_support::TempFolder folder;
    // Members are initialised in the order they are declared, so folder has to stay above the
    // paths built from it.
    std::filesystem::path resources = folder.path() / "Resources";
    std::filesystem::path prnPath = folder.path() / "out.prn";
    Bytes file;
    int32_t geometryRows = 0, variantUsed = 0, modeNumber = 0, leftOffset = 0, headTop = 0, headBottom = 0;
};

const Bytes kReset = B({0x1B, '@'});
// The length 8 covers a zero byte and the seven letters of the name.
const Bytes kEnter = B({0x1B, '(', 'R', 8, 0, 0}) + B("REMOTE1");
const Bytes kExit = B({0x1B, 0, 0, 0});
const Bytes kPreamble = B({0, 0, 0, 0x1B, 0x01}) + B("@KJL 1284.4\n@KJL     \n") + kReset;
// The year goes high byte first, 0x07 then 0xEA, unlike the record length before it, which is low
// byte first.
const Bytes kTime = B("TI") + B({8, 0, 0, 0x07, 0xEA, 3, 4, 5, 6, 7});

// Spells out the whole header for a 1440 x 720 job; name and lengths are fixed, so other
// resolutions need other bytes. JS counts 3 bytes, the 24-letter name and a closing zero, which
// makes 28. JH counts 6 bytes and the name without a zero, which makes 30.
Bytes Header(uint8_t media, uint8_t us, uint8_t ex, uint8_t p0, uint8_t p1) {
    return kPreamble + kReset + kEnter + kTime + B("JS") + B({28, 0, 0, 0, 0}) + B("ORVEX Tresselon 1440x720") +
           B({0}) + B("JH") + B({30, 0, 0, 2, 0, 0, 0, 0}) + B("ORVEX Tresselon 1440x720") + kExit + kPreamble +
           kReset + kEnter + B("PM") + B({2, 0, 0, 0}) + kTime + B("DP") + B({2, 0, 0, 0}) + B("SN") +
           B({1, 0, 0}) + B("MI") + B({4, 0, 0, 1, media, 0}) + B("US") + B({3, 0, 0, 0, us}) + B("US") +
           B({3, 0, 0, 1, 0}) + B("US") + B({3, 0, 0, 2, 1}) + B("EX") + B({6, 0, 0, 0, 0, 0, 5, ex}) + B("FP") +
           B({3, 0, 0, 0, 0}) + B("DR") + B({4, 0, 0, 0, 0, 0}) + B("PP") + B({3, 0, 0, p0, p1}) + kExit;
}

// LD is sent in both blocks, and JE closes the second one.
const Bytes kJobEnd = kReset + kEnter + B("LD") + B({0, 0}) + kExit + kReset + kEnter + B("LD") + B({0, 0}) +
                      B("JE") + B({1, 0, 0}) + kExit;

TEST_F(BrnWriterTest, HeaderBlocksByteForByte) {
    // Paper 0x203 shares its low byte 3 with roll paper but has 2 as its high byte, so it shows
    // that both bytes must match before EX is set.
    struct Case {
        uint32_t flags;
        int32_t paper;
        uint8_t us, ex;
    };
    // The first US byte is 2 only for the nozzle pattern on paper other than roll paper (259); EX marks
    // paper bytes 3 and 1, which are roll paper's.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 2, 2, 0}, Case{1, 259, 0, 1}, Case{2, 0x203, 0, 0}}) {
        ASSERT_EQ(Write(Job(1440, 720, c.flags, c.paper), 10), kRasterOk);
        const Bytes header = Header(11, c.us, c.ex, uint8_t(c.paper), uint8_t(c.paper >> 8));
        // 248 fixed bytes and the eight characters of 1440x720 twice.
        ASSERT_EQ(header.size(), 264u);
        ASSERT_GE(file.size(), header.size());
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 264), header) << c.flags << " " << c.paper;
    }
}

// Computes the set-up block independently of the writer and compares it at the place right after
// the header.
TEST_F(BrnWriterTest, PrinterSetupAndPageValues) {
    struct Case {
        int32_t hRes, vRes;
        uint32_t flags;
        int32_t paper;
        int32_t top, bottom, variant;
        uint8_t pageUnit, hUnit;
        int64_t lengthOverR;  // page length minus R
    };
    // The second case keeps its full margins although the pattern is on, because paper 259 has no
    // margins to divide, and adds 2 * 168 + 3615 rows. The third has its margins divided to 84 and
    // 142 and subtracts them again. The last one shows 2880 announced with unit 1.
    const Case cases[] = {
        {1440, 720, 0, 0, 420, 710, 3, 8, 4, 168},
        {1440, 1440, 1, 259, 840, 1420, 3, 4, 4, 336 + 3615},
        {1440, 720, 1, 0, 84, 142, 2, 8, 4, -142 - 84 + 1807},
        {2880, 1440, 0, 0, 840, 1420, 3, 4, 1, 336},
    };
    for (const Case& c : cases) {
        const PRNFILE_INFO info = Job(c.hRes, c.vRes, c.flags, c.paper);
        ASSERT_EQ(Write(info, 10), kRasterOk);
        // All rows the library is told of: both margins and the ten image rows.
        const int64_t r = c.top + 10 + c.bottom;
        EXPECT_EQ(geometryRows, r);
        EXPECT_EQ(variantUsed, c.variant);
        EXPECT_EQ(leftOffset, static_cast<int32_t>(2 * c.hRes / 25.4));
        const int64_t f = c.vRes == 720 ? 84 : 168;
        // The head's top and bottom come from the run itself, since the library supplies them; the
        // test checks how they enter the margins, not their size.
        const Bytes setup = kReset + B({0x1B, '(', 'G', 1, 0, 1}) +
                            B({0x1B, '(', 'U', 5, 0, c.pageUnit, c.pageUnit, c.hUnit, 0x80, 0x16}) +
                            B({0x1B, 'U', 1}) + B({0x1B, '(', 'i', 1, 0, 0}) + B({0x1B, 0x19, '1'}) +
                            B({0x1B, '(', 'C', 4, 0}) + Le32(r + c.lengthOverR) + B({0x1B, '(', 'c', 8, 0}) +
                            Le32(static_cast<int64_t>(std::floor(3.0 * c.vRes / 25.4)) + f - headTop) +
                            Le32(headBottom + f + r) + B({0x1B, '(', 'S', 8, 0}) +
                            Le32(static_cast<int64_t>(c.vRes * (64.0f / c.hRes))) + Le32(r + c.lengthOverR) +
                            B({0x1B, '(', 'K', 2, 0, 0, 2});
        // A wrong total here points to the expected block, not to the writer.
        ASSERT_EQ(setup.size(), 72u);
        // The header is 248 bytes and twice the job name's length.
        const size_t header = 248 + 2 * (std::to_string(c.hRes) + "x" + std::to_string(c.vRes)).size();
        ASSERT_GE(file.size(), header + 72u);
        EXPECT_EQ(Bytes(file.begin() + static_cast<long>(header), file.begin() + static_cast<long>(header) + 72), setup)
            << c.hRes << "x" << c.vRes;
    }
}

TEST_F(BrnWriterTest, PageEndAndJobEnd) {
    struct Case {
        const char* what;
        int32_t vRes;
        uint32_t flags;
        int32_t paper;
        BrnVariant variant;
        int32_t feed;  // -1: no page format
        bool formFeed;
    };
    // Flag 1 asks for the pattern, 2 drops the form feed and 3 does both. At 720 and 1440 the two
    // variants differ in their feed, while roll paper takes one inch of rows, 1440.
    const Case cases[] = {
        {"no pattern", 720, 0, 0, kBrnD1, -1, true},
        {"no form feed", 720, 2, 0, kBrnD1, -1, false},
        {"pattern at 720", 720, 1, 0, kBrnD1, 640, true},
        {"pattern at 720, D2", 720, 1, 0, kBrnD2, 660, true},
        {"pattern at 1440", 1440, 1, 0, kBrnD1, 1300, true},
        {"pattern at 1440, D2", 1440, 1, 0, kBrnD2, 1330, true},
        {"roll paper", 1440, 1, 259, kBrnD1, 1440, true},
        {"pattern without form feed", 720, 3, 0, kBrnD1, 640, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Write(Job(1440, c.vRes, c.flags, c.paper), 10, c.variant), kRasterOk) << c.what;
        Bytes end;
        if (c.feed >= 0) {
            // The page format is ten rows longer than the feed sent with the v command.
            const int32_t v = c.feed + 10;
            end = B({0x1B, '(', 'c', 8, 0}) + Le32(0) + Le32(v) + B({0x1B, '(', 'C', 4, 0}) + Le32(v) +
                  B({0x1B, '(', 'S', 8, 0}) + Le32(0) + Le32(v) + B({0x1B, '(', 'v', 4, 0}) + Le32(c.feed) +
                  B("PATTERN") + B({0x0D});
        }
        // The pattern's own form feed was cut off, so this byte depends on the flag alone, as the
        // last case shows.
        if (c.formFeed) end = end + B({0x0C});
        end = end + kReset + kJobEnd;
        ASSERT_EQ(kJobEnd.size(), 51u);
        ASSERT_GE(file.size(), end.size());
        // Compared from the end of the file, because the length of the raster passes before it is
        // not known here.
        EXPECT_EQ(Bytes(file.end() - static_cast<long>(end.size()), file.end()), end) << c.what;
    }
    // A pattern without CR FF is sent whole.
    SetPattern(B("WHOLE\x0D\x0APATTERN"));
    ASSERT_EQ(Write(Job(1440, 720, 1, 0), 10), kRasterOk);
    // Here the pattern's last byte is followed directly by the writer's form feed.
    const Bytes tail = B("WHOLE\x0D\x0APATTERN") + B({0x0C}) + kReset + kJobEnd;
    EXPECT_EQ(Bytes(file.end() - static_cast<long>(tail.size()), file.end()), tail);
    // A missing pattern is a missing resource, and no file remains.
    std::filesystem::remove(resources / "NozzlePattern.prn");
    EXPECT_EQ(Write(Job(1440, 720, 1, 0), 10), kRasterMissing);
    EXPECT_FALSE(std::filesystem::exists(prnPath));
}

TEST_F(BrnWriterTest, PageRowsCountEveryDrawnRow) {
    // 1000 rows at 720 dpi: a single-precision length would give 999; the page counts all 1000.
    ASSERT_EQ(Write(Job(1440, 720), 1000), kRasterOk);
    // Without a pattern the margins at 720 are undivided, 420 and 710.
    EXPECT_EQ(geometryRows, 420 + 1000 + 710);
    EXPECT_EQ(modeNumber, 118);
    // A page of more than 32767 rows cannot number its rows.
    EXPECT_EQ(Write(Job(1440, 720), 32767 - 1130 + 1), kRasterInvalid);
    // The header was already written when StartRaster refused the page, so this shows that Abort
    // removes the file.
    EXPECT_FALSE(std::filesystem::exists(prnPath));
}

TEST_F(BrnWriterTest, FailedLastPassesFailTheJob) {
    // The library reports a code of its own for the refused write; the expected result shows that
    // the failure stored by the Write callback wins over it.
    EXPECT_EQ(Write(Job(1440, 720), 40, kBrnD1, true), kRasterWriteError);
    EXPECT_FALSE(std::filesystem::exists(prnPath));
}

TEST(QomaErrorToResult, Table) {
    struct Case {
        int32_t code;
        int result;
    };
    // Takes values at the edges of the ranges and in the gaps between them: 8 lies between two
    // invalid ranges, 80 follows the missing ones and 344 comes just after the last write error.
    const Case cases[] = {{0, 0},     {1, -11},   {14, -11},  {22, -11},  {114, -11}, {243, -11}, {318, -11},
                          {8, -10},   {31, -9},   {36, -9},   {174, -9},  {203, -9},  {404, -9},  {70, -12},
                          {72, -12},  {131, -12}, {242, -12}, {331, -6},  {335, -6},  {343, -6},  {80, -10},
                          {221, -10}, {344, -10}};
    for (const Case& c : cases) EXPECT_EQ(QomaErrorToResult(c.code), c.result) << c.code;
}

}  // namespace
}  // namespace familyD
