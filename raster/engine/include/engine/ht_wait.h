#pragma once
// How the engine's threads wait for one another: a short spin, since the next band or task is
// usually microseconds away, then checks with the core given up between them (sched_yield) for
// about a band's time, then a sleep. A sleeper is costly to wake: its waker enters the kernel and
// interrupts the sleeper's core, which on a virtual machine took tens of microseconds a wake-up, a
// band's worth for the pool's threads. A thread that yields is woken by nothing, and any thread
// with work on its core runs first. The band stages sleep on a condition variable: whoever makes the
// condition hold changes the state under the mutex and then notifies, so a sleeper cannot miss it. The worker
// pool's threads and the band's plane tasks sleep on the atomic they wait to see change; whoever
// changes it notifies.
//
// Spinning and yielding pay only while every worker has a core of its own. Where the workers of the
// process's pools outnumber its cores, the thread a waiter waits for is often off its core, and a
// waiter that spins or yields takes the core from it; such a waiter sleeps at once.

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ht_wait {

// Checks before a waiting thread sleeps: a few microseconds.
inline constexpr int kSpins = 256;

// Then checks with the core given up between them, for this long.
inline constexpr std::chrono::microseconds kYieldFor{300};

// The workers of the pools alive now and the cores the process may run on (set by the pools).
inline std::atomic<int32_t> workersAlive{0};
inline std::atomic<int32_t> usableCores{1};

// Whether a waiting thread may spin and yield before it sleeps.
inline bool SpinPays() {
    return workersAlive.load(std::memory_order_relaxed) <= usableCores.load(std::memory_order_relaxed);
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Whether ready() came to hold within `spins` checks and the yielding checks after them.
template <class Ready>
bool SpinUntil(Ready&& ready, int spins) {
    if (!SpinPays()) return ready();
    for (int i = 0; i < spins; ++i) {
        if (ready()) return true;
        Pause();
    }
    const auto end = std::chrono::steady_clock::now() + kYieldFor;
    do {
        if (ready()) return true;
        sched_yield();
    } while (std::chrono::steady_clock::now() < end);
    return ready();
}

// Returns the mutex locked, with ready() holding. ready() reads atomics, so the spin needs no lock.
template <class Ready>
std::unique_lock<std::mutex> SpinThenLock(std::mutex& mutex, std::condition_variable& wake, Ready&& ready) {
    SpinUntil(ready, kSpins);
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, ready);
    return lock;
}

// Returns once `value` no longer holds `old`, with what it holds then: `spins` checks and the
// yielding ones, then a sleep until a notify.
template <class T>
T SpinThenWaitWhile(const std::atomic<T>& value, T old, int spins = kSpins) {
    T now = old;
    if (SpinUntil([&] { return (now = value.load(std::memory_order_acquire)) != old; }, spins)) return now;
    for (;;) {
        value.wait(old, std::memory_order_acquire);
        now = value.load(std::memory_order_acquire);
        if (now != old) return now;
    }
}

// Returns once `value` holds `wanted`: `spins` checks and the yielding ones, then a sleep until
// each notify.
template <class T>
void SpinThenWaitFor(const std::atomic<T>& value, T wanted, int spins = kSpins) {
    if (SpinUntil([&] { return value.load(std::memory_order_acquire) == wanted; }, spins)) return;
    for (T now = value.load(std::memory_order_acquire); now != wanted;
         now = value.load(std::memory_order_acquire))
        value.wait(now, std::memory_order_acquire);
}

}  // namespace ht_wait
