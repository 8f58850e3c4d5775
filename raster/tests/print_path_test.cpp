// Every rasterizer plug-in, with jobs that fail: the job never writes over its input, and a refused
// or failed job leaves whatever lies at the print path as it was, and no temporary of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/prnfile_info.h"
#include "platform/module.h"
#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using MakePrnFileExFn = int32_t (*)(const PRNFILE_INFO*);

// The macro must expand to a comma-separated list of string literals; each becomes one test
// parameter.
const char* const kPlugins[] = {RASTER_PLUGIN_PATHS};

std::string Read(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, so a deleted file fails the
    // comparisons with non-empty text below.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory iteration has no set order, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A job at 720 x 720 dpi as the print road fills it; the cases change what they test.
PRNFILE_INFO Job(const fs::path& input, const fs::path& output) {
    PRNFILE_INFO info{};
    // Copying one byte less than the array leaves the last byte at the zero set by info{}, so the
    // path is terminated; a longer path is cut short.
    std::strncpy(info.inputPath, input.c_str(), sizeof info.inputPath - 1);
    std::strncpy(info.prnFilePath, output.c_str(), sizeof info.prnFilePath - 1);
    info.hResolution = 720;
    info.vResolution = 720;
    info.expand = 4;
    info.version = kPrnVersionCurrent;
    return info;
}

// Each test gets its own folder, input file and loaded plug-in. folder_ must be declared before
// input_ and output_, whose initialisers use its path.
class PrintPathTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so make_ is never called while
        // null.
        ASSERT_TRUE(plugin_.Load(GetParam())) << plugin_.LastError();
        make_ = plugin_.Function<MakePrnFileExFn>("MakePrnFileEx");
        ASSERT_NE(make_, nullptr);
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before a job reads it.
        std::ofstream(input_, std::ios::binary) << kInput;
    }

    // Starts like a little-endian TIFF, but a space follows the asterisk where the version number
    // 42 needs a zero byte.
    static constexpr const char* kInput = "II* not a whole chart";
    platform::test_support::TempFolder folder_{"print_path"};
    const fs::path input_ = folder_.path() / "chart.tif";
    const fs::path output_ = folder_.path() / "chart.prn";
    platform::Module plugin_;
    MakePrnFileExFn make_ = nullptr;
};

TEST_P(PrintPathTest, InputNamedAsThePrintFileIsRefusedAndKept) {
    // The second path has an extra "." element: it compares unequal to input_ yet names the same
    // file, so comparing path text would not catch it.
    for (const fs::path& output : {input_, folder_.path() / "." / "chart.tif"}) {
        const PRNFILE_INFO job = Job(input_, output);
        EXPECT_EQ(make_(&job), kRasterInvalid) << output;
        EXPECT_EQ(Read(input_), kInput);
        EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"chart.tif"});
    }
}

TEST_P(PrintPathTest, FailedJobLeavesAnUnrelatedFileAtThePrintPath) {
    struct Case {
        const char* what;
        void (*change)(PRNFILE_INFO&);
    };
    // The first two change one field of a Job record; the last changes nothing, leaving the
    // contents of kInput as the reason to fail.
    const Case cases[] = {
        {"refused at the record check", [](PRNFILE_INFO& job) { job.hResolution = 1234; }},
        {"refused version", [](PRNFILE_INFO& job) { job.version = 0x100; }},
        {"input that is no chart", [](PRNFILE_INFO&) {}},
    };
    for (const Case& c : cases) {
        // Opening truncates, so each case starts from the same bytes whatever the last one did.
        std::ofstream(output_, std::ios::binary) << "someone else's file";
        PRNFILE_INFO job = Job(input_, output_);
        c.change(job);
        EXPECT_NE(make_(&job), kRasterOk) << c.what;
        EXPECT_EQ(Read(output_), "someone else's file") << c.what;
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(Names(folder_.path()), (std::vector<std::string>{"chart.prn", "chart.tif"})) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, PrintPathTest, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The stem becomes part of the test name, so stems must be unique and
                             // hold only letters, digits and underscores.
                             return fs::path(info.param).stem().string();
                         });

}  // namespace
