/*
 * Exercises the reader of text header tables and the lookup of a row in the result. A test
 * composes a text from a version line, a line of column titles, data rows and closing name lists,
 * runs it through the reader and checks the fields that come out. The version decides which
 * columns a row is expected to have, and the name lists turn words such as Glossy into numbers. A
 * lookup then compares those numbers with a query, so it depends on the lists having been read
 * correctly.
 */
#include <gtest/gtest.h>

#include "engine/header_table.h"
#include "engine_test_support.h"

namespace {

// Four lines: the mode names, a first media number with its names, the kind names, and the default
// kind. Names count up from the start of their list, so Mode1 is 1, Plain is 10, Glossy is 11, RGB
// is 1 and CMYK is 2.
const char* const kLists = "Mode0 Mode1 Mode2\r\n10 Plain Glossy\r\nCAx RGB CMYK\r\nRGB\r\n";
// In this layout mKVD-ID must come directly after cKVD-ID, and ink_set directly after OUT_BIT; the
// refusal cases further down break these pairs.
const char* const kColumns510 =
    "ROW LUT1 LUT2 MTX STAGE cKVD-ID mKVD-ID HT-ID MODE MEDIA HRES VRES KIND SUB OUT_BIT ink_set "
    "c0 c1 c2 Micro c4 c5 c6 c7 c8 COLOR GRAY";

bool Parse(const std::string& text, CmHeaderTable* table) {
    return CmLutReadHeaderTable(reinterpret_cast<const uint8_t*>(text.data()), text.size(), table);
}

// Fills the columns from ROW to SUB. The tail starts at OUT_BIT and has to supply the remaining
// columns in order.
std::string Row510(int number, const std::string& tail) {
    return std::to_string(number) + " -1 -1 -1 5 610 611 0 Mode1 Glossy 720 720 RGB 2 " + tail;
}

// A minus sign negates wherever it stands, and other characters count by their distance from '0',
// so "1-2" gives -12 and "A" gives 65 - 48 = 17.
TEST(HeaderTable, LenientNumbers) {
    struct Case {
        const char* token;
        int32_t value;
    };
    for (const Case c :
         {Case{"-5", -5}, Case{"5-", -5}, Case{"12", 12}, Case{"1-2", -12}, Case{"", 0}, Case{"A", 17}}) {
        EXPECT_EQ(CmTextNumber(c.token), c.value) << c.token;
    }
}

// The number has to follow the slashes directly: the blank in "// 300" leaves the table at version
// 200, the same as no number at all.
TEST(HeaderTable, VersionFromTheCharacterAfterTheSlashes) {
    struct Case {
        const char* line;
        int32_t version;
    };
    for (const Case c :
         {Case{"//2 old table", 200}, Case{"//", 200}, Case{"// 300", 200}, Case{"//300 title", 300}}) {
        CmHeaderTable table;
        const std::string text = HeaderTableText(c.line, "", {"7 701 Mode1 Glossy 720 720 RGB 2 1"},
                                                 "Mode0 Mode1\r\n10 Glossy\r\nRGB\r\nRGB\r\n");
        ASSERT_TRUE(Parse(text, &table)) << c.line;
        EXPECT_EQ(table.version, c.version) << c.line;
        ASSERT_EQ(table.rows.size(), 1u);
        EXPECT_EQ(table.rows[0].htId, 701);
        EXPECT_EQ(table.rows[0].outBit, 1);
        EXPECT_EQ(table.rows[0].mode, 1);
        // Glossy is the first name after the 10 in this list, so it is 10 here and not 11 as with
        // kLists.
        EXPECT_EQ(table.rows[0].media, 10);
    }
    // Below version 300 the row has no OUT_BIT: a trailing number is simply skipped.
    CmHeaderTable table;
    ASSERT_TRUE(Parse(
        HeaderTableText("//2", "", {"7 0 Mode1 Glossy 720 720 RGB 2 2"}, "M\r\nP\r\nK\r\nK\r\n"), &table));
    // The row ends in 2, so a 1 here must be the default; the rows in the loop end in 1 and could
    // not show it.
    EXPECT_EQ(table.rows[0].outBit, 1);
    // An HT-ID of 0 in the text is stored as -1.
    EXPECT_EQ(table.rows[0].htId, -1);
}

TEST(HeaderTable, Version510RowLayoutAndSelection) {
    const std::string text = HeaderTableText("//510", kColumns510,
                                             {Row510(1500, "2 InkA x x x MicroA x x x x x 11 22"),
                                              Row510(2600, "2 InkB x x x MicroB x x x x x 33 44"),
                                              Row510(3700, "1 InkC x x x MicroC x x x x x 55 66")},
                                             kLists);
    CmHeaderTable table;
    ASSERT_TRUE(Parse(text, &table));
    ASSERT_EQ(table.rows.size(), 3u);
    const CmHeaderRow& row = table.rows[1];
    EXPECT_EQ(row.stageColumn, 5);
    EXPECT_EQ(row.cKvdId, 610);
    EXPECT_EQ(row.mKvdId, 611);
    // The layout with cKVD-ID and mKVD-ID has no plain KVD-ID column, so that field stays at -1.
    EXPECT_EQ(row.kvdId, -1);
    EXPECT_EQ(row.htId, -1);
    EXPECT_EQ(row.inkSet, "InkB");
    EXPECT_EQ(row.micro, "MicroB");
    EXPECT_EQ(row.colourValue, 33);
    EXPECT_EQ(row.grayValue, 44);
    EXPECT_EQ(row.media, 11);
    EXPECT_EQ(row.kind, 1);
    EXPECT_EQ(table.defaultKind, 1);

    // Rows 1500 and 2600 both match: the later one wins.
    const CmRowQuery query{1, 1, 11, 2, 720, 720, 2};
    const CmHeaderRow* selected = CmLutSelectRow(table, query);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->rowNumber, 2600);
    // With one output bit instead of two, the first two rows drop out and 3700 is left.
    EXPECT_EQ(CmLutSelectRow(table, CmRowQuery{1, 1, 11, 2, 720, 720, 1})->rowNumber, 3700);
    // Media 10 is Plain, while the three rows are all Glossy.
    EXPECT_EQ(CmLutSelectRow(table, CmRowQuery{1, 1, 10, 2, 720, 720, 2}), nullptr);
}

// The query agrees with the row in the fields it compares, so the number 0 alone rules the row
// out. This matters because a line holding just a comment also becomes a row numbered 0, as the
// next test shows.
TEST(HeaderTable, RowNumberedZeroNeverMatches) {
    CmHeaderTable table;
    ASSERT_TRUE(Parse(HeaderTableText("//300", "", {"0 701 Mode1 Glossy 720 720 RGB 2 1"}, kLists), &table));
    EXPECT_EQ(CmLutSelectRow(table, CmRowQuery{1, 1, 11, 2, 720, 720, 1}), nullptr);
}

TEST(HeaderTable, CommentsEndTheirLineWithoutLosingTheNext) {
    const std::string text =
        HeaderTableText("//300 @ version comment", "",
                        {"@ a whole-line comment", "11 701 Mode1 Glossy 720 720 RGB 2 1 @ note",
                         "12 702 Mode1 Glossy 720 720 RGB 2 1@note", "13 703 Mode1 Glossy 720 720 RGB 2 1"},
                        kLists);
    CmHeaderTable table;
    ASSERT_TRUE(Parse(text, &table));
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].rowNumber, 0);
    EXPECT_EQ(table.rows[1].htId, 701);
    // The mark needs no blank before it: "1@note" still reads as 1.
    EXPECT_EQ(table.rows[2].outBit, 1);
    EXPECT_EQ(table.rows[3].rowNumber, 13);
}

// The first number is a count that must equal the number of values after it. A count of 4 is
// refused even though four values follow.
TEST(HeaderTable, OffsetListFromVersion401) {
    CmHeaderTable table;
    ASSERT_TRUE(Parse(HeaderTableText("//401", "", {"5 701 Mode1 Glossy 720 720 RGB 2 1"},
                                      std::string(kLists) + "// offsets\r\n2 100 200\r\n"),
                      &table));
    EXPECT_EQ(table.offsets, (std::vector<int32_t>{100, 200}));
    for (const char* bad : {"4 1 2 3 4\r\n", "2 100\r\n", "1 100 200\r\n"}) {
        EXPECT_FALSE(Parse(HeaderTableText("//401", "", {}, std::string(kLists) + bad), &table)) << bad;
    }
}

// Refusal is all that gets checked, so a text should differ from a good one just in the point it
// is named for; otherwise it could pass for another reason.
TEST(HeaderTable, BrokenTablesAreRefused) {
    const std::string row = "5 701 Mode1 Glossy 720 720 RGB 2 1";
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string thirteen = "a b c d e f g h i j k l m\r\n10 Glossy\r\nRGB\r\nRGB\r\n";
    // The overlong line is padded with blanks, so its tokens stay short and the line length is
    // what fails. CAx is refused as the default kind although the list names it.
    const Case cases[] = {
        {"no version mark", "just text\r\n"},
        {"no end line", "x\r\n//300\r\ntitle\r\n" + row + "\r\n"},
        {"thirteen mode names", HeaderTableText("//300", "", {row}, thirteen)},
        {"mode name too long",
         HeaderTableText("//300", "", {row}, "ModeNameTooLong\r\n10 G\r\nRGB\r\nRGB\r\n")},
        {"default kind CA", HeaderTableText("//300", "", {row}, "M\r\n10 G\r\nCAx\r\nCAx\r\n")},
        {"default kind not listed", HeaderTableText("//301", "", {row}, "M\r\n10 G\r\nRGB\r\nCMYK\r\n")},
        {"token too long",
         HeaderTableText("//300", "", {"5 701 " + std::string(300, 'x') + " Glossy 720 720 RGB 2 1"},
                         kLists)},
        {"line too long", HeaderTableText("//300", "", {row + std::string(600, ' ') + "x"}, kLists)},
        {"ink_set not after OUT_BIT",
         HeaderTableText("//510", "A cKVD-ID mKVD-ID OUT_BIT x ink_set", {}, kLists)},
        {"KVD-ID below 510",
         HeaderTableText("//500", "A KVD-ID bKVD-ID OUT_BIT upper lower left right", {}, kLists)},
        {"mKVD-ID not after cKVD-ID", HeaderTableText("//510", "A cKVD-ID x mKVD-ID", {}, kLists)},
        {"upper not after OUT_BIT",
         HeaderTableText("//510", "A KVD_ID bKVD_ID OUT_BIT x upper lower left right", {}, kLists)},
        {"srcProf-ID below 520", HeaderTableText("//510", "A cKVD-ID mKVD-ID srcProf-ID", {}, kLists)},
        {"yosk group below 521",
         HeaderTableText("//520", "A cKVD-ID mKVD-ID yosk_dither yosk_extbl yosk_vinfo yosk_tmp HT-ID", {},
                         kLists)},
    };
    for (const Case& c : cases) {
        CmHeaderTable table;
        EXPECT_FALSE(Parse(c.text, &table)) << c.name;
    }
}

// The leading values count up with the columns, so a field read one place off shows at once:
// srcProf-ID is 4, ST is 5, KVD-ID is 6.
TEST(HeaderTable, Version521WithKvdLayoutAndYoskGroup) {
    const std::string columns =
        "ROW L1 L2 MX srcProf-ID ST KVD-ID bKVD-ID yosk_dither yosk_extbl yosk_vinfo yosk_tmp HT-ID MODE "
        "MEDIA HR VR "
        "KIND SUB OUT_BIT upper lower left right c0 c1 c2 c3 c4 c5 c6 c7 c8 COL GR";
    const std::string row =
        "4100 1 2 3 4 5 6 7 8 9 10 11 705 Mode2 Plain 1440 720 CMYK 0 2 21 22 23 24 a b c d e f g h i 1 2";
    CmHeaderTable table;
    ASSERT_TRUE(Parse(HeaderTableText("//521", columns, {row}, kLists), &table));
    const CmHeaderRow& r = table.rows.at(0);
    EXPECT_EQ(r.sourceProfile, 4);
    EXPECT_EQ(r.kvdId, 6);
    EXPECT_EQ(r.bKvdId, 7);
    EXPECT_EQ(r.yoskTmp, 11);
    EXPECT_EQ(r.htId, 705);
    EXPECT_EQ(r.right, 24);
    // The letter d stands where the version 510 columns have Micro, but this layout has no such
    // column and the field stays empty.
    EXPECT_EQ(r.micro, "");
    EXPECT_EQ(r.grayValue, 2);
    EXPECT_EQ(r.media, 10);
    EXPECT_EQ(r.kind, 2);
}

}  // namespace
