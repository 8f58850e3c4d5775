// The embedded rasterizer's driver over stand-in stages: input names, parameter
// sources, page geometry, the choice of the output and the driver results.

#include "qhr_main.h"

#include <gtest/gtest.h>

#include <string>

#include "command.h"
#include "front_test_support.h"

namespace front_test {
namespace {

class QhrDriverTest : public ::testing::Test {
protected:
    // Runs qhr_main over the words (stderr captured into printed_).
    int Run(std::vector<std::string> words) {
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::testing::internal::CaptureStderr();
        const int result = qhr_main(static_cast<int>(words.size()), argv.data());
        printed_ = ::testing::internal::GetCapturedStderr();
        return result;
    }

    StandInScript script_;
    StandInStages stages_{script_};
    std::string printed_;
};

TEST_F(QhrDriverTest, JobArgumentListRunsThroughEveryStage) {
    ScratchFolder folder;
    // The words come from CCommand here instead of a hand-written list, so this test ties the job
    // record to the driver's keywords. It calls qhr_main directly because MakeArgs already
    // supplies argc and argv.
    PRNFILE_INFO info = ValidJob(folder / "chart.tif", folder / "Chart.prn");
    info.flags = kPrnFlagCalibFile;
    std::strcpy(info.calibPath, "/data/dat00001.clb");
    CCommand command;
    ASSERT_EQ(command.MakeArgs(&info, "/p/HalftoneA1/Resources"), 0);
    ::testing::internal::CaptureStderr();
    const int result = qhr_main(command.argc(), command.argv());
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, kQhrOk) << printed;

    const ParaSetCL& para = script_.seenPara;
    EXPECT_EQ(para.inputKind, kInputTiff);
    EXPECT_EQ(para.inputNames, std::vector<std::string>{(folder / "chart.tif").string()});
    EXPECT_EQ(para.svMode, 233);
    EXPECT_EQ(para.microDot, 116);
    EXPECT_EQ(para.rcDir, "/p/HalftoneA1/Resources/");
    EXPECT_EQ(para.rcFname, "Ves");
    EXPECT_EQ(para.rcExt, "bin");
    EXPECT_EQ(para.expandX, 4);
    EXPECT_EQ(para.calibData1, "/data/dat00001.clb");
    EXPECT_EQ(para.channelOrderLength, 8);
    EXPECT_EQ(para.gamma, 180);
    EXPECT_EQ(script_.seenPage.hRes, 1440);
    EXPECT_EQ(script_.seenPage.outputType, 9);
    EXPECT_EQ(script_.seenPage.outputBits, 2);
    EXPECT_EQ(script_.seenPage.hConversion, 1);
    EXPECT_EQ(script_.seenPage.lineWidth, 128);  // 64 pixels, conversion 1
    // 128 dots of 2 bits are 256 bits, or 32 bytes.
    EXPECT_EQ(para.lineBytes, 32);
    EXPECT_EQ(para.outputLines, 10);
    EXPECT_EQ(script_.outputKind, QhrOutputKind::kInterleave);
    EXPECT_EQ(script_.outputName, (folder / "Chart.prn").string());
    EXPECT_EQ(script_.intents, std::vector<int>{0});  // intent2 stays -1: one colour table
    // After a good run the stages are finished once, memory is ended once and no output stays
    // open.
    EXPECT_EQ(script_.finishCalls, 1);
    EXPECT_EQ(script_.memoryTerms, 1);
    EXPECT_EQ(script_.openOutputs, 0);
}

TEST_F(QhrDriverTest, InputNames) {
    // For a refused list, kind and names are fillers: the loop leaves the case before comparing
    // them.
    struct Case {
        std::vector<std::string> words;
        int result;
        int kind;
        size_t names;
    };
    // A pattern name needs exactly two numbers after it, giving 3 input names, so one number or
    // three are refused. Five plain numbers form a constant input without any file. Suffixes are
    // matched without regard to case, as a.TIFF shows.
    const Case cases[] = {
        {{"a.TIFF", "out", "null"}, kQhrOk, kInputTiff, 1},
        {{"p.pat", "16", "8", "out", "null"}, kQhrOk, kInputPattern, 3},
        {{"p.pat", "16", "out", "null"}, kQhrSetupFailed, -1, 0},
        {{"p.pat", "16", "8", "4"}, kQhrSetupFailed, -1, 0},
        {{"10", "20", "30", "64", "8", "out", "null"}, kQhrOk, kInputConstant, 5},
        // Two numbers are no input names: the keyword reader starts on them.
        {{"64", "8", "out", "null"}, kQhrSetupFailed, -1, 0},
        {{"a.tif", "b.tif"}, kQhrSetupFailed, -1, 0},
        {{}, kQhrSetupFailed, -1, 0},
    };
    for (const Case& c : cases) {
        // The empty list has no words[0], so it needs its own trace text.
        SCOPED_TRACE(c.words.empty() ? "none" : c.words[0] + " " + std::to_string(c.words.size()));
        script_ = StandInScript{};
        EXPECT_EQ(Run(c.words), c.result) << printed_;
        // Memory is ended once even when the list is refused before any stage could run.
        EXPECT_EQ(script_.memoryTerms, 1);
        if (c.result != kQhrOk) {
            // A list that starts with two numbers gets as far as the keyword reader and fails on
            // '64'; the other refusals print the usage text.
            const bool keywordError = printed_.find("parameter error '64'") != std::string::npos;
            EXPECT_TRUE(keywordError || printed_.find("Usage 1: qhr <image.tif>") != std::string::npos)
                << printed_;
            continue;
        }
        EXPECT_EQ(script_.seenPara.inputKind, c.kind);
        EXPECT_EQ(script_.seenPara.inputNames.size(), c.names);
    }
}

TEST_F(QhrDriverTest, ArgumentListWinsOverTheParameterFile) {
    ScratchFolder folder;
    WriteFile(folder / "p.txt", "sv_mode 5\nmicro_dot 7\nbi_d on\n");
    // sv_mode stands in both places and the argument's 233 replaces the file's 5. micro_dot and
    // bi_d stand only in the file, so their values there remain in force.
    ASSERT_EQ(Run({"a.tif", "def", (folder / "p.txt").string(), "sv_mode", "233", "out", "null"}), kQhrOk)
        << printed_;
    EXPECT_EQ(script_.seenPara.svMode, 233);
    EXPECT_EQ(script_.seenPara.microDot, 7);
    EXPECT_EQ(script_.seenPara.biD, 1);

    // Both def and parafile name a parameter file; one that does not exist fails the setup.
    EXPECT_EQ(Run({"a.tif", "parafile", (folder / "none.txt").string()}), kQhrSetupFailed);
    EXPECT_EQ(Run({"a.tif", "bi_d", "maybe"}), kQhrSetupFailed);
    EXPECT_NE(printed_.find("command line parameter error"), std::string::npos);
}

TEST_F(QhrDriverTest, PageGeometry) {
    struct Case {
        std::vector<std::string> extra;
        int width;
        int lines;
        std::function<void(const StandInScript&)> check;
    };
    // Conversion -1 halves a direction and 1 doubles it: 64 pixels become 32 dots, which at one
    // bit each fill 4 bytes, and 10 lines become 20. With o_type 0 the length is kept in bits
    // instead, 64 plus the offset 3 making 67, and lineBytes stays 0. A page of 12000 dots at 720
    // dpi is about 423 mm wide, more than A4, so its left margin is 0 and not negative.
    const Case cases[] = {
        {{"h_conv", "-1", "o_type", "1"},
         64,
         10,
         [](const StandInScript& s) {
             EXPECT_EQ(s.seenPage.lineWidth, 32);
             EXPECT_EQ(s.seenPara.lineBytes, 4);
         }},
        {{"o_type", "0", "out_bit_ofs", "3"},
         64,
         10,
         [](const StandInScript& s) {
             EXPECT_EQ(s.seenPara.lineBytes, 0);
             EXPECT_EQ(s.seenPara.lineBits, 67);
         }},
        {{"v_conv", "1"}, 64, 10, [](const StandInScript& s) { EXPECT_EQ(s.seenPara.outputLines, 20); }},
        {{"bk_ink", "25"}, 64, 10, [](const StandInScript& s) { EXPECT_EQ(s.seenColor.blackPercent, 25); }},
        {{"bk_ink", "0"}, 64, 10, [](const StandInScript& s) { EXPECT_EQ(s.seenColor.blackPercent, 0); }},
        // Centring on A4: 4000 dots at 720 dpi take 141 mm, leaving 32 mm each side.
        {{"left", "a4xc"}, 4000, 10, [](const StandInScript& s) { EXPECT_EQ(s.seenPara.leftMargin, 32); }},
        {{"left", "a4xc"}, 12000, 10, [](const StandInScript& s) { EXPECT_EQ(s.seenPara.leftMargin, 0); }},
        // 4000 lines at 720 dpi: x = 141 mm, e = 68, top = 60.
        {{"top", "a4yc"}, 64, 4000, [](const StandInScript& s) { EXPECT_EQ(s.seenPara.topMargin, 60); }},
        // 10000 lines: x = 352.5 mm, longer than A4.
        {{"top", "a4yc"}, 64, 10000, [](const StandInScript& s) { EXPECT_EQ(s.seenPara.topMargin, 0); }},
        // 7500 lines: x = 264.375 mm, e = 6, below the 8 mm edge.
        {{"top", "a4yc"}, 64, 7500, [](const StandInScript& s) { EXPECT_EQ(s.seenPara.topMargin, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra[0] + " " + c.extra[1]);
        script_ = StandInScript{};
        script_.width = c.width;
        script_.lines = c.lines;
        std::vector<std::string> words = {"a.tif", "out", "null"};
        // The extra words go last, after the input name and the null output that all cases share.
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(Run(words), kQhrOk) << printed_;
        c.check(script_);
    }
}

TEST_F(QhrDriverTest, SetupRefusals) {
    EXPECT_EQ(Run({"a.tif", "o_type", "12"}), kQhrSetupFailed);
    EXPECT_NE(printed_.find("Output Type Error !! output_type == 12"), std::string::npos);
    // Two bits per colour are accepted only with count_dot_mode 1.
    EXPECT_EQ(Run({"a.tif", "output_bit", "2", "count_dot_mode", "2"}), kQhrSetupFailed);
    EXPECT_NE(printed_.find("Error!! output_per_color == 2 count_dot_mode != 1"), std::string::npos);
    // script_ is not renewed between the two runs, so 2 means one memory end for each refusal.
    EXPECT_EQ(script_.memoryTerms, 2);
}

TEST_F(QhrDriverTest, OutputChosenByName) {
    // made tells whether the setup accepts the name; if not, the fields after it are not compared.
    // passedName is the name as the output receives it, which can differ from the word given.
    struct Case {
        std::string name;
        std::vector<std::string> extra;
        bool made;
        QhrOutputKind kind;
        std::string passedName;
        int bits;
        int dots;
    };
    // The suffix picks the family, and for TIFF names %d or %D picks the variant. A plain .tif
    // takes one bit only, while %d leads to different outputs for 4 and 2 bits. %D is passed on as
    // %d; its 4-bit line of 64 pixels holds 256 bits and goes out as 128 dots of 2 bits. The s:
    // prefix selects the simple spool and is removed from the name.
    const Case cases[] = {
        {"dump.TIF", {}, true, QhrOutputKind::kTiff, "dump.TIF", 1, 64},
        {"dump.tif", {"output_bit", "2"}, false, {}, "", 0, 0},
        {"c%d.tif", {"output_bit", "4"}, true, QhrOutputKind::kDot6Tiff, "c%d.tif", 4, 64},
        {"c%d.tif", {"output_bit", "2"}, true, QhrOutputKind::kMcTiff, "c%d.tif", 2, 64},
        {"c%D.tiff", {"output_bit", "4"}, true, QhrOutputKind::kTiff2b, "c%d.tiff", 2, 128},
        {"c%D.tiff", {"output_bit", "3"}, false, {}, "", 0, 0},
        {"c%D.tiff", {"svt_tiff_cnv", "1,5"}, false, {}, "", 0, 0},
        {"c%D.tiff", {"svt_tiff_cnv", "1,4"}, true, QhrOutputKind::kTiff2b, "c%d.tiff", 1, 64},
        {"null", {}, true, QhrOutputKind::kNull, "null", 1, 64},
        {"raw.H2O", {}, true, QhrOutputKind::kHalftone, "raw.H2O", 1, 64},
        {"s:plain.prn", {}, true, QhrOutputKind::kSimpleSpool, "plain.prn", 1, 64},
        {"/out/Chart.prn", {}, true, QhrOutputKind::kInterleave, "/out/Chart.prn", 1, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_ = StandInScript{};
        std::vector<std::string> words = {"a.tif", "out", c.name, "o_type", "1"};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        // The interleave case swaps the table's path for one in a scratch folder, which has to
        // exist until Run returns. The name is then compared with words[2], and the remaining
        // fields of the case are not read.
        if (c.kind == QhrOutputKind::kInterleave) {
            ScratchFolder folder;
            words[2] = (folder / "Chart.prn").string();
            ASSERT_EQ(Run(words), kQhrOk) << printed_;
            EXPECT_EQ(script_.outputName, words[2]);
            continue;
        }
        ASSERT_EQ(Run(words), c.made ? kQhrOk : kQhrSetupFailed) << printed_;
        if (!c.made) continue;
        EXPECT_EQ(script_.outputKind, c.kind);
        EXPECT_EQ(script_.outputName, c.passedName);
        EXPECT_EQ(script_.outputBits, c.bits);
        EXPECT_EQ(script_.dotsPerLine, c.dots);
    }
}

TEST_F(QhrDriverTest, ColourSetupAndDiagnostics) {
    ASSERT_EQ(
        Run({"a.tif", "out", "null", "intent", "3", "intent2", "0", "disp_tbl", "2", "ht_ht_type_x", "6"}),
        kQhrOk);
    // Giving intent2, even as 0, adds a second colour table, so the setup runs for tables 0 and 1.
    EXPECT_EQ(script_.intents, (std::vector<int>{3, 0}));
    EXPECT_EQ(script_.setupTables, (std::vector<int>{0, 1}));
    EXPECT_EQ(script_.dumpLutCalls, 1);
    EXPECT_TRUE(script_.dumpLutWrite);
    EXPECT_EQ(script_.htTypeX, 6);

    script_ = StandInScript{};
    // f_module 0 bypasses the colour module setup, and there an intent2 of 0 does not add a second
    // table. disp_tbl 3 selects the binary dump, where 2 selected the other one.
    ASSERT_EQ(Run({"a.tif", "out", "null", "f_module", "0", "intent2", "0", "disp_tbl", "3"}), kQhrOk);
    EXPECT_EQ(script_.setupCmCalls, 0);
    EXPECT_EQ(script_.setupTables, std::vector<int>{0});  // intent2 must be above 0 for the grid
    EXPECT_EQ(script_.dumpLutBinaryCalls, 1);

    script_ = StandInScript{};
    // A colour setup failure is reported as kQhrResource whatever code the stage gave, here 4, and
    // the release still takes place.
    script_.setupCmResult = 4;
    EXPECT_EQ(Run({"a.tif", "out", "null"}), kQhrResource);
    EXPECT_EQ(script_.finishCalls, 1);
    EXPECT_EQ(script_.openOutputs, 0);
}

TEST_F(QhrDriverTest, RunResultsAndReleaseStatus) {
    // The script function plants one fault in a fresh StandInScript, and result is what qhr_main
    // must return for it.
    struct Case {
        const char* name;
        std::function<void(StandInScript&)> script;
        int result;
    };
    // The release status 515 is returned only if the run itself succeeded; with a run result of 2
    // it is dropped. A thrown negative int such as -6 becomes kQhrWriteFailed, and an exception of
    // another type becomes kQhrUnexpected, so neither leaves qhr_main.
    const Case cases[] = {
        {"run 255", [](StandInScript& s) { s.runResult = kQhrNoColourSetup; }, kQhrNoColourSetup},
        {"release status when the run succeeded", [](StandInScript& s) { s.finishResult = 515; }, 515},
        {"run result wins over the release status",
         [](StandInScript& s) {
             s.runResult = 2;
             s.finishResult = 515;
         },
         2},
        {"negative throw",
         [](StandInScript& s) {
             s.runThrowsInt = true;
             s.thrownInt = -6;
         },
         kQhrWriteFailed},
        {"other exception", [](StandInScript& s) { s.runThrowsOther = true; }, kQhrUnexpected},
        {"line buffer", [](StandInScript& s) { s.allocFails = true; }, kQhrRunFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_ = StandInScript{};
        c.script(script_);
        EXPECT_EQ(Run({"a.tif", "out", "null"}), c.result);
        // Cleanup must not depend on how the run ended, so these two counts are the same for a
        // returned error, an exception and a failed buffer.
        EXPECT_EQ(script_.memoryTerms, 1);
        EXPECT_EQ(script_.openOutputs, 0);
    }
}

}  // namespace
}  // namespace front_test
