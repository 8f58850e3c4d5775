// PrintSettings.ini: the reader's section and key rules, the row loads, the first-match lookups, the
// size estimate and the disk check.

#include "joblayer/print_settings.h"

#include <gtest/gtest.h>

#include "joblayer/ini_ctrl.h"
#include "joblayer_test_support.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace joblayer {
namespace {

using joblayer_test::WriteText;
using platform::test_support::TempFolder;

// Checks each layer of the settings reader against small texts written to a fresh temporary
// folder. LoadPrintModes and LoadPrintHeaders read the same file but are judged separately, so one
// table can load while the other is refused. The lookups run on rows built in memory, where a
// marker column tells which row was picked. The size estimate needs a real image on disk, and
// CIniCtrl is called directly for the value and number rules that the row loads show only
// indirectly.
const std::string kRow13 = "15, 0, 144, 720, 720, 0, 0, 1, 0, 2, 17, 255, 0";
// Eighteen numbers parted by blanks alone, where kRow13 uses commas: the splitter takes both, and
// a header row of seventeen is refused.
const std::string kHeader18 = "15 0 15 2 1 0 0 1 0 0 0 71 0 0 0 0 2 0";

// Section and key names must match to the character: a blank after the closing bracket or before
// the equals sign makes the entry count as absent. A token such as 1a is dropped without filling a
// column, so thirteen whole numbers must remain beside it.
TEST(PrintSettingsTest, LoadsAsTheFileSays) {
    struct Case {
        const char* what;
        std::string file;  // empty: no file at all
        // A missing file gives kRasterMissing for both tables; a file that exists but lacks a
        // table's section gives kRasterInvalid for that table.
        int modes, headers;
    } cases[] = {
        {"missing file", "", kRasterMissing, kRasterMissing},
        {"valid",
         "[PrintMode]\nNum=1\nTable1=" + kRow13 + "\n[PrintHeader]\nNum=1\nTable1=" + kHeader18 + "\n",
         kRasterOk, kRasterOk},
        {"CR LF lines", "[PrintMode]\r\nNum=1\r\nTable1=" + kRow13 + "\r\n", kRasterOk, kRasterInvalid},
        {"Num 0", "[PrintMode]\nNum=0\nTable1=" + kRow13 + "\n", kRasterInvalid, kRasterInvalid},
        {"Num absent", "[PrintMode]\nTable1=" + kRow13 + "\n", kRasterInvalid, kRasterInvalid},
        {"row missing", "[PrintMode]\nNum=2\nTable1=" + kRow13 + "\n", kRasterInvalid, kRasterInvalid},
        {"header row of 17", "[PrintHeader]\nNum=1\nTable1=15 0 15 2 1 0 0 1 0 0 0 71 0 0 0 0 2\n",
         kRasterInvalid, kRasterInvalid},
        {"semicolons", "[PrintMode]\nNum=1\nTable1=15;0;144;720;720;0;0;1;0;2;17;255;0\n", kRasterInvalid,
         kRasterInvalid},
        {"token 1a skipped", "[PrintMode]\nNum=1\nTable1=1a, " + kRow13 + "\n", kRasterOk, kRasterInvalid},
        {"token 1a leaves 12", "[PrintMode]\nNum=1\nTable1=15, 1a, 144, 720, 720, 0, 0, 1, 0, 2, 17, 255\n",
         kRasterInvalid, kRasterInvalid},
        {"section with a trailing blank", "[PrintMode] \nNum=1\nTable1=" + kRow13 + "\n", kRasterInvalid,
         kRasterInvalid},
        {"key with a blank before =", "[PrintMode]\nNum =1\nTable1=" + kRow13 + "\n", kRasterInvalid,
         kRasterInvalid},
        {"other section ends it", "[PrintMode]\n[Other]\nNum=1\nTable1=" + kRow13 + "\n", kRasterInvalid,
         kRasterInvalid},
        {"value of 260 characters",
         "[PrintMode]\nNum=1\nTable1=" + kRow13 + std::string(260 - kRow13.size(), ' ') + "\n",
         kRasterInvalid, kRasterInvalid},
        {"value of 259 characters",
         "[PrintMode]\nNum=1\nTable1=" + kRow13 + std::string(259 - kRow13.size(), ' ') + "\n", kRasterOk,
         kRasterInvalid},
    };
    // The length limit is met exactly: kRow13 has 47 characters, so 212 blanks make a value of
    // 259, which loads, and 213 make 260, which is refused although the numbers are the same.
    for (const Case& c : cases) {
        TempFolder folder;
        const auto file = folder.path() / "PrintSettings.ini";
        if (!c.file.empty()) WriteText(file, c.file);
        // Three stale rows go in, so an empty vector afterwards proves that a failed load clears
        // its output.
        std::vector<PrintModeRow> modes(3);
        std::vector<PrintHeaderRow> headers(3);
        EXPECT_EQ(LoadPrintModes(file.string(), kPrintModeLayout13, &modes), c.modes) << c.what;
        EXPECT_EQ(LoadPrintHeaders(file.string(), &headers), c.headers) << c.what;
        if (c.modes != kRasterOk) {
            EXPECT_TRUE(modes.empty()) << c.what;
        }
    }
}

TEST(PrintSettingsTest, RowColumnsKeepTheirWidths) {
    TempFolder folder;
    const auto file = folder.path() / "PrintSettings.ini";
    // The mode row has fifteen numbers and the header row nineteen. The surplus last ones, 70000
    // and 65536, would not fit a 16-bit column, yet both tables load because extra numbers are
    // ignored before any range check.
    WriteText(
        file,
        "[PrintMode]\nNum=1\nTable1=65535,1,2,3,4,5,6,7,8,9,255,255,254,99,70000\n[PrintHeader]\nNum=1\nTable1=" +
            std::string("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 65535 65536") + "\n");
    std::vector<PrintModeRow> modes;
    ASSERT_EQ(LoadPrintModes(file.string(), kPrintModeLayout13, &modes), kRasterOk);
    EXPECT_EQ(modes[0].mediaId, 65535);
    // The loader adds 100 to this column: 255 in the file becomes 355, so the field must be wider
    // than a byte.
    EXPECT_EQ(modes[0].dotSize, 355);
    EXPECT_EQ(modes[0].selector, 255);
    EXPECT_EQ(modes[0].interleaveOption, 254);
    // The fourteenth number is optional: kRow13 stops at thirteen and still loads.
    EXPECT_EQ(modes[0].modeNumber, 99);
    std::vector<PrintHeaderRow> headers;
    ASSERT_EQ(LoadPrintHeaders(file.string(), &headers), kRasterOk);
    EXPECT_EQ(headers[0].column[16], 17);
    EXPECT_EQ(headers[0].column[17], 65535);
}

// A number its column cannot hold would wrap and print with another setting: the whole table is refused.
TEST(PrintSettingsTest, NumbersBeyondTheirColumnAreRefused) {
    const std::string kModeHead = "[PrintMode]\nNum=1\nTable1=";
    const std::string kHeaderHead = "[PrintHeader]\nNum=1\nTable1=";
    struct Case {
        const char* what;
        std::string file;
        int modes, headers;
    } cases[] = {
        {"media id 65536", kModeHead + "65536, 0, 144, 720, 720, 0, 0, 1, 0, 2, 17, 255, 0\n", kRasterInvalid,
         kRasterInvalid},
        {"bits per dot -1", kModeHead + "15, 0, 144, 720, 720, 0, 0, 1, 0, -1, 17, 255, 0\n", kRasterInvalid,
         kRasterInvalid},
        {"dot size of 20 digits",
         kModeHead + "15, 0, 144, 720, 720, 0, 0, 1, 0, 2, 99999999999999999999, 255, 0\n", kRasterInvalid,
         kRasterInvalid},
        {"dot size 2147483600", kModeHead + "15, 0, 144, 720, 720, 0, 0, 1, 0, 2, 2147483600, 255, 0\n",
         kRasterInvalid, kRasterInvalid},
        {"dot size 256", kModeHead + "15, 0, 144, 720, 720, 0, 0, 1, 0, 2, 256, 255, 0\n", kRasterInvalid,
         kRasterInvalid},
        {"dot size -1", kModeHead + "15, 0, 144, 720, 720, 0, 0, 1, 0, 2, -1, 255, 0\n", kRasterInvalid,
         kRasterInvalid},
        {"selector 256", kModeHead + "15, 0, 144, 720, 720, 0, 0, 1, 0, 2, 17, 256, 0\n", kRasterInvalid,
         kRasterInvalid},
        {"mode number 300", kModeHead + kRow13 + ", 300\n", kRasterInvalid, kRasterInvalid},
        {"header column 65536", kHeaderHead + "15 0 15 2 1 0 0 1 0 0 0 71 0 0 0 0 2 65536\n", kRasterInvalid,
         kRasterInvalid},
        {"header column -5", kHeaderHead + "15 0 15 2 1 -5 0 1 0 0 0 71 0 0 0 0 2 0\n", kRasterInvalid,
         kRasterInvalid},
    };
    // The dot size must be checked before 100 is added: -1 would become a plausible 99, and
    // 2147483600 + 100 would overflow an int. The 20-digit number is held at 2147483647 by the
    // splitter, so the range check refuses it too.
    for (const Case& c : cases) {
        TempFolder folder;
        const auto file = folder.path() / "PrintSettings.ini";
        WriteText(file, c.file);
        std::vector<PrintModeRow> modes(3);
        std::vector<PrintHeaderRow> headers(3);
        EXPECT_EQ(LoadPrintModes(file.string(), kPrintModeLayout13, &modes), c.modes) << c.what;
        EXPECT_EQ(LoadPrintHeaders(file.string(), &headers), c.headers) << c.what;
        // Both vectors must be empty, since each file holds one section with a bad number and
        // lacks the other section altogether.
        EXPECT_TRUE(modes.empty() && headers.empty()) << c.what;
    }
}

TEST(PrintSettingsTest, FirstMatchingRowWins) {
    const auto row = [](uint16_t media, uint16_t ink, uint16_t h, uint16_t v, uint8_t selector,
                        uint16_t tag) {
        PrintModeRow r{};
        r.mediaId = media;
        r.blackInk = ink;
        r.hRes = h;
        r.vRes = v;
        r.selector = selector;
        // The marker that identifies the chosen row; the lookup results below are read from it.
        r.colourValue = tag;
        return r;
    };
    // The rows differ only in selector and marker, so the flag and the order alone decide.
    const PrintModeRow rows[] = {row(15, 0, 720, 720, 0, 1), row(15, 0, 720, 720, 255, 2),
                                 row(15, 0, 720, 720, 1, 3)};
    PRNFILE_INFO info{};
    info.mediaId = 15;
    info.hResolution = 720;
    info.vResolution = 720;
    PrintModeRow chosen{};
    ASSERT_EQ(FindPrintMode(rows, info, &chosen), kRasterOk);
    EXPECT_EQ(chosen.colourValue, 1);
    info.flags = kPrnFlagModeRow1;  // selector 255 comes before selector 1
    ASSERT_EQ(FindPrintMode(rows, info, &chosen), kRasterOk);
    // With the flag set, the selector 0 row no longer matches. Both 255 and 1 do, and the earlier
    // row wins, so moving the catch-all row in a file changes the result.
    EXPECT_EQ(chosen.colourValue, 2);
    info.blackInk = 1;
    EXPECT_EQ(FindPrintMode(rows, info, &chosen), kRasterInvalid);
    EXPECT_EQ(FindPrintMode({}, info, &chosen), kRasterInvalid);

    // Column 0 is compared with the media id and column 1 with the paper code, here 0. The first
    // row is passed over even though blackInk is still 1, and of the two equal rows the earlier
    // one, marked 8, is taken.
    const PrintHeaderRow headers[] = {{{15, 1, 7}}, {{15, 0, 8}}, {{15, 0, 9}}};
    PrintHeaderRow header{};
    ASSERT_EQ(FindPrintHeader(headers, info, &header), kRasterOk);
    EXPECT_EQ(header.column[2], 8);
    info.paperCode = 3;
    EXPECT_EQ(FindPrintHeader(headers, info, &header), kRasterInvalid);
}

TEST(PrintSettingsTest, SizeEstimateOfTheChartsPage) {
    TempFolder folder;
    const auto chart = folder.path() / "chart.tif";
    // 90 pixels at a resolution of 90 make a square of one unit, so the dot count is simply the
    // product of the two print resolutions.
    joblayer_test::InkChart ink;
    ink.width = ink.height = 90;
    ink.xResolution = ink.yResolution = 90;
    joblayer_test::WriteInkChart(chart, ink);
    PRNFILE_INFO info = joblayer_test::A5Job(chart, folder.path() / "out.prn");
    uint64_t size = 0;
    ASSERT_EQ(EstimatePrintFileSize(&info, 720, 720, kSizeEstimateRows5, &size), kRasterOk);
    // 720 x 720 = 518400 dots, times 2, times 70 / 100 = 725760. The finer resolution below uses
    // 40 / 100 instead.
    EXPECT_EQ(size, 725760u);
    ASSERT_EQ(EstimatePrintFileSize(&info, 2880, 1440, kSizeEstimateRows5, &size), kRasterOk);
    EXPECT_EQ(size, 2880u * 1440 * 2 * 40 / 100);
    // The two resolutions are looked up as a pair: 2880 is accepted with 1440 but not with 720.
    EXPECT_EQ(EstimatePrintFileSize(&info, 2880, 720, kSizeEstimateRows5, &size), kRasterInvalid);
    // Back at 720 x 720, which succeeded above, the absent image is the only cause left for the
    // failure.
    joblayer_test::CopyPath(info.inputPath, folder.path() / "absent.tif");
    EXPECT_EQ(EstimatePrintFileSize(&info, 720, 720, kSizeEstimateRows5, &size), kRasterQueryFailed);
}

TEST(IniCtrlTest, ValuesAndIntegers) {
    TempFolder folder;
    const auto file = folder.path() / "a.ini";
    // The file holds a backslash and the letter n, not a line break; GetValue turns the two
    // characters into one newline and keeps the trailing blank.
    WriteText(file, "[S]\nkey=two\\nlines \n");
    CIniCtrl ini;
    std::string value;
    ASSERT_EQ(ini.GetValue(file.string(), "S", "key", &value), kRasterOk);
    EXPECT_EQ(value, "two\nlines ");
    // An absent key is a success with an empty value, so a caller must test the value, not the
    // code. The old text in value must be overwritten.
    ASSERT_EQ(ini.GetValue(file.string(), "S", "other", &value), kRasterOk);
    EXPECT_EQ(value, "");
    std::vector<int> numbers;
    // A sign is allowed, 4-5 yields only 4, x is skipped without an error, and a number too large
    // for an int stops at its maximum.
    EXPECT_EQ(CIniCtrl::SplitIntegers(" 1,\t-2 +3 4-5 x 99999999999", &numbers), 0);
    EXPECT_EQ(numbers, (std::vector<int>{1, -2, 3, 4, 2147483647}));
    // A text without one usable number returns 1 and still empties the vector, so numbers from an
    // earlier call cannot linger.
    EXPECT_EQ(CIniCtrl::SplitIntegers("a;b", &numbers), 1);
    EXPECT_TRUE(numbers.empty());
}

}  // namespace
}  // namespace joblayer
