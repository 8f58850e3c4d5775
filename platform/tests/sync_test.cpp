#include "platform/sync.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "child_processes.h"
#include "eventually.h"
#include "platform/clock.h"
#include "temp_machine_root.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class NamedMutexTest : public test_support::TempMachineRootTest {};

// Forks a child that runs `prepare`, reports the byte it gives to this process and
// then runs `rest`, whose result is its exit status. The child's pid (-1 when the
// fork failed), with the byte in `reported` (0 when none came).
pid_t StartChild(const std::function<char()>& prepare, const std::function<int()>& rest, char& reported) {
    reported = 0;
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        const char byte = prepare();
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        _exit(rest());
    }
    close(ready[1]);
    if (child > 0 && read(ready[0], &reported, 1) != 1) reported = 0;
    close(ready[0]);
    return child;
}

// For a child that holds what it made until it is killed.
int SleepForever() {
    for (;;) pause();
}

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
    EXPECT_EQ(second.error(), EAGAIN);  // held, which start-up tells from a file it cannot have

    first.Release();
    EXPECT_FALSE(first.IsOwned());
    EXPECT_FALSE(NamedMutex::Exists(kName));
    EXPECT_TRUE(second.Create(kName));
}

TEST_F(NamedMutexTest, AnotherProcessSeesItUntilTheOwnerIsKilled) {
    NamedMutex childMutex;
    char state = 0;
    const pid_t child = StartChild([&] { return childMutex.Create(kName) ? 'y' : 'n'; }, SleepForever, state);
    ASSERT_GE(child, 0);
    ASSERT_EQ(state, 'y');

    EXPECT_TRUE(NamedMutex::Exists(kName));
    NamedMutex mine;
    EXPECT_FALSE(mine.Create(kName));
    EXPECT_EQ(mine.error(), EAGAIN);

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

class NamedSemaphoreTest : public test_support::TempMachineRootTest {};
class NamedEventTest : public test_support::TempMachineRootTest {};

TEST_F(NamedSemaphoreTest, CountsUpToItsMaximumAndWaitsOnTheProcessClock) {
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

TEST_F(NamedEventTest, ManualResetStaysSignalledAndAutoResetLetsOneThrough) {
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

// Without a usable run folder no object opens, and an engine pause still lasts
// its time rather than ending at once.
TEST_F(NamedEventTest, WithoutARunFolderNothingOpensAndAPauseStillLasts) {
    std::ofstream(root_ / "run") << "not a folder";
    TestClock clock;
    ScopedClock scoped(clock);
    NamedEvent event;
    NamedSemaphore semaphore;
    EXPECT_FALSE(event.Create("CMDWAIT", true, true));
    EXPECT_FALSE(semaphore.Create("ANC Syncronized Semaphore", 1, 1));
    EXPECT_FALSE(event.IsOpen());
    EXPECT_FALSE(semaphore.Wait(0));
    EXPECT_FALSE(EnginePause(5000));
    EXPECT_EQ(clock.TickCount(), 5000u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

using test_support::Eventually;
using test_support::RunInChild;

class NamedSyncAcrossProcessesTest : public test_support::TempMachineRootTest {};

// Whether the only thread of process `pid` is asleep (state S in its stat line).
bool IsAsleep(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'S';
}

TEST_F(NamedSyncAcrossProcessesTest, ProcessesShareCountsAndSignals) {
    NamedSemaphore semaphore;
    NamedEvent event;
    ASSERT_TRUE(semaphore.Create("shared", 1, 3));
    ASSERT_TRUE(event.Create("shared", true, false));

    // The child opens both with other initial values and finds the state this
    // process made; what it leaves stays while this process holds them.
    EXPECT_EQ(RunInChild([] {
                  NamedSemaphore semaphore;
                  NamedEvent event;
                  if (!semaphore.Create("shared", 0, 1) || !event.Create("shared", false, true)) return 1;
                  if (!semaphore.Wait(0) || semaphore.Wait(0)) return 2;
                  if (event.Wait(0)) return 3;
                  if (!semaphore.Release(3) || semaphore.Release(1)) return 4;  // the creator's maximum of 3
                  event.Set();
                  return 0;
              }),
              0);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(semaphore.Wait(0)) << i;
    EXPECT_FALSE(semaphore.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));  // still the creator's manual reset
}

// A waiter asleep in another process passes when this one releases or signals.
// The child waits on a test clock without limit (it never advances that clock)
// or on the system clock with a real time limit.
TEST_F(NamedSyncAcrossProcessesTest, AWaiterInAnotherProcessIsWoken) {
    struct Case {
        const char* what;
        std::function<bool()> wait;  // in the child
        std::function<void()> wake;  // in this process
    };
    NamedSemaphore semaphore;
    NamedEvent event;
    ASSERT_TRUE(semaphore.Create("wake", 0, 1));
    ASSERT_TRUE(event.Create("wake", false, false));
    const std::vector<Case> cases = {
        {"semaphore",
         [] {
             TestClock clock;
             ScopedClock scoped(clock);
             NamedSemaphore semaphore;
             return semaphore.Create("wake", 0, 1) && semaphore.Wait(kWaitForever) && clock.TickCount() == 0;
         },
         [&] { EXPECT_TRUE(semaphore.Release()); }},
        {"auto-reset event",
         [] {
             NamedEvent event;
             return event.Create("wake", true, false) && event.Wait(60'000);
         },
         [&] { event.Set(); }},
    };
    for (const Case& c : cases) {
        char ready = 0;
        const pid_t child = StartChild([] { return 'r'; }, [&] { return c.wait() ? 0 : 1; }, ready);
        ASSERT_GE(child, 0) << c.what;
        EXPECT_EQ(ready, 'r') << c.what;
        EXPECT_TRUE(Eventually([&] { return IsAsleep(child); })) << c.what;

        // Meanwhile a timed wait here on the system clock lasts its limit.
        if (c.what == std::string("semaphore")) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(semaphore.Wait(20));
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
        }

        c.wake();
        int status = -1;
        const bool exited = Eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
        if (!exited) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_TRUE(exited && WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
    }
    EXPECT_FALSE(semaphore.Wait(0));  // the child took the count
    EXPECT_FALSE(event.Wait(0));      // and the auto-reset event let it through once
}

TEST_F(NamedSyncAcrossProcessesTest, ObjectsLeftByADeadProcessStartAfresh) {
    NamedSemaphore childSemaphore;
    NamedEvent childEvent;
    char made = 0;
    const pid_t child = StartChild(
        [&] {
            const bool ok = childSemaphore.Create("stale", 2, 5) && childSemaphore.Release(3) &&
                            childEvent.Create("stale", true, true);
            return ok ? 'y' : 'n';
        },
        SleepForever, made);
    ASSERT_GE(child, 0);
    ASSERT_EQ(made, 'y');
    {
        // Held by the child: this process joins its state.
        NamedSemaphore semaphore;
        ASSERT_TRUE(semaphore.Create("stale", 0, 1));
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(semaphore.Wait(0)) << i;
    }
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    // With its last holder gone each object is made anew from the next opener's values.
    NamedSemaphore semaphore;
    NamedEvent event;
    ASSERT_TRUE(semaphore.Create("stale", 1, 1));
    ASSERT_TRUE(event.Create("stale", false, false));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Release(2));
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));  // auto reset now
}

TEST_F(NamedSyncAcrossProcessesTest, AnyNameStaysInsideTheRunFolderApartFromOtherKinds) {
    const std::vector<std::string> names = {
        "ANC Syncronized Semaphore",
        "CMDWAIT",
        "a/b",
        "a%2Fb",
        "..",
        "../../escape",
        "/etc/passwd",
        "",
        std::string(400, 'x'),
        std::string("nul\0inside", 10),
    };
    std::vector<NamedMutex> mutexes(names.size());
    std::vector<NamedSemaphore> semaphores(names.size());
    std::vector<NamedEvent> events(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(mutexes[i].Create(names[i])) << names[i];
        EXPECT_TRUE(semaphores[i].Create(names[i], 0, 2)) << names[i];
        EXPECT_TRUE(events[i].Create(names[i], true, false)) << names[i];
    }
    // Each object has its own state: a count or a signal reaches only its own name.
    ASSERT_TRUE(semaphores[0].Release());
    events[1].Set();
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(semaphores[i].Wait(0), i == 0) << names[i];
        EXPECT_EQ(events[i].Wait(0), i == 1) << names[i];
    }

    std::vector<fs::path> created;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) created.push_back(entry.path());
    EXPECT_EQ(created.size(), 3 * names.size() + 1);  // the run folder and three files per name
    for (const fs::path& path : created) {
        EXPECT_EQ(path.parent_path() == root_ ? path : path.parent_path(), root_ / "run") << path;
        EXPECT_LT(path.filename().string().size(), 256u);
    }
}

}  // namespace
}  // namespace platform
