// The worker pool: threads that wait for a run (a short spin, then a sleep on the run's number) and
// take its tasks by tickets that carry the run's number, so that a thread that wakes late for a run
// already over takes nothing from the next one, and the next run need not wait for it. No mutex is
// taken on the way: threads woken together do not queue for one, each behind the one before.

#include "engine/ht_workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/ht_wait.h"

namespace {

// A ticket: the run's number in the high half, then the run's task count and the next task's index.
constexpr int32_t kMostTasksInARun = 0xFFFF;

uint64_t TicketOf(uint32_t run, int32_t count, int32_t index) {
    return uint64_t{run} << 32 | static_cast<uint64_t>(count) << 16 | static_cast<uint64_t>(index);
}

uint32_t RunOf(uint64_t ticket) {
    return static_cast<uint32_t>(ticket >> 32);
}

int32_t CountOf(uint64_t ticket) {
    return static_cast<int32_t>(ticket >> 16 & 0xFFFF);
}

int32_t IndexOf(uint64_t ticket) {
    return static_cast<int32_t>(ticket & 0xFFFF);
}

}  // namespace

struct HtWorkerPool::Shared {
    std::vector<std::thread> threads;
    std::atomic<bool> stopping{false};
    // The number of the latest run: the threads sleep on it.
    std::atomic<uint32_t> run{0};
    std::atomic<uint64_t> ticket{0};
    // The current run's work: written before its first ticket, read by those who hold one of its
    // tickets, and not written again before all its tasks are done.
    void (*task)(void*, int32_t) = nullptr;
    void* context = nullptr;
    std::atomic<int32_t> finished{0};  // tasks of the current run done

    void RunTasks(uint32_t current);
};

// Runs tasks of run `current` while it has some left; a ticket of another run ends the loop untouched.
// The one who finishes the run's last task wakes the caller.
void HtWorkerPool::Shared::RunTasks(uint32_t current) {
    uint64_t next = ticket.load(std::memory_order_acquire);
    for (;;) {
        if (RunOf(next) != current || IndexOf(next) >= CountOf(next)) return;
        if (!ticket.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) continue;
        task(context, IndexOf(next));
        if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == CountOf(next)) finished.notify_one();
        next = ticket.load(std::memory_order_acquire);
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
    ht_wait::usableCores.store(HtUsableCores(), std::memory_order_relaxed);
    ht_wait::workersAlive.fetch_add(workers_, std::memory_order_relaxed);
}

HtWorkerPool::~HtWorkerPool() {
    shared_->stopping = true;
    shared_->run.fetch_add(1, std::memory_order_acq_rel);
    shared_->run.notify_all();
    for (std::thread& t : shared_->threads) t.join();
    ht_wait::workersAlive.fetch_sub(workers_, std::memory_order_relaxed);
    delete shared_;
}

void HtWorkerPool::WorkerLoop() {
    Shared& s = *shared_;
    uint32_t seen = 0;
    for (;;) {
        seen = ht_wait::SpinThenWaitWhile(s.run, seen);
        if (s.stopping) return;
        s.RunTasks(seen);
    }
}

void HtWorkerPool::Run(int32_t count, void (*task)(void*, int32_t), void* context) {
    if (count <= 0) return;
    if (workers_ == 1 || count == 1 || count > kMostTasksInARun) {
        for (int32_t i = 0; i < count; ++i) task(context, i);
        return;
    }
    Shared& s = *shared_;
    // Only the caller starts runs, one at a time, so the run's number is its own to move on.
    const uint32_t run = s.run.load(std::memory_order_relaxed) + 1;
    s.task = task;
    s.context = context;
    s.finished.store(0, std::memory_order_relaxed);
    s.ticket.store(TicketOf(run, count, 0), std::memory_order_release);
    s.run.store(run, std::memory_order_release);
    // All at once: a woken thread is slow to come up, and waking others through it adds its delay.
    s.run.notify_all();
    s.RunTasks(run);
    for (int32_t done = s.finished.load(std::memory_order_acquire); done != count;) {
        done = ht_wait::SpinThenWaitWhile(s.finished, done);
    }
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
