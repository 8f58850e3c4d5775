// HalftoneE1's job driver: the print-settings checks, the row selection and the engine records the
// rows fill, the option list and the size estimate.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "familyE/front/profile_e.h"
#include "joblayer/htsv.h"
#include "joblayer_test_support.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace familyE {
namespace {

std::string ModeRows(const std::string& rows, int count) {
    return "[PrintMode]\nNum=" + std::to_string(count) + "\n" + rows;
}
const std::string kHeaders =
    "[PrintHeader]\nNum=1\nTable1=11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0\n";
const std::string kMode1440x720 = "Table1=11, 0, 0, 1440, 720, 2, 1, 3, 0, 2, 18, 255, 0, 2\n";

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(resources);
        std::filesystem::copy(std::filesystem::path(E1_RESOURCES) / "HT", resources / "HT");
        std::filesystem::copy_file(std::filesystem::path(E1_RESOURCES) / "PrintSettings.ini",
                                   resources / "PrintSettings.ini");
        joblayer_test::WriteText(calibration, "calibration");
    }
    PRNFILE_INFO Job(int32_t hRes, int32_t vRes, uint32_t flags = 0) {
        joblayer_test::InkChart chart{.width = 8, .height = 4, .xResolution = 720, .yResolution = 720};
        joblayer_test::WriteInkChart(chartPath, chart);
        PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, hRes, vRes);
        info.mediaId = 11;
        info.expand = 1;
        info.flags = flags;
        if ((flags & kPrnFlagCalibFile) != 0) joblayer_test::CopyPath(info.calibPath, calibration);
        return info;
    }
    int Prepare(const PRNFILE_INFO& info) {
        job = std::make_unique<joblayer::CHTSV>(&info, resources, kHalftoneE1Profile);
        return job->Prepare();
    }
    void Settings(const std::string& text) {
        joblayer_test::WriteText(resources / "PrintSettings.ini", text);
    }

    platform::test_support::TempFolder folder;
    std::filesystem::path resources = folder.path() / "Resources";
    std::filesystem::path chartPath = folder.path() / "chart.tif";
    std::filesystem::path prnPath = folder.path() / "out.prn";
    std::filesystem::path calibration = folder.path() / "calib.bin";
    std::unique_ptr<joblayer::CHTSV> job;
};

TEST_F(DriverTest, SettingsFileRowsMustBeWhole) {
    struct Case {
        const char* what;
        std::string settings;
        int result;
    };
    const Case cases[] = {
        {"print-mode row of 13 integers",
         ModeRows("Table1=11, 0, 0, 1440, 720, 2, 1, 3, 0, 2, 18, 255, 0\n", 1) + kHeaders, kRasterInvalid},
        {"header row of 16 integers",
         ModeRows(kMode1440x720, 1) +
             "[PrintHeader]\nNum=1\nTable1=11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n",
         kRasterInvalid},
        {"header row of 17 integers",
         ModeRows(kMode1440x720, 1) +
             "[PrintHeader]\nNum=1\nTable1=11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1\n",
         kRasterInvalid},
        {"no print-mode rows", ModeRows("", 0) + kHeaders, kRasterInvalid},
        {"no header row for the paper code",
         ModeRows(kMode1440x720, 1) +
             "[PrintHeader]\nNum=1\nTable1=11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0\n",
         kRasterInvalid},
        {"whole rows", ModeRows(kMode1440x720, 1) + kHeaders, kRasterOk},
    };
    for (const Case& c : cases) {
        Settings(c.settings);
        EXPECT_EQ(Prepare(Job(1440, 720)), c.result) << c.what;
        EXPECT_FALSE(std::filesystem::exists(prnPath)) << c.what;
    }
    std::filesystem::remove(resources / "PrintSettings.ini");
    EXPECT_EQ(Prepare(Job(1440, 720)), kRasterMissing);
}

// The selector byte: 1 matches only jobs with flag bit 5, 255 every job; the first match wins.
TEST_F(DriverTest, SelectorAndFirstMatch) {
    Settings(ModeRows("Table1=11, 0, 0, 1440, 720, 2, 1, 3, 0, 2, 18, 1, 0, 7\n"
                      "Table2=11, 0, 0, 1440, 720, 2, 1, 3, 0, 2, 18, 255, 0, 8\n"
                      "Table3=11, 0, 0, 1440, 720, 2, 1, 3, 0, 2, 18, 255, 0, 9\n",
                      3) +
             kHeaders);
    ASSERT_EQ(Prepare(Job(1440, 720)), kRasterOk);
    EXPECT_EQ(job->printMode().modeNumber, 8);
    ASSERT_EQ(Prepare(Job(1440, 720, kPrnFlagModeRow1)), kRasterOk);
    EXPECT_EQ(job->printMode().modeNumber, 7);
}

// The shipped rows fill the engine's records; a calibration file goes to the engine as option 560
// behind the gamma option, and no curve is applied by the plug-in.
TEST_F(DriverTest, EngineRecordsAndOptions) {
    ASSERT_EQ(Prepare(Job(1440, 720)), kRasterOk);
    const CmParam& colour = job->cmParam();
    EXPECT_EQ(colour.cmSubType, 2);  // word 7: print-mode id
    EXPECT_EQ(colour.intent, 1);     // word 10: print-mode type
    ASSERT_NE(colour.optionList, nullptr);
    EXPECT_EQ(colour.optionList->count, 1);
    EXPECT_EQ(*static_cast<const int32_t*>(colour.optionList->entries[0].data), 220);
    EXPECT_EQ(job->halftoneParam().outputBits, 2);
    EXPECT_EQ(job->halftoneParam().inputKind, 9);

    ASSERT_EQ(Prepare(Job(1440, 720, kPrnFlagCalibFile)), kRasterOk);
    ASSERT_EQ(job->cmParam().optionList->count, 2);
    EXPECT_EQ(job->cmParam().optionList->entries[1].code, 560);

    ASSERT_EQ(Prepare(Job(720, 1440)), kRasterOk);  // the size estimate has a 720 x 1440 row
    EXPECT_EQ(job->printMode().modeNumber, 3);
}

}  // namespace
}  // namespace familyE
