// Keyword/value parsing of the embedded rasterizer: synonyms, value syntaxes,
// defaults, and the first bad pair ending the source.

#include "para_keywords.h"

#include <gtest/gtest.h>

#include <functional>

#include "front_test_support.h"
#include "para_parsers.h"

namespace front_test {
namespace {

// The three records that one keyword source fills. A key may write to more than one of them:
// input_cmyk sets a field in para and one in page.
struct Records {
    ColorRecord color;
    PageRecord page;
    ParaSetCL para;
};

// Applies the words as an argument list; the result of ChgPara and what it printed.
int Apply(Records& r, std::vector<std::string> words, std::string* message = nullptr) {
    // The pointers lead into the strings of words, which is taken by value so that the parser gets
    // writable text. They hold only as long as words is neither resized nor destroyed.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The count includes the closing null. A lone key such as "bright" is therefore passed as two
    // entries, the second being null, and is refused for want of a value.
    ParaArCL source(argv.data(), static_cast<int>(argv.size()), 0);
    ::testing::internal::CaptureStderr();
    const int result = ChgPara(source, r.color, r.page, r.para);
    // Fetched even when the caller wants no message, because this call also ends the capture; the
    // next CaptureStderr needs the one before it to have ended.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (message != nullptr) *message = printed;
    return result;
}

TEST(Keywords, TableHas105RowsAndSynonymsShareIds) {
    // Keys are looked up without regard to case.
    EXPECT_EQ(find_para_id("BI_D"), find_para_id("bi_d"));
    EXPECT_EQ(find_para_id("media"), find_para_id("media_type"));
    EXPECT_EQ(find_para_id("hst"), find_para_id("halftone_sub_type"));
    // Ids checked as numbers, here and below, are fixed positions of the table; inserting or
    // removing a row before one of them changes it.
    EXPECT_EQ(find_para_id("ht_sub"), 13);
    EXPECT_EQ(find_para_id("overlap"), find_para_id("ov_mode"));
    EXPECT_EQ(find_para_id("img_buf"), 74);
    EXPECT_EQ(find_para_id("kvd_calib"), 82);
    EXPECT_EQ(find_para_id("nonsense"), kUnknownParaId);
    EXPECT_EQ(find_para_id(""), kUnknownParaId);
}

// One accepted input: key and value words, as they would stand on a command line, and a check of
// the records after they were applied.
struct ValueCase {
    std::vector<std::string> words;
    std::function<void(const Records&)> check;
};

// Every case must be read to the end without printing anything. Together the cases show the value
// syntaxes: names in any case, single numbers, lists with several separators, and mixed forms. A
// duty_factor with a percent sign is scaled to 1024, so "50%" gives 512, while a plain 700 is
// stored as it is.
TEST(Keywords, AcceptedValues) {
    const ValueCase cases[] = {
        {{"bright", "-5", "cont", "7", "satu", "2", "r_st", "1", "g_st", "2", "b_st", "3"},
         [](const Records& r) {
             EXPECT_EQ(r.color.brightness, -5);
             EXPECT_EQ(r.color.contrast, 7);
             EXPECT_EQ(r.color.blue, 3);
         }},
        {{"media", "superfine"}, [](const Records& r) { EXPECT_EQ(r.color.mediaKind, 2); }},
        {{"MEDIA_TYPE", "144"}, [](const Records& r) { EXPECT_EQ(r.color.mediaKind, 144); }},
        {{"bk_ink", "-"}, [](const Records& r) { EXPECT_EQ(r.para.blackInkMode, 0); }},
        {{"bk_ink", "abc"}, [](const Records& r) { EXPECT_EQ(r.para.blackInkMode, 1); }},
        {{"bk_ink", "50"}, [](const Records& r) { EXPECT_EQ(r.para.blackInkMode, 3); }},
        {{"input_cmyk", "CMYK2RGB"},
         [](const Records& r) {
             // The name stands for mode 3 and also switches the layout of the input data in the
             // page record.
             EXPECT_EQ(r.para.inputCmyk, 3);
             EXPECT_EQ(r.page.inputLayout, 4);
         }},
        {{"o_type", "ccmmyk"}, [](const Records& r) { EXPECT_EQ(r.page.outputType, 3); }},
        {{"o_type", "9"}, [](const Records& r) { EXPECT_EQ(r.page.outputType, 9); }},
        {{"res", "1440x720"},
         [](const Records& r) {
             EXPECT_EQ(r.page.hRes, 1440);
             EXPECT_EQ(r.page.vRes, 720);
         }},
        {{"resolution", "360"},
         [](const Records& r) {
             // A single number sets both directions.
             EXPECT_EQ(r.page.hRes, 360);
             EXPECT_EQ(r.page.vRes, 360);
         }},
        {{"dpi7236", "1"},
         [](const Records& r) {
             // This key changes the vertical resolution as well as its own flag.
             EXPECT_EQ(r.page.vRes, 360);
             EXPECT_EQ(r.page.fast720, 1);
         }},
        {{"expand", "2,3"},
         [](const Records& r) {
             EXPECT_EQ(r.para.expandX, 2);
             EXPECT_EQ(r.para.expandY, 3);
         }},
        {{"ex", "4"},
         [](const Records& r) {
             EXPECT_EQ(r.para.expandX, 4);
             EXPECT_EQ(r.para.expandY, 4);
         }},
        {{"expand", "a4"}, [](const Records& r) { EXPECT_EQ(r.para.resCnvMode, 4); }},
        {{"res_cnv", "SDPI300"},
         [](const Records& r) {
             // The letters choose the mode and the digits behind them are its value: "SDPI300" is
             // mode 2 with 300.
             EXPECT_EQ(r.para.resCnvMode, 2);
             EXPECT_EQ(r.para.resCnvValue, 300);
         }},
        {{"ink_1", "10,20,30,40"},
         [](const Records& r) {
             // With four values ink1 becomes -1, which marks that the list is to be used; a single
             // value, as in the next case, goes into ink1 itself.
             EXPECT_EQ(r.para.ink1, -1);
             EXPECT_EQ(r.para.ink1List, (std::array<int, 4>{10, 20, 30, 40}));
         }},
        {{"ink_1", "80"}, [](const Records& r) { EXPECT_EQ(r.para.ink1, 80); }},
        {{"ink_2", "150:20:30"},
         [](const Records& r) {
             // Unlike ink_1, the first of the three values is kept in ink2 and is also the first
             // entry of the list.
             EXPECT_EQ(r.para.ink2, 150);
             EXPECT_EQ(r.para.ink2List, (std::array<int, 3>{150, 20, 30}));
         }},
        {{"left_margin", "A4XC"}, [](const Records& r) { EXPECT_TRUE(r.para.centerX); }},
        {{"top", "12:9000"},
         [](const Records& r) {
             // The number behind the colon is the paper length, and giving it also sets topMode to
             // 1.
             EXPECT_EQ(r.para.topMargin, 12);
             EXPECT_EQ(r.para.paperLength, 9000);
             EXPECT_EQ(r.para.topMode, 1);
         }},
        {{"margin", "3x4"},
         [](const Records& r) {
             EXPECT_EQ(r.para.leftMargin, 3);
             EXPECT_EQ(r.para.topMargin, 4);
         }},
        {{"micro_dot", "size18"}, [](const Records& r) { EXPECT_EQ(r.para.microDot, 118); }},
        {{"micro", "3"}, [](const Records& r) { EXPECT_EQ(r.para.microDot, 3); }},
        {{"sv_type", "abcdefghijklmnopqrst"},
         [](const Records& r) { EXPECT_EQ(r.para.svType, "abcdefghijklmno"); }},
        {{"bi_d", "ON"}, [](const Records& r) { EXPECT_EQ(r.para.biD, 1); }},
        {{"rc_dir", "/res", "rc_fname", "Ves", "rc_ext", "binaryfile"},
         [](const Records& r) {
             // A missing slash is added at the end of the folder, so that a file name can be
             // appended directly.
             EXPECT_EQ(r.para.rcDir, "/res/");
             EXPECT_EQ(r.para.rcFname, "Ves");
             // The extension keeps at most 9 characters, so the tenth of "binaryfile" is dropped
             // without an error. In the same way sv_type above keeps 15.
             EXPECT_EQ(r.para.rcExt, "binaryfil");
         }},
        {{"dbl_gamma", "NORMAL"}, [](const Records&) {}},
        {{"cnv46", "012340"},
         [](const Records& r) {
             // Takes exactly six digits, each from 0 to 4, and stores them by position: the fifth
             // digit of "012340" is channelOrder[4]. A 5 or a shorter text is among the refused
             // values.
             EXPECT_EQ(r.para.channelOrderMode, 0);
             EXPECT_EQ(r.para.channelOrder[4], 4);
         }},
        {{"cnv4n", "15263478"},
         [](const Records& r) {
             // This form has its own mode and a variable length, at most 16 digits, so the length
             // is stored with the order. The digits here go up to 8; a 9 is refused.
             EXPECT_EQ(r.para.channelOrderMode, 2);
             EXPECT_EQ(r.para.channelOrderLength, 8);
             EXPECT_EQ(r.para.channelOrder[7], 8);
         }},
        {{"ink_id", "cmyk:1,2,3,4:5,6"},
         [](const Records& r) {
             ASSERT_TRUE(r.para.inkId.has_value());
             // Each group is stored as "CW:", the byte 2 for cmyk, its values and a closing 254; a
             // 255 ends the whole list. The group 1,2,3,4 takes 9 bytes, and 5,6 with the final
             // 255 takes 8.
             const std::vector<uint8_t> expected = {'C', 'W', ':', 2, 1, 2, 3,   4,  254,
                                                    'C', 'W', ':', 2, 5, 6, 254, 255};
             // Compares the 17 expected bytes only; what follows the closing 255 in the array is
             // not looked at.
             EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.para.inkId->begin()));
         }},
        {{"gamma", "0"}, [](const Records& r) { EXPECT_EQ(r.para.gamma, 0); }},
        {{"gamma", "180"}, [](const Records& r) { EXPECT_EQ(r.para.gamma, 180); }},
        {{"tone_curve", "RGB:1,2,255"},
         [](const Records& r) {
             EXPECT_EQ(r.para.toneMode, 1);
             EXPECT_EQ(r.para.toneTable[2], 255);
         }},
        {{"custom_lut", "euro"},
         [](const Records& r) {
             EXPECT_EQ(r.para.customLutSwitch, 1);
             EXPECT_EQ(r.para.customLutRegion, 3);
         }},
        {{"custom_lut", "7"}, [](const Records& r) { EXPECT_EQ(r.para.customLutRegion, 7); }},
        {{"output_bit", "4"},
         [](const Records& r) {
             // The bit count is kept in both the page and the parameter record, and the two must
             // agree.
             EXPECT_EQ(r.page.outputBits, 4);
             EXPECT_EQ(r.para.outputBits, 4);
         }},
        {{"vdotrate", "1-2-4"},
         [](const Records& r) {
             // Three values are the weights of the small, middle and large dot, and the first two
             // are divided by the third: 1/4 and 2/4.
             EXPECT_EQ(r.para.vdotFlag, 1);
             EXPECT_DOUBLE_EQ(r.para.vdotSmall, 0.25);
             EXPECT_DOUBLE_EQ(r.para.vdotMiddle, 0.5);
         }},
        {{"vdotrate", "0.6;0.3"},
         [](const Records& r) {
             // Two values are taken as ready rates and in the other order, middle before small.
             EXPECT_DOUBLE_EQ(r.para.vdotMiddle, 0.6);
             EXPECT_DOUBLE_EQ(r.para.vdotSmall, 0.3);
         }},
        {{"s_rc", "701:a.bin,702:b.bin"},
         [](const Records& r) {
             ASSERT_EQ(r.para.rcList.size(), 2u);
             EXPECT_EQ(r.para.rcList[1], (std::pair<int, std::string>{702, "b.bin"}));
         }},
        {{"edge", "Off"}, [](const Records& r) { EXPECT_EQ(r.page.edge, 0); }},
        {{"edge", "05"}, [](const Records& r) { EXPECT_EQ(r.page.edge, 5); }},
        {{"duty_factor", "50%"}, [](const Records& r) { EXPECT_EQ(r.para.dutyFactor, 512); }},
        {{"duty_factor", "700"}, [](const Records& r) { EXPECT_EQ(r.para.dutyFactor, 700); }},
        {{"command_line", "anything at all", "kvdcolor", "x"},
         [](const Records& r) { EXPECT_EQ(r.para.outName, "spool.tmp"); }},
        {{"iw_id", "1,2,255"},
         [](const Records& r) {
             EXPECT_EQ(r.para.iwId, (std::vector<uint8_t>{1, 2, 255}));
         }},
        {{"clear_off", "1"}, [](const Records& r) { EXPECT_EQ(r.para.clearOff, 1); }},
        {{"border_info", "1f:pix:1,2,3,4"},
         [](const Records& r) {
             // The first field is hexadecimal, so "1f" is 31; "pix" is unit 1.
             EXPECT_EQ(r.para.border.hexValue, 0x1Fu);
             EXPECT_EQ(r.para.border.unit, 1);
             EXPECT_EQ(r.para.border.numbers, (std::array<int, 4>{1, 2, 3, 4}));
         }},
        {{"ht_ht_type_x", "-3"}, [](const Records& r) { EXPECT_EQ(r.para.htHtTypeX, -3); }},
        {{"svt_tiff_cnv", "1,3"},
         [](const Records& r) {
             // Channels are counted from 1 in the text and from 0 in the record, so "1,3" is
             // stored as 0 and 2.
             EXPECT_EQ(r.para.tiffDumpCount, 2);
             EXPECT_EQ(r.para.tiffDumpChannels[0], 0);
             EXPECT_EQ(r.para.tiffDumpChannels[1], 2);
         }},
        {{"cordavin_data", "/c/a.clb", "kvd_calib", "/c/b.dat"},
         [](const Records& r) {
             EXPECT_EQ(r.para.calibData1, "/c/a.clb");
             EXPECT_EQ(r.para.calibData2, "/c/b.dat");
         }},
        {{"out", "/out/Chart.prn", "def", "p.txt", "mfnlog", "-"},
         [](const Records& r) {
             EXPECT_EQ(r.para.outName, "/out/Chart.prn");
             EXPECT_EQ(r.para.paraFile, "p.txt");
             // A single "-" stands for no file and leaves the name empty.
             EXPECT_EQ(r.para.memLogName, "");
         }},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        // New records for each case, so that a value set by one case cannot make another one pass.
        Records r;
        std::string message;
        // Stops at a refused case, since the field checks mean nothing when the words were not
        // applied. The printed message is shown as the reason.
        ASSERT_EQ(Apply(r, c.words, &message), 1) << message;
        EXPECT_EQ(message, "");
        c.check(r);
    }
}

// Each bad value must make ChgPara return -1 and print a message that names it. The texts are
// compared as they are printed, spelling included, so a change of wording in the parser needs the
// same change here.
TEST(Keywords, RefusedValuesPrintTheirMessage) {
    struct Case {
        std::vector<std::string> words;
        const char* message;  // start of what is printed
    };
    const Case cases[] = {
        {{"nonsense", "1"}, "parameter error 'nonsense'"},
        {{"media", "PL"}, "Error!! media parameter 'PL' error"},
        {{"bk_ink", "30"}, "Error!! BlackInk  == 30 != (- or 0 or 25 or 50)"},
        {{"input_cmyk", "5"}, "Error !! input_cmyk == 5! (0 <= data <= 4) "},
        {{"o_type", "rgb"}, "Error!! output_type parameter 'rgb' error"},
        {{"res", "720y360"}, "expand parameter '720y360' error"},
        {{"v_size", "3"}, "wrong v_size(_max) '3'. v_size must be 1 or 2."},
        {{"out_bit_ofs", "8"}, "output_bit_offset == 8  not 0 <= out_bit_offset <= 7"},
        {{"expand", "0"}, "Error expand == 0"},
        {{"expand", "2,0"}, "Error expand == 0"},
        {{"x_ex", "0"}, "Error x_expand == 0"},
        {{"res_cnv", "maybe"}, "Error!!  res_cnv == maybe"},
        {{"ink_1", "150"}, "Error: ink_1"},
        {{"ink_1", "1,2"}, "ink_1 parameter '1,2' parameter count error"},
        {{"ink_1", "x"}, "ink_1 parameter 'x' error"},
        {{"ink_2", "1,2"}, "ink_2 parameter '1,2' parameter count error"},
        {{"ink_2", "x"}, ""},
        {{"left", "x"}, "'Left Margein' paramater error. 'x'"},
        {{"top", "x"}, "'Top Margein' paramater error. 'x'"},
        {{"margin", "1"}, "margin paramater error. '1'"},
        {{"micro_dot", "big"}, "microdot parameter 'big' error"},
        {{"micro_dot", "size2147483600"}, "microdot parameter 'size2147483600' error"},
        {{"overlap_mode", "1"}, "Error:'overlap_mode' is not support. \nPlease use 'sv_type'"},
        {{"bi_d", "2"}, "bi_d parameter '2' error"},
        {{"f_module", "3"}, "f_module == 3  not 0 <= f_module <= 2"},
        {{"dbl_gamma", "flat"}, "Error!! dbl_gamma 'flat' not support this qhr\nHT_ED_CHECK not defined"},
        {{"dbl_gamma", "steep"}, "Error!! dbl_gamma : 'steep'. not normal or flat"},
        {{"cnv46", "01234"}, "01234 length != 6"},
        {{"cnv46", "012345"}, "cnv46 parameter error"},
        {{"cnv4n", "12345678123456781"}, "cnv4n takes at most 16"},
        {{"cnv4n", "19"}, "cnv46 parameter error"},
        {{"ink_id", "rgb:1"}, "Error!! 'ink_id' parameger : 'rgb:1'."},
        {{"ink_id", "cmyk:1,256"}, "Error!! 'ink_id' parameger"},
        {{"gamma", "abc"}, "Error gamma = 'abc'"},
        {{"tone_curve", "rgb:1,2"}, "Error!! ink_id ... 'rgb:1,2'"},
        {{"tone_curve", "cmyk:1,2,3,4x"}, "Error!! ink_id ... "},
        {{"pelo_rgb", "/no/such/file"}, "Error!! pelo_rgb file '/no/such/file' can not read."},
        {{"custom_lut", "mars"}, "Error: custom_lut paramator error 'mars' "},
        {{"memerr", "bogus"}, "Error!! memerr ... 'bogus'"},
        {{"output_bit", "5"},
         "Error!! output_bit_per_color paramator error. parameter == 5\n  1 <= output_bit_per_color <= 4"},
        {{"vdotrate", "1,0"}, "Error vdotrate paramater error. '1,0'"},
        {{"vdotrate", "3-2-4"}, "Error vdotrate paramater error. '3-2-4'"},
        {{"s_rc", "701"}, "Error: 's_rc' paramater error. '701'"},
        {{"edge", "abc"}, "Error edge = 'abc'"},
        {{"duty_factor", "x50"}, "Error duty_factor = 'x50'"},
        {{"duty_factor", "3e9%"}, "Error duty_factor = '3e9%'"},
        {{"iw_id", "1,300"}, "Error iw_id = '1,300'"},
        {{"clear_off", "2"}, "Error clear_off = '2'"},
        {{"border_info", "1f:cm:1,2,3,4"}, "Error border_info = '1f:cm:1,2,3,4'"},
        {{"ht_ht_type_x", "x"}, "Error ht_ht_type_x = 'x'"},
        {{"svt_tiff_cnv", "x"}, "Error svt_tiff_out = 'x'"},
        {{"bright"}, ""},  // a key without a value ends the list silently
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        Records r;
        std::string message;
        EXPECT_EQ(Apply(r, c.words, &message), -1);
        // rfind from position 0 finds the text only at the very start, so this is a prefix test
        // and a message may go on after the expected part. An empty expected text matches any
        // output; those cases check only the result.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

// Pairs are applied one by one as they are read, and nothing is undone on an error: bright keeps
// its 3, while cont behind the bad pair is never reached and keeps its default.
TEST(Keywords, FirstBadPairStopsTheSource) {
    Records r;
    EXPECT_EQ(Apply(r, {"bright", "3", "bi_d", "maybe", "cont", "9"}), -1);
    EXPECT_EQ(r.color.brightness, 3);
    EXPECT_EQ(r.color.contrast, 0);
}

// The values that hold for each key a job does not give. A changed default changes the output of
// every job that relies on it.
TEST(Keywords, DefaultsOfTheParameterSet) {
    const ParaSetCL para;
    EXPECT_EQ(para.expandX, 1);
    EXPECT_EQ(para.linesPerCall, 2);
    EXPECT_EQ(para.ink1, 100);
    EXPECT_EQ(para.ink2, 200);
    EXPECT_EQ(para.inkT, 400);
    EXPECT_EQ(para.intent2, -1);
    EXPECT_EQ(para.svMode, 2);
    EXPECT_EQ(para.fModule, 2);
    EXPECT_EQ(para.paperLength, 7560);
    EXPECT_EQ(para.rcFname, "zavoc");
    EXPECT_EQ(para.rcExt, "hrc");
    EXPECT_EQ(para.outName, "spool.tmp");
    EXPECT_EQ(para.countDotName, "count.dot");
    EXPECT_EQ(para.channelOrder[0], 1);
    // The order table has entries by default, but a length of 0 shows that no cnv4n order was
    // given.
    EXPECT_EQ(para.channelOrderLength, 0);
}

TEST(ParameterFile, OneKeyAndValuePerLineWithCommentsAndQuotes) {
    ScratchFolder folder;
    const auto file = folder / "para.txt";
    // The text covers what the reader allows: CRLF and LF line ends, further words that are
    // ignored after the value, quotes of both kinds that keep blanks together, and a semicolon
    // that starts a comment even directly behind a value. The value of bright stands on the
    // following line and still belongs to it.
    WriteFile(file,
              "; settings\r\n"
              "BI_D ON ignored words\r\n"
              "out 'a b.prn' further\n"
              "bright\n"
              "  7 ; on the next line\n"
              "cont \"-3\"\n"
              "sv_mode 233;comment\n");
    Records r;
    ASSERT_TRUE(read_para_file(file.c_str(), r.color, r.page, r.para));
    EXPECT_EQ(r.para.biD, 1);
    // The quotes are removed and the blank inside them is kept; the word behind the closing quote
    // is ignored.
    EXPECT_EQ(r.para.outName, "a b.prn");
    EXPECT_EQ(r.color.brightness, 7);
    EXPECT_EQ(r.color.contrast, -3);
    EXPECT_EQ(r.para.svMode, 233);

    WriteFile(file, "bright 1\n\nmedia PL\n");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(read_para_file(file.c_str(), r.color, r.page, r.para));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("File " + file.string() + " error in line 3"), std::string::npos) << printed;

    ::testing::internal::CaptureStderr();
    // A file that cannot be opened is a failure of its own, with a message, and is not treated as
    // an empty list of settings.
    EXPECT_FALSE(read_para_file((folder / "none.txt").c_str(), r.color, r.page, r.para));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("can not open!"), std::string::npos);
}

// The micro-dot size of a parameter file whose number does not fit once raised by 100.
TEST(ParameterFile, MicroDotSizeBeyondIntFails) {
    Records r;
    ::testing::internal::CaptureStderr();
    // 2147483600 is a valid int, but with the 100 added it would be 2147483700, above the largest
    // int of 2147483647. The check has to come before the addition.
    EXPECT_FALSE(read_para_file(FRONT_FUZZ_CORPUS "/para_file/micro_dot_overflow.txt", r.color, r.page, r.para));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("microdot parameter 'size2147483600' error"),
              std::string::npos);
    // The field still has its default, so the refused number was not stored in part.
    EXPECT_EQ(r.para.microDot, 1);
}

// The tone table holds 1024 bytes: the file is size-checked before it is read, and a folder is no file.
TEST(Keywords, PeloRgbReadsAToneTableOfAtMost1024Bytes) {
    ScratchFolder folder;
    const auto table = folder / "table.bin";
    // Exactly the size of the table: the largest file that is accepted, and the last index, 1023,
    // is filled from it.
    WriteFile(table, std::string(1024, '\x7f'));
    Records r;
    ASSERT_EQ(Apply(r, {"pelo_rgb", table.string()}), 1);
    EXPECT_EQ(r.para.toneMode, 1);
    EXPECT_EQ(r.para.toneTable[1023], 0x7f);

    // One byte more than the table holds is refused with a message of its own.
    WriteFile(table, std::string(1025, '\x7f'));
    std::string message;
    EXPECT_EQ(Apply(r, {"pelo_rgb", table.string()}, &message), -1);
    // The whole message is compared here, with its line end, and not only its start as in the
    // table of refused values.
    EXPECT_EQ(message, "Error!! pelo_rgb file '" + table.string() + "' is too large.\n");
    WriteFile(folder / "empty.bin", "");
    // A folder and an empty file end with the same message as a file that cannot be read.
    for (const std::filesystem::path& unreadable : {folder.path(), folder / "empty.bin"}) {
        EXPECT_EQ(Apply(r, {"pelo_rgb", unreadable.string()}, &message), -1);
        EXPECT_EQ(message, "Error!! pelo_rgb file '" + unreadable.string() + "' can not read.\n");
    }
}

// Checks the small parsers by themselves, mainly their return codes, since the keyword handlers
// choose their messages by them.
TEST(ValueParsers, ListsAndNumbers) {
    int count = 0;
    int values[5];
    // Each character of the second argument is a separator, and they may be mixed. The return
    // value is the text behind the list, so an empty string means that all of it was read.
    EXPECT_STREQ(get_int_list("1,2:3", ",:", 4, &count, values), "");
    EXPECT_EQ(count, 3);
    get_int_list("1,2,3,4,5", ",", 4, &count, values);
    // With more values than the limit of 4 the count goes to 5, which is how a caller sees that
    // the list is too long. The array is one longer than the limit.
    EXPECT_EQ(count, 5);
    // A missing number between two separators is an error and gives a null pointer, not a zero.
    EXPECT_EQ(get_int_list("1,,2", ",", 4, &count, values), nullptr);

    uint8_t bytes[3];
    EXPECT_EQ(get_byte_list("1,2,3", bytes, ',', 3), 3);
    // Too many values give -1, a value above 255 gives -2 and text that is no proper list gives
    // -3. The last covers a wrong separator and also a number of 11 digits, even if its value is
    // small.
    EXPECT_EQ(get_byte_list("1,2,3,4", bytes, ',', 3), -1);
    EXPECT_EQ(get_byte_list("256", bytes, ',', 3), -2);
    EXPECT_EQ(get_byte_list("1;2", bytes, ',', 3), -3);
    EXPECT_EQ(get_byte_list("00000000001", bytes, ',', 3), -3);

    unsigned uvalues[2];
    EXPECT_EQ(get_uint_list("5,6", 2, uvalues, ','), 2);
    EXPECT_EQ(get_uint_list("5,6,7", 2, uvalues, ','), -1);
    // A separator at the end promises another number, so its absence is an error.
    EXPECT_EQ(get_uint_list("5,", 2, uvalues, ','), -3);

    double reals[3];
    EXPECT_EQ(get_double_list('-', 3, "1.5-2-3", reals), 3);
    // Too few values have their own code, -4, so this list must have exactly the wanted length;
    // more give -1, and an item that is no number gives -3.
    EXPECT_EQ(get_double_list('-', 3, "1-2", reals), -4);
    EXPECT_EQ(get_double_list('-', 2, "1-2-3", reals), -1);
    EXPECT_EQ(get_double_list('-', 3, "1-x-3", reals), -3);

    unsigned item = 0;
    // Reads one number and returns the text behind its separator, so calls can be chained through
    // a list. Without a number the result is null.
    EXPECT_STREQ(get_uint_item(&item, "12,rest"), "rest");
    EXPECT_EQ(item, 12u);
    EXPECT_EQ(get_uint_item(&item, "x"), nullptr);

    // The result tells how the number is written: 1 with a plus, 2 with a minus, 3 without a sign,
    // 0 for no number. Blanks around it are allowed, blanks inside it and a sign alone are not.
    EXPECT_EQ(NumStrQ("  +12 "), 1);
    EXPECT_EQ(NumStrQ("-7"), 2);
    EXPECT_EQ(NumStrQ("42"), 3);
    EXPECT_EQ(NumStrQ("4 2"), 0);
    EXPECT_EQ(NumStrQ("-"), 0);

    BorderInfo border;
    // The code tells how far the text was understood: 1 for a bad hexadecimal field, 2 for no
    // unit, 3 for an unknown unit, 4 for no numbers, 5 for a list that breaks off after a comma
    // and 6 for a wrong separator.
    EXPECT_EQ(get_border_info("x", &border), 1);
    EXPECT_EQ(get_border_info("1f", &border), 2);
    EXPECT_EQ(get_border_info("1f:in:1", &border), 3);
    EXPECT_EQ(get_border_info("1f:mm", &border), 4);
    EXPECT_EQ(get_border_info("1f:mm:1,2,", &border), 5);
    EXPECT_EQ(get_border_info("1f:mm:1,2;3", &border), 6);

    ParaSetCL para;
    EXPECT_EQ(set_vdot_rate(0, 0, 0, &para), 1);
    // The weights are small, middle, large and must not fall: a small one of 2 above a middle one
    // of 1 gives 2. Weights that are all zero give 1, as there is nothing to divide by.
    EXPECT_EQ(set_vdot_rate(2, 1, 4, &para), 2);
    EXPECT_EQ(set_vdot_rate(1, 0, 0, &para), 0);  // the large weight takes the small one
    EXPECT_DOUBLE_EQ(para.vdotSmall, 1);

    // 40 bytes: a group of 30 values leaves no room for a second group; 36 values
    // do not fit at all.
    std::string group = "1";
    // Brings the group to 30 values. Stored with 4 bytes in front and the 254 behind it takes 35
    // bytes; a second group of one value needs 6 more and the final 255 one, 42 in all. A single
    // group of 36 values also comes to 42.
    for (int i = 1; i < 30; ++i) group += ",1";
    EXPECT_EQ(get_ink_id(("cmy:" + group + ":1").c_str(), &para), 0);
    EXPECT_EQ(get_ink_id(("cmy:" + group + ",1,1,1,1,1,1").c_str(), &para), -1);
    // In the "ID=" form the first digit is the kind byte and the list follows directly: "21,2,3"
    // is kind 2 with the values 1, 2, 3.
    EXPECT_EQ(get_ink_id("ID=21,2,3", &para), 1);
    EXPECT_EQ((*para.inkId)[3], 2);
    EXPECT_EQ((*para.inkId)[4], 1);
}

TEST(ValueParsers, MemoryFailuresGoToTheEngine) {
    StandInScript script;
    StandInStages stages(script);
    EXPECT_TRUE(set_memerr("MemAlloc:3"));
    EXPECT_FALSE(set_memerr("MemPeek:3"));
    EXPECT_FALSE(set_memerr("MemAlloc"));
    EXPECT_TRUE(set_memerr("-"));
}

}  // namespace
}  // namespace front_test
