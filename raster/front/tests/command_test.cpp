// The argument list the job driver hands to the embedded rasterizer.

#include "command.h"

#include <gtest/gtest.h>

#include "front_test_support.h"
#include "result_codes.h"

namespace front_test {
namespace {

// Copies the arguments into strings so that lists compare by content. It stops at the first null
// as well as at argc(), because argc() also counts the two slots of the calibration pair when they
// are empty.
std::vector<std::string> Args(CCommand& command) {
    std::vector<std::string> args;
    for (int i = 0; i < command.argc() && command.argv()[i] != nullptr; ++i)
        args.emplace_back(command.argv()[i]);
    return args;
}

// Pins the complete list, with its order and the exact text of each value, so adding, moving or
// respelling a single argument fails here.
TEST(ArgumentBuilder, FullListForMedia15At720x720) {
    PRNFILE_INFO info = ValidJob("/in/chart.tif", "/out/Chart.prn");
    // The fields set here come back as text behind their keys in the expected list: topMargin 5
    // follows "top_margin", leftMargin 3 follows "left_margin", and the directory given to
    // MakeArgs follows "rc_dir".
    info.hResolution = 720;
    info.vResolution = 720;
    info.expand = 4;
    info.hConversion = 0;
    info.topMargin = 5;
    info.leftMargin = 3;
    info.biDirectional = 1;
    CCommand command;
    ASSERT_EQ(command.MakeArgs(&info, "/p/HalftoneA1/Resources"), kRasterOk);
    // The input path, 35 pairs of key and value and two slots for the calibration pair: 1 + 70 + 2
    // = 73.
    EXPECT_EQ(command.argc(), 73);
    // After the path at index 0, pair n, counted from 0, has its key at index 1 + 2n and its value
    // at 2 + 2n. "media" is pair 2, so "144" stands at index 6.
    const std::vector<std::string> expected = {"/in/chart.tif",
                                               "h_res",
                                               "720",
                                               "v_res",
                                               "720",
                                               "media",
                                               "144",
                                               "expand",
                                               "4",
                                               "o_type",
                                               "9",
                                               "output_bit_per_color",
                                               "2",
                                               "micro_dot",
                                               "size17",
                                               "h_conversion",
                                               "0",
                                               "top_margin",
                                               "5",
                                               "left_margin",
                                               "3",
                                               "rc_dir",
                                               "/p/HalftoneA1/Resources",
                                               "rc_fname",
                                               "Ves",
                                               "rc_ext",
                                               "bin",
                                               "bi_d",
                                               "1",
                                               "sv_mode",
                                               "233",
                                               "out",
                                               "/out/Chart.prn",
                                               "fast720",
                                               "0",
                                               "ht_type",
                                               "1",
                                               "bk_ink",
                                               "-",
                                               "input_cmyk",
                                               "0",
                                               "dbl_gamma",
                                               "normal",
                                               "cnv4n",
                                               "15263478",
                                               "f_module",
                                               "2",
                                               "vdotrate",
                                               "-",
                                               "sv_prt",
                                               "velm",
                                               "sv_type",
                                               "velm",
                                               "disp_tbl",
                                               "0",
                                               "count_dot_file_out",
                                               "0",
                                               "gamma",
                                               "180",
                                               "bright",
                                               "0",
                                               "cont",
                                               "0",
                                               "satu",
                                               "0",
                                               "r_st",
                                               "0",
                                               "g_st",
                                               "0",
                                               "b_st",
                                               "0"};
    // Equality also proves that the first 71 pointers are not null, since Args would otherwise
    // return a shorter list.
    EXPECT_EQ(Args(command), expected);
    // Indexes 71 and 72 are the unused calibration pair. Index 73 lies one past argc() and holds
    // the closing null, as in the argv of main.
    EXPECT_EQ(command.argv()[71], nullptr);
    EXPECT_EQ(command.argv()[72], nullptr);
    EXPECT_EQ(command.argv()[73], nullptr);
}

// Checks that media and resolution together choose the values. Media 38 is accepted at 2880x1440
// but refused at 1440x720, and media 15 is accepted at 720x720 but refused at 1440x1440, so
// neither the media nor the resolution decides alone.
TEST(ArgumentBuilder, MediaRowsAndRefusals) {
    struct Case {
        int media;
        int h;
        int v;
        int result;
        const char* mediaValue;
        const char* bits;
        const char* microDot;
        const char* svMode;
    };
    const Case cases[] = {
        {15, 720, 720, kRasterOk, "144", "2", "size17", "233"},
        {11, 2880, 1440, kRasterOk, "142", "1", "size18", "213"},
        {38, 2880, 1440, kRasterOk, "158", "1", "size18", "213"},
        {16, 1440, 720, kRasterOk, "107", "2", "size16", "233"},
        {38, 1440, 720, kRasterInvalid, "", "", "", ""},
        {15, 1440, 1440, kRasterInvalid, "", "", "", ""},
        {14, 1440, 720, kRasterInvalid, "", "", "", ""},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, for example "15 720x720".
        SCOPED_TRACE(std::to_string(c.media) + " " + std::to_string(c.h) + "x" + std::to_string(c.v));
        PRNFILE_INFO info = ValidJob("/in/chart.tif", "/out/Chart.prn");
        info.mediaId = c.media;
        info.hResolution = c.h;
        info.vResolution = c.v;
        // A new command for each row, so that no arguments of an earlier row can satisfy the
        // checks.
        CCommand command;
        // A wrong result ends the whole test, not just this row, so the rows after it are not run.
        ASSERT_EQ(command.MakeArgs(&info, "/r"), c.result);
        if (c.result != kRasterOk) {
            // A refused job must leave no first argument behind. The empty strings in the refused
            // rows are placeholders that are not compared.
            EXPECT_EQ(command.argv()[0], nullptr);
            continue;
        }
        // value(n) counts pairs from 0, as in the full list above: 2 is "media", 5
        // "output_bit_per_color", 6 "micro_dot" and 14 "sv_mode". The std::string on the right
        // makes this a comparison of text and not of pointers.
        EXPECT_EQ(command.value(2), std::string(c.mediaValue));
        EXPECT_EQ(command.value(5), std::string(c.bits));
        EXPECT_EQ(command.value(6), std::string(c.microDot));
        EXPECT_EQ(command.value(14), std::string(c.svMode));
    }

    PRNFILE_INFO info = ValidJob("/in/chart.tif", "/out/Chart.prn");
    // The next test has jobs from ValidJob accepted with only version, flags and calibPath
    // changed, so blackInk is what gets this one refused.
    info.blackInk = 2;
    EXPECT_EQ(CCommand().MakeArgs(&info, "/r"), kRasterInvalid);
    EXPECT_EQ(CCommand().MakeArgs(nullptr, "/r"), kRasterInvalid);
    EXPECT_EQ(CCommand().MakeArgs(&info, nullptr), kRasterInvalid);
    // Called directly with -1, SetValues answers kRasterInternal, which keeps this case distinct
    // from the kRasterInvalid that MakeArgs returns for an unusable job or a null argument.
    EXPECT_EQ(CCommand().SetValues(-1, &info, "/r"), kRasterInternal);
}

// The pair appears only when the version is at least 0x200 and one of the two calibration flags is
// set. The rows 0x200 and 0x1FF sit on either side of that limit. With both flags set the key is
// the one for kPrnFlagCalibFile, and kPrnFlagNozzlePattern alone adds no pair.
TEST(ArgumentBuilder, CalibrationPairFollowsTheFlagsFromVersion0x200) {
    struct Case {
        uint16_t version;
        uint32_t flags;
        const char* key;
    };
    const Case cases[] = {
        {0x200, kPrnFlagCalibFile, "cordavin_data"},
        {0x220, kPrnFlagPrinterData, "kvd_calib"},
        {0x220, kPrnFlagCalibFile | kPrnFlagPrinterData, "cordavin_data"},
        {0x1FF, kPrnFlagCalibFile, nullptr},
        {0x220, kPrnFlagNozzlePattern, nullptr},
    };
    for (const Case& c : cases) {
        // The version is printed in decimal, so 0x200 shows as 512. Three rows share 544, which is
        // 0x220, and the trace does not tell them apart.
        SCOPED_TRACE(c.version);
        PRNFILE_INFO info = ValidJob("/in/chart.tif", "/out/Chart.prn");
        info.version = c.version;
        info.flags = c.flags;
        // Each row gets a path, including those that expect no pair, so a missing pair must come
        // from the version or the flags and not from an empty path.
        std::strcpy(info.calibPath, "/data/dat00001.clb");
        CCommand command;
        ASSERT_EQ(command.MakeArgs(&info, "/r"), kRasterOk);
        // The count stays 73 with or without the pair, so code that walks the list has to watch
        // for null and cannot rely on argc() alone.
        EXPECT_EQ(command.argc(), 73);
        if (c.key == nullptr) {
            EXPECT_EQ(command.argv()[71], nullptr);
        } else {
            EXPECT_STREQ(command.argv()[71], c.key);
            EXPECT_STREQ(command.argv()[72], "/data/dat00001.clb");
        }
        // The closing null must still be there when the pair fills both slots before it.
        EXPECT_EQ(command.argv()[73], nullptr);
    }
}

// The returned pointer is what gets compared. The cases cover the minus sign, zero as one digit
// instead of an empty text, and lower-case letters above 9: 255 = 15 * 16 + 15 gives "ff".
TEST(ArgumentBuilder, LongToStr) {
    char buffer[1024];
    EXPECT_STREQ(LongToStr(-1440, buffer, 10), "-1440");
    EXPECT_STREQ(LongToStr(0, buffer, 10), "0");
    EXPECT_STREQ(LongToStr(255, buffer, 16), "ff");
}

}  // namespace
}  // namespace front_test
