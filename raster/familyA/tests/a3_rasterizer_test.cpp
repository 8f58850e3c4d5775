// The rasterizer pieces of HalftoneA3 and HalftoneA4: the paper-path keywords, the page format written
// before the first line, and the CUSVCL output over a recording usv library.

#include <gtest/gtest.h>

#include "a3_rasterizer.h"
#include "cusvcl.h"
#include "framing_bytes.h"
#include "front_test_support.h"
#include "para_keywords.h"
#include "para_words.h"
#include "recording_usv.h"

namespace front_test {
namespace {

using namespace std::string_literals;

// Both tables agree up to cntdt2out; p_path and extension_param then take ids 46 and 47, which
// moves out from 46 in the base table to 48 here. An id therefore means something only together
// with the KeywordSet it was looked up in. Both spellings of p_path share one id, and a word in
// neither place gives 85, one past kvd_calib.
TEST(PaperPathKeywords, OneTableWithTwoInsertedRows) {
    struct Case {
        const char* word;
        int id;
    };
    for (const Case& c : {Case{"cntdt2out", 45}, Case{"p_path", 46}, Case{"P_PATH", 46}, Case{"extension_param", 47},
                          Case{"out", 48}, Case{"rc_dir", 52}, Case{"kvd_calib", 84}, Case{"nonsense", 85},
                          Case{"bright", 0}}) {
        EXPECT_EQ(find_para_id(c.word, KeywordSet::kPaperPath), c.id) << c.word;
    }
    EXPECT_EQ(find_para_id("p_path", KeywordSet::kBase), kUnknownParaId);
    EXPECT_EQ(find_para_id("out", KeywordSet::kBase), 46);
}

// A refused value can fail in two ways. "4" and "0" are numbers outside 1 to 3 and get the range
// message, while "+2" and "-2" already fail as text. extension_param takes a minus sign, since -1
// is a valid value, but no plus sign.
TEST(PaperPathKeywords, ValuesAndMessages) {
    struct Case {
        const char* word;
        const char* value;
        bool accepted;
        const char* message;
    };
    const Case cases[] = {
        {"P_PATH", "3", true, ""},
        {"p_path", "4", false, "PaperPath(4) is not ASF, HAND, ROLL\n"},
        {"p_path", "0", false, "PaperPath(0) is not ASF, HAND, ROLL\n"},
        {"p_path", "+2", false, "+2 PaperPath is not Numeric\n"},
        {"p_path", "-2", false, "-2 PaperPath is not Numeric\n"},
        {"extension_param", "-1", true, ""},
        {"extension_param", "+1", false, "+1 ExtensionParam is not Numeric\n"},
        {"extension_param", "x", false, "x ExtensionParam is not Numeric\n"},
        {"out", "a.prn", true, ""},
        {"p_path_x", "1", false, "parameter error 'p_path_x'\n"},
    };
    for (const Case& c : cases) {
        ParaSetCL para;
        para.keywords = KeywordSet::kPaperPath;
        ColorRecord color;
        PageRecord page;
        // The casts only satisfy the char** parameter; the words are still string literals, so
        // code that wrote into them would have undefined behaviour.
        std::vector<char*> argv = {const_cast<char*>(c.word), const_cast<char*>(c.value), nullptr};
        ParaArCL words(argv.data(), 2, 0);
        // Capturing starts just before the call and ends just after it, so the whole of stderr is
        // compared. An empty message in the table thus also checks that an accepted value prints
        // nothing.
        testing::internal::CaptureStderr();
        const int result = ChgPara(words, color, page, para);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.word << " " << c.value;
        EXPECT_EQ(result, c.accepted ? 1 : -1) << c.word << " " << c.value;
    }
    // A fresh parameter set, so the three values checked below can only come from this call. One
    // ChgPara call has to work through all three pairs and still return 1.
    ParaSetCL para;
    para.keywords = KeywordSet::kPaperPath;
    ColorRecord color;
    PageRecord page;
    char* argv[] = {const_cast<char*>("p_path"), const_cast<char*>("3"), const_cast<char*>("extension_param"),
                    const_cast<char*>("-1"), const_cast<char*>("out"), const_cast<char*>("x.prn")};
    ParaArCL words(argv, 6, 0);
    ASSERT_EQ(ChgPara(words, color, page, para), 1);
    EXPECT_EQ(para.paperPath, 3);
    EXPECT_EQ(para.extensionParam, -1);
    EXPECT_EQ(para.outName, "x.prn");
}

// Runs WritePaperFormat alone and compares the bytes it leaves in the print file, with no raster
// lines behind them.
class PaperFormatTest : public ::testing::Test {
protected:
    std::string Format(int vRes, int paperPath, int32_t extension, int lines, int* result) {
        // Each test calls Format several times on one path. Without the removal, a refused format
        // could return the bytes of the call before it.
        std::filesystem::remove(file_);
        PageRecord page;
        page.vRes = vRes;
        page.lineWidth = 1000;
        ParaSetCL para;
        para.outName = file_.string();
        para.paperPath = paperPath;
        para.extensionParam = extension;
        para.outputLines = lines;
        BoundPrintFile out(file_);
        *result = WritePaperFormat(page, para);
        // Only a successful format is committed. After a refusal nothing is put at the path, which
        // is why the caller expects an empty string.
        if (*result == 0) {
            EXPECT_EQ(out.Commit(), 0);
        }
        return ReadFile(file_);
    }
    // Builds three records: page length, top and bottom, then width and length, where 1000 is the
    // line width set in Format. The s suffix is needed because the length fields hold zero bytes,
    // at which a plain C string would end. A negative top goes out in two's complement, so -716
    // becomes 0xFFFFFD34.
    static std::string Expected(uint32_t length, int32_t top) {
        return "\x1B(C\x04\0"s + U32(length) + "\x1B(c\x08\0"s + U32(uint32_t(top)) + U32(length) + "\x1B(S\x08\0"s +
               U32(1000) + U32(length);
    }
    ScratchFolder folder_;
    std::filesystem::path file_ = folder_ / "Chart.prn";
};

TEST_F(PaperFormatTest, PageLengthAndTopByPaperPath) {
    int result = -1;
    // At 720 dpi the margin is 84 lines: the length is 5000 + 84 = 5084 and the top is 84 - 800 =
    // -716.
    EXPECT_EQ(Format(720, 1, 0, 5000, &result), Expected(5084, -716));
    EXPECT_EQ(result, 0);
    // The low extension bit adds 91 lines to the length, 5000 + 84 + 91 = 5175, and leaves the top
    // alone.
    EXPECT_EQ(Format(720, 2, 1, 5000, &result), Expected(5175, -716));
    // Margin, extension and top offset all double with the resolution: 84 becomes 168, 91 becomes
    // 182 and 800 becomes 1600.
    EXPECT_EQ(Format(1440, 1, 1, 5000, &result), Expected(5000 + 168 + 182, 168 - 1600));
    EXPECT_EQ(Format(360, 3, 1, 700, &result), Expected(742, 0));  // roll: whatever the extension bit
    EXPECT_EQ(Format(360, 3, 0, 700, &result), Expected(742, 0));
    // The margin scales down to 84 * 300 / 720 = 35 lines. Roll paper accepts 300 dpi, while path
    // 1 below refuses it.
    EXPECT_EQ(Format(300, 3, 0, 700, &result), Expected(35 + 700, 0));

    EXPECT_EQ(Format(300, 1, 0, 700, &result), "");  // no margin entry
    EXPECT_EQ(result, 1);
    PageRecord page;
    page.vRes = 720;
    ParaSetCL para;
    para.outName = (folder_ / "missing" / "Chart.prn").string();
    // The folder does not exist and no BoundPrintFile is set up, so the call ends with 5, distinct
    // from the 1 of a refused resolution.
    EXPECT_EQ(WritePaperFormat(page, para), 5);
}

// The parameter set of a job of `lines` lines of 10 bytes per plane at 1440 x 720 dpi, 8 channels.
struct UsvJob {
    // The bound file and para.outName must name the same path. A CUSVCL made from this job has to
    // be destroyed before it, as the tests do by declaring the job first.
    explicit UsvJob(const ScratchFolder& folder, int lines = 3) : out(folder / "Chart.prn") {
        para.outName = (folder / "Chart.prn").string();
        para.outputLines = lines;
        para.lineBytes = 10;
        para.leftMargin = 2;
        page.outputType = 9;
        page.hRes = 1440;
        page.vRes = 720;
    }
    BoundPrintFile out;
    ParaSetCL para;
    PageRecord page;
};

// In these rows extension bit 4 adds 1 to the mode word (144 to 145). Bit 1 adds 1024 on paths 1
// and 2, giving 1168, and with roll paper the word gains 8192 instead, giving 8336. Padding needs
// bit 1 and a path other than roll: 91 lines at 720 dpi, 182 at 1440. Media 115 shows that class 0
// is a valid class, not a missing one.
TEST(UsvOutput, OpensTheLibraryWithTheJobsValues) {
    ScratchFolder folder;
    struct Case {
        int media, mediaClass, paperPath, vRes;
        int32_t extension;
        uint32_t mode;
        int pad;
    };
    const Case cases[] = {
        {144, 16, 1, 720, 0, 144, 0},     {142, 17, 2, 720, 0, 144, 0},    {158, 17, 1, 720, 4, 145, 0},
        {115, 0, 1, 720, 0, 144, 0},      {150, 54, 1, 720, 1, 1168, 91},  {107, 16, 1, 1440, 1, 1168, 182},
        {153, 16, 3, 1440, 1, 8336, 0},   {145, 16, 3, 720, 5, 8337, 0},   {144, 16, 2, 1440, 5, 1169, 182},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        // A new recorder for each case keeps the counts of opens, lines and closes from adding up
        // across cases.
        RecordingUsv usv;
        UsvJob job(folder, 3);
        job.page.vRes = c.vRes;
        job.para.paperPath = c.paperPath;
        job.para.extensionParam = c.extension;
        {
            CUSVCL output(job.para, job.page, c.media, "/res/SV");
            ASSERT_TRUE(output.ok());
            ASSERT_EQ(usv.record().opens.size(), 1u);
            const UsvRecord::Open& open = usv.record().opens[0];
            EXPECT_EQ(open.inkSet, 8);
            EXPECT_EQ(open.hRes, 1440);
            EXPECT_EQ(open.vRes, c.vRes);
            EXPECT_EQ(open.mediaClass, c.mediaClass);
            EXPECT_EQ(open.modeWord, c.mode);
            // The offset follows the vertical resolution although hRes stays 1440. Integer
            // division cuts the fraction: 2 * 720 * 10 / 254 gives 56, and 1440 gives 113.
            EXPECT_EQ(open.xOffset, 2 * c.vRes * 10 / 254);  // 2 mm in 1/v inch
            EXPECT_EQ(open.bytesPerLine, 10);
            EXPECT_EQ(open.lineCount, 3);
            EXPECT_EQ(open.pageKind, 1);
            // The page length includes the padding but lineCount does not: with 91 pad lines the
            // page is 94 long and the count stays 3.
            EXPECT_EQ(open.pageLength, 3 + c.pad);
            EXPECT_EQ(open.folder, "/res/SV");
            EXPECT_TRUE(open.hasStream);
            // The pad lines are blank and counted.
            ASSERT_EQ(usv.record().lines.size(), static_cast<size_t>(c.pad));
            // No PutLine has been called yet, so these lines come from the constructor. Each has
            // 80 bytes, 10 for each of 8 planes.
            for (int i = 0; i < c.pad; ++i) {
                EXPECT_EQ(usv.record().lines[i].firstLine, i);
                EXPECT_EQ(usv.record().lines[i].data, std::vector<uint8_t>(80, 0));
            }
        }
        // Destroyed without Close: the engine is freed, not flushed.
        EXPECT_EQ(usv.record().flushes, 0);
        EXPECT_EQ(usv.record().closes, 1);
    }
}

TEST(UsvOutput, RefusedSetUps) {
    ScratchFolder folder;
    RecordingUsv usv;
    UsvJob job(folder);
    // An unknown media and a null folder are refused before the library is called, so no open is
    // recorded.
    EXPECT_FALSE(CUSVCL(job.para, job.page, 151, "/res/SV").ok());  // no media class
    EXPECT_FALSE(CUSVCL(job.para, job.page, 144, nullptr).ok());
    EXPECT_TRUE(usv.record().opens.empty());
    usv.record().failOpen = true;
    EXPECT_FALSE(CUSVCL(job.para, job.page, 144, "/res/SV").ok());
    // An open that failed leaves no engine, so there must be no close for it.
    EXPECT_EQ(usv.record().closes, 0);

    ColorRecord color;
    color.mediaKind = 151;
    testing::internal::CaptureStderr();
    // The factory turns a failed set-up into a null result and one message on stderr, so its
    // caller need not ask ok().
    EXPECT_EQ(MakeUsvOutput("/res/SV", job.para, job.page, color), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error in sv_init()\n");
}

TEST(UsvOutput, EveryLineReachesTheLibraryWithItsPlanes) {
    ScratchFolder folder;
    RecordingUsv usv;
    UsvJob job(folder, 2);
    {
        CUSVCL output(job.para, job.page, 144, "/res/SV");
        ASSERT_TRUE(output.ok());
        uint8_t** buffers = output.GetBuffer();
        for (int line = 0; line < 2; ++line) {
            // Filling 80 bytes through the first plane's pointer relies on the eight planes lying
            // one after another, 10 bytes apart. The values differ within a line, so swapped
            // planes would show; the largest, 100 + 79 = 179, still fits a byte.
            for (int i = 0; i < 80; ++i) buffers[0][i] = static_cast<uint8_t>(line * 100 + i);
            // The next line must be written to the buffers PutLine returns, not to the ones passed
            // in.
            buffers = output.PutLine(buffers);
            ASSERT_NE(buffers, nullptr);
        }
        // Close flushes and then closes the engine; the destructor at the end of the block must
        // not close it again.
        output.Close();
        EXPECT_EQ(usv.record().flushes, 1);
        EXPECT_EQ(usv.record().closes, 1);
    }
    EXPECT_EQ(usv.record().closes, 1) << "the engine is closed once";
    ASSERT_EQ(usv.record().lines.size(), 2u);
    for (int line = 0; line < 2; ++line) {
        const UsvRecord::Line& got = usv.record().lines[line];
        EXPECT_EQ(got.firstLine, line);
        EXPECT_EQ(got.planes, 8);
        EXPECT_TRUE(got.planesFollowStride);
        EXPECT_EQ(got.data[0], line * 100);
        EXPECT_EQ(got.data[79], line * 100 + 79);
    }
}

TEST(UsvOutput, AFailedLineClosesTheEngineAndIsNotCounted) {
    ScratchFolder folder;
    RecordingUsv usv;
    UsvJob job(folder);
    job.para.extensionParam = 1;  // 91 pad lines at 720 dpi
    usv.record().failLine = 91 + 1;
    CUSVCL output(job.para, job.page, 144, "/res/SV");
    ASSERT_TRUE(output.ok());
    uint8_t** buffers = output.GetBuffer();
    ASSERT_NE(output.PutLine(buffers), nullptr);
    // On failure PutLine returns null and has already closed the engine, so the later Close finds
    // nothing to do and the close count stays 1.
    EXPECT_EQ(output.PutLine(buffers), nullptr);
    EXPECT_EQ(usv.record().lines.size(), 92u);
    EXPECT_EQ(usv.record().lines.back().firstLine, 91);
    EXPECT_EQ(usv.record().closes, 1);
    output.Close();  // nothing left to flush
    EXPECT_EQ(usv.record().closes, 1);
}

TEST(UsvOutput, NullOutputNeverReachesTheUsvOutput) {
    ScratchFolder folder;
    RecordingUsv usv;
    UsvJob job(folder);
    // The output name "null" makes make_output return another output without calling the variant's
    // factory. The same arguments with a real path then open the library once.
    job.para.outName = "null";
    job.page.lineWidth = 40;
    ColorRecord color;
    color.mediaKind = 144;
    QhrVariant variant;
    variant.makePrintOutput = &MakeUsvOutput;
    EXPECT_NE(make_output("/res/SV", job.para, job.page, color, variant), nullptr);
    EXPECT_TRUE(usv.record().opens.empty());
    job.para.outName = (folder / "Chart.prn").string();
    EXPECT_NE(make_output("/res/SV", job.para, job.page, color, variant), nullptr);
    EXPECT_EQ(usv.record().opens.size(), 1u);
}

}  // namespace
}  // namespace front_test
