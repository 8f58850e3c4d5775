/*
 * Gives the program one replaceable source of time for dates, tick counts and sleeping.
 * CurrentClock looks up the installed clock at each call and falls back to the system's; SetClock
 * stores only a pointer, so an installed clock must outlive its use. A TestClock stands still
 * until Sleep or Advance moves it.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "clock_slot.h"
#include "platform/never_destroyed.h"

namespace platform {
namespace {

// Years count from 1900 and months from 0 in tm: 124 and 0 give January 2024.
LocalTime FromBrokenDown(const std::tm& tm, uint16_t milliseconds) {
    LocalTime t;
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint16_t>(tm.tm_mon + 1);
    t.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    t.day = static_cast<uint16_t>(tm.tm_mday);
    t.hour = static_cast<uint16_t>(tm.tm_hour);
    t.minute = static_cast<uint16_t>(tm.tm_min);
    // A leap second (tm_sec 60) is shown as the last second of the minute.
    t.second = static_cast<uint16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    t.milliseconds = milliseconds;
    return t;
}

class RealClock : public Clock {
public:
    int64_t Now() const override { return static_cast<int64_t>(std::time(nullptr)); }

    LocalTime Local() const override {
        // Seconds and milliseconds come from one reading, so they cannot disagree at a second's
        // turn.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::tm tm{};
        localtime_r(&now.tv_sec, &tm);
        return FromBrokenDown(tm, static_cast<uint16_t>(now.tv_nsec / 1'000'000));
    }

    // Changes to the system's date do not move this count. It wraps after about 49.7 days, but
    // unsigned subtraction still works: from 0xFFFFFFF0 to 0x10 is 32 ms.
    uint32_t TickCount() const override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t ms =
            static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1'000'000u;
        return static_cast<uint32_t>(ms);
    }

    void Sleep(uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

}  // namespace

Clock& SystemClock() {
    static NeverDestroyed<RealClock> clock;
    return clock.get();
}

Clock& CurrentClock() {
    // Pairs with the release store in SetClock, so a thread that sees the pointer also sees the
    // finished clock.
    Clock* clock = InstalledClockSlot().load(std::memory_order_acquire);
    return clock != nullptr ? *clock : SystemClock();
}

void SetClock(Clock* clock) {
    // The system clock is recorded as "none installed", so that every copy of this
    // code sees it as its own system clock.
    if (clock == &SystemClock()) clock = nullptr;
    InstalledClockSlot().store(clock, std::memory_order_release);
}

TestClock::TestClock(int64_t startSeconds) : startSeconds_(startSeconds) {}

int64_t TestClock::Now() const {
    return startSeconds_ + static_cast<int64_t>(elapsedMs_.load() / 1000u);
}

LocalTime TestClock::Local() const {
    // Loaded once so that both parts match: 2500 ms gives two seconds past the start and 500 ms.
    // UTC keeps results independent of the machine's time zone.
    const uint64_t elapsed = elapsedMs_.load();
    const time_t seconds = static_cast<time_t>(startSeconds_ + static_cast<int64_t>(elapsed / 1000u));
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return FromBrokenDown(tm, static_cast<uint16_t>(elapsed % 1000u));
}

uint32_t TestClock::TickCount() const {
    return static_cast<uint32_t>(elapsedMs_.load());
}

// Returns at once, with the time counted as passed.
void TestClock::Sleep(uint32_t milliseconds) {
    Advance(milliseconds);
}

void TestClock::Advance(uint64_t milliseconds) {
    elapsedMs_.fetch_add(milliseconds);
}

}  // namespace platform
