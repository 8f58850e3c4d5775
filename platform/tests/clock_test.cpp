#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/module.h"
#include "platform/sync.h"
#include "temp_machine_root.h"

namespace platform {
namespace {

TEST(TestClockTest, SleepMovesTimeOnWithoutWaiting) {
    TestClock clock;  // 2026-01-01 00:00:00 UTC, a Thursday
    const uint32_t startTick = clock.TickCount();

    // A real sleep of a day would hang the test.
    clock.Sleep(24u * 3600u * 1000u);
    clock.Sleep(3'723'456);  // 1 h 2 min 3.456 s

    EXPECT_EQ(clock.Now(), 1'767'225'600 + 86'400 + 3'723);
    EXPECT_EQ(clock.TickCount() - startTick, 86'400'000u + 3'723'456u);
    const LocalTime t = clock.Local();
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.dayOfWeek, 5);
    EXPECT_EQ(t.hour, 1);
    EXPECT_EQ(t.minute, 2);
    EXPECT_EQ(t.second, 3);
    EXPECT_EQ(t.milliseconds, 456);
}

TEST(TestClockTest, TickCountWrapsLikeThe32BitCount) {
    TestClock clock;
    clock.Advance(0xFFFF'FFFFull - 9);
    const uint32_t before = clock.TickCount();
    clock.Sleep(20);
    // Callers measure intervals by unsigned subtraction, which survives the wrap.
    EXPECT_LT(clock.TickCount(), before);
    EXPECT_EQ(static_cast<uint32_t>(clock.TickCount() - before), 20u);
    EXPECT_EQ(clock.Now(), 1'767'225'600 + static_cast<int64_t>((0xFFFF'FFFFull + 10) / 1000));
}

TEST(ClockTest, ScopedClockInstallsAndRestores) {
    TestClock clock(0);
    EXPECT_EQ(&CurrentClock(), &SystemClock());
    {
        ScopedClock scope(clock);
        EXPECT_EQ(&CurrentClock(), &clock);
        CurrentClock().Sleep(5000);
        EXPECT_EQ(clock.Now(), 5);
    }
    EXPECT_EQ(&CurrentClock(), &SystemClock());
}

TEST(ClockTest, SystemClockGivesTheLocalBreakdownOfNow) {
    Clock& clock = SystemClock();
    const int64_t before = clock.Now();
    const LocalTime t = clock.Local();
    const int64_t after = clock.Now();

    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    const int64_t local = static_cast<int64_t>(std::mktime(&tm));
    EXPECT_GE(local, before);
    EXPECT_LE(local, after);
    EXPECT_EQ(t.dayOfWeek, tm.tm_wday);
    EXPECT_LT(t.milliseconds, 1000);

    const uint32_t tick = clock.TickCount();
    clock.Sleep(2);
    EXPECT_GE(static_cast<uint32_t>(clock.TickCount() - tick), 2u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A plug-in carries its own copy of the platform code; the clock a test or the
// program installs must still be the one it runs on.
TEST(ClockTest, APlugInsOwnCopyOfThePlatformRunsOnTheInstalledClock) {
    Module module;
    ASSERT_TRUE(module.Load(PLATFORM_CLOCK_MODULE_PATH)) << module.LastError();
    const auto tickCount = module.Function<uint32_t (*)()>("ModuleTickCount");
    const auto sleep = module.Function<void (*)(uint32_t)>("ModuleSleep");
    const auto enginePause = module.Function<int (*)(uint32_t)>("ModuleEnginePause");
    ASSERT_NE(tickCount, nullptr);
    ASSERT_NE(sleep, nullptr);
    ASSERT_NE(enginePause, nullptr);
    EXPECT_EQ(module.Symbol("_ZN8platform12CurrentClockEv"), nullptr);  // its platform code stays inside

    test_support::FreshMachineRoot root;
    TestClock clock(0);
    {
        ScopedClock scoped(clock);
        clock.Advance(123'456);
        ASSERT_EQ(tickCount(), 123'456u);  // before anything that would sleep for real
        sleep(900'000);                    // a monitor's limit, passed without sleeping
        EXPECT_EQ(clock.TickCount(), 1'023'456u);

        // The module's pauses run on this clock too, and end at once when this
        // process has signalled the event beforehand.
        EXPECT_EQ(enginePause(5000), 0);
        EXPECT_EQ(clock.TickCount(), 1'028'456u);
        NamedEvent commandWait;
        ASSERT_TRUE(commandWait.Create("CMDWAIT", true, false));
        commandWait.Set();  // the module keeps the event open, so it is signalled, not created signalled
        EXPECT_EQ(enginePause(5000), 1);
        EXPECT_EQ(clock.TickCount(), 1'028'456u);
    }
    // Without an installed clock the module is back on the system clock.
    const uint32_t system = SystemClock().TickCount();
    EXPECT_LT(tickCount() - system, 60'000u);
}

}  // namespace
}  // namespace platform
