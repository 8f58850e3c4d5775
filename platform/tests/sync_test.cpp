#include "platform/sync.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "temp_machine_root.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class NamedMutexTest : public test_support::TempMachineRootTest {};

constexpr const char* kName = "Tresselon for Lumivane";

TEST_F(NamedMutexTest, OneOwnerAtATimeWithinAProcess) {
    EXPECT_FALSE(NamedMutex::Exists(kName));

    NamedMutex first;
    ASSERT_TRUE(first.Create(kName));
    EXPECT_TRUE(first.IsOwned());
    EXPECT_TRUE(NamedMutex::Exists(kName));
    EXPECT_TRUE(NamedMutex::Exists(kName));  // looking does not take it

    NamedMutex second;
    EXPECT_FALSE(second.Create(kName));
    EXPECT_FALSE(second.IsOwned());

    first.Release();
    EXPECT_FALSE(first.IsOwned());
    EXPECT_FALSE(NamedMutex::Exists(kName));
    EXPECT_TRUE(second.Create(kName));
}

TEST_F(NamedMutexTest, AnotherProcessSeesItUntilTheOwnerIsKilled) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        NamedMutex mutex;
        const char state = mutex.Create(kName) ? 'y' : 'n';
        if (write(ready[1], &state, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    ASSERT_EQ(state, 'y');

    EXPECT_TRUE(NamedMutex::Exists(kName));
    NamedMutex mine;
    EXPECT_FALSE(mine.Create(kName));

    // A crash releases the mutex as well as a clean exit does.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));

    EXPECT_FALSE(NamedMutex::Exists(kName));
    EXPECT_TRUE(mine.Create(kName));
}

TEST_F(NamedMutexTest, AnyNameStaysInsideTheRunFolderAndKeepsItsOwnLock) {
    const std::vector<std::string> names = {
        "a/b",
        "a_b",
        "a%2Fb",
        "..",
        "../../escape",
        "/etc/passwd",
        "",
        "dots.and spaces",
        std::string(400, 'x'),
        std::string(400, 'x') + "y",
        std::string("nul\0inside", 10),
    };
    std::vector<NamedMutex> mutexes(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(mutexes[i].Create(names[i])) << names[i];
    }
    // Every name has a lock of its own: none of them is free now, none clashed above.
    for (const std::string& name : names) EXPECT_TRUE(NamedMutex::Exists(name)) << name;

    std::vector<fs::path> created;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) created.push_back(entry.path());
    EXPECT_EQ(created.size(), names.size() + 1);  // the run folder and one file per name
    for (const fs::path& path : created) {
        EXPECT_EQ(path.parent_path() == root_ ? path : path.parent_path(), root_ / "run") << path;
        EXPECT_LT(path.filename().string().size(), 256u);
    }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(NamedSemaphoreTest, CountsUpToItsMaximumAndWaitsOnTheProcessClock) {
    TestClock clock;
    ScopedClock scoped(clock);
    NamedSemaphore first, second;
    ASSERT_TRUE(first.Create("counting", 1, 2));
    ASSERT_TRUE(second.Create("counting", 0, 5));  // opens the existing one: its counts stay
    EXPECT_TRUE(second.Wait(0));
    const uint32_t before = clock.TickCount();
    EXPECT_FALSE(first.Wait(1000));
    EXPECT_EQ(clock.TickCount() - before, 1000u);  // advanced, not slept
    EXPECT_TRUE(first.Release(2));
    EXPECT_FALSE(first.Release(1));  // past the maximum of 2
    EXPECT_TRUE(second.Wait(0));
    EXPECT_TRUE(second.Wait(0));
    EXPECT_FALSE(second.Wait(0));
}

TEST(NamedEventTest, ManualResetStaysSignalledAndAutoResetLetsOneThrough) {
    TestClock clock;
    ScopedClock scoped(clock);
    NamedEvent manual, automatic;
    ASSERT_TRUE(manual.Create("manual", true, false));
    ASSERT_TRUE(automatic.Create("automatic", false, true));
    EXPECT_FALSE(manual.Wait(50));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));

    // A signalled CMDWAIT ends every engine pause at once.
    NamedEvent commandWait;
    ASSERT_TRUE(commandWait.Create("CMDWAIT", true, false));
    const uint32_t before = clock.TickCount();
    EXPECT_FALSE(EnginePause(1000));
    EXPECT_EQ(clock.TickCount() - before, 1000u);
    commandWait.Set();
    EXPECT_TRUE(EnginePause(1000));
    EXPECT_EQ(clock.TickCount() - before, 1000u);
}

}  // namespace
}  // namespace platform
