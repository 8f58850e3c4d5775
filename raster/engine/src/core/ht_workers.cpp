// The worker pool: threads that wait for a run (a short spin, then a sleep on a condition variable)
// and take its tasks by tickets that carry the run's number, so that a thread that wakes late for a
// run already over takes nothing from the next one, and the next run need not wait for it.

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

namespace {

// A ticket: the run's number in the high half, the next task's index in the low half.
uint64_t TicketOf(uint32_t run, uint32_t index) {
    return uint64_t{run} << 32 | index;
}

}  // namespace

struct HtWorkerPool::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    // The current run, written under the mutex; `run` moves on after the others are set.
    std::atomic<uint32_t> run{0};
    void (*task)(void*, int32_t) = nullptr;
    void* context = nullptr;
    int32_t count = 0;
    std::atomic<uint64_t> ticket{0};
    std::atomic<int32_t> finished{0};  // tasks of the current run done

    void RunTasks(uint32_t current, void (*runTask)(void*, int32_t), void* runContext, int32_t runCount);
};

// Runs tasks of run `current` while it has some left; a ticket of another run ends the loop untouched.
// The one who finishes the run's last task tells the caller.
void HtWorkerPool::Shared::RunTasks(uint32_t current, void (*runTask)(void*, int32_t), void* runContext,
                                    int32_t runCount) {
    uint64_t next = ticket.load();
    for (;;) {
        if (static_cast<uint32_t>(next >> 32) != current) return;
        const auto index = static_cast<int32_t>(static_cast<uint32_t>(next));
        if (index >= runCount) return;
        if (!ticket.compare_exchange_weak(next, next + 1)) continue;
        runTask(runContext, index);
        if (finished.fetch_add(1) + 1 == runCount) {
            std::lock_guard<std::mutex> lock(mutex);
            done.notify_all();
        }
        next = ticket.load();
    }
}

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

void HtWorkerPool::WorkerLoop() {
    Shared& s = *shared_;
    uint32_t seen = 0;
    for (;;) {
        uint32_t run;
        void (*task)(void*, int32_t);
        void* context;
        int32_t count;
        {
            const auto lock =
                ht_wait::SpinThenLock(s.mutex, s.wake, [&] { return s.stopping || s.run != seen; });
            if (s.stopping) return;
            run = seen = s.run;
            task = s.task;
            context = s.context;
            count = s.count;
        }
        s.RunTasks(run, task, context, count);
    }
}

void HtWorkerPool::Run(int32_t count, void (*task)(void*, int32_t), void* context) {
    if (count <= 0) return;
    if (workers_ == 1 || count == 1) {
        for (int32_t i = 0; i < count; ++i) task(context, i);
        return;
    }
    Shared& s = *shared_;
    uint32_t run;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        run = s.run + 1;
        s.task = task;
        s.context = context;
        s.count = count;
        s.finished = 0;
        s.ticket = TicketOf(run, 0);
        s.run = run;
    }
    // All at once: a woken thread is slow to come up, and waking others through it adds its delay.
    s.wake.notify_all();
    s.RunTasks(run, task, context, count);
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
