#include "platform/own_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/sync.h"
#include "run_files.h"
#include "temp_folder.h"
#include "temp_machine_root.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;
using test_support::TempMachineRootTest;

class OwnFilesTest : public TempMachineRootTest {
protected:
    // 0 when the stream opens, otherwise the errno it ends with.
    static int OpenStreamError(const fs::path& path, const char* mode) {
        std::FILE* stream = OpenOwnStream(path, mode);
        return stream != nullptr ? std::fclose(stream) : errno;
    }

    // Where a planted link points: a folder only the test writes to.
    TempFolder elsewhere_{"tresselon_elsewhere"};
    const fs::path target_ = elsewhere_.path() / "target";
};

// A link another user planted at the name of one of the program's files is not
// followed: the file it points to is never created, and the operation fails.
TEST_F(OwnFilesTest, APlantedLinkIsNotFollowed) {
    const fs::path data = root_ / "EnvSet.dat";
    struct Case {
        const char* name;
        fs::path planted;
        std::function<int()> operation;  // the errno it ends with, 0 for success
        int expected;
    };
    const Case cases[] = {
        {"lock file", LockFileFor(data), [&] { return FileLock(data).error(); }, ELOOP},
        {"instance mutex", NamedMutex::FileOf("ORVEX Tresselon"),
         [] {
             NamedMutex mutex;
             return mutex.Create("ORVEX Tresselon") ? 0 : mutex.error();
         },
         ELOOP},
        {"semaphore", RunFilePath("semaphore", "ANC"),
         [] { return NamedSemaphore().Create("ANC", 1, 1) ? 0 : -1; }, -1},
        {"temporary's name", root_ / ".EnvSet.dat.1.0.0.tmp",
         [&] {
             const int fd = CreateOwnFile(root_ / ".EnvSet.dat.1.0.0.tmp", 0644);
             return fd >= 0 ? ::close(fd) : errno;
         },
         EEXIST},
        {"new file written whole", data,
         [&] { return WriteFileAtomically(data, "x", 1, WriteMode::kCreateNew); }, EEXIST},
        {"log appended to", root_ / "run.log", [&] { return OpenStreamError(root_ / "run.log", "ab"); },
         ELOOP},
        {"log written afresh", root_ / "mem.log", [&] { return OpenStreamError(root_ / "mem.log", "w"); },
         ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.planted.parent_path());
        fs::create_symlink(target_, c.planted);
        EXPECT_EQ(c.operation(), c.expected);
        EXPECT_FALSE(fs::exists(fs::symlink_status(target_))) << "the link was followed";
        EXPECT_TRUE(fs::is_symlink(c.planted));
        fs::remove(c.planted);
    }
}

// Only a regular file of the user's with a single name is taken as a lock file:
// the same lock taken through a hard link, a pipe that would block the open, a
// folder, another user's file are all refused.
TEST_F(OwnFilesTest, OnlyTheUsersOwnRegularFileIsOpened) {
    const fs::path data = root_ / "PrnStsChk.hst";
    const fs::path lock = LockFileFor(data);
    struct Case {
        const char* name;
        std::function<bool()> plant;  // false when this account cannot set the case up
        int expected;
    };
    const Case cases[] = {
        {"hard link",
         [&] {
             fs::create_hard_link(elsewhere_.Write("other", "kept"), lock);
             return true;
         },
         EPERM},
        {"pipe", [&] { return ::mkfifo(lock.c_str(), 0600) == 0; }, EPERM},
        {"folder", [&] { return fs::create_directory(lock); }, EISDIR},
        // Only an administrator can give a file to another user.
        {"another user's file",
         [&] {
             return fs::copy_file(elsewhere_.Write("theirs", ""), lock) &&
                    ::chown(lock.c_str(), 65534, 65534) == 0;
         },
         EPERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.plant()) {
            fs::remove(lock);
            continue;
        }
        EXPECT_EQ(FileLock(data).error(), c.expected);
        const int fd = OpenOwnFile(lock, O_RDONLY);
        EXPECT_LT(fd, 0);
        if (fd >= 0) ::close(fd);
        // Opening to write it afresh does not empty what it refuses.
        EXPECT_NE(OpenStreamError(lock, "w"), 0);
        fs::remove(lock);
    }
    // The lock file the program makes itself is taken, and it is the user's alone.
    EXPECT_EQ(FileLock(data).error(), 0);
    EXPECT_EQ(fs::status(lock).permissions(), fs::perms(0600));
    std::vector<uint8_t> other;
    EXPECT_EQ(ReadWholeFile(elsewhere_.path() / "other", other), 0);
    EXPECT_EQ(std::string(other.begin(), other.end()), "kept");
}

}  // namespace
}  // namespace platform
