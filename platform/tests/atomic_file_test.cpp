/*
 * Exercises the atomic writes, whole-file reads and file locks on real files in a temporary
 * folder. The calls report 0 or an errno value, which the tests compare directly, and a listing of
 * the folder then shows whether anything was left behind. Tests that need a dying or a competing
 * writer fork a child, and the parent waits for it before it inspects the result. A child leaves
 * through _exit or a signal, so it does not run on into the test framework's own code.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::TempFolder;

// A failed read is recorded as a test failure but does not stop the caller, which then compares
// whatever bytes came back.
std::string Read(const fs::path& path) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(platform::ReadWholeFile(path, bytes), 0);
    return std::string(bytes.begin(), bytes.end());
}

int Write(const fs::path& path, const std::string& text,
          platform::WriteMode mode = platform::WriteMode::kReplace) {
    return platform::WriteFileAtomically(path, text.data(), text.size(), mode);
}

// Only the target and its lock file may remain: no temporary is left behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTest, ReplacesWholeAndKeepsPermissions) {
    TempFolder folder;
    const fs::path file = folder.path() / "state.dat";
    ASSERT_EQ(Write(file, "first version"), 0);
    // Set by hand so that the next write has a mode to carry over to the file that takes this
    // one's place.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(Write(file, "second"), 0);
    EXPECT_EQ(Read(file), "second");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"state.dat"});
}

TEST(AtomicFileTest, CreateNewNeverReplaces) {
    TempFolder folder;
    const fs::path file = folder.path() / "dat00000.clb";
    ASSERT_EQ(Write(file, "mine", platform::WriteMode::kCreateNew), 0);
    // The second writer must get an error and the first one's content must survive, which the read
    // below confirms.
    EXPECT_EQ(Write(file, "theirs", platform::WriteMode::kCreateNew), EEXIST);
    EXPECT_EQ(Read(file), "mine");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"dat00000.clb"});
}

TEST(AtomicFileTest, FailuresReportTheErrorAndLeaveNothing) {
    TempFolder folder;
    EXPECT_EQ(Write(folder.path() / "missing" / "file", "x"), ENOENT);
    fs::create_directory(folder.path() / "sub");
    EXPECT_EQ(Write(folder.path() / "sub", "x"), EISDIR);
    // Listed after both failures, so a temporary from either one would show up beside the folder.
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"sub"});

    std::vector<uint8_t> bytes;
    EXPECT_EQ(platform::ReadWholeFile(folder.path() / "sub", bytes), EISDIR);
    ASSERT_EQ(Write(folder.path() / "big", std::string(100, 'x')), 0);
    // The file holds 100 bytes and the limit is 99, so this is the smallest excess that must be
    // refused.
    EXPECT_EQ(platform::ReadWholeFile(folder.path() / "big", bytes, 99), EFBIG);
    EXPECT_EQ(platform::ReadWholeFile(folder.path() / "none", bytes), ENOENT);
}

// A writer killed just before its rename leaves the old file whole.
TEST(AtomicFileTest, KilledWriterLeavesTheOldFile) {
    TempFolder folder;
    const fs::path file = folder.path() / "state.dat";
    ASSERT_EQ(Write(file, "old"), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Installed after the fork, so only the child's copy of the process has the hook and the
        // parent can go on writing normally.
        platform::SetAtomicWriteHookForTesting([] { ::raise(SIGKILL); });
        Write(file, std::string(100000, 'n'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Death by signal proves that the hook ran; a write that finished would have reached _exit
    // instead.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Read(file), "old");
}

// What a killed writer left goes with the next save or lock of the same file; a
// running writer's temporary, other files' temporaries and look-alikes stay.
TEST(AtomicFileTest, NextSaveOrLockRemovesTheTemporariesOfKilledWriters) {
    TempFolder folder;
    const fs::path file = folder.path() / "state.dat";
    ASSERT_EQ(Write(file, "old"), 0);
    // Leaves one temporary behind per call, by dying in the hook before the new content takes the
    // file's place.
    auto killedWriter = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            platform::SetAtomicWriteHookForTesting([] { ::raise(SIGKILL); });
            Write(file, "lost");
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    };
    // Carries this test's own process id, which belongs to a live process, so the cleanup must
    // leave it alone. Of the other two names, one belongs to another file and one has no number
    // where the process id would be.
    const std::string running = ".state.dat." + std::to_string(::getpid()) + ".7.0badf00d.tmp";
    const std::vector<std::string> kept = {".other.dat.1.1.1.tmp", ".state.dat.x.tmp", running};
    for (const std::string& name : kept) ASSERT_EQ(Write(folder.path() / name, "t"), 0);
    std::vector<std::string> expected = kept;
    expected.push_back("state.dat");
    std::sort(expected.begin(), expected.end());

    killedWriter();
    // Shows that there really is a leftover to remove; without it the comparison after the next
    // save could pass for nothing.
    ASSERT_EQ(Names(folder.path()).size(), expected.size() + 1) << "the killed writer's temporary";
    ASSERT_EQ(Write(file, "new"), 0);
    EXPECT_EQ(Names(folder.path()), expected);

    killedWriter();
    {
        // No save happens in this block, so taking the lock must do the cleanup by itself.
        const platform::FileLock lock(file);
        ASSERT_TRUE(lock.held());
    }
    // The lock file stays in the folder after the lock is released.
    expected.push_back("state.dat.lock");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder.path()), expected);
}

// Two processes incrementing one counter under the lock lose no increment.
TEST(AtomicFileTest, LockedReadChangeWriteLosesNothing) {
    TempFolder folder;
    const fs::path file = folder.path() / "counter";
    ASSERT_EQ(Write(file, "0"), 0);
    constexpr int kRounds = 200;
    auto increment = [&] {
        for (int i = 0; i < kRounds; ++i) {
            // Held from the read to the end of the write and released on each round. Without it
            // both processes could read 5 and both write 6, losing one increment.
            const platform::FileLock lock(file);
            // The different exit codes tell the parent which step failed in the child.
            if (!lock.held()) ::_exit(2);
            std::vector<uint8_t> bytes;
            if (platform::ReadWholeFile(file, bytes) != 0) ::_exit(3);
            const int value = std::stoi(std::string(bytes.begin(), bytes.end())) + 1;
            if (Write(file, std::to_string(value)) != 0) ::_exit(4);
        }
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        increment();
        ::_exit(0);
    }
    increment();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Starting from 0, two processes with 200 rounds each must arrive at exactly 400.
    EXPECT_EQ(Read(file), std::to_string(2 * kRounds));
}

}  // namespace
