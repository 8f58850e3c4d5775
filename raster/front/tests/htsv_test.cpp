// The job driver: job check, size estimate, free-space check, the order of the
// steps and the mapping of the embedded rasterizer's results.

#include "htsv.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "create_prn_file.h"
#include "front_test_support.h"
#include "legacy_records.h"
#include "prn_size.h"
#include "qhr_main.h"
#include "result_codes.h"

namespace front_test {
namespace {

// Runs whole jobs through CHTSV::Execute in a scratch folder, with scripted stages doing the
// rasterizer's part, and judges each job by its result code and by what is left on disk. A test
// starts from the fixture's chart and a ValidJob record, changes the record, the chart or script_,
// and calls Run. script_ works both ways: it tells the stages what to return or throw, and it
// collects what they were given and how often they were called. The tests after the fixture's own
// call the size estimate, the suffix test and the entry helpers directly, without a job.
class JobDriverTest : public ::testing::Test {
protected:
    // Runs after the members below are initialised, so the paths already point into the scratch
    // folder. The resource folder is created empty, which is why a job that asks for the nozzle
    // pattern fails until a test writes that file.
    JobDriverTest() {
        WriteChart(chart_);
        std::filesystem::create_directories(resources_);
    }

    // Each run gets a new CHTSV, so nothing kept in the driver can pass from one job of a table to
    // the next.
    int Run(const PRNFILE_INFO& info) { return CHTSV().Execute(&info, resources_.c_str()); }

    // The order of these members matters, because C++ initialises them as declared: folder_ must
    // come before the paths built from it, and script_ before the stages that are bound to it.
    ScratchFolder folder_;
    std::filesystem::path chart_ = folder_ / "chart.tif";
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
    std::filesystem::path resources_ = folder_ / "HalftoneA1" / "Resources";
    StandInScript script_;
    StandInStages stages_{script_};
};

TEST_F(JobDriverTest, CompleteJobFramesTheRasterDataWithHeaderAndTrailer) {
    ASSERT_EQ(Run(ValidJob(chart_, prnFile_)), kRasterOk);
    const std::string bytes = ReadFile(prnFile_);
    // The job header takes 16727 bytes here, so the stage's marker must start at exactly that
    // offset. A change to the header's length moves everything after it and shows up in the size
    // check first.
    const size_t header = 16711 + 2 * 8;
    // The 35 bytes after the marker are the trailer. This has to be an ASSERT: with a shorter
    // file, substr below would throw on its start offset instead of reporting a wrong size.
    ASSERT_EQ(bytes.size(), header + std::strlen(StandInStages::kRasterMarker) + 35);
    EXPECT_EQ(bytes.substr(header, std::strlen(StandInStages::kRasterMarker)), StandInStages::kRasterMarker);
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first byte and the comparison would fail.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x1B\0\0\0", 4));
    EXPECT_EQ(script_.outputKind, QhrOutputKind::kInterleave);
    EXPECT_EQ(script_.outputName, prnFile_.string());
}

// One row of the job check: `change` spoils a valid record, or puts files beside it, and
// `expected` is the result of the run. The folder is passed as an argument so that the lambdas
// need no captures.
struct CheckCase {
    const char* name;
    std::function<void(PRNFILE_INFO&, const ScratchFolder&)> change;
    int expected;
};

TEST_F(JobDriverTest, JobCheckTable) {
    // Rows change as little as possible, so that the result can be put down to one rule. Rows
    // expecting kRasterOk matter as much as the refusals: they show which odd values must still
    // print, such as conversion 7 or an unterminated calibration path that no flag asks for.
    const CheckCase cases[] = {
        {"valid", [](PRNFILE_INFO&, const ScratchFolder&) {}, kRasterOk},
        {"upper-case .TIFF",
         [](PRNFILE_INFO& info, const ScratchFolder& f) {
             WriteChart(f / "chart.TIFF");
             Copy(info.inputPath, f / "chart.TIFF");
         },
         kRasterOk},
        {".tif.bak",
         [](PRNFILE_INFO& info, const ScratchFolder& f) {
             // The content is the same valid chart, so only the end of the name can be the cause
             // of the refusal.
             WriteChart(f / "chart.tif.bak");
             Copy(info.inputPath, f / "chart.tif.bak");
         },
         kRasterInvalid},
        {"missing chart",
         [](PRNFILE_INFO& info, const ScratchFolder& f) { Copy(info.inputPath, f / "none.tif"); },
         kRasterInvalid},
        {"expand 0", [](PRNFILE_INFO& info, const ScratchFolder&) { info.expand = 0; }, kRasterInvalid},
        {"h conversion 2", [](PRNFILE_INFO& info, const ScratchFolder&) { info.hConversion = 2; },
         kRasterInvalid},
        {"h conversion 7", [](PRNFILE_INFO& info, const ScratchFolder&) { info.hConversion = 7; }, kRasterOk},
        {"black ink 2", [](PRNFILE_INFO& info, const ScratchFolder&) { info.blackInk = 2; }, kRasterInvalid},
        {"auto cut 2", [](PRNFILE_INFO& info, const ScratchFolder&) { info.autoCut = 2; }, kRasterInvalid},
        {"bi-d 2", [](PRNFILE_INFO& info, const ScratchFolder&) { info.biDirectional = 2; }, kRasterInvalid},
        {"both calibration flags",
         [](PRNFILE_INFO& info, const ScratchFolder&) {
             info.flags = kPrnFlagCalibFile | kPrnFlagPrinterData;
         },
         kRasterInvalid},
        {"both calibration flags below 0x200",
         [](PRNFILE_INFO& info, const ScratchFolder&) {
             // 0x1FF is the last version below 0x200, so this row and the one before it hold the
             // boundary from both sides: the same two flags are refused there and ignored here.
             info.version = 0x1FF;
             info.flags = kPrnFlagCalibFile | kPrnFlagPrinterData;
         },
         kRasterOk},
        {"calibration file missing",
         [](PRNFILE_INFO& info, const ScratchFolder& f) {
             info.flags = kPrnFlagCalibFile;
             Copy(info.calibPath, f / "none.clb");
         },
         kRasterInvalid},
        // The job's file is read only from a regular file and only as far as its format reaches: a
        // folder or a device that reads without end cannot be read whole.
        {"calibration file a folder",
         [](PRNFILE_INFO& info, const ScratchFolder& f) {
             // A calibration path that exists but cannot be read as a file gives kRasterMissing,
             // while a path that does not exist, in the row above, gives kRasterInvalid.
             info.flags = kPrnFlagCalibFile;
             std::filesystem::create_directory(f / "folder.clb");
             Copy(info.calibPath, f / "folder.clb");
         },
         kRasterMissing},
        {"printer data a device",
         [](PRNFILE_INFO& info, const ScratchFolder&) {
             info.flags = kPrnFlagPrinterData;
             Copy(info.calibPath, "/dev/zero");
         },
         kRasterMissing},
        {"no tag 283",
         [](PRNFILE_INFO& info, const ScratchFolder& f) {
             // Tag 283 is the vertical resolution, and its absence has a result code of its own. A
             // missing unit (296) or horizontal resolution (282) in the next rows counts as a read
             // error instead.
             WriteChart(f / "c.tif", {.withYResolution = false});
             Copy(info.inputPath, f / "c.tif");
         },
         kRasterNoVerticalResolution},
        {"no tag 296",
         [](PRNFILE_INFO& info, const ScratchFolder& f) {
             WriteChart(f / "c.tif", {.withUnit = false});
             Copy(info.inputPath, f / "c.tif");
         },
         kRasterReadError},
        {"no tag 282",
         [](PRNFILE_INFO& info, const ScratchFolder& f) {
             WriteChart(f / "c.tif", {.withXResolution = false});
             Copy(info.inputPath, f / "c.tif");
         },
         kRasterReadError},
        {"not a TIFF",
         [](PRNFILE_INFO& info, const ScratchFolder& f) {
             // The name passes the suffix test, so the refusal comes from opening the content, and
             // its code differs from that of a wrong name.
             WriteFile(f / "c.tif", "plain text");
             Copy(info.inputPath, f / "c.tif");
         },
         kRasterMissing},
        // Text fields are read only up to their size: one without a terminator is refused.
        {"chart path without terminator",
         [](PRNFILE_INFO& info, const ScratchFolder&) { std::memset(info.inputPath, 'a', kPrnPathSize); },
         kRasterInvalid},
        {"print path without terminator",
         [](PRNFILE_INFO& info, const ScratchFolder&) { std::memset(info.prnFilePath, 'p', kPrnPathSize); },
         kRasterInvalid},
        {"calibration path without terminator, running to the record's end",
         [](PRNFILE_INFO& info, const ScratchFolder&) {
             info.flags = kPrnFlagCalibFile;
             // `info` is a reference, so sizeof gives the size of the whole record. The fill
             // therefore reaches the record's last byte, and a search for the terminator that is
             // not bounded by the field would leave the record.
             std::memset(info.calibPath, 'c', sizeof info - offsetof(PRNFILE_INFO, calibPath));
         },
         kRasterInvalid},
        {"calibration path without terminator, not asked for",
         [](PRNFILE_INFO& info, const ScratchFolder&) {
             std::memset(info.calibPath, 'c', sizeof info - offsetof(PRNFILE_INFO, calibPath));
         },
         kRasterOk},
        {"calibration path without terminator, flags below 0x200",
         [](PRNFILE_INFO& info, const ScratchFolder&) {
             info.version = 0x1FF;
             // The printer data flag is set, yet the path is not examined, because below 0x200 the
             // flag has no effect.
             info.flags = kPrnFlagPrinterData;
             std::memset(info.calibPath, 'c', sizeof info - offsetof(PRNFILE_INFO, calibPath));
         },
         kRasterOk},
        {"1440 x 1440 has no media row",
         [](PRNFILE_INFO& info, const ScratchFolder&) { info.vResolution = 1440; }, kRasterInvalid},
        {"media 14", [](PRNFILE_INFO& info, const ScratchFolder&) { info.mediaId = 14; }, kRasterInvalid},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // On the heap at its exact size, so that a read past the record is caught.
        auto info = std::make_unique<PRNFILE_INFO>(ValidJob(chart_, prnFile_));
        c.change(*info, folder_);
        EXPECT_EQ(Run(*info), c.expected);
        EXPECT_EQ(std::filesystem::exists(prnFile_), c.expected == kRasterOk);
        // A row that prints leaves its file behind, and the next refused row would then fail the
        // check that no print file exists. Removing a file that is not there is no error.
        std::filesystem::remove(prnFile_);
    }
}

// The job stops before it has written anything of its own, so its clean-up must not take the file
// already at the print path for its output.
TEST_F(JobDriverTest, FailureBeforeTheHeaderLeavesAFileAtThePrintPathAlone) {
    WriteFile(prnFile_, "left over");
    PRNFILE_INFO info = ValidJob(chart_, prnFile_);
    info.hResolution = 720;  // no fill row: the size estimate refuses it
    info.vResolution = 360;
    EXPECT_EQ(Run(info), kRasterInvalid);
    EXPECT_EQ(ReadFile(prnFile_), "left over");
}

TEST_F(JobDriverTest, AFailedJobRemovesOnlyAFileAtThePrintPath) {
    // A print path naming a folder cannot be created; the folder stays.
    const auto emptyFolder = folder_ / "folder.prn";
    // The folder is empty on purpose: the usual remove calls delete an empty directory as readily
    // as a file, whereas a folder with content would survive even a careless clean-up.
    std::filesystem::create_directory(emptyFolder);
    EXPECT_EQ(Run(ValidJob(chart_, emptyFolder)), kRasterCannotOpen);
    EXPECT_TRUE(std::filesystem::is_directory(emptyFolder));
}

TEST_F(JobDriverTest, RasterizerResultsMapToResultCodesAndRemoveTheFile) {
    struct Case {
        const char* name;
        std::function<void(StandInScript&)> script;
        int expected;
    };
    // The rows cover each way a failure can reach the driver: a status from the colour set-up, the
    // run or the release, an integer thrown, another exception, and a failed allocation. Different
    // numbers may share one result code, as 16384, 255 and 515 all give kRasterInternal.
    const Case cases[] = {
        {"run fails", [](StandInScript& s) { s.runResult = 2; }, kRasterCannotOpen},
        {"resource missing", [](StandInScript& s) { s.setupCmResult = 4; }, kRasterMissing},
        {"colour options", [](StandInScript& s) { s.setupCmResult = 16384; }, kRasterInternal},
        {"no colour set-up", [](StandInScript& s) { s.runResult = 255; }, kRasterInternal},
        {"input unreadable", [](StandInScript& s) { s.runResult = kQhrReadFailed; }, kRasterReadError},
        {"negative integer thrown",
         [](StandInScript& s) {
             // The sign counts: -6 thrown is a write error, while 6 returned by the run, in the
             // last row, is a full disk.
             s.runThrowsInt = true;
             s.thrownInt = -6;
         },
         kRasterWriteError},
        {"positive integer thrown",
         [](StandInScript& s) {
             // A thrown 4 maps like the 4 returned by the colour set-up above, so both routes must
             // use the same meaning for the number.
             s.runThrowsInt = true;
             s.thrownInt = 4;
         },
         kRasterMissing},
        {"other exception", [](StandInScript& s) { s.runThrowsOther = true; }, kRasterCannotOpen},
        {"line buffer", [](StandInScript& s) { s.allocFails = true; }, kRasterCannotOpen},
        {"release status", [](StandInScript& s) { s.finishResult = 515; }, kRasterInternal},
        {"disk full", [](StandInScript& s) { s.runResult = 6; }, kRasterDiskFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place rather than replaced by a new object, because stages_ stays bound to
        // this one. The assignment also clears the counters left by the row before.
        script_ = StandInScript{};
        c.script(script_);
        EXPECT_EQ(Run(ValidJob(chart_, prnFile_)), c.expected);
        EXPECT_FALSE(std::filesystem::exists(prnFile_));
        // Every output that was opened must be closed again, also when the run leaves by an
        // exception.
        EXPECT_EQ(script_.openOutputs, 0);
    }
}

TEST_F(JobDriverTest, MissingNozzlePatternFailsAfterTheRasterDataAndRemovesTheFile) {
    PRNFILE_INFO info = ValidJob(chart_, prnFile_);
    info.flags = kPrnFlagNozzlePattern;
    EXPECT_EQ(Run(info), kRasterMissing);
    // Neither the print file nor its temporary.
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"HalftoneA1", "chart.tif"}));
    EXPECT_EQ(script_.finishCalls, 1);  // the rasterizer ran before the trailer failed

    WriteFile(resources_ / "NozzlePattern.prn", "NOZZLE\r\x0C");
    ASSERT_EQ(Run(info), kRasterOk);
    // The expected names are in byte order, where upper-case letters come before lower-case ones.
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"Chart.prn", "HalftoneA1", "chart.tif"}));
    const std::string bytes = ReadFile(prnFile_);
    // The pattern must follow the raster data directly and come before the trailer's ESC @, so the
    // three pieces are searched for as one string.
    EXPECT_NE(bytes.find(std::string(StandInStages::kRasterMarker) + "NOZZLE\r\x0C\x1B@"), std::string::npos);
}

TEST_F(JobDriverTest, FreeSpaceBelowTheEstimateGivesDiskFull) {
    // 64 x 2000 pixels at 1 dpi printed at 2880 x 1440: some 4.7e11 bytes, far
    // beyond 4 GiB; held in 32 bits it would look small.
    WriteChart(chart_, {.width = 64, .length = 2000, .xResolution = 1, .yResolution = 1});
    PRNFILE_INFO info = ValidJob(chart_, prnFile_);
    info.hResolution = 2880;
    info.vResolution = 1440;
    uint64_t bytes = 0;
    float height = 0;
    float width = 0;
    ASSERT_EQ(EstimatePrnSize(&info, &bytes, &height, &width), kRasterOk);
    // 64 pixels at 1 dpi are 64 inches, or 184320 dots at 2880 dpi; 2000 inches are 2880000 lines
    // at 1440 dpi. The remaining factors are 2 and the 40 percent fill of this mode. The first
    // operand is 64 bits wide so that the product is not computed in int.
    EXPECT_EQ(bytes, uint64_t{184320} * 2880000 * 2 * 40 / 100);
    EXPECT_EQ(CheckDiskSpace(info.prnFilePath, bytes), kRasterDiskFull);
    // This is 2^52 bytes, or 2^32 units of 1 MiB. A count of such units cut to 32 bits would be
    // zero and let the job through.
    EXPECT_EQ(CheckDiskSpace(info.prnFilePath, 0x1'0000'0000ULL * 1024 * 1024), kRasterDiskFull);

    WriteFile(prnFile_, "left over");
    EXPECT_EQ(Run(info), kRasterDiskFull);
    // The space check comes before the print path is touched, so the older file survives the
    // refusal.
    EXPECT_EQ(ReadFile(prnFile_), "left over");
}

// A chart no paper holds is an invalid job, not a full disk; so is an expansion no print mode has.
TEST_F(JobDriverTest, ChartOrExpansionBeyondAnyPageIsInvalid) {
    // The limits are held from both sides across the tests: the job above, 64 inches wide and 2000
    // long, gets as far as the space check, while 65 inches is refused here. Likewise expand 17 is
    // invalid, but 16 in the next test fails only for lack of space.
    struct Case {
        const char* what;
        ChartFixture chart;
        uint32_t expand;
    } cases[] = {
        {"1000 x 2000 inches", {.width = 1000, .length = 2000, .xResolution = 1, .yResolution = 1}, 1},
        {"65 inches wide", {.width = 65, .length = 1, .xResolution = 1, .yResolution = 1}, 1},
        {"39 million inches long",
         {.width = 1, .length = 1, .xResolution = 1, .yResolution = 1e-8f, .unit = RESUNIT_CENTIMETER},
         1},
        {"expand 17", {.width = 360, .length = 180, .xResolution = 180, .yResolution = 180}, 17},
        {"expand 2^31 - 1", {.width = 360, .length = 180, .xResolution = 180, .yResolution = 180}, INT32_MAX},
    };
    for (const Case& c : cases) {
        WriteChart(chart_, c.chart);
        PRNFILE_INFO info = ValidJob(chart_, prnFile_);
        // EstimatePrnSize by itself accepts much larger factors, as the SizeEstimate test shows,
        // so the limit on expand has to be applied by the driver as well as the estimate.
        info.expand = c.expand;
        EXPECT_EQ(Run(info), kRasterInvalid) << c.what;
        EXPECT_FALSE(std::filesystem::exists(prnFile_)) << c.what;
    }
}

TEST_F(JobDriverTest, ExpansionBeyondTheFreeSpaceIsRefusedBeforeWriting) {
    // Expand 16 on a chart of 2 x 1 inches: the page is small, the raster is not.
    WriteChart(chart_, {.width = 360, .length = 180, .xResolution = 180, .yResolution = 180});
    PRNFILE_INFO info = ValidJob(chart_, prnFile_);
    info.expand = 16;
    // 4 MiB lies between the two sizes. At 1440 x 720 the page needs 2880 x 720 x 2 x 70 / 100 =
    // 2903040 bytes and would fit; the raster is at least 5760 x 2880 dots, which makes 23224320
    // bytes and does not.
    SetFreeSpaceQueryForTesting([](const std::string&) { return uint64_t{4} << 20; });
    EXPECT_EQ(Run(info), kRasterDiskFull);
    // The replacement query is shared by the whole process. Keep this line reachable: an ASSERT
    // before it could return early and leave 4 MiB in force for later tests.
    SetFreeSpaceQueryForTesting(nullptr);
    EXPECT_FALSE(std::filesystem::exists(prnFile_));
    EXPECT_EQ(script_.setupCmCalls, 0);  // the rasterizer never ran
}

struct Estimate {
    int result = 0;
    uint64_t bytes = 0;
    float width = 0;
    float height = 0;
};

Estimate EstimateOf(const PRNFILE_INFO& info) {
    Estimate e;
    // Height comes before width in this call, though the struct lists width first. Both are float
    // pointers, so swapping them would still compile.
    e.result = EstimatePrnSize(&info, &e.bytes, &e.height, &e.width);
    return e;
}

TEST(SizeEstimate, FillTableAndUnits) {
    ScratchFolder folder;
    const auto chart = folder / "chart.tif";
    WriteChart(chart, {.width = 1000, .length = 2000, .xResolution = 100, .yResolution = 100});
    struct Case {
        int hDpi;
        int vDpi;
        int result;
        uint64_t bytes;
    };
    // In the first row 1000 pixels at 100 dpi are 10 inches, or 14400 dots, and 2000 pixels are 20
    // inches, or 14400 lines; 14400 x 14400 x 2 x 70 / 100 gives 290304000. 1440 x 1440 has a fill
    // row here although the job check refuses it for media 15, so the two tables are separate.
    const Case cases[] = {
        {1440, 720, kRasterOk, 290304000},
        {720, 720, kRasterOk, uint64_t(7200) * 14400 * 2 * 70 / 100},
        {1440, 1440, kRasterOk, uint64_t(14400) * 28800 * 2 * 60 / 100},
        {2880, 1440, kRasterOk, uint64_t(28800) * 28800 * 2 * 40 / 100},
        {720, 1440, kRasterInvalid, 0},
        {360, 360, kRasterInvalid, 0},
        {2880, 2880, kRasterInvalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hDpi) + "x" + std::to_string(c.vDpi));
        PRNFILE_INFO info = ValidJob(chart, folder / "Chart.prn");
        info.hResolution = c.hDpi;
        info.vResolution = c.vDpi;
        const Estimate e = EstimateOf(info);
        ASSERT_EQ(e.result, c.result);
        // The sizes are compared only after a success; the 0 bytes of a refused row is not
        // checked.
        if (c.result != kRasterOk) continue;
        EXPECT_EQ(e.bytes, c.bytes);
        EXPECT_FLOAT_EQ(e.width, 10);
        EXPECT_FLOAT_EQ(e.height, 20);
    }

    // The raster of the expansion and conversion factors counts when it is larger
    // than the page: 2 x 1 inches, expand 100, each pixel doubled across.
    WriteChart(chart, {.width = 36, .length = 18, .xResolution = 18, .yResolution = 18});
    // For the second row, 36 pixels x 100 x 2 give 7200 dots and 18 x 100 give 1800 lines, more
    // than the page's 2880 x 720. In the third the product no longer fits 64 bits and must stop at
    // the maximum, since a wrapped value could pass the space check.
    const struct {
        uint32_t expand;
        int32_t conversion;
        uint64_t bytes;
    } factors[] = {
        {1, 0, uint64_t(2880) * 720 * 2 * 70 / 100},     // the page
        {100, 1, uint64_t(7200) * 1800 * 2 * 70 / 100},  // the raster
        {0xFFFFFFFF, 7, UINT64_MAX},                     // held at the largest estimate
    };
    for (const auto& f : factors) {
        SCOPED_TRACE(f.expand);
        PRNFILE_INFO info = ValidJob(chart, folder / "Chart.prn");
        info.expand = f.expand;
        info.hConversion = f.conversion;
        const Estimate e = EstimateOf(info);
        ASSERT_EQ(e.result, kRasterOk);
        EXPECT_EQ(e.bytes, f.bytes);
    }

    // Centimetres: 254 pixels at 100 per cm is 1 inch (within float rounding).
    WriteChart(
        chart,
        {.width = 254, .length = 508, .xResolution = 100, .yResolution = 100, .unit = RESUNIT_CENTIMETER});
    PRNFILE_INFO info = ValidJob(chart, folder / "Chart.prn");
    uint64_t bytes = 0;
    float height = 0;
    float width = 0;
    ASSERT_EQ(EstimatePrnSize(&info, &bytes, &height, &width), kRasterOk);
    EXPECT_NEAR(width, 1, 1e-5);
    EXPECT_NEAR(height, 2, 1e-5);

    // Inch resolutions are truncated first; one below 1 dpi cannot size the page.
    WriteChart(chart, {.xResolution = 0.5f, .yResolution = 100});
    // 0.5 truncates to 0, which cannot serve as a divisor.
    EXPECT_EQ(EstimatePrnSize(&info, &bytes, &height, &width), kRasterInvalid);
    WriteChart(chart, {.xResolution = 100.9f, .yResolution = 100});
    ASSERT_EQ(EstimatePrnSize(&info, &bytes, &height, &width), kRasterOk);
    // The chart is 100 pixels wide, so 100.9 truncated to 100 gives exactly 1 inch; without the
    // truncation the width would be about 0.991.
    EXPECT_FLOAT_EQ(width, 1);
}

TEST(JobCheck, SuffixTestIgnoresCase) {
    EXPECT_TRUE(CHTSV::EndsWithNoCase("a.TiF", ".tif"));
    // A name that is nothing but the suffix still matches, while one shorter than the suffix, or
    // null, gives false.
    EXPECT_TRUE(CHTSV::EndsWithNoCase(".tif", ".tif"));
    EXPECT_FALSE(CHTSV::EndsWithNoCase("tif", ".tif"));
    EXPECT_FALSE(CHTSV::EndsWithNoCase(nullptr, ".tif"));
    EXPECT_FALSE(CHTSV::CheckParam(nullptr));
}

TEST(EntryHelpers, ResourceFolderAndLegacyRecords) {
    EXPECT_EQ(ResourceFolderOf("/opt/t/PlugIns/HTSV", "HalftoneA1.so"),
              "/opt/t/PlugIns/HTSV/HalftoneA1/Resources");
    EXPECT_EQ(ResourceFolderOf("/a%s%n", "x.so"), "/a%s%n/x/Resources");  // names are never formats
    // The full path would be 1032 characters long. One that does not fit gives an empty string,
    // not a shortened path that could name another folder.
    EXPECT_EQ(ResourceFolderOf("/" + std::string(1010, 'd'), "HalftoneA1.so"), "");

    PRNFILE_INFO_V110 old{};
    std::strcpy(old.base.inputPath, "in.tif");
    std::strcpy(old.base.prnFilePath, "out.prn");
    old.base.hResolution = 1440;
    old.base.biDirectional = 1;
    old.flags = 9;
    // The flags are passed separately because the oldest record has none. The 9 stored in the
    // outer record must not appear in the result when 0 is passed.
    const PRNFILE_INFO wide = WidenLegacyRecord(old.base, 0, kPrnVersionV100);
    EXPECT_STREQ(wide.inputPath, "in.tif");
    EXPECT_STREQ(wide.prnFilePath, "out.prn");
    EXPECT_EQ(wide.hResolution, 1440);
    EXPECT_EQ(wide.biDirectional, 1);
    EXPECT_EQ(wide.flags, 0u);
    // The version is stamped from the argument, and it is what later makes the job check ignore
    // the calibration fields a legacy record lacks.
    EXPECT_EQ(wide.version, 0x100);
    EXPECT_EQ(wide.calibPath[0], '\0');
    EXPECT_EQ(WidenLegacyRecord(old.base, old.flags, kPrnVersionV110).flags, 9u);
    EXPECT_TRUE(RecordTextTerminated(wide));

    // A legacy path without its terminator is not cut to a shorter path: it stays
    // without one, and the job check refuses it.
    std::memset(old.base.prnFilePath, 'p', kPrnPathSize);
    EXPECT_FALSE(RecordTextTerminated(WidenLegacyRecord(old.base, 0, kPrnVersionV100)));
}

}  // namespace
}  // namespace front_test
