/*
 * Checks how CmIcParseIcData turns the text of an ic_data block into an IcDataRecord and which
 * texts it refuses. A Block holds a valid text in replaceable pieces; a test swaps one or more of
 * them, joins them with Text() and hands the result to Parse(). The table-driven test compares the
 * returned status, while the other two also read the record's fields. The last test sends several
 * texts through one record, so its checks also depend on what an earlier parse left there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cm_ic_data.h"
#include "engine/status.h"

namespace {

// Each piece carries its own line ends, so a replacement may hold several lines or extra blank
// ones without any change to Text().
struct Block {
    std::string idRows = "<id_row=2>\n<id=0:10-20-30-40-50-60-70-80>\n<id=1:1-2-3-4-5-6-7-8>\n";
    std::string inkNum = "<ink_num=8>\n";
    std::string version = "<version=\"10_03\">\n";
    // The first entry, "1,2", names a pair of channels; the later entries name one channel, which
    // then serves as both first and second.
    std::string conversions = "<color_cnv=9:Pro8::1,2:2:3:4:5:6:7:8>\n";
    std::string modes = "720 720 single a 1 &\n";

    // Joins the pieces in a fixed order, with the mode lines last. The "zzzz" line puts text ahead
    // of the opening tag, so each parse also has to get past a leading line.
    std::string Text() const {
        return "zzzz\n<ic_data>\n" + version + inkNum + idRows + conversions +
               "<default_id_step=5>\n<default_id_lowest_value=20>\n<default_rank_lower_limmt=0>\n"
               "<default_rank_upper_limmt=40>\n<default_nc_range=2>\n<mode>\n" +
               modes + "</mode>\n</ic_data>\n";
    }
};

// Parses for selector 9. The record is passed through as it stands, so a caller that wants no
// leftovers must supply a fresh one.
int32_t Parse(const std::string& text, IcDataRecord* record, const char* inkSet = "Pro8", int32_t h = 720,
              int32_t v = 720) {
    // The size leaves out the string's terminating zero, so the parser has to stop by length.
    return CmIcParseIcData(record, {9, inkSet, h, v}, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(CmIcDataTest, AWholeBlockFillsTheRecord) {
    IcDataRecord r;
    ASSERT_EQ(Parse(Block{}.Text(), &r), kHtOk);
    EXPECT_EQ(r.versionFlag, 0);
    EXPECT_EQ(r.inkNum, 8);
    EXPECT_EQ(r.idRow, 2);
    EXPECT_EQ(r.idRows[0][7], 80);
    EXPECT_EQ(r.idRows[1][0], 1);
    EXPECT_EQ(r.conversionSelector, 9);
    EXPECT_STREQ(r.conversionName, "Pro8");
    EXPECT_EQ(r.firstChannels[0], 1);
    EXPECT_EQ(r.secondChannels[0], 2);
    EXPECT_EQ(r.firstChannels[1], 2);
    EXPECT_EQ(r.secondChannels[1], 2);
    // Eight entries fill indexes 0 to 7; index 8 is the first one past them and must read as
    // unset.
    EXPECT_EQ(r.firstChannels[8], kIcNone);
    EXPECT_EQ(r.defaultIdStep, 5);
    EXPECT_EQ(r.defaultRankUpperLimit, 40);
    EXPECT_EQ(r.defaultNcRange, 2);
    EXPECT_EQ(r.mode.mode, kIcSingle);
    EXPECT_EQ(r.mode.hRes, 720);
    EXPECT_EQ(r.mode.code1, 'a');
    EXPECT_EQ(r.mode.row1, 1);
}

// Each case changes a valid block and checks the status alone. The change is a plain function
// pointer, so its lambda can capture nothing and must spell out its text.
TEST(CmIcDataTest, BlockCases) {
    struct Case {
        const char* what;
        void (*change)(Block&);
        int32_t status;
        // Cases that leave this out parse for "Pro8"; an empty name is given where a line must be
        // accepted whatever name it carries.
        const char* inkSet = "Pro8";
    };
    const std::string eight = "1:2:3:4:5:6:7:8>\n";
    // Malformed text matters just where the parser has to read it. A bad conversion line passes if
    // its selector or name differs, or if an accepted line came before it, and a bad mode word
    // passes if the resolution differs. A first mode token that is a letter fails even when the
    // second resolution would not match.
    const Case cases[] = {
        {"another version", [](Block& b) { b.version = "<version=\"10_04\">\n"; }, kHtBadData},
        {"a character after the version", [](Block& b) { b.version = "<version=\"10_03\">x\n"; }, kHtBadData},
        {"ink_num 20",
         [](Block& b) {
             // Twenty inks need twenty conversion entries, and the id rows are dropped because the
             // default ones hold eight values each.
             b.inkNum = "<ink_num=20>\n";
             b.idRows = "<id_row=0>\n";
             b.conversions = "<color_cnv=9::1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20>\n";
         },
         kHtOk},
        {"ink_num 21", [](Block& b) { b.inkNum = "<ink_num=21>\n"; }, kHtBadData},
        {"id_row 3",
         [](Block& b) {
             b.idRows = "<id_row=3>\n<id=0:1-2-3-4-5-6-7-8>\n<id=1:1-2-3-4-5-6-7-8>\n<id=2:1-2-3-4-5-6-7-8>\n";
         },
         kHtOk},
        {"id_row 4", [](Block& b) { b.idRows = "<id_row=4>\n"; }, kHtBadData},
        {"id_row 0, conversion next", [](Block& b) { b.idRows = "<id_row=0>\n"; }, kHtOk},
        {"index 1 first", [](Block& b) { b.idRows = "<id_row=1>\n<id=1:1-2-3-4-5-6-7-8>\n"; }, kHtBadData},
        {"an empty piece", [](Block& b) { b.idRows = "<id_row=1>\n<id=0:1-2-3-4-5-6-7--8>\n"; }, kHtOk},
        {"seven values", [](Block& b) { b.idRows = "<id_row=1>\n<id=0:1-2-3-4-5-6-7>\n"; }, kHtBadData},
        {"second matching line malformed",
         [](Block& b) { b.conversions += "<color_cnv=9:Pro8::bad>\n"; }, kHtOk},
        {"other selector malformed first",
         [](Block& b) { b.conversions = "<color_cnv=3:9bad::x>\n" + b.conversions; }, kHtOk},
        {"other name skipped after the name",
         [](Block& b) { b.conversions = "<color_cnv=9:Other::bad>\n" + b.conversions; }, kHtOk},
        {"nameless line", [](Block& b) { b.conversions = "<color_cnv=9::1:2:3:4:5:6:7:8>\n"; }, kHtOk},
        {"empty ink-set name matches a named line", [](Block& b) { b.conversions = "<color_cnv=9:Other::1:2:3:4:5:6:7:8>\n"; },
         kHtOk, ""},
        {"no accepted line", [](Block& b) { b.conversions = "<color_cnv=9:Other::1:2:3:4:5:6:7:8>\n"; }, kHtBadData},
        {"name starting with a digit", [](Block& b) { b.conversions = "<color_cnv=9:8x::1:2:3:4:5:6:7:8>\n"; },
         kHtBadData},
        {"name of 20 characters",
         [](Block& b) { b.conversions = "<color_cnv=9:Abcdefghijabcdefghij::1:2:3:4:5:6:7:8>\n"; }, kHtBadData,
         ""},
        {"entry 21", [](Block& b) { b.conversions = "<color_cnv=9::21:2:3:4:5:6:7:8>\n"; }, kHtBadData},
        {"seven entries", [](Block& b) { b.conversions = "<color_cnv=9::1:2:3:4:5:6:7>\n"; }, kHtBadData},
        {"single then dual for any", [](Block& b) { b.modes = "720 720 single a 1 &\n* * dual a 1 m 2 n 1 &\n"; },
         kHtOk},
        {"other resolution, bad word", [](Block& b) { b.modes = "360 720 nonsense\n720 * kvdrate n 2 10 20 70 &\n"; },
         kHtOk},
        {"first token a letter", [](Block& b) { b.modes = "x 720 single a 1 &\n"; }, kHtBadData},
        {"first token a letter, other resolution", [](Block& b) { b.modes = "x 360 single a 1 &\n"; },
         kHtBadData},
        {"token after &", [](Block& b) { b.modes = "720 720 single a 1 & x\n"; }, kHtBadData},
        {"code letter b", [](Block& b) { b.modes = "720 720 single b 1 &\n"; }, kHtBadData},
        {"no & yet", [](Block& b) { b.modes = "720 720 single abc\n"; }, kHtOk},
        {"no mode line matches", [](Block& b) { b.modes = "360 360 single a 1 &\n"; }, kHtBadData},
        {"tabs, spaces and blank lines",
         [](Block& b) {
             // Mixes tabs, repeated spaces, blank lines and a carriage return, none of which may
             // change how the tokens are split.
             b.modes = "\t720 \t  720\tsingle   a 1  &  \n\n\r\n   \n";
             b.inkNum = "\n\n<ink_num=8>\r\n";
         },
         kHtOk},
        {"a line over 127 characters", [](Block& b) { b.modes = std::string(130, '*') + " 720 single a 1 &\n"; },
         kHtBadData},
        {"text ends early", [](Block& b) { b.modes = std::string("720 720 single a 1 &\n") + '\0'; }, kHtBadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new block and a new record for each case keep one change from leaking into the next.
        Block block;
        c.change(block);
        IcDataRecord r;
        EXPECT_EQ(Parse(block.Text(), &r, c.inkSet), c.status);
    }
}

// One record serves all the parses here, so a field that a parse fails to write would still show
// the previous value.
TEST(CmIcDataTest, WhatTheCasesLeaveInTheRecord) {
    IcDataRecord r;
    Block version;
    version.version = "<version=\"10_04\">\n";
    EXPECT_EQ(Parse(version.Text(), &r), kHtBadData);
    // The flag is set even though the parse is refused, so a caller can tell a version mismatch
    // from other bad data.
    EXPECT_EQ(r.versionFlag, 1);

    Block pieces;
    // The empty piece between the two dashes is skipped and not counted: 10, 20, 3, 4, 5, 6, 7, 8
    // still make eight values, and 20 lands in index 1.
    pieces.idRows = "<id_row=1>\n<id=0:10--20-3-4-5-6-7-8>\n";
    ASSERT_EQ(Parse(pieces.Text(), &r), kHtOk);
    EXPECT_EQ(r.idRows[0][0], 10);
    EXPECT_EQ(r.idRows[0][1], 20);

    Block single;
    single.conversions = "<color_cnv=9::3:2:3:4:5:6:7:8>\n";
    ASSERT_EQ(Parse(single.Text(), &r), kHtOk);
    EXPECT_EQ(r.firstChannels[0], 3);
    EXPECT_EQ(r.secondChannels[0], 3);
    // The previous parse stored "Pro8", so an empty name shows that a nameless line clears the old
    // one.
    EXPECT_STREQ(r.conversionName, "");

    Block first;
    // Both lines match, and the first one wins: channel 0 is 1, not the 8 of the second line.
    first.conversions = "<color_cnv=9:Pro8::1:2:3:4:5:6:7:8>\n<color_cnv=9:Pro8::8:7:6:5:4:3:2:1>\n";
    // The wildcard line also wins by coming first, although the next line names 720 exactly. A
    // star is stored as kIcNone, not as the resolution asked for.
    first.modes = "* * dual a 1 m 2 n 1 &\n720 720 single a 1 &\n";
    ASSERT_EQ(Parse(first.Text(), &r), kHtOk);
    EXPECT_EQ(r.firstChannels[0], 1);
    EXPECT_EQ(r.mode.mode, kIcDual);
    EXPECT_EQ(r.mode.hRes, kIcNone);
    EXPECT_EQ(r.mode.code2, 'm');
    EXPECT_EQ(r.mode.row3, 1);

    Block abc;
    // The code is taken from the first letter of the token, so "abc" gives 'a' and the numbers
    // after it are read as usual.
    abc.modes = "720 720 kvdrate abc 2 10 20 70 &\n";
    ASSERT_EQ(Parse(abc.Text(), &r), kHtOk);
    EXPECT_EQ(r.mode.code1, 'a');
    EXPECT_EQ(r.mode.rates[2], 70);
}

}  // namespace
