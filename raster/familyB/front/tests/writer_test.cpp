// The family-B writer byte for byte: the job set-up with its flag forms and the US record of B2 and
// B3, the page end with the printer's nozzle check, the job end, and the failures that leave nothing.

#include "familyB/front/create_prn_nira.h"

#include <gtest/gtest.h>

#include "joblayer_test_support.h"
#include "platform/system.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace familyB {
namespace {

using namespace std::string_literals;
using joblayer_test::ReadText;
using platform::test_support::TempFolder;

// Built from a pair of iterators, the string keeps zero bytes; the records compared below are full
// of them.
std::string Text(const printfile::Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// What each bit removes shows in FramingFormsOfTheFlags: 0x40 drops the whole header but keeps the
// job end, 0x80 drops kJobEnd and keeps the page end, and 0x100 drops the 16413-byte lead-in
// together with the JS, JH and JU records.
constexpr uint32_t kNoFraming = 0x40, kNoJobEnd = 0x80, kNoJobRecords = 0x100;

class NiraWriterTest : public ::testing::Test {
protected:
    NiraWriterTest()
        : info(joblayer_test::A5Job(folder.path() / "chart.tif", folder.path() / "out.prn", 1440, 720)) {
        // The override outlives the fixture, so the destructor has to clear it again.
        platform::SetOsVersionTextOverride("WinNT5.01");
        std::strcpy(info.productName, "ORVEX Lumino 1000");
        info.mediaId = 0x10F;
        // Every column gets its own value, 0x20 plus its index, so an expected byte tells which
        // column it came from: 0x27 is column 7, 0x30 column 16. Column 17 then takes 0x1234,
        // whose two different bytes also pin the byte order (34 12 in the DR record).
        for (int c = 2; c < 18; ++c) header.column[c] = static_cast<uint16_t>(0x20 + c);
        header.column[17] = 0x1234;
    }
    ~NiraWriterTest() override { platform::SetOsVersionTextOverride(std::nullopt); }

    // The header and trailer of a job without raster, as the file holds them.
    std::string HeaderAndTrailer(NiraVariant variant) {
        std::filesystem::remove(info.prnFilePath);
        // The file is read back while the writer still exists, so WriteTrailer itself must leave
        // it complete on disk.
        CCreatePrnNira writer(&info, variant);
        EXPECT_EQ(writer.WriteHeader(&header), kRasterOk);
        EXPECT_EQ(writer.WriteTrailer(), kRasterOk);
        return ReadText(info.prnFilePath);
    }

    // Must stay declared before info: members are initialised in this order, and the constructor
    // builds info's paths from folder.
    TempFolder folder;
    PRNFILE_INFO info;
    joblayer::PrintHeaderRow header{};
};

// A record is two letters, a 16-bit length with the low byte first, then that many bytes. Here
// 0x2A = 42: two lead bytes and a 40-byte name field, 17 characters padded with 23 spaces. The s
// suffix is needed on literals holding \0, since a plain literal would end at the first one.
const std::string kProductRecord = "HD\x2A\0\0\x01ORVEX Lumino 1000"s + std::string(23, ' ');
const std::string kSystemRecord = "HD\x0C\0\0\x02WinNT5.01 "s;
const std::string kSettings = "MI\x04\0\0\x01\x0F\0"s + "SN\x03\0\0\x01\x22"s + "SN\x03\0\0\x08\x27"s +
                              "SN\x03\0\0\x04\x25"s + "SN\x03\0\0\x82\x2B"s + "SN\x03\0\0\x05\x26"s +
                              "SN\x03\0\0\x84\x2C"s + "SN\x03\0\0\x89\x2E"s + "FP\x03\0\0\0\0"s +
                              "PP\x03\0\0\x02\0"s;
const std::string kCutDryInk = "AC\x02\0\0\x01"s + "AC\x02\0\0\x40"s + "EX\x06\0\0\0\0\0\x05\0"s +
                               "EX\x06\0\0\0\0\0\x14\0"s + "DR\x04\0\0\x40\x34\x12"s + "DR\x04\0\0\x01\0\0"s +
                               "IK\x02\0\0Q"s + "PH\x02\0\0\x30"s;
// The lengths include the text: JS has 3 bytes, 24 characters and a closing zero, 28 = 0x1C; JH
// has 6 + 24 = 30 = 0x1E and no closing zero. A change of the name or resolution text changes them
// too.
const std::string kJobRecords = "JS\x1C\0\0\0\0ORVEX Tresselon 1440x720\0"s +
                                "JH\x1E\0\0\x02\0\0\0\0ORVEX Tresselon 1440x720"s + "JU\x12\0\0\0\0ORVEX Tresselon"s;
const std::string kEnter = "\x1B(R\x08\0\0REMOTE1"s;
const std::string kExit = "\x1B\0\0\0\x1B@"s;
const std::string kJobEnd = "\x1B@"s + kEnter + "LD\0\0JE\x01\0\0\x1B\0\0\0"s;

TEST_F(NiraWriterTest, JobSetupOfEachVariantAndFlag) {
    info.paperCode = 2;
    info.autoCut = 1;
    info.blackInk = 1;
    struct Case {
        NiraVariant variant;
        uint32_t flags;
        std::string expected;
    } cases[] = {
        {kNiraB1, 0, kEnter + kJobRecords + kProductRecord + kSystemRecord + kSettings + kCutDryInk + kExit},
        {kNiraB1, kNoJobRecords, kEnter + kProductRecord + kSystemRecord + kSettings + kCutDryInk + kExit},
        {kNiraB2, 0,
         kEnter + kJobRecords + kProductRecord + kSystemRecord + kSettings + "US\x03\0\0\0\0"s + kCutDryInk +
             kExit},
        {kNiraB2, kNoJobRecords,
         kEnter + kProductRecord + kSystemRecord + kSettings + "US\x03\0\0\0\0"s + kCutDryInk + kExit},
    };
    for (const Case& c : cases) {
        info.flags = c.flags;
        const std::string setup = Text(CCreatePrnNira(&info, c.variant).BuildJobSetup(header));
        EXPECT_EQ(setup, c.expected) << c.variant.userSettingRecord << " " << c.flags;
    }
    // Fixed totals guard the expected strings themselves. 300 is 13 (enter) + 88 (job records) +
    // 46 + 16 (HD records) + 71 (settings) + 60 (cut, dry, ink) + 6 (exit); without the job
    // records 212 remain, and the US record adds 7.
    EXPECT_EQ(cases[0].expected.size(), 300u);
    EXPECT_EQ(cases[1].expected.size(), 212u);
    EXPECT_EQ(cases[2].expected.size(), 307u);
}

TEST_F(NiraWriterTest, SystemTextAndProductNameFillTheirFields) {
    platform::SetOsVersionTextOverride(std::nullopt);  // unavailable on this system
    const std::string name40(40, 'P');
    std::memcpy(info.productName, name40.data(), name40.size());
    info.productName[40] = '\0';
    const std::string setup = Text(CCreatePrnNira(&info, kNiraB1).BuildJobSetup(header));
    // A 40-character name fills its field with no padding, and a missing system text becomes ten
    // spaces. The next record's letters are part of the search, so a field that is too long or too
    // short fails.
    EXPECT_NE(setup.find("HD\x2A\0\0\x01"s + name40 + "HD\x0C\0\0\x02"s + std::string(10, ' ') + "MI"),
              std::string::npos);
    platform::SetOsVersionTextOverride("WinNT10.00-long");
    EXPECT_NE(Text(CCreatePrnNira(&info, kNiraB1).BuildJobSetup(header)).find("\x02WinNT10.00MI"s),
              std::string::npos);
}

TEST_F(NiraWriterTest, RefusedValuesLeaveNoPrintFile) {
    // Each row holds one refused value beside accepted zeros, so every check is reached by itself.
    for (auto [paper, cut, ink] : {std::tuple{4, 0, 0}, std::tuple{-1, 0, 0}, std::tuple{0, 2, 0},
                                   std::tuple{0, 0, 2}}) {
        info.paperCode = paper;
        info.autoCut = cut;
        info.blackInk = ink;
        CCreatePrnNira writer(&info, kNiraB1);
        // The same refusal has two forms: BuildJobSetup throws an int, while WriteHeader returns
        // it as a result code.
        EXPECT_THROW(writer.BuildJobSetup(header), int);
        EXPECT_EQ(writer.WriteHeader(&header), kRasterInvalid);
        writer.Abort();
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
}

TEST_F(NiraWriterTest, FramingFormsOfTheFlags) {
    const std::string nozzleCheck = "\x1B@"s + kEnter + "NC\x02\0\0\0\x1B\0\0\0"s;
    const std::string feed = "\x1B(v\x04\0\xB0\x01\0\0"s;  // 0.6 inch at 720
    const size_t setup = 300;
    struct Case {
        uint32_t flags;
        int32_t paperCode;
        size_t headerSize;
        std::string trailer;
    } cases[] = {
        {0, 0, 16413 + setup, "\x0C\x1B@"s + kJobEnd},
        {kPrnFlagNozzlePattern, 0, 16413 + setup, feed + nozzleCheck + "\r\n\x0C\x1B@"s + kJobEnd},
        {kPrnFlagNozzlePattern, 3, 16413 + setup, nozzleCheck + "\r\n\x0C\x1B@"s + kJobEnd},
        {kPrnFlagNozzlePattern | kPrnFlagNoFormFeed, 1, 16413 + setup, feed + nozzleCheck + "\x1B@"s + kJobEnd},
        {kNoJobEnd, 0, 16413 + setup, "\x0C\x1B@"s},
        {kNoFraming, 0, 0, "\x0C\x1B@"s + kJobEnd},
        {kNoJobRecords, 0, 212, "\x0C\x1B@"s + kJobEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        info.flags = c.flags;
        info.paperCode = c.paperCode;
        const std::string file = HeaderAndTrailer(kNiraB1);
        // Equal sizes prove that nothing lies between header and trailer, and keep the substr
        // calls below within the file.
        ASSERT_EQ(file.size(), c.headerSize + c.trailer.size());
        EXPECT_EQ(file.substr(c.headerSize), c.trailer);
        if (c.headerSize > 16413) {
            // These 29 bytes end the lead-in, 16384 + 29 = 16413; the job set-up follows directly.
            EXPECT_EQ(file.substr(16384, 29), "\0\0\0\x1B\x01@KJL 1284.4\n@KJL     \n\x1B@"s);
        }
        if (c.flags == kNoJobRecords) {
            EXPECT_EQ(file.substr(0, 17), kEnter + "HD\x2A\0"s);
        }
    }
    EXPECT_EQ(kJobEnd.size(), 28u);
}

// The 32-bit value after the first occurrence of a command's head.
uint32_t ValueAfter(const std::string& file, const std::string& head) {
    const size_t at = file.find(head);
    // No expected value equals this one, so a missing command fails the comparison.
    if (at == std::string::npos) return 0xFFFFFFFF;
    uint32_t value = 0;
    std::memcpy(&value, file.data() + at + head.size(), sizeof value);
    return value;
}

TEST_F(NiraWriterTest, PageSetupOfTheStart) {
    info.vResolution = 720;
    info.topMargin = 5;
    info.leftMargin = 2;
    HalftoneParam param{};
    param.lineCapacity = 720;
    joblayer::PrintModeRow mode{};
    mode.bitsPerDot = 1;
    mode.dotSize = 118;
    mode.interleaveOption = 7;
    CCreatePrnNira writer(&info, kNiraB1);
    ASSERT_EQ(writer.WriteHeader(&header), kRasterOk);
    ASSERT_EQ(writer.StartRaster(&param, &mode, 1.0f, 2.0f), kRasterOk);
    ASSERT_EQ(writer.EndRaster(), kRasterOk);
    ASSERT_EQ(writer.WriteTrailer(), kRasterOk);
    const std::string file = ReadText(info.prnFilePath);
    EXPECT_NE(file.find("\x1B(K\x02\0\0\0\x1B(i\x03\0\x01\x07\0"s), std::string::npos);
    // 2 inches, 5 mm of top margin (70 in 1/360 inch) and the allowance of 85.
    EXPECT_EQ(ValueAfter(file, "\x1B(C\x04\0"s), 720u + 70u + 85u);
    // One inch of width is 360 units, plus the same allowance of 85. The command carries 8 bytes,
    // and only its first 32-bit value is compared.
    EXPECT_EQ(ValueAfter(file, "\x1B(S\x08\0"s), 85u + 360u);
    // Fractions are dropped, not rounded: 5 / 25.4 x 720 = 141.7 gives 141, and 2 / 25.4 x 1440 =
    // 113.4 gives 113.
    EXPECT_EQ(ValueAfter(file, "\x1B(v\x04\0"s), 141u);  // 5 mm at 720
    EXPECT_EQ(ValueAfter(file, "\x1B($\x04\0"s), 113u);  // 2 mm at 1440
}

}  // namespace
}  // namespace familyB
