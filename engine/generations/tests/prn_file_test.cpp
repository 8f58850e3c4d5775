// Loading print files whole, and the nozzle-pattern files that ship with the first generation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/printer_sim/job.h"
#include "engine_generations/prn_file.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Gives empty bytes for a file that cannot be opened, just as for an empty one.
Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class PrnFile : public ::testing::Test {
protected:
    // Declared before dir_, which takes its path from it.
    platform::test_support::TempFolder folder_{"prn_file"};
    const fs::path dir_ = folder_.path();
};

TEST_F(PrnFile, LoadsTheWholeFileAndReplacesEarlierData) {
    CPrnFile file;
    WriteFile(dir_ / "a.prn", "first file");
    ASSERT_EQ(file.SetPath((dir_ / "a.prn").c_str()), 0);
    ASSERT_EQ(file.Load(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), file.Size()), "first file");

    // The new text is as long as the first, 10 characters, so only the comparison of the content
    // can tell old data from new. The path is kept, and Load reads the file again without another
    // SetPath.
    WriteFile(dir_ / "a.prn", "the second");
    ASSERT_EQ(file.Load(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), file.Size()), "the second");
}

TEST_F(PrnFile, FailuresAreClearAndHoldNoData) {
    WriteFile(dir_ / "good.prn", "pattern");
    WriteFile(dir_ / "empty.prn", "");
    fs::create_directory(dir_ / "folder.prn");
    {
        std::ofstream(dir_ / "huge.prn").close();
        // One byte above the limit, the smallest size that must be refused; it gives 1, while the
        // other failures give 2.
        fs::resize_file(dir_ / "huge.prn", CPrnFile::kLargestFile + 1);  // sparse: takes no disk space
    }
    struct Case {
        const char* name;
        int32_t expected;
    };
    for (const Case& c :
         {Case{"missing.prn", 2}, Case{"empty.prn", 2}, Case{"folder.prn", 2}, Case{"huge.prn", 1}}) {
        SCOPED_TRACE(c.name);
        CPrnFile file;
        // A good file is loaded first, so that the failing load has earlier data to drop. Without
        // this step the null pointer and the size 0 would prove nothing.
        ASSERT_EQ(file.SetPath((dir_ / "good.prn").c_str()), 0);
        ASSERT_EQ(file.Load(), 0);
        ASSERT_EQ(file.SetPath((dir_ / c.name).c_str()), 0);
        EXPECT_EQ(file.Load(), c.expected);
        EXPECT_EQ(file.Data(), nullptr);
        EXPECT_EQ(file.Size(), 0u);
    }

    // No path was ever set, which ends like a missing file.
    CPrnFile unnamed;
    EXPECT_EQ(unnamed.Load(), 2);
}

TEST_F(PrnFile, PathsUpTo259Characters) {
    CPrnFile file;
    const std::string longest(259, 'p');
    EXPECT_EQ(file.SetPath(longest.c_str()), 0);
    EXPECT_EQ(std::string(file.Path()), longest);
    // 260 characters is the first length refused.
    EXPECT_EQ(file.SetPath((longest + "p").c_str()), 3);
    EXPECT_EQ(std::string(file.Path()), longest);  // a refused path changes nothing
    // A null path is accepted and clears the one that is held.
    EXPECT_EQ(file.SetPath(nullptr), 0);
    EXPECT_EQ(std::string(file.Path()), "");
}

TEST(NozzlePatternFiles, LieBesideThePlugInAndPrintAPatternInEveryInk) {
    for (const char* name : {kPatternFileUp, kPatternFileDown}) {
        SCOPED_TRACE(name);
        const fs::path shipped = fs::path(PATTERN_FOLDER) / name;
        CPrnFile file;
        ASSERT_EQ(file.SetPath(shipped.c_str()), 0);
        ASSERT_EQ(file.Load(), 0);
        // A missing installed copy would read as empty. The load above has already refused an
        // empty shipped file, so the two cannot match by both being absent.
        EXPECT_EQ(ReadFile(fs::path(INSTALLED_PATTERN_FOLDER) / name), ReadFile(shipped));

        const auto parsed = devices::printer_sim::ParseJob(file.Data(), file.Size());
        EXPECT_EQ(parsed.log.error, "");
        EXPECT_TRUE(parsed.printed);
        EXPECT_EQ(parsed.log.pages, 1);
        // One plane for each ink, so a pattern that leaves out an ink fails here.
        EXPECT_EQ(parsed.sheet.planes.size(), 8u);
    }
    // The two patterns differ.
    EXPECT_NE(ReadFile(fs::path(PATTERN_FOLDER) / kPatternFileUp),
              ReadFile(fs::path(PATTERN_FOLDER) / kPatternFileDown));
}

}  // namespace
