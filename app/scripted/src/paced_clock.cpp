#include "paced_clock.h"

#include <chrono>
#include <thread>

#include "printer_jobs.h"

namespace scripted {
namespace {

bool JobsDone() {
    return PrintServerJobsDone() && SimulatedPrintersDone();
}

}  // namespace

PacedClock::PacedClock() : TestClock(platform::SystemClock().Now()) {}

void PacedClock::Sleep(uint32_t milliseconds) {
    if (JobsDone()) {
        gaveUp_ = false;
    } else if (!gaveUp_) {
        gaveUp_ = !WaitForJobsInFlight();
    }
    TestClock::Sleep(milliseconds);
    std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 10));
}

bool PacedClock::WaitForJobsInFlight() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!JobsDone()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace scripted
