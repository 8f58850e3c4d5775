// The HalftoneC1 job driver up to the engine: the job checks, the print-mode keys, the expansion split
// between the input and the engine, and the size estimate.

#include <gtest/gtest.h>

#include "joblayer/htsv.h"
#include "joblayer_test_support.h"
#include "plugin/plugin_shell.h"
#include "plugin/result_codes.h"
#include "print_modes_c1.h"
#include "profile_c1.h"
#include "temp_folder.h"

namespace joblayer {
namespace {

// Runs small jobs through Prepare under kHalftoneC1Profile. The fixture creates no Resources
// folder, so the tests look at refusals and at values settled before the engine would open.
class C1DriverTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a faked free space cannot reach the next
    // test.
    void TearDown() override { plugin::SetFreeSpaceQueryForTesting({}); }

    // Writes a new 8 x 4 chart over chartPath on every call. Media 137 has rows at all three
    // resolutions, so a changed field, not the medium, decides a refusal.
    PRNFILE_INFO Job(float chartDpi, int32_t hRes, int32_t vRes, uint16_t samples = 8) {
        joblayer_test::InkChart chart{
            .width = 8, .height = 4, .xResolution = chartDpi, .yResolution = chartDpi, .samples = samples};
        joblayer_test::WriteInkChart(chartPath, chart);
        PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, hRes, vRes);
        info.mediaId = 137;
        info.expand = 1;
        return info;
    }
    // Prepare's result; the driver is kept for what it computed.
    int Prepare(const PRNFILE_INFO& info) {
        job = std::make_unique<CHTSV>(&info, folder.path() / "Resources", kHalftoneC1Profile);
        return job->Prepare();
    }

    // Must stay the first member: the paths below are initialised from it, and the driver,
    // declared last, is destroyed before the folder.
    platform::test_support::TempFolder folder;
    std::filesystem::path chartPath = folder.path() / "chart.tif";
    std::filesystem::path prnPath = folder.path() / "out.prn";
    std::unique_ptr<CHTSV> job;
};

TEST_F(C1DriverTest, JobChecksAndPrintModeKeys) {
    const std::filesystem::path calibration = folder.path() / "calib.bin";
    joblayer_test::WriteText(calibration, "calibration");
    // A size field of 1000 over 8 bytes; a count of 10 values over one.
    joblayer_test::WriteText(folder.path() / "short.cal", std::string("\xE8\x03\0\0\x90\x01\0\0", 8));
    // Byte 1 is 11, so the block needs 11 + 2 = 13 bytes and has 3. The explicit length keeps the
    // leading zero byte, at which a plain literal would end.
    joblayer_test::WriteText(folder.path() / "short.dat", std::string("\0\x0B\x01", 3));
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture; the calibration path reaches
        // them as the second argument.
        void (*change)(PRNFILE_INFO&, const std::filesystem::path&);
        int result;
    };
    // Each case spoils one aspect of a 720 x 720 job on media 137. The last three miss the
    // compiled table: media 11 has no 720 x 720 row, 2880 x 1440 has no selector 0 row, and black
    // ink 1 exists only for media 15, 16, 25 and 39.
    const Case cases[] = {
        {"both calibration flags",
         [](PRNFILE_INFO& i, const std::filesystem::path& c) {
             // The file exists, so the refusal is for the two flags together and not for the path.
             joblayer_test::CopyPath(i.calibPath, c);
             i.flags = kPrnFlagCalibFile | kPrnFlagPrinterData;
         },
         kRasterInvalid},
        {"missing calibration file",
         [](PRNFILE_INFO& i, const std::filesystem::path& c) {
             // A path that does not exist makes the job invalid; the cases below, where something
             // exists but cannot be read whole, give kRasterMissing instead.
             joblayer_test::CopyPath(i.calibPath, c.parent_path() / "none.bin");
             i.flags = kPrnFlagCalibFile;
         },
         kRasterInvalid},
        {"calibration file that cannot be read",
         [](PRNFILE_INFO& i, const std::filesystem::path& c) {
             // The parent path is the temporary folder itself: it exists but cannot be read as a
             // file.
             joblayer_test::CopyPath(i.calibPath, c.parent_path());
             i.flags = kPrnFlagPrinterData;
         },
         kRasterMissing},
        {"calibration file shorter than its size field",
         [](PRNFILE_INFO& i, const std::filesystem::path& c) {
             joblayer_test::CopyPath(i.calibPath, c.parent_path() / "short.cal");
             i.flags = kPrnFlagCalibFile;
         },
         kRasterMissing},
        {"printer data shorter than its byte 1 + 2",
         [](PRNFILE_INFO& i, const std::filesystem::path& c) {
             joblayer_test::CopyPath(i.calibPath, c.parent_path() / "short.dat");
             i.flags = kPrnFlagPrinterData;
         },
         kRasterMissing},
        {"expansion 0", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.expand = 0; }, kRasterInvalid},
        {"conversion 2", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.hConversion = 2; },
         kRasterInvalid},
        {"conversion -1", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.hConversion = -1; },
         kRasterInvalid},
        {"left margin -3 mm", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.leftMargin = -3; },
         kRasterInvalid},
        {"left margin 2 000 000 mm",
         [](PRNFILE_INFO& i, const std::filesystem::path&) { i.leftMargin = 2000000; }, kRasterInvalid},
        {"top margin 2^31 - 1 mm",
         [](PRNFILE_INFO& i, const std::filesystem::path&) { i.topMargin = INT32_MAX; }, kRasterInvalid},
        {"expansion 17", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.expand = 17; }, kRasterInvalid},
        {"media 11 at 720 x 720", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.mediaId = 11; },
         kRasterInvalid},
        {"2880 x 1440 without selector",
         [](PRNFILE_INFO& i, const std::filesystem::path&) { i.hResolution = 2880, i.vResolution = 1440; },
         kRasterInvalid},
        {"black ink 1 on media 137", [](PRNFILE_INFO& i, const std::filesystem::path&) { i.blackInk = 1; },
         kRasterInvalid},
    };
    for (const Case& c : cases) {
        // A fresh job for each case keeps one change from carrying over into the next.
        PRNFILE_INFO info = Job(720, 720, 720);
        c.change(info, calibration);
        EXPECT_EQ(Prepare(info), c.result) << c.what;
        EXPECT_FALSE(std::filesystem::exists(prnPath)) << c.what;
    }
    // Pins the number itself, since the comparisons by name above would still pass if the constant
    // changed.
    EXPECT_EQ(kRasterMissing, -12);

    // The keys of the compiled table: media 11 prints at 1440 x 720, 2880 x 1440 only with selector 1,
    // and the bi-directional field picks its own row.
    PRNFILE_INFO info = Job(720, 1440, 720);
    info.mediaId = 11;
    PrintModeRow row{};
    ASSERT_EQ(FindPrintMode(familyC::kPrintModes, info, &row, true), kRasterOk);
    EXPECT_EQ(row.colourEngine, 1);  // error diffusion one way
    info.biDirectional = 1;
    ASSERT_EQ(FindPrintMode(familyC::kPrintModes, info, &row, true), kRasterOk);
    // In this row layout colourValue holds the bi-directional value, and colourEngine the halftone
    // mode. Printing both ways replaces the medium's own mode 1 by the screening mode 3.
    EXPECT_EQ(row.colourValue, 1);
    EXPECT_EQ(row.colourEngine, 3);
    info.hResolution = 2880;
    info.vResolution = 1440;
    info.flags = kPrnFlagModeRow1;
    ASSERT_EQ(FindPrintMode(familyC::kPrintModes, info, &row, true), kRasterOk);
    EXPECT_EQ(row.bitsPerDot, 1);
    // Selector 1 brings the weave argument 16 only at resolutions that have both selectors; 2880 x
    // 1440 has selector 1 alone and keeps 0.
    EXPECT_EQ(row.interleaveOption, 0);
}

TEST_F(C1DriverTest, SamplesDiskAndExpansion) {
    EXPECT_EQ(Prepare(Job(720, 720, 720, 4)), kRasterInvalid);

    // Ten free bytes are too few for even this small job, which must be refused before the print
    // file is created.
    plugin::SetFreeSpaceQueryForTesting([](const std::string&) { return std::optional<uint64_t>(10); });
    EXPECT_EQ(Prepare(Job(720, 720, 720)), kRasterDiskFull);
    EXPECT_FALSE(std::filesystem::exists(prnPath));
    // The expansion cases below need the real free space again, or they would stop at the disk
    // check.
    plugin::SetFreeSpaceQueryForTesting({});

    // x and y are the whole expansion, inputX the part of x done while reading the chart. From 180
    // dpi to 1440 x 720, x is 1440 / 180 = 8 and y is 720 / 180 = 4; the input takes 4 of the 8
    // and leaves a factor of 2, which goes with replication mode 1.
    struct Case {
        float dpi;
        int32_t hRes, vRes;
        int x, inputX, y, replication;
        bool modifier;
    };
    const Case cases[] = {{720, 720, 720, 1, 1, 1, 0, false},
                          {360, 720, 720, 2, 1, 2, 1, false},
                          {180, 1440, 720, 8, 4, 4, 1, true}};
    for (const Case& c : cases) {
        Prepare(Job(c.dpi, c.hRes, c.vRes));  // without resources the engine does not open
        EXPECT_EQ(job->expandX(), c.x) << c.dpi;
        EXPECT_EQ(job->inputExpandX(), c.inputX);
        EXPECT_EQ(job->expandY(), c.y);
        EXPECT_EQ(job->hasExpansionModifier(), c.modifier);
        EXPECT_EQ(job->halftoneParam().replicationMode, c.replication);
        // The capacity counts fully expanded pixels, not those the input delivers: in the last
        // case 8 x 8 = 64, where the input alone gives 8 x 4 = 32.
        EXPECT_EQ(job->halftoneParam().lineCapacity, 8 * c.x);
    }

    // The estimate is kept in 64 bits: a 720 x 360 chart at 360 dpi printed at 1440 x 720.
    joblayer_test::InkChart chart{.width = 720, .height = 360, .xResolution = 360, .yResolution = 360};
    joblayer_test::WriteInkChart(chartPath, chart);
    // Calls A5Job directly because Job would overwrite the chart just written with its 8 x 4 one.
    const PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, 1440, 720);
    uint64_t size = 0;
    ASSERT_EQ(EstimatePrintFileSize(&info, 1440, 720, kHalftoneC1Profile.sizeRows, &size), kRasterOk);
    // The chart becomes 2880 x 720 dots; with 8 inks at 2 bits that is 4147200 bytes, and the
    // estimate is 70 percent of it. The 33177600 bits times 70 would already exceed a signed
    // 32-bit integer.
    EXPECT_EQ(size, 2903040u);
}

}  // namespace
}  // namespace joblayer
