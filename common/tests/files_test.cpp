/*
 * Tests the file helpers against real files in a temporary folder: telling files from folders,
 * appending, and opening with an error code. Each test builds its own folder, so none depends on
 * what another left behind.
 */
#include "common/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_folder.h"

namespace {

using platform::test_support::TempFolder;

TEST(FilesCheck, TellsFilesFromFolders) {
    TempFolder temp;
    const auto file = temp.Write("Printer.ini", "x=1\n");
    const auto folder = temp.path() / "English";
    std::filesystem::create_directory(folder);
    const auto missing = temp.path() / "missing";

    // Each path is put to both checks, since a folder must not count as an existing file, nor a
    // file as a folder, and a missing path is neither.
    EXPECT_EQ(IsFileExist(file.c_str()), kTrue);
    EXPECT_EQ(IsDirectory(file.c_str()), kFalse);
    EXPECT_EQ(IsFileExist(folder.c_str()), kFalse);
    EXPECT_EQ(IsDirectory(folder.c_str()), kTrue);
    EXPECT_EQ(IsFileExist(missing.c_str()), kFalse);
    EXPECT_EQ(IsDirectory(missing.c_str()), kFalse);
}

TEST(FilesAppend, AddsToTheEndCreatesMissingFilesAndSkipsUnopenablePaths) {
    TempFolder temp;
    const auto log = temp.path() / "run.log";
    AppendToFile(log.c_str(), "first\n");
    // An empty text must neither empty the log nor add a byte to it.
    AppendToFile(log.c_str(), "");
    AppendToFile(log.c_str(), "second");
    std::ifstream in(log, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\nsecond");

    AppendToFile((temp.path() / "missing" / "run.log").c_str(), "x");  // no crash, no folder
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "missing"));

    // A link planted at the log's name is not followed.
    const auto planted = temp.path() / "planted.log";
    // The link's target does not exist, so an append that followed the link would create it and
    // the check below would fail.
    std::filesystem::create_symlink(temp.path() / "target", planted);
    AppendToFile(planted.c_str(), "x");
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "target"));
}

TEST(FilesOpen, ReturnsTheSystemErrorAndLeavesTheStreamNull) {
    TempFolder temp;
    FILE* stream = reinterpret_cast<FILE*>(&temp);  // any non-null value
    EXPECT_EQ(FOpenS(&stream, (temp.path() / "missing").c_str(), "rb"), ENOENT);
    // The pointer started out non-null, so this shows that a failed open overwrites it.
    EXPECT_EQ(stream, nullptr);

    const auto file = temp.Write("a.txt", "abc");
    ASSERT_EQ(FOpenS(&stream, file.c_str(), "rt"), 0);
    ASSERT_NE(stream, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), 3u);
    EXPECT_STREQ(buffer, "abc");
    std::fclose(stream);
}

}  // namespace
