// The driver over the plug-in's own input pipeline and outputs.

#include "pipeline_stages.h"

#include <gtest/gtest.h>

#include "front_test_support.h"
#include "qhr_main.h"
#include "tiff_test_support.h"

namespace front_test {
namespace {

// Runs the driver with the real input pipeline on small TIFF charts, and also drives PipelineInput
// directly. RunQhr takes its words by value, so the argv pointers refer to writable strings that
// stay alive during the call; the closing null pointer is not counted in argc. The driver tests
// then tell failures apart by result code and by the captured stderr text.
int RunQhr(std::vector<std::string> words, std::string* printed) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int result = qhr_main(static_cast<int>(words.size()), argv.data());
    *printed = ::testing::internal::GetCapturedStderr();
    return result;
}

TEST(PipelineStagesTest, JobRunsThroughInputUpToTheHalftoneWrapper) {
    ScratchFolder folder;
    const std::string chart = (folder / "chart.tif").string();
    WriteTiff(chart, {64, 8, PHOTOMETRIC_MINISBLACK, 8, 1});
    std::string printed;
    // A grey chart for an eight-colour output is taken; the front end's own stages carry no
    // halftone wrapper (the plug-in installs it), so the run stops there.
    EXPECT_EQ(RunQhr({chart, "o_type", "9", "out", "null"}, &printed), kQhrRunFailed);
    EXPECT_NE(printed.find("halftone wrapper"), std::string::npos) << printed;

    // Three CIELAB samples are refused by the photometric tag, already during setup, whereas the
    // grey chart got as far as the run.
    WriteTiff(chart, {64, 8, PHOTOMETRIC_CIELAB, 8, 3});
    EXPECT_EQ(RunQhr({chart, "o_type", "9", "out", "null"}, &printed), kQhrSetupFailed);
    EXPECT_NE(printed.find("tag 0x106 data error"), std::string::npos) << printed;

    // The CIELAB chart is still on disk and both refusals return kQhrSetupFailed, so the message
    // is what identifies the output type as the cause.
    EXPECT_EQ(RunQhr({chart, "o_type", "12", "out", "null"}, &printed), kQhrSetupFailed);
    EXPECT_NE(printed.find("Output Type Error !! output_type == 12"), std::string::npos) << printed;
}

TEST(PipelineStagesTest, InputReportsItsGeometry) {
    ScratchFolder folder;
    const std::string chart = (folder / "chart.tif").string();
    WriteTiff(chart, {10, 3});
    ParaSetCL para;
    para.inputKind = kInputTiff;
    para.inputNames = {chart};
    // Doubling both directions turns 10 x 3 pixels into 20 pixels on 6 lines.
    para.expandX = para.expandY = 2;
    PageRecord page;
    page.outputType = 9;
    page.hRes = page.vRes = 720;
    ColorRecord color;
    PipelineInput input;
    ASSERT_TRUE(input.MakeSource(para, page));
    ASSERT_EQ(input.MakeChain(para, page, color), 0);
    EXPECT_EQ(page.inputLayout, 1);
    EXPECT_EQ(input.PixelsPerLine(), 20);
    EXPECT_EQ(input.OutputLineCount(), 6);
    ASSERT_TRUE(input.AllocBuffer());
    ASSERT_NE(input.Chain(), nullptr);
    EXPECT_TRUE(input.Chain()->HasLine());
}

}  // namespace
}  // namespace front_test
