#pragma once
// Local time, tick count and sleep behind one interface, so that tests can run
// drying times and retry waits on a clock that advances without sleeping.

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

// Broken-down local time with the fields of the system's time record.
struct LocalTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1..12
    uint16_t dayOfWeek = 0;  // 0 = Sunday
    uint16_t day = 0;        // 1..31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the epoch (UTC).
    virtual int64_t Now() const = 0;
    virtual LocalTime Local() const = 0;
    // Milliseconds since an arbitrary start, wrapping like the system's 32-bit count.
    virtual uint32_t TickCount() const = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The process-wide clock: the system clock unless a test installed another.
Clock& SystemClock();
Clock& CurrentClock();
// Installs a clock for the process (null restores the system clock). The caller
// keeps ownership and must keep it alive while installed.
void SetClock(Clock* clock);

// A clock for tests: time only moves through Sleep and Advance. Local time is
// the UTC breakdown of Now(), so tests do not depend on the machine's zone.
class TestClock : public Clock {
public:
    explicit TestClock(int64_t startSeconds = 1'767'225'600);  // 2026-01-01 00:00:00 UTC
    int64_t Now() const override;
    LocalTime Local() const override;
    uint32_t TickCount() const override;
    void Sleep(uint32_t milliseconds) override;
    void Advance(uint64_t milliseconds);

private:
    int64_t startSeconds_;
    std::atomic<uint64_t> elapsedMs_{0};  // a worker may sleep while another thread reads
};

// Installs a clock for the lifetime of the scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
