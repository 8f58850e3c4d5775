#include "paced_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <chrono>
#include <thread>

#include "printer_jobs.h"

namespace scripted {
namespace {

bool JobsDone() {
    return PrintServerJobsDone() && SimulatedPrintersDone();
}

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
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
    const bool guiThread = OnGuiThread();
    while (!JobsDone()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // The print worker that writes the job may be waiting for the window thread to run a call
        // of its own (enabling a button) before it ends the document.
        if (guiThread) QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace scripted
