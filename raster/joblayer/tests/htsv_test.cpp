// The job driver on the HalftoneA5 profile: the job checks as one table, the expansions, the disk
// check, and the failures that leave no print file.

#include "joblayer/htsv.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "joblayer_test_support.h"
#include "plugin/result_codes.h"
#include "profile_a5.h"
#include "temp_folder.h"

namespace joblayer {
namespace {

using joblayer_test::A5Job;
using joblayer_test::CopyPath;
using joblayer_test::InkChart;
using platform::test_support::TempFolder;

// Runs the job driver on small charts in a temporary folder and judges each run by its result code
// and by what it leaves on disk. The fixture writes a chart and names a print path; a test builds
// a job record from the two with A5Job, alters what it wants to probe, and passes it to
// MakePrnFileIn, or to CHTSV directly when it needs the prepared parameters. FailingWriter takes
// the place of the profile's writer to break the raster section. The free-space query and
// FailingWriter's switches outlive a single run, so a test sets them before the run that depends
// on them.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallHalftoneA5Kernels();
        chart = folder.path() / "chart.tif";
        prn = folder.path() / "chart.prn";
        InkChart ink;
        // Only channel 5 carries ink, as a ramp that stays within a byte: the default chart is 8
        // pixels wide, so x = 7 gives 210, stored as its complement 45.
        ink.pixel = [](uint32_t x, uint32_t, int c) {
            return joblayer_test::InkByte(c, c == 5 ? uint8_t(30 * x) : 0);
        };
        joblayer_test::WriteInkChart(chart, ink);
    }
    // A query set by one test would otherwise stay in force for the tests after it.
    void TearDown() override { plugin::SetFreeSpaceQueryForTesting({}); }
    int Make(const PRNFILE_INFO& info) { return MakePrnFileIn(info, A5_RESOURCES, kHalftoneA5Profile); }

    TempFolder folder;
    std::filesystem::path chart, prn;
};

TEST_F(DriverTest, JobChecksAsOneTable) {
    // The charts are written once, before the table is built. The rows capture the returned paths
    // by reference, so these locals must live until the loop has ended.
    const auto writeChart = [&](const char* name, InkChart ink) {
        joblayer_test::WriteInkChart(folder.path() / name, ink);
        return folder.path() / name;
    };
    const auto upper = writeChart("upper.TIF", {});
    const auto samples4 = writeChart("four.tif", {.samples = 4});
    const auto ppi300 = writeChart("ppi300.tif", {.xResolution = 300, .yResolution = 300});
    // Only the vertical resolution changes here; the horizontal one keeps its default of 720.
    const auto ppi180 = writeChart("ppi180.tif", {.yResolution = 180});
    const auto noY = writeChart("noy.tif", {.withYResolution = false});
    const auto ppi360 = writeChart("ppi360.tif", {.xResolution = 360, .yResolution = 360});
    // This name has an accepted extension, so the run gets as far as the content and fails with
    // kRasterQueryFailed. The .tifx file exists too, so its kRasterInvalid cannot come from a
    // missing input.
    joblayer_test::WriteText(folder.path() / "text.tif", "not a TIFF");
    joblayer_test::WriteText(folder.path() / "chart.tifx", "x");
    struct Case {
        const char* what;
        std::function<void(PRNFILE_INFO&)> change;
        int result;
    } cases[] = {
        {"valid", [](PRNFILE_INFO&) {}, kRasterOk},
        {"upper-case .TIF", [&](PRNFILE_INFO& i) { CopyPath(i.inputPath, upper); }, kRasterOk},
        {".tifx", [&](PRNFILE_INFO& i) { CopyPath(i.inputPath, folder.path() / "chart.tifx"); },
         kRasterInvalid},
        {"flags 0x18", [&](PRNFILE_INFO& i) { i.flags = 0x18, CopyPath(i.calibPath, chart); },
         kRasterInvalid},
        {"calibration that does not open",
         [&](PRNFILE_INFO& i) { i.flags = 0x08, CopyPath(i.calibPath, folder.path() / "absent.clb"); },
         kRasterInvalid},
        // The job's file is read only from a regular file and only as far as its format reaches.
        {"calibration file a folder",
         [&](PRNFILE_INFO& i) { i.flags = 0x08, CopyPath(i.calibPath, folder.path()); }, kRasterMissing},
        {"printer data a device", [&](PRNFILE_INFO& i) { i.flags = 0x10, CopyPath(i.calibPath, "/dev/zero"); },
         kRasterMissing},
        {"black ink 2", [](PRNFILE_INFO& i) { i.blackInk = 2; }, kRasterInvalid},
        {"auto cut 2", [](PRNFILE_INFO& i) { i.autoCut = 2; }, kRasterInvalid},
        {"360 ppi at h_res 1000",
         [&](PRNFILE_INFO& i) { CopyPath(i.inputPath, ppi360), i.hResolution = 1000; }, kRasterInvalid},
        {"4 samples", [&](PRNFILE_INFO& i) { CopyPath(i.inputPath, samples4); }, kRasterInvalid},
        {"300 ppi", [&](PRNFILE_INFO& i) { CopyPath(i.inputPath, ppi300); }, kRasterInvalid},
        {"720 x 180 ppi", [&](PRNFILE_INFO& i) { CopyPath(i.inputPath, ppi180); }, kRasterInvalid},
        {"input missing", [&](PRNFILE_INFO& i) { CopyPath(i.inputPath, folder.path() / "absent.tif"); },
         kRasterInvalid},
        {"input not a TIFF", [&](PRNFILE_INFO& i) { CopyPath(i.inputPath, folder.path() / "text.tif"); },
         kRasterQueryFailed},
        {"required tag missing", [&](PRNFILE_INFO& i) { CopyPath(i.inputPath, noY); }, kRasterReadError},
        {"2880 x 720", [](PRNFILE_INFO& i) { i.hResolution = 2880; }, kRasterInvalid},
        {"no print-mode row", [](PRNFILE_INFO& i) { i.mediaId = 99; }, kRasterInvalid},
        {"paper code 4", [](PRNFILE_INFO& i) { i.paperCode = 4; }, kRasterInvalid},
        // The ranged numbers: this plug-in does not read the expansion or the conversion, but takes
        // only values a print mode has; the margins must lie on the paper.
        {"expand 16, conversion -1, margins 0 and 1625 mm",
         [](PRNFILE_INFO& i) { i.expand = 16, i.hConversion = -1, i.topMargin = 1625; }, kRasterOk},
        {"expand -5", [](PRNFILE_INFO& i) { i.expand = static_cast<uint32_t>(-5); }, kRasterInvalid},
        {"expand 100", [](PRNFILE_INFO& i) { i.expand = 100; }, kRasterInvalid},
        {"expand 2^31 - 1", [](PRNFILE_INFO& i) { i.expand = INT32_MAX; }, kRasterInvalid},
        {"conversion 100", [](PRNFILE_INFO& i) { i.hConversion = 100; }, kRasterInvalid},
        {"conversion 2", [](PRNFILE_INFO& i) { i.hConversion = 2; }, kRasterInvalid},
        {"left margin -100 000 mm", [](PRNFILE_INFO& i) { i.leftMargin = -100000; }, kRasterInvalid},
        {"top margin -100 000 mm", [](PRNFILE_INFO& i) { i.topMargin = -100000; }, kRasterInvalid},
        {"top margin 2^31 - 1 mm", [](PRNFILE_INFO& i) { i.topMargin = INT32_MAX; }, kRasterInvalid},
        {"left margin 1626 mm", [](PRNFILE_INFO& i) { i.leftMargin = 1626; }, kRasterInvalid},
    };
    for (const Case& c : cases) {
        // A fresh valid record for each row keeps one row's change from reaching the next.
        PRNFILE_INFO info = A5Job(chart, prn);
        c.change(info);
        EXPECT_EQ(Make(info), c.result) << c.what;
        // The print file must exist exactly when the job succeeds, so a refused job that leaves a
        // file fails here even with the right code.
        EXPECT_EQ(std::filesystem::exists(prn), c.result == kRasterOk) << c.what;
        // Without this, the file of a successful row would still be there at the next row's
        // existence check. Removing a file that is absent is not an error.
        std::filesystem::remove(prn);
    }
}

TEST_F(DriverTest, ExpansionsOfA360PpiChart) {
    InkChart ink{.xResolution = 360, .yResolution = 360};
    // Replaces the fixture's 720 ppi chart at the same path, so A5Job needs no other input name.
    joblayer_test::WriteInkChart(chart, ink);
    struct Case {
        // The factors are printer resolution over chart resolution: 1440 / 360 = 4 across and 720
        // / 360 = 2 down. Of the 4, the input makes 2 and the rest goes with replicationMode 1; at
        // 720 across, the input makes 1 and there is no expansion modifier.
        int h, v, x, inputX, doubling, y;
        bool modifier;
    } cases[] = {{1440, 720, 4, 2, 1, 2, true}, {720, 720, 2, 1, 1, 2, false}};
    for (const Case& c : cases) {
        const PRNFILE_INFO info = A5Job(chart, prn, c.h, c.v);
        // The driver object is used directly because the values checked below are read between
        // Prepare and Cleanup.
        CHTSV job(&info, A5_RESOURCES, kHalftoneA5Profile);
        ASSERT_EQ(job.Prepare(), kRasterOk) << c.h;
        EXPECT_EQ(job.expandX(), c.x);
        EXPECT_EQ(job.inputExpandX(), c.inputX);
        EXPECT_EQ(job.halftoneParam().replicationMode, c.doubling);
        EXPECT_EQ(job.expandY(), c.y);
        EXPECT_EQ(job.hasExpansionModifier(), c.modifier);
        EXPECT_EQ(job.cmParam().intent, 0);  // column 6: the lookup-table engine
        EXPECT_EQ(job.cmParam().mediaKind, 144);
        EXPECT_EQ(job.Prepare(), kRasterInternal);  // objects exist already
        EXPECT_EQ(job.Cleanup(), kRasterOk);
        // Cleanup can be repeated: the second call still reports success, and the link stays null.
        EXPECT_EQ(job.Cleanup(), kRasterOk);
        EXPECT_EQ(job.link(), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(prn));  // Prepare writes nothing
}

TEST_F(DriverTest, DiskTooSmallForTheEstimate) {
    // Ten free bytes are fewer than the estimate even for this small chart, which gives
    // kRasterDiskFull.
    plugin::SetFreeSpaceQueryForTesting([](const std::string&) { return std::optional<uint64_t>(10); });
    EXPECT_EQ(Make(A5Job(chart, prn)), kRasterDiskFull);
    // An empty optional means the free space could not be found out. That stops the job with a
    // code of its own and is not taken as enough room.
    plugin::SetFreeSpaceQueryForTesting([](const std::string&) { return std::optional<uint64_t>(); });
    EXPECT_EQ(Make(A5Job(chart, prn)), kRasterQueryFailed);
    EXPECT_FALSE(std::filesystem::exists(prn));
}

// A VesK writer whose raster section fails: its start, or its writes after a budget of bytes.
class FailingWriter : public CCreatePrnVesK {
public:
    FailingWriter(const PRNFILE_INFO* info, const std::filesystem::path& pattern)
        : CCreatePrnVesK(info, pattern, 1) {}
    // The start failure returns before anything of the raster section is written. Otherwise the
    // flag is set before the base call, so bytes that the base start puts out already count
    // against the budget.
    int StartRaster(const HalftoneParam* p, const PrintModeRow* m, float w, float l) override {
        if (failStart) return kRasterInternal;
        inRaster = true;
        return CCreatePrnVesK::StartRaster(p, m, w, l);
    }
    // These are static because the writer is created inside the profile's factory and the test
    // never holds it. They keep their values from one run to the next.
    static inline bool failStart = false;
    static inline size_t budget = 0;

protected:
    // Bytes before the raster section pass freely. After that a write is cut to what remains: with
    // a budget of 200, a put of 150 goes through whole, a put of 100 writes 50 and returns a short
    // count, and later puts write nothing.
    size_t PutBytes(const void* data, size_t count) override {
        if (!inRaster) return CCreatePrnVesK::PutBytes(data, count);
        const size_t allowed = count < budget ? count : budget;
        budget -= allowed;
        return CCreatePrnVesK::PutBytes(data, allowed);
    }

private:
    bool inRaster = false;
};

TEST_F(DriverTest, FailedRasterSectionLeavesNoFile) {
    // A copy, so that the shared profile keeps its own writer factory.
    JobProfile profile = kHalftoneA5Profile;
    profile.makeWriter = [](const PRNFILE_INFO* info,
                            const std::filesystem::path& pattern) -> std::unique_ptr<CCreatePrn> {
        return std::make_unique<FailingWriter>(info, pattern);
    };
    InkChart ink{.width = 64, .height = 64};
    ink.pixel = [](uint32_t x, uint32_t y, int c) {
        // The sum reaches 630 at x = y = 63 and wraps in the byte to 118; only a varied pattern in
        // the first four channels matters, not a smooth ramp.
        return joblayer_test::InkByte(c, c < 4 ? uint8_t(x * 7 + y * 3) : 0);
    };
    joblayer_test::WriteInkChart(chart, ink);
    const PRNFILE_INFO info = A5Job(chart, prn, 1440, 720);

    FailingWriter::failStart = true;
    EXPECT_EQ(MakePrnFileIn(info, A5_RESOURCES, profile), kRasterInternal);
    EXPECT_FALSE(std::filesystem::exists(prn));

    // A write that fails in the middle of the raster section is a write error, not out of memory,
    // and leaves neither the print file nor its temporary.
    FailingWriter::failStart = false;
    FailingWriter::budget = 200;
    EXPECT_EQ(MakePrnFileIn(info, A5_RESOURCES, profile), kRasterWriteError);
    // Listing the whole folder catches a leftover temporary under any name. The names are sorted
    // because directory iteration has no fixed order.
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(entries(), std::vector<std::string>{"chart.tif"});

    // With a budget of 1 GiB the same writer and chart succeed, which ties the failure above to
    // the budget alone.
    FailingWriter::budget = size_t{1} << 30;
    EXPECT_EQ(MakePrnFileIn(info, A5_RESOURCES, profile), kRasterOk);
    EXPECT_EQ(entries(), (std::vector<std::string>{"chart.prn", "chart.tif"}));
}

TEST_F(DriverTest, RecordChecksOfTheEntry) {
    PRNFILE_INFO info = A5Job(chart, prn);
    // The two versions lie on either side of the 0x220 that A5Job sets, and the version is the
    // only field changed from that record.
    for (uint16_t version : {0x210, 0x230}) {
        info.version = version;
        EXPECT_EQ(MakePrnFileEx(&info, reinterpret_cast<const void*>(&MakePrnFileIn), kHalftoneA5Profile),
                  kRasterInvalid);
    }
    EXPECT_EQ(MakePrnFileEx(nullptr, reinterpret_cast<const void*>(&MakePrnFileIn), kHalftoneA5Profile),
              kRasterInvalid);
    EXPECT_FALSE(std::filesystem::exists(prn));
}

}  // namespace
}  // namespace joblayer
