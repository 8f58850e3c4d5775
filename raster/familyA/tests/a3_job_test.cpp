// A HalftoneA3 job run whole through the front end, its rasterizer and CUSVCL, with a recording usv
// library in place of the real one: the library receives the pad lines and every image line with the
// mode word, media class and planes of the job, and the print file holds the header, the page format
// and the trailer around them.

#include <gtest/gtest.h>

#include "family_a_job.h"
#include "family_a_models.h"
#include "halftone_stages.h"
#include "htsv.h"
#include "recording_usv.h"

namespace front_test {
namespace {

constexpr int kSteps = 8;
constexpr int kColumns = 24;
constexpr int kRows = 24;

// The 2-bit dot values of a packed plane, pixel by pixel.
std::vector<uint8_t> Unpack(const uint8_t* plane, int pixels) {
    std::vector<uint8_t> dots(pixels);
    for (int x = 0; x < pixels; ++x) dots[x] = (plane[x / 4] >> (6 - 2 * (x % 4))) & 3;
    return dots;
}

// A job over a grey ramp at 1440 x 720 dpi, one dot per chart pixel, on paper code 3.
PRNFILE_INFO RampJob(const ScratchFolder& folder) {
    const std::filesystem::path chart = folder / "ramp.tif";
    WriteGreyRamp(chart, kSteps, kColumns, kRows);
    PRNFILE_INFO info = ValidJob(chart, folder / "Chart.prn");
    info.expand = 1;
    info.hConversion = 0;
    info.paperCode = 3;
    return info;
}

struct Case {
    int32_t paperCode;
    uint32_t flags;
    uint32_t modeWord;
    int pad;
};

class A3JobTest : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { InstallHalftoneStages(); }
};

TEST_P(A3JobTest, LibraryReceivesEveryLine) {
    const Case c = GetParam();
    ScratchFolder folder;
    PRNFILE_INFO info = RampJob(folder);
    info.paperCode = c.paperCode;
    info.flags = c.flags;
    RecordingUsv usv;
    ASSERT_EQ(CHTSV(HalftoneA3Model()).Execute(&info, HALFTONE_A3_RESOURCES), 0);

    const UsvRecord& record = usv.record();
    ASSERT_EQ(record.opens.size(), 1u);
    EXPECT_EQ(record.opens[0].inkSet, 8);
    EXPECT_EQ(record.opens[0].mediaClass, 16);  // media 15 is code 144
    EXPECT_EQ(record.opens[0].modeWord, c.modeWord);
    EXPECT_EQ(record.opens[0].lineCount, kRows);
    EXPECT_EQ(record.opens[0].pageLength, kRows + c.pad);
    EXPECT_EQ(record.opens[0].folder, std::string(HALFTONE_A3_RESOURCES) + "/SV");
    EXPECT_EQ(record.flushes, 1);
    EXPECT_EQ(record.closes, 1);

    ASSERT_EQ(record.lines.size(), static_cast<size_t>(c.pad + kRows));
    const int stride = record.opens[0].bytesPerLine;
    EXPECT_EQ(stride, (kSteps * kColumns * 2 + 7) / 8);
    std::vector<long> dots(kSteps);
    for (int i = 0; i < c.pad + kRows; ++i) {
        const UsvRecord::Line& line = record.lines[i];
        EXPECT_EQ(line.firstLine, i);
        EXPECT_EQ(line.planes, 8);
        EXPECT_TRUE(line.planesFollowStride);
        if (i < c.pad) {
            EXPECT_EQ(line.data, std::vector<uint8_t>(line.data.size(), 0)) << "pad line " << i;
            continue;
        }
        for (int plane = 0; plane < 8; ++plane) {
            const std::vector<uint8_t> values = Unpack(line.data.data() + plane * stride, kSteps * kColumns);
            for (int x = 0; x < kSteps * kColumns; ++x) dots[x / kColumns] += values[x] != 0;
        }
    }
    EXPECT_EQ(dots.front(), 0) << "white prints no ink";
    EXPECT_GT(dots.back(), dots.front());

    // Header (317 bytes for 1440x720), the rasterizer's page format, then the trailer.
    const std::string file = ReadFile(folder / "Chart.prn");
    ASSERT_GT(file.size(), 317u + 35u);
    EXPECT_EQ(file.compare(317, 5, "\x1B(C\x04\0", 5), 0);
    EXPECT_EQ(file.compare(file.size() - 4, 4, "\x1B\0\0\0", 4), 0);
}

INSTANTIATE_TEST_SUITE_P(PaperPaths, A3JobTest,
                         ::testing::Values(Case{3, 0, 144, 0}, Case{3, kPrnFlagNozzlePattern, 1168, 91},
                                           Case{259, kPrnFlagNozzlePattern | 4, 8337, 0}));

TEST(A3Job, FailedJobsLeaveNoFile) {
    InstallHalftoneStages();
    ScratchFolder folder;
    PRNFILE_INFO info = RampJob(folder);
    {
        RecordingUsv usv;
        usv.record().failOpen = true;
        testing::internal::CaptureStderr();
        EXPECT_EQ(CHTSV(HalftoneA3Model()).Execute(&info, HALFTONE_A3_RESOURCES), -11);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Error in sv_init()\n"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder / "Chart.prn"));
    }

    // The last passes fail when the output closes: a write failure, and no file.
    {
        RecordingUsv usv;
        usv.record().failFlush = true;
        EXPECT_EQ(CHTSV(HalftoneA3Model()).Execute(&info, HALFTONE_A3_RESOURCES), -6);
        EXPECT_EQ(usv.record().closes, 1);
        EXPECT_FALSE(std::filesystem::exists(folder / "Chart.prn"));
    }

    info.paperCode = 1;  // no paper path
    EXPECT_EQ(CHTSV(HalftoneA3Model()).Execute(&info, HALFTONE_A3_RESOURCES), -11);
    EXPECT_FALSE(std::filesystem::exists(folder / "Chart.prn"));
}

}  // namespace
}  // namespace front_test
