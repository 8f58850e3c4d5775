// HalftoneE1's job driver: the print-settings checks, the row selection and the engine records the
// rows fill, the option list and the size estimate.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/mem.h"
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
        std::filesystem::copy(std::filesystem::path(E1_RESOURCES) / "SV", resources / "SV");
        std::filesystem::copy_file(std::filesystem::path(E1_RESOURCES) / "PrintSettings.ini",
                                   resources / "PrintSettings.ini");
        joblayer_test::WriteText(calibration, "calibration");
    }
    PRNFILE_INFO Job(int32_t hRes, int32_t vRes, uint32_t flags = 0, uint16_t samples = 8) {
        joblayer_test::InkChart chart{
            .width = 8, .height = 4, .xResolution = 720, .yResolution = 720, .samples = samples};
        joblayer_test::WriteInkChart(chartPath, chart);
        PRNFILE_INFO info = joblayer_test::A5Job(chartPath, prnPath, hRes, vRes);
        info.mediaId = 11;
        info.expand = 1;
        info.flags = flags;
        if ((flags & (kPrnFlagCalibFile | kPrnFlagPrinterData)) != 0)
            joblayer_test::CopyPath(info.calibPath, calibration);
        return info;
    }
    int Prepare(const PRNFILE_INFO& info, const joblayer::JobProfile& profile = kHalftoneE1Profile) {
        job = std::make_unique<joblayer::CHTSV>(&info, resources, profile);
        return job->Prepare();
    }
    // The whole print file of a job.
    std::string Print(const PRNFILE_INFO& info, const joblayer::JobProfile& profile = kHalftoneE1Profile) {
        if (Prepare(info, profile) != kRasterOk || job->Run() != kRasterOk) return {};
        job->Cleanup();
        return joblayer_test::ReadText(prnPath);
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

TEST_F(DriverTest, ChartOfAnotherSampleCountIsAnInvalidJob) {
    for (const uint16_t samples : {3, 4, 9}) {
        EXPECT_EQ(Prepare(Job(1440, 720, 0, samples)), kRasterInvalid) << samples;
        EXPECT_FALSE(std::filesystem::exists(prnPath)) << samples;
    }
}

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
    const std::string selector1 = "11, 0, 0, 1440, 720, 2, 1, 3, 0, 2, 18, 1, 0, 7\n";
    const std::string every8 = "11, 0, 0, 1440, 720, 2, 1, 3, 0, 2, 18, 255, 0, 8\n";
    const std::string every9 = "11, 0, 0, 1440, 720, 2, 1, 3, 0, 2, 18, 255, 0, 9\n";
    struct Case {
        const char* what;
        std::string rows;
        uint32_t flags;
        int modeNumber;
    };
    const Case cases[] = {
        {"selector 1 skipped without flag bit 5",
         "Table1=" + selector1 + "Table2=" + every8 + "Table3=" + every9, 0, 8},
        {"selector 1 with flag bit 5", "Table1=" + selector1 + "Table2=" + every8 + "Table3=" + every9,
         kPrnFlagModeRow1, 7},
        {"255 first matches a flag-bit-5 job", "Table1=" + every8 + "Table2=" + selector1 + "Table3=" + every9,
         kPrnFlagModeRow1, 8},
    };
    for (const Case& c : cases) {
        Settings(ModeRows(c.rows, 3) + kHeaders);
        ASSERT_EQ(Prepare(Job(1440, 720, c.flags)), kRasterOk) << c.what;
        EXPECT_EQ(job->printMode().modeNumber, c.modeNumber) << c.what;
    }
}

// Of two header rows for the same media and paper code the first is printed: its column 16 is the
// job set-up's PH value.
TEST_F(DriverTest, FirstOfTwoHeaderRowsIsUsed) {
    Settings(ModeRows(kMode1440x720, 1) +
             "[PrintHeader]\nNum=2\n"
             "Table1=11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0\n"
             "Table2=11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0\n");
    const std::string file = Print(Job(1440, 720));
    ASSERT_FALSE(file.empty());
    EXPECT_NE(file.find(std::string("PH\x02\0\0\x02", 6)), std::string::npos);
    EXPECT_EQ(file.find(std::string("PH\x02\0\0\x01", 6)), std::string::npos);
}

// The engine's memory table is reset before anything of the job is made: a failure armed by an earlier
// job is gone before the engine allocates.
TEST_F(DriverTest, MemoryTableIsResetFirst) {
    ASSERT_EQ(MemSetUserError("alloc", 0), 1);
    EXPECT_EQ(Prepare(Job(1440, 720)), kRasterOk);
    MemSetUserError("clear", 0);
}

// The shipped rows fill the engine's records; after the gamma option a calibration file goes to the
// engine as option 560 and a printer data file as option 514, the file itself.
TEST_F(DriverTest, EngineRecordsAndOptions) {
    ASSERT_EQ(Prepare(Job(1440, 720)), kRasterOk);
    const CmParam& colour = job->cmParam();
    EXPECT_EQ(colour.cmSubType, 2);  // word 7: print-mode id
    EXPECT_EQ(colour.intent, 1);     // word 10: print-mode type
    EXPECT_EQ(job->halftoneParam().outputBits, 2);
    EXPECT_EQ(job->halftoneParam().inputKind, 9);

    struct Case {
        uint32_t flags;
        int32_t count;
        int32_t secondCode;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{kPrnFlagCalibFile, 2, 560}, Case{kPrnFlagPrinterData, 2, 514}}) {
        ASSERT_EQ(Prepare(Job(1440, 720, c.flags)), kRasterOk) << c.flags;
        const CmOptionList* options = job->cmParam().optionList;
        ASSERT_NE(options, nullptr);
        ASSERT_EQ(options->count, c.count) << c.flags;
        EXPECT_EQ(options->entries[0].code, 1);
        EXPECT_EQ(*static_cast<const int32_t*>(options->entries[0].data), 220);
        if (c.count < 2) continue;
        EXPECT_EQ(options->entries[1].code, c.secondCode);
        if (c.secondCode == 514) {
            EXPECT_EQ(options->entries[1].length, std::string("calibration").size());
        }
    }

    ASSERT_EQ(Prepare(Job(720, 1440)), kRasterOk);  // the size estimate has a 720 x 1440 row
    EXPECT_EQ(job->printMode().modeNumber, 3);
}

// An engine that keeps the input lines it is handed and prints nothing. The jobs it runs have no
// doubling across, so its pixels are the input's, eight bytes each.
struct RecordingEngine {
    static inline std::vector<uint8_t> lines;

    static int32_t Open(void** engine, const EngineParams*) {
        *engine = &lines;
        return 0;
    }
    static int32_t Band(void*, const uint8_t* const* in, uint8_t* const*, int32_t, int32_t pixels, int32_t count,
                        int32_t) {
        for (int32_t i = 0; i < count; ++i) lines.insert(lines.end(), in[i], in[i] + 8 * pixels);
        return 0;
    }
    static int32_t ResetPage(void*) { return 0; }
    static void Close(void*) {}
};
constexpr joblayer::LinkEngineEntries kRecordingEntries{RecordingEngine::Open, RecordingEngine::Band,
                                                        RecordingEngine::ResetPage, RecordingEngine::Close};

// With a calibration file (flag bit 3) the plug-in applies no curve: the calibration is the engine's,
// and the pixels it is handed are those of the job without one.
TEST_F(DriverTest, CalibrationFileLeavesThePixelsAlone) {
    joblayer::JobProfile recording = kHalftoneE1Profile;
    recording.link.ownEngine = &kRecordingEntries;
    std::vector<uint8_t> handed[2];
    for (const uint32_t flags : {0u, kPrnFlagCalibFile}) {
        PRNFILE_INFO info = Job(720, 720, flags);
        joblayer_test::InkChart ramps{.width = 8, .height = 4};
        ramps.pixel = [](uint32_t x, uint32_t y, int c) { return static_cast<uint8_t>(x * 30 + y * 7 + c); };
        joblayer_test::WriteInkChart(chartPath, ramps);
        RecordingEngine::lines.clear();
        ASSERT_FALSE(Print(info, recording).empty()) << flags;
        handed[flags != 0 ? 1 : 0] = RecordingEngine::lines;
    }
    ASSERT_EQ(handed[0].size(), 4u * 8 * 8);
    EXPECT_EQ(handed[1], handed[0]);
    EXPECT_NE(std::count(handed[0].begin(), handed[0].end(), 0), static_cast<long>(handed[0].size()));
}

}  // namespace
}  // namespace familyE
