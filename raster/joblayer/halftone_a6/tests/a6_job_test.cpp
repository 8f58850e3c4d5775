// HalftoneA6 jobs run whole through the job layer: the compiled print modes, the resources chosen by
// black ink, and grey ramps read back by the interleave decoder in every print mode.

#include <gtest/gtest.h>

#include <array>

#include "create_prn_tolv.h"
#include "devices/raster_decoder.h"
#include "family_a_job.h"
#include "framing_bytes.h"
#include "joblayer/htsv.h"
#include "joblayer_test_support.h"
#include "platform/system.h"
#include "plugin/result_codes.h"
#include "profile_a6.h"

namespace joblayer {
namespace {

using front_test::ScratchFolder;
using front_test::U32;
using namespace std::string_literals;

// The ramp chart is 8 patches of 24 pixels, 192 wide and 24 high, at 720 dpi; the expected sizes
// in the tests are scaled from these numbers.
constexpr int kSteps = 8;
constexpr int kColumns = 24;
constexpr int kRows = 24;

// Gives each test its own scratch folder with a freshly written ramp chart, and a job that prints
// it to Chart.prn in the same folder.
class A6JobTest : public ::testing::Test {
protected:
    // The tests call MakePrnFileIn directly and so bypass MakePrnFileEx, which otherwise installs
    // the kernels.
    static void SetUpTestSuite() { InstallHalftoneA6Kernels(); }
    A6JobTest() {
        // The host name goes into the JH record, so a fixed one makes the job set-up independent
        // of the machine that runs the test. The destructor lifts the override again, as it would
        // otherwise outlive the test.
        platform::SetHostNameOverride("ws01");
        // Equal cyan, magenta and yellow rising from nothing to full across the patches.
        joblayer_test::InkChart ramp{.width = kSteps * kColumns, .height = kRows};
        ramp.pixel = [](uint32_t x, uint32_t, int c) {
            // Integer division gives the patch number 0 to 7, and the amounts 0, 36, 72 and so on
            // up to 255. The other five inks stay at 0.
            const auto amount = static_cast<uint8_t>(c < 3 ? 255 * (x / kColumns) / (kSteps - 1) : 0);
            return joblayer_test::InkByte(c, amount);
        };
        joblayer_test::WriteInkChart(chart_, ramp);
    }
    ~A6JobTest() override { platform::SetHostNameOverride(std::nullopt); }

    // Media 12 has all three print modes, which lets one job builder serve every resolution; on
    // paper 1 its media code is 2.
    PRNFILE_INFO Job(int32_t hRes, int32_t vRes, int32_t blackInk) const {
        PRNFILE_INFO info = front_test::ValidJob(chart_, prnFile_);
        info.hResolution = hRes;
        info.vResolution = vRes;
        info.mediaId = 12;
        info.paperCode = 1;
        info.blackInk = blackInk;
        info.expand = 1;
        info.hConversion = 0;
        return info;
    }

    // The print file between the job set-up and the page end, which the test writes alone.
    std::vector<uint8_t> RasterSection(const PRNFILE_INFO& info) const {
        // Only the output path of the copy is changed, so the header and trailer written alone
        // have the same length as those in the real print file, which stays untouched.
        PRNFILE_INFO alone = info;
        front_test::Copy(alone.prnFilePath, folder_ / "framing.prn");
        CCreatePrnTolv writer(&alone, 1);
        EXPECT_EQ(writer.WriteHeader(nullptr), kRasterOk);
        EXPECT_EQ(writer.WriteTrailer(), kRasterOk);
        const size_t framing = std::filesystem::file_size(folder_ / "framing.prn");
        // Everything up to the end of the job set-up counts as header; what remains of the framing
        // file, framing - header, is then the length of the page end to cut off.
        const size_t header = 16413 + writer.BuildJobSetup().size();
        const std::string file = front_test::ReadFile(prnFile_);
        // Without this test, a file shorter than its framing would put the start of the range
        // behind its end.
        if (file.size() < framing) return {};
        return std::vector<uint8_t>(file.begin() + static_cast<long>(header),
                                    file.end() - static_cast<long>(framing - header));
    }

    // Members are initialised in the order of declaration, so the folder must stay ahead of the
    // two paths built from it.
    ScratchFolder folder_;
    std::filesystem::path chart_ = folder_ / "ramp.tif";
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

// Prints the ramp in each mode with both black inks, then checks the page set-up commands and the
// decoded dots. The modes repeat kModes of profile_a6.cpp, including the bits per dot that the
// coverage count depends on.
TEST_F(A6JobTest, RampsInEveryPrintModeAndBlackInk) {
    struct Mode {
        int32_t hRes, vRes;
        int bits;
    };
    for (const Mode& mode : {Mode{720, 720, 2}, Mode{1440, 720, 2}, Mode{2880, 1440, 1}}) {
        for (int32_t ink : {0, 1}) {
            SCOPED_TRACE(std::to_string(mode.hRes) + "x" + std::to_string(mode.vRes) + " ink " + std::to_string(ink));
            const PRNFILE_INFO info = Job(mode.hRes, mode.vRes, ink);
            ASSERT_EQ(MakePrnFileIn(info, A6_RESOURCES, kHalftoneA6Profile), kRasterOk);
            const std::vector<uint8_t> raster = RasterSection(info);

            // The page set-up without top feed: page length trunc(360 x length) + 86, format from the top,
            // paper width 0, no ESC ( v.
            const uint32_t length = kRows * 360 / 720 + 86;  // the 720-dpi chart's length
            // The search runs on strings because the commands contain zero bytes: the s suffix on
            // the literals keeps those, where a plain C string would end at the first one. The
            // length looked for is 24 * 360 / 720 + 86 = 98.
            const std::string text(raster.begin(), raster.end());
            EXPECT_NE(text.find("\x1B(C\x04\0"s + U32(length)), std::string::npos);
            EXPECT_NE(text.find("\x1B(c\x08\0"s + U32(0) + U32(length)), std::string::npos);
            EXPECT_NE(text.find("\x1B(S\x08\0"s + U32(0) + U32(length)), std::string::npos);

            // The width is given in printed dots: 192 chart pixels become 192, 384 or 768 dots at
            // 720, 1440 and 2880 dpi.
            const devices::DecodedRaster decoded =
                devices::decode_raster(raster, 8, mode.hRes, mode.vRes, kSteps * kColumns * mode.hRes / 720);
            ASSERT_TRUE(decoded.ok);
            EXPECT_TRUE(decoded.feeds.empty() || decoded.feeds.front() != 0);
            // The 24 chart rows must come back as 24 rows at 720 dpi and as 48 at 1440.
            EXPECT_EQ(decoded.picture.size(), static_cast<size_t>(kRows * mode.vRes / 720));
            const std::vector<double> coverage =
                front_test::PatchCoverage(decoded.picture, kSteps, kColumns * mode.hRes / 720, mode.bits);
            // The first patch has no ink and must be exactly blank; each later one must hold
            // strictly more than its neighbour, which catches swapped or lost patches without
            // fixing exact dot counts.
            EXPECT_EQ(coverage.front(), 0.0);
            for (int step = 1; step < kSteps; ++step) EXPECT_GT(coverage[step], coverage[step - 1]) << step;
        }
    }
}

TEST_F(A6JobTest, ModesAndResourcesByBlackInk) {
    PRNFILE_INFO info = Job(720, 720, 0);
    // Media 10 has modes 6, without bit 0, so this lookup fails; the same job at 1440 x 720 then
    // succeeds.
    info.mediaId = 10;  // no 720 x 720 row
    EXPECT_EQ(MakePrnFileIn(info, A6_RESOURCES, kHalftoneA6Profile), kRasterInvalid);
    EXPECT_FALSE(std::filesystem::exists(prnFile_));
    info.hResolution = 1440;
    info.flags = kPrnFlagModeRow1;  // not looked at
    EXPECT_EQ(MakePrnFileIn(info, A6_RESOURCES, kHalftoneA6Profile), kRasterOk);

    // A resource folder with the matte-black resources only.
    const std::filesystem::path resources = folder_ / "Resources";
    std::filesystem::create_directories(resources);
    // With no PK folder present, a job succeeds only if it really takes the MK resources: black
    // ink 1 must print and black ink 0 must fail.
    std::filesystem::copy(std::filesystem::path(A6_RESOURCES) / "MK", resources / "MK");
    EXPECT_EQ(plugin::ResourceFile(resources, *kHalftoneA6Profile.matteBlackResources, 1),
              resources / "MK" / "Zqmke001.bin");
    EXPECT_EQ(plugin::ResourceFile(resources, kHalftoneA6Profile.halftoneResources, 1),
              resources / "PK" / "Zqpke001.bin");
    info = Job(1440, 720, 1);
    EXPECT_EQ(MakePrnFileIn(info, resources, kHalftoneA6Profile), kRasterOk);
    info.blackInk = 0;
    // The successful job before this one left its print file behind; it has to go, or the check
    // that a failed job leaves none would mean nothing.
    std::filesystem::remove(prnFile_);
    EXPECT_NE(MakePrnFileIn(info, resources, kHalftoneA6Profile), kRasterOk);
    EXPECT_FALSE(std::filesystem::exists(prnFile_));

    // A job whose media has a print mode but no PH value fails in the header and leaves no file.
    std::array<PrintModeRow, 1> modes = {kHalftoneA6Profile.compiledModes[3]};
    // Row 3 is media 12 at 720 x 720. Under the id 99 it passes the mode lookup, but PhValue
    // returns -1 and BuildJobSetup throws, which the caller must see as kRasterInvalid.
    modes[0].mediaId = 99;
    JobProfile profile = kHalftoneA6Profile;
    profile.compiledModes = modes;
    info = Job(modes[0].hRes, modes[0].vRes, 0);
    info.mediaId = 99;
    EXPECT_EQ(MakePrnFileIn(info, A6_RESOURCES, profile), kRasterInvalid);
    EXPECT_FALSE(std::filesystem::exists(prnFile_));

    // The extra job checks.
    info = Job(1440, 720, 0);
    info.hConversion = 2;
    EXPECT_EQ(MakePrnFileIn(info, A6_RESOURCES, kHalftoneA6Profile), kRasterInvalid);
    // Set back to a valid value so that the next failure can come only from expand.
    info.hConversion = 0;
    info.expand = 0;
    EXPECT_EQ(MakePrnFileIn(info, A6_RESOURCES, kHalftoneA6Profile), kRasterInvalid);
}

// Guards against tables that drift apart: a medium offered by the model file needs a row in the
// compiled print modes for either black ink and an entry in the writer's PH table.
TEST(A6ModelData, EveryChoiceOfTheModelFileHasAPrintModeAndAPhValue) {
    const front_test::ModelChoices choices = front_test::ReadModelChoices(MODEL_INI);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(choices.modes.empty());
    for (const front_test::ModelChoice& choice : choices.modes) {
        for (int32_t ink : {0, 1}) {
            PRNFILE_INFO info{};
            info.mediaId = choice.mediaId;
            info.hResolution = choice.hRes;
            info.vResolution = choice.vRes;
            info.blackInk = ink;
            PrintModeRow row{};
            EXPECT_EQ(FindPrintMode(kHalftoneA6Profile.compiledModes, info, &row), kRasterOk)
                << choice.mediaId << " " << choice.hRes << "x" << choice.vRes;
        }
        EXPECT_GE(CCreatePrnTolv::PhValue(choice.mediaId), 0) << choice.mediaId;
    }
    for (int32_t paper : choices.paperCodes) EXPECT_GE(paper, 0);
}

}  // namespace
}  // namespace joblayer
