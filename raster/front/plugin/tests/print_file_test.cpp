// The print file written whole: nothing at the target until Commit, exactly the appended bytes after
// it, and neither file nor temporary after a failure or a job that gives up.

#include "plugin/print_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "temp_folder.h"

namespace plugin {
namespace {

using platform::test_support::TempFolder;

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Larger than the stream's buffer, so that part of it reaches the temporary before Commit.
std::string Raster() {
    std::string bytes(700 << 10, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 12));
    return bytes;
}

std::string Contents(const std::filesystem::path& file) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(platform::ReadWholeFile(file, bytes), 0);
    return {bytes.begin(), bytes.end()};
}

void Put(PrintFile& file, const std::string& bytes) {
    ASSERT_NE(file.stream(), nullptr);
    for (size_t at = 0; at < bytes.size(); at += 1000) {
        const size_t n = std::min<size_t>(1000, bytes.size() - at);
        ASSERT_EQ(std::fwrite(bytes.data() + at, 1, n, file.stream()), n);
    }
}

TEST(PrintFileTest, OnlyACommittedJobLeavesItsFile) {
    TempFolder folder;
    const auto target = folder.path() / "Chart.prn";
    const std::string raster = Raster();
    {
        PrintFile file(target);
        ASSERT_EQ(file.error(), 0);
        Put(file, raster);
        EXPECT_FALSE(std::filesystem::exists(target));
    }  // given up in the middle
    EXPECT_TRUE(Entries(folder.path()).empty());

    {
        PrintFile file(target);
        Put(file, raster);
        file.Discard();
        EXPECT_EQ(file.stream(), nullptr);
        EXPECT_NE(file.Commit(), 0);
    }
    EXPECT_TRUE(Entries(folder.path()).empty());

    PrintFile file(target);
    Put(file, "HEADER");
    Put(file, raster);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"Chart.prn"});
    EXPECT_EQ(Contents(target), "HEADER" + raster);
}

TEST(PrintFileTest, FailuresAreToldByTheirErrorNumber) {
    TempFolder folder;
    PrintFile nowhere(folder.path() / "no" / "Chart.prn");
    EXPECT_EQ(nowhere.stream(), nullptr);
    EXPECT_EQ(nowhere.error(), ENOENT);
    EXPECT_EQ(nowhere.Commit(), ENOENT);
    PrintFile device("/dev/null");  // never renamed over
    EXPECT_EQ(device.stream(), nullptr);
    EXPECT_EQ(device.error(), EINVAL);

    // A volume that takes no more: the limit on file size stands in for a full disk.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 256 << 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto target = folder.path() / "Chart.prn";
    int committed = 0;
    {
        PrintFile file(target);
        const std::string raster = Raster();
        std::fwrite(raster.data(), 1, raster.size(), file.stream());
        committed = file.Commit();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(committed, EFBIG);
    EXPECT_TRUE(Entries(folder.path()).empty());
}

}  // namespace
}  // namespace plugin
