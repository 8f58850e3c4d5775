// The built plug-in, loaded as the program loads it: its exports, its version
// check, its legacy entry points and the clean-up of failed jobs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "front_test_support.h"
#include "legacy_records.h"
#include "platform/module.h"
#include "result_codes.h"

namespace front_test {
namespace {

using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);
using MakePrnFileFn = int32_t (*)(const PRNFILE_INFO_V100*);
using MakePrnFile2Fn = int32_t (*)(const PRNFILE_INFO_V110*);

class HalftoneA1PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin_.Load(HALFTONE_A1_PATH)) << plugin_.LastError();
        makeEx_ = plugin_.Function<MakePrnFileExFn>("MakePrnFileEx");
        make_ = plugin_.Function<MakePrnFileFn>("MakePrnFile");
        make2_ = plugin_.Function<MakePrnFile2Fn>("MakePrnFile2");
        ASSERT_NE(makeEx_, nullptr);
        ASSERT_NE(make_, nullptr);
        ASSERT_NE(make2_, nullptr);
        WriteChart(chart_);
    }

    PRNFILE_INFO_V110 Legacy(const PRNFILE_INFO& info) {
        PRNFILE_INFO_V110 old;
        std::memcpy(&old, &info, sizeof old);
        return old;
    }

    platform::Module plugin_;
    MakePrnFileExFn makeEx_ = nullptr;
    MakePrnFileFn make_ = nullptr;
    MakePrnFile2Fn make2_ = nullptr;
    ScratchFolder folder_;
    std::filesystem::path chart_ = folder_ / "chart.tif";
    std::filesystem::path prnFile_ = folder_ / "Chart.prn";
};

TEST_F(HalftoneA1PluginTest, ExportsOnlyTheEntryPoints) {
    EXPECT_EQ(plugin_.Symbol("qhr_main"), nullptr);
    EXPECT_EQ(plugin_.Symbol("ChgPara"), nullptr);
    EXPECT_EQ(plugin_.Symbol("_ZN8platform8ModuleOfEPKv"), nullptr);  // linked-in helpers stay inside
}

TEST_F(HalftoneA1PluginTest, VersionAboveCurrentIsRefusedWithoutTouchingFiles) {
    WriteFile(prnFile_, "kept");
    PRNFILE_INFO info = ValidJob(chart_, prnFile_);
    info.version = 0x221;
    EXPECT_EQ(makeEx_(&info), kRasterInvalid);
    EXPECT_EQ(ReadFile(prnFile_), "kept");

    // 0x220 passes the version check: the chart without tag 283 is what stops it,
    // and the failed job leaves the file at the print path, which is not its own.
    WriteChart(chart_, {.withYResolution = false});
    info.version = 0x220;
    EXPECT_EQ(makeEx_(&info), kRasterNoVerticalResolution);
    EXPECT_EQ(ReadFile(prnFile_), "kept");
}

TEST_F(HalftoneA1PluginTest, FailureAfterTheHeaderLeavesNoPrintFile) {
    // A 16-bit chart passes the job check and gets its header; the input
    // pipeline, which reads 8-bit charts only, then fails the run.
    WriteChart(chart_, {.bits = 16});
    PRNFILE_INFO info = ValidJob(chart_, prnFile_);
    EXPECT_EQ(makeEx_(&info), kRasterInvalid);  // the rasterizer's set-up failure
    EXPECT_FALSE(std::filesystem::exists(prnFile_));

    // The same job with an 8-bit chart prints.
    WriteChart(chart_);
    EXPECT_EQ(makeEx_(&info), kRasterOk);
    EXPECT_TRUE(std::filesystem::exists(prnFile_));
}

// The job runs in a child process whose files may not grow beyond a limit (the
// signal ignored, so writes fail with EFBIG as on a full volume); the child's
// exit status is the negated result and its standard error goes to a file.
TEST_F(HalftoneA1PluginTest, FullDiskDuringTheJobGivesDiskFullAndLeavesNoPrintFile) {
    const struct {
        const char* name;
        rlim_t limit;
        const char* diagnostic;
    } cases[] = {
        {"within the header", 8000, nullptr},
        {"within the raster data", 20000, "Disk full"},
    };
    const PRNFILE_INFO info = ValidJob(chart_, prnFile_);
    const std::filesystem::path diagnostics = folder_ / "stderr.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int log = open(diagnostics.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, STDERR_FILENO);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(-makeEx_(&info));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(-WEXITSTATUS(status), kRasterDiskFull);
        // Neither the print file nor its temporary.
        EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"chart.tif", "stderr.txt"}));
        const std::string told = ReadFile(diagnostics);
        if (c.diagnostic != nullptr) {
            EXPECT_NE(told.find(c.diagnostic), std::string::npos) << told;
        }
        EXPECT_EQ(told.find("Memory error"), std::string::npos) << told;
    }
}

TEST_F(HalftoneA1PluginTest, LegacyEntryPointsBehaveAsTheCurrentOneWithTheirVersion) {
    struct Case {
        const char* name;
        ChartFixture chart;
        uint32_t flags;
        bool prints;
    };
    const Case cases[] = {
        {"no tag 283", {.withYResolution = false}, 0, false},
        {"no tag 296", {.withUnit = false}, 0, false},
        // Below 0x200 the calibration flags are not looked at, even both at once.
        {"both calibration flags",
         {.withYResolution = false},
         kPrnFlagCalibFile | kPrnFlagPrinterData,
         false},
        {"valid", {}, kPrnFlagNozzlePattern, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteChart(chart_, c.chart);
        PRNFILE_INFO info = ValidJob(chart_, prnFile_);
        info.flags = c.flags;
        const PRNFILE_INFO_V110 old = Legacy(info);

        PRNFILE_INFO asV100 = info;
        asV100.flags = 0;
        asV100.version = 0x100;
        PRNFILE_INFO asV110 = info;
        asV110.version = 0x110;
        EXPECT_EQ(make_(&old.base), makeEx_(&asV100));
        EXPECT_EQ(make2_(&old), makeEx_(&asV110));
        EXPECT_EQ(std::filesystem::exists(prnFile_), c.prints);
    }
    EXPECT_EQ(make_(nullptr), kRasterInvalid);
    EXPECT_EQ(makeEx_(nullptr), kRasterInvalid);
}

}  // namespace
}  // namespace front_test
