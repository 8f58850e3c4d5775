// The worker pool: threads that wait for a run (a short spin, then a sleep on a condition variable),
// wake one another, take task indices from one counter and report the run's end through another.

#include "engine/ht_workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "ht_wait.h"

struct HtWorkerPool::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<std::thread> threads;
    // Changed under the mutex, read without it while spinning.
    std::atomic<uint64_t> generation{0};
    std::atomic<bool> stopping{false};
    // The current run, written under the mutex before the generation moves on.
    void (*task)(void*, int32_t) = nullptr;
    void* context = nullptr;
    int32_t count = 0;
    std::atomic<int32_t> next{0};
    std::atomic<int32_t> finished{0};  // tasks done
    std::atomic<int32_t> active{0};    // threads taking tasks
};

HtWorkerPool::HtWorkerPool(int32_t workers) : workers_(std::clamp(workers, 1, 64)), shared_(new Shared) {
    shared_->threads.reserve(static_cast<size_t>(workers_ - 1));
    try {
        for (int32_t i = 1; i < workers_; ++i) shared_->threads.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked: the pool works with those it has.
        workers_ = static_cast<int32_t>(shared_->threads.size()) + 1;
    }
}

HtWorkerPool::~HtWorkerPool() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    for (std::thread& t : shared_->threads) t.join();
    delete shared_;
}

// Wakes two sleeping threads; each thread that wakes to a run with tasks left wakes two more, so the
// caller pays for two wake-ups, not one for every thread, and all are up after a few rounds.
static void WakeTwo(std::condition_variable& wake) {
    wake.notify_one();
    wake.notify_one();
}

// Runs tasks of the current run until none is left; the count of those run.
static int32_t RunTasks(void (*task)(void*, int32_t), void* context, int32_t count,
                        std::atomic<int32_t>& next) {
    int32_t done = 0;
    for (int32_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
        task(context, i);
        ++done;
    }
    return done;
}

void HtWorkerPool::WorkerLoop() {
    Shared& s = *shared_;
    uint64_t seen = 0;
    for (;;) {
        void (*task)(void*, int32_t);
        void* context;
        int32_t count;
        {
            const auto lock =
                ht_wait::SpinThenLock(s.mutex, s.wake, [&] { return s.stopping || s.generation != seen; });
            if (s.stopping) return;
            seen = s.generation;
            ++s.active;
            task = s.task;
            context = s.context;
            count = s.count;
        }
        if (s.next.load() < count) WakeTwo(s.wake);
        const int32_t done = RunTasks(task, context, count, s.next);
        std::lock_guard<std::mutex> lock(s.mutex);
        s.finished += done;
        --s.active;
        // Only what a waiter waits for: the run's last task, or the last thread leaving.
        if (s.finished == s.count || s.active == 0) s.done.notify_all();
    }
}

void HtWorkerPool::Run(int32_t count, void (*task)(void*, int32_t), void* context) {
    if (count <= 0) return;
    if (workers_ == 1 || count == 1) {
        for (int32_t i = 0; i < count; ++i) task(context, i);
        return;
    }
    Shared& s = *shared_;
    {
        // A thread still looking for tasks of the last run finds none; it must be through before the
        // task counter starts again.
        const auto lock = ht_wait::SpinThenLock(s.mutex, s.done, [&] { return s.active == 0; });
        s.task = task;
        s.context = context;
        s.count = count;
        s.finished = 0;
        s.next.store(0);
        ++s.generation;
    }
    WakeTwo(s.wake);
    const int32_t done = RunTasks(task, context, count, s.next);
    // Ends with the last task; threads that woke late find the counter past the end.
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.finished += done;
    }
    ht_wait::SpinThenLock(s.mutex, s.done, [&] { return s.finished == count; });
}

int32_t HtUsableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(CPU_COUNT(&cores), 1);
    return std::max(static_cast<int32_t>(std::thread::hardware_concurrency()), 1);
}

int32_t HtWorkerCount() {
    if (const char* setting = std::getenv("TRESSELON_HT_WORKERS")) {
        char* end = nullptr;
        const long count = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0' && count >= 1) return static_cast<int32_t>(std::min(count, 64L));
    }
    return std::min(HtUsableCores(), kHtMostPiecesAtOnce);
}
