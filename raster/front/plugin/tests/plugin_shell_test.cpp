// The plug-in shell: the entry's record checks, resource names, the size estimate, the disk check and
// the removal of a failed print file.

#include "plugin/plugin_shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "plugin/result_codes.h"
#include "temp_folder.h"

namespace plugin {
namespace {

using platform::test_support::TempFolder;

// A record that passes every check of the entry: the version is the one Only220 accepts, and the
// two names differ, which is enough even when neither file exists.
PRNFILE_INFO Record(uint16_t version = 0x220) {
    PRNFILE_INFO info{};
    std::strcpy(info.inputPath, "chart.tif");
    std::strcpy(info.prnFilePath, "chart.prn");
    info.version = version;
    return info;
}

bool Only220(uint16_t version) {
    return version == 0x220;
}

int Entry(const PRNFILE_INFO* info, const PluginJob& job) {
    // The function's own address makes the test binary the module, so the lookup finds a real file
    // name.
    return RunPluginEntry(info, reinterpret_cast<const void*>(&Entry), &Only220, job);
}

TEST(PluginEntryTest, RecordChecksComeBeforeTheJob) {
    int calls = 0;
    // Counts its calls and returns 0, so a refused record must leave the count at 0.
    const PluginJob job = [&](const PRNFILE_INFO&, const PluginModule&) { return ++calls, 0; };
    PRNFILE_INFO noInput = Record();
    noInput.inputPath[0] = '\0';
    PRNFILE_INFO noOutput = Record();
    noOutput.prnFilePath[0] = '\0';
    // The versions on either side of 0x220 show that the rule is applied as given, not as a lower
    // or upper bound.
    const PRNFILE_INFO older = Record(0x210);
    const PRNFILE_INFO newer = Record(0x230);
    for (const PRNFILE_INFO* info :
         std::initializer_list<const PRNFILE_INFO*>{nullptr, &noInput, &noOutput, &older, &newer})
        EXPECT_EQ(Entry(info, job), kRasterInvalid);
    EXPECT_EQ(calls, 0);

    const PRNFILE_INFO good = Record();
    PluginModule seen;
    // The job's own -5 must come back untouched, and the module it was handed is kept for the
    // checks below.
    EXPECT_EQ(Entry(&good, [&](const PRNFILE_INFO&, const PluginModule& m) { return seen = m, -5; }), -5);
    EXPECT_FALSE(seen.fileName.empty());
    EXPECT_EQ(seen.resourceFolder, seen.folder / std::filesystem::path(seen.fileName).stem() / "Resources");
}

TEST(PluginEntryTest, AnyExceptionIsAnInternalError) {
    const PRNFILE_INFO good = Record();
    EXPECT_EQ(
        Entry(&good, [](const PRNFILE_INFO&, const PluginModule&) -> int { throw std::runtime_error("x"); }),
        kRasterInternal);
    // A thrown int has no std::exception base, so a handler for that type alone would let it
    // through.
    EXPECT_EQ(Entry(&good, [](const PRNFILE_INFO&, const PluginModule&) -> int { throw 7; }),
              kRasterInternal);
}

TEST(ResourceFileTest, OnlyTheFileNameCarriesTheNumber) {
    // Three digits at least: 7 is padded to 007, while 1234 is wider and stays whole.
    const ResourceName name{"HT", "VesK", 3, ".bin"};
    EXPECT_EQ(ResourceFile("/p/A5/Resources", name, 7), "/p/A5/Resources/HT/VesK007.bin");
    EXPECT_EQ(ResourceFile("/p/A5/Resources", name, 1234), "/p/A5/Resources/HT/VesK1234.bin");
    // A folder with format characters stays as it is.
    EXPECT_EQ(ResourceFile("/p/%s%n/Resources", {"", "Ves", 3, ".bin"}, 12), "/p/%s%n/Resources/Ves012.bin");
}

TEST(SizeEstimateTest, FirstRowOfThePairAndSixtyFourBitBytes) {
    // The last row lies behind the zero row, so a lookup of 90 x 90 must not find it.
    constexpr SizeEstimateRow rows[] = {
        {720, 720, 70}, {1440, 720, 0}, {2880, 1440, 40}, {0, 0, 0}, {90, 90, 5}};
    EXPECT_EQ(EstimatePercent(rows, 720, 720), 70);
    EXPECT_EQ(EstimatePercent(rows, 1440, 720), std::nullopt);  // a percent of 0 estimates nothing
    EXPECT_EQ(EstimatePercent(rows, 2880, 720), std::nullopt);
    EXPECT_EQ(EstimatePercent(rows, 90, 90), std::nullopt);  // the table ends at its zero row
    EXPECT_EQ(EstimateBytes(720.0 * 720.0, 70), 725760u);
    // 3.2 billion dots at two bytes and 70 percent exceed 4294967295, the most that 32 bits hold.
    EXPECT_EQ(EstimateBytes(40000.0 * 80000.0, 70), 4480000000u);
}

TEST(DiskSpaceTest, QueryFailureCodeIsTheCallers) {
    std::string asked;
    std::optional<uint64_t> answer = 1000;
    // The query refers to this test's locals, so it must be removed before they go out of scope;
    // the last line does that.
    SetFreeSpaceQueryForTesting([&](const std::string& folder) { return asked = folder, answer; });
    // Exactly as much free space as needed is enough; one byte more, below, is a full disk.
    EXPECT_EQ(CheckDiskSpace("/out/job.prn", 1000, kRasterQueryFailed), kRasterOk);
    EXPECT_EQ(asked, "/out/");
    EXPECT_EQ(CheckDiskSpace("/out/job.prn", 1001, kRasterQueryFailed), kRasterDiskFull);
    // An empty answer plays a failed query. The two checks after it differ only in the code passed
    // in, which is what must come back.
    answer.reset();
    EXPECT_EQ(CheckDiskSpace("/out/job.prn", 1, kRasterQueryFailed), kRasterQueryFailed);
    EXPECT_EQ(CheckDiskSpace("/out/job.prn", 1, kRasterInvalid), kRasterInvalid);
    // The query would still fail here, so kRasterOk shows that a need of 0 bytes is settled
    // without asking.
    EXPECT_EQ(CheckDiskSpace("/out/job.prn", 0, kRasterQueryFailed), kRasterOk);
    EXPECT_EQ(CheckDiskSpace(nullptr, 1, kRasterQueryFailed), kRasterInvalid);
    SetFreeSpaceQueryForTesting({});
}

// The job never writes over its own input, however the two paths are spelled.
TEST(PrintPathIsInputTest, SameFileUnderAnyNameIsRefusedBeforeTheJob) {
    TempFolder folder;
    const auto chart = folder.path() / "chart.tif";
    std::ofstream(chart) << "II*";
    // The folder has to exist for the file system to resolve "sub/..". The "gone.tif" case has no
    // file at either path and so exercises the comparison by spelling.
    std::filesystem::create_directory(folder.path() / "sub");
    std::filesystem::create_symlink(chart, folder.path() / "link.tif");
    std::filesystem::create_hard_link(chart, folder.path() / "hard.tif");
    const struct {
        std::filesystem::path input, output;
        bool same;
    } cases[] = {
        {chart, chart, true},
        {chart, folder.path() / "sub" / ".." / "chart.tif", true},
        {chart, folder.path() / "link.tif", true},
        {chart, folder.path() / "hard.tif", true},
        {folder.path() / "gone.tif", folder.path() / "sub/../gone.tif", true},
        {chart, folder.path() / "chart.prn", false},
        {chart, folder.path() / "sub" / "chart.tif", false},
    };
    for (const auto& c : cases) {
        // Only the paths change; the version stays acceptable, so a refusal can come only from the
        // path check.
        PRNFILE_INFO info = Record();
        std::strcpy(info.inputPath, c.input.c_str());
        std::strcpy(info.prnFilePath, c.output.c_str());
        EXPECT_EQ(PrintPathIsInput(info), c.same) << c.input << " " << c.output;
        int calls = 0;
        const int result = Entry(&info, [&](const PRNFILE_INFO&, const PluginModule&) { return ++calls, 0; });
        EXPECT_EQ(result, c.same ? kRasterInvalid : kRasterOk) << c.output;
        // The count shows that a refused job was never started, which the result code alone would
        // not prove.
        EXPECT_EQ(calls, c.same ? 0 : 1);
    }
}

}  // namespace
}  // namespace plugin
