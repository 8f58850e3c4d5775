// Whole HalftoneC1 jobs: a chart of ink ramps printed through every compiled print mode with the
// family's resources, and through every mode of the method-2 set under a profile of the tests whose
// rows ask for the text-configured engine, read back by the interleave decoder.

#include <gtest/gtest.h>

#include <string>

#include "create_prn_qirf.h"
#include "devices/raster_decoder.h"
#include "family_a_job.h"
#include "joblayer/htsv.h"
#include "joblayer_test_support.h"
#include "platform/system.h"
#include "plugin/result_codes.h"
#include "print_modes_c1.h"
#include "profile_c1.h"

namespace joblayer {
namespace {

using front_test::ScratchFolder;

constexpr int kSteps = 8;
constexpr int kColumns = 24;
constexpr int kRows = 24;

class C1PrintTest : public ::testing::TestWithParam<PrintModeRow> {
protected:
    static void SetUpTestSuite() { InstallHalftoneC1Library(); }
    C1PrintTest() {
        // Every ink rising from nothing to full across the patches.
        joblayer_test::InkChart ramp{.width = kSteps * kColumns, .height = kRows};
        ramp.pixel = [](uint32_t x, uint32_t, int c) {
            return joblayer_test::InkByte(c, static_cast<uint8_t>(255 * (x / kColumns) / (kSteps - 1)));
        };
        joblayer_test::WriteInkChart(chart_, ramp);
    }

    PRNFILE_INFO Job(const PrintModeRow& mode) const {
        PRNFILE_INFO info = front_test::ValidJob(chart_, prnFile_);
        info.hResolution = mode.hRes;
        info.vResolution = mode.vRes;
        info.mediaId = mode.mediaId;
        info.blackInk = mode.blackInk;
        info.biDirectional = mode.colourValue;
        info.flags = mode.selector == 1 ? kPrnFlagModeRow1 : 0;
        info.paperCode = mode.mediaId == 39 ? 2 : 1;
        info.expand = 1;
        info.hConversion = 0;
        return info;
    }

    // The bytes between the job set-up and the page end; the header and trailer written alone by the
    // writer must frame the print file exactly.
    std::vector<uint8_t> RasterSection(const PRNFILE_INFO& info) const {
        PRNFILE_INFO alone = info;
        front_test::Copy(alone.prnFilePath, folder_ / "framing.prn");
        CCreatePrnQirf writer(&alone, 1);
        EXPECT_EQ(writer.WriteHeader(nullptr), kRasterOk);
        EXPECT_EQ(writer.WriteTrailer(), kRasterOk);
        const std::string framing = front_test::ReadFile(folder_ / "framing.prn");
        const size_t header = 16413 + writer.BuildJobSetup().size();
        const std::string file = front_test::ReadFile(prnFile_);
        if (file.size() < framing.size()) return {};
        EXPECT_EQ(file.substr(0, header), framing.substr(0, header));
        EXPECT_EQ(file.substr(file.size() - (framing.size() - header)), framing.substr(header));
        return std::vector<uint8_t>(file.begin() + static_cast<long>(header),
                                    file.end() - static_cast<long>(framing.size() - header));
    }

    // The ink of each patch in the print file just written, which must be framed whole and hold
    // every row.
    std::vector<double> PrintedCoverage(const PRNFILE_INFO& info, const PrintModeRow& mode) const {
        const std::vector<uint8_t> raster = RasterSection(info);
        const devices::DecodedRaster decoded =
            devices::decode_raster(raster, 8, mode.hRes, mode.vRes, kSteps * kColumns * mode.hRes / 720);
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.picture.size(), static_cast<size_t>(kRows * mode.vRes / 720));
        return front_test::PatchCoverage(decoded.picture, kSteps, kColumns * mode.hRes / 720, mode.bitsPerDot);
    }

    // Prints the job and checks that its patches rise from no ink, each above the one before; the
    // print file's bytes.
    std::string PrintRisingRamps(const PRNFILE_INFO& info, const PrintModeRow& mode, const char* resources,
                                 const JobProfile& profile) const {
        EXPECT_EQ(MakePrnFileIn(info, resources, profile), kRasterOk);
        const std::vector<double> coverage = PrintedCoverage(info, mode);
        EXPECT_EQ(coverage.size(), static_cast<size_t>(kSteps));
        if (coverage.size() != static_cast<size_t>(kSteps)) return {};
        EXPECT_EQ(coverage.front(), 0.0);
        for (int step = 1; step < kSteps; ++step) EXPECT_GT(coverage[step], coverage[step - 1]) << step;
        return front_test::ReadFile(prnFile_);
    }

    ScratchFolder folder_;
    std::filesystem::path chart_ = folder_ / "ramp.tif";
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

// Every row of the compiled table prints the ramps whole: each patch carries more ink than the one
// before, and the same job printed twice gives the same bytes.
TEST_P(C1PrintTest, RampsPrintWhole) {
    const PrintModeRow& mode = GetParam();
    const PRNFILE_INFO info = Job(mode);
    const std::string first = PrintRisingRamps(info, mode, C1_RESOURCES, kHalftoneC1Profile);

    // The engine is reseeded for every job: a second run of one job gives the same file.
    if (mode.mediaId == 15) {
        ASSERT_EQ(MakePrnFileIn(info, C1_RESOURCES, kHalftoneC1Profile), kRasterOk);
        EXPECT_TRUE(front_test::ReadFile(prnFile_) == first);
    }
}

// A printer data block (job flag 0x10) calibrates every print mode through the stage's index and
// curves: values of 128 give every ink and dot size the factor 1 - 128 / 510, so each patch prints
// that share of its uncalibrated ink, and the file is framed and complete as without the flag.
TEST_P(C1PrintTest, PrinterDataCalibratesTheInk) {
    const PrintModeRow& mode = GetParam();
    PRNFILE_INFO info = Job(mode);
    ASSERT_EQ(MakePrnFileIn(info, C1_RESOURCES, kHalftoneC1Profile), kRasterOk);
    const std::vector<double> plain = PrintedCoverage(info, mode);

    std::string values = {'\0', 25, '\0'};
    values.append(24, static_cast<char>(128));
    const std::filesystem::path data = folder_ / "printer.dat";
    joblayer_test::WriteText(data, values);
    joblayer_test::CopyPath(info.calibPath, data);
    info.flags |= kPrnFlagPrinterData;
    ASSERT_EQ(MakePrnFileIn(info, C1_RESOURCES, kHalftoneC1Profile), kRasterOk);
    const std::vector<double> calibrated = PrintedCoverage(info, mode);
    ASSERT_EQ(calibrated.size(), plain.size());
    EXPECT_EQ(calibrated.front(), 0.0);
    const double factor = 1.0 - 128.0 / 510.0;
    for (int step = kSteps / 2; step < kSteps; ++step)
        EXPECT_NEAR(calibrated[step] / plain[step], factor, 0.05) << step;
}

// A printer data block must hold the values its byte 1 announces: one byte short, the job is refused
// as unreadable and leaves no file; whole, it prints.
TEST_F(C1PrintTest, PrinterDataShorterThanItsCountIsRefused) {
    PRNFILE_INFO info = Job(familyC::kPrintModes[0]);
    const std::filesystem::path data = folder_ / "printer.dat";
    joblayer_test::CopyPath(info.calibPath, data);
    info.flags |= kPrnFlagPrinterData;
    for (const auto& [bytes, result] : {std::pair{std::string("\0\4\0\0\0", 5), kRasterMissing},
                                        std::pair{std::string("\0\4\0\0\0\0", 6), kRasterOk}}) {
        joblayer_test::WriteText(data, bytes);
        EXPECT_EQ(MakePrnFileIn(info, C1_RESOURCES, kHalftoneC1Profile), result) << bytes.size();
        EXPECT_EQ(std::filesystem::exists(prnFile_), result == kRasterOk) << bytes.size();
    }
}

std::string ModeName(const ::testing::TestParamInfo<PrintModeRow>& info) {
    const PrintModeRow& m = info.param;
    return "Media" + std::to_string(m.mediaId) + "Ink" + std::to_string(m.blackInk) + "_" +
           std::to_string(m.hRes) + "x" + std::to_string(m.vRes) + "Bidi" + std::to_string(m.colourValue) +
           "Selector" + std::to_string(m.selector);
}

INSTANTIATE_TEST_SUITE_P(CompiledModes, C1PrintTest, ::testing::ValuesIn(familyC::kPrintModes), ModeName);

// No compiled row asks for the text-configured engine, so the tests give HalftoneC1 a profile whose
// rows do (engine kind 7, halftone mode and sub-mode in their own columns) over the method-2 set; the
// link then hands the engine 16-bit ink samples. One row for each mode of the set that prints.
constexpr PrintModeRow kMethod2Modes[] = {
    {15, 0, 0, 720, 720, 0, kCmIntentTextConfigured, 1, 0, 2, 116, 0, 0},
    {15, 0, 0, 1440, 720, 0, kCmIntentTextConfigured, 1, 0, 2, 118, 0, 0},
    {15, 0, 0, 2880, 720, 0, kCmIntentTextConfigured, 1, 0, 2, 118, 0, 0},
    {15, 0, 0, 720, 720, 0, kCmIntentTextConfigured, 3, 0, 1, 105, 0, 0},
    {15, 0, 0, 1440, 720, 0, kCmIntentTextConfigured, 1, 0, 1, 105, 0, 0},
};
// The set's V = 2H mode, whose bands the method-2 object refuses.
constexpr PrintModeRow kMethod2Refused[] = {{15, 0, 0, 720, 1440, 0, kCmIntentTextConfigured, 3, 0, 2, 116, 0, 0}};
constexpr plugin::SizeEstimateRow kMethod2SizeRows[] = {
    {720, 720, 70}, {720, 1440, 70}, {1440, 720, 70}, {2880, 720, 60}, {0, 0, 0}};
constexpr TextConfiguredEngine kMethod2Set{{"", "Kez", 3, ".bin"}, {0, 0, 220, 0, 0, 0, 0, 0, 0}};

const JobProfile kMethod2Profile = [] {
    JobProfile profile = kHalftoneC1Profile;
    profile.compiledModes = kMethod2Modes;
    profile.sizeRows = kMethod2SizeRows;
    profile.cmWords = kPrintModeCmWords;
    profile.halftoneWords = kPrintModeHalftoneWords;
    profile.textConfigured = &kMethod2Set;
    return profile;
}();

using C2PrintTest = C1PrintTest;

// Every mode of the method-2 set prints the ramps whole, each patch with more ink than the one before,
// and the same job printed twice gives the same bytes.
TEST_P(C2PrintTest, RampsPrintWhole) {
    const PrintModeRow& mode = GetParam();
    const PRNFILE_INFO info = Job(mode);
    const std::string first = PrintRisingRamps(info, mode, C2_RESOURCES, kMethod2Profile);
    ASSERT_EQ(MakePrnFileIn(info, C2_RESOURCES, kMethod2Profile), kRasterOk);
    EXPECT_TRUE(front_test::ReadFile(prnFile_) == first);
}

std::string Method2ModeName(const ::testing::TestParamInfo<PrintModeRow>& info) {
    const PrintModeRow& m = info.param;
    return std::to_string(m.hRes) + "x" + std::to_string(m.vRes) + "Mode" + std::to_string(m.halftoneMode) +
           "Bits" + std::to_string(m.bitsPerDot);
}

// A job whose bands the engine refuses fails and leaves no print file.
TEST_F(C2PrintTest, RefusedBandsLeaveNoFile) {
    JobProfile profile = kMethod2Profile;
    profile.compiledModes = kMethod2Refused;
    EXPECT_EQ(MakePrnFileIn(Job(kMethod2Refused[0]), C2_RESOURCES, profile), kRasterInvalid);
    EXPECT_FALSE(std::filesystem::exists(prnFile_));
}

INSTANTIATE_TEST_SUITE_P(Method2Set, C2PrintTest, ::testing::ValuesIn(kMethod2Modes), Method2ModeName);

}  // namespace
}  // namespace joblayer
