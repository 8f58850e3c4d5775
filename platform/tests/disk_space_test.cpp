// Free space of the file system that holds a path, and its test answer.

#include "platform/disk_space.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace platform {
namespace {

TEST(DiskSpace, ExistingFoldersAnswerAndMissingOnesDoNot) {
    test_support::TempFolder folder;
    EXPECT_GT(FreeDiskBytes(folder.path()).value_or(0), 0u);
    EXPECT_FALSE(FreeDiskBytes(folder.path() / "missing").has_value());

    SetFreeDiskBytesForTesting([](const std::filesystem::path& path) {
        return path.filename() == "chart.tif" ? std::optional<uint64_t>(7) : std::nullopt;
    });
    EXPECT_EQ(FreeDiskBytes(folder.path() / "chart.tif"), 7u);
    SetFreeDiskBytesForTesting({});
    EXPECT_NE(FreeDiskBytes(folder.path() / "chart.tif"), 7u);
}

}  // namespace
}  // namespace platform
