#pragma once
// How the engine's threads wait for one another: a short spin, since the next band or task is
// usually microseconds away, then a sleep, so that a thread with nothing to do for longer gives its
// core to the others. The band stages sleep on a condition variable: whoever makes the condition
// hold changes the state under the mutex and then notifies, so a sleeper cannot miss it. The worker
// pool's threads and the band's plane tasks sleep on the atomic they wait to see change; whoever
// changes it notifies.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace ht_wait {

// Checks before a waiting thread sleeps: a few microseconds.
inline constexpr int kSpins = 256;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Returns the mutex locked, with ready() holding. ready() reads atomics, so the spin needs no lock.
template <class Ready>
std::unique_lock<std::mutex> SpinThenLock(std::mutex& mutex, std::condition_variable& wake, Ready&& ready) {
    for (int i = 0; i < kSpins && !ready(); ++i) Pause();
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, ready);
    return lock;
}

// Returns once `value` no longer holds `old`, with what it holds then: `spins` checks, then a sleep
// until a notify.
template <class T>
T SpinThenWaitWhile(const std::atomic<T>& value, T old, int spins = kSpins) {
    for (int i = 0; i < spins; ++i) {
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
        Pause();
    }
    for (;;) {
        value.wait(old, std::memory_order_acquire);
        const T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
    }
}

// Returns once `value` holds `wanted`: `spins` checks, then a sleep until each notify.
template <class T>
void SpinThenWaitFor(const std::atomic<T>& value, T wanted, int spins = kSpins) {
    for (int i = 0; i < spins; ++i) {
        if (value.load(std::memory_order_acquire) == wanted) return;
        Pause();
    }
    for (T now = value.load(std::memory_order_acquire); now != wanted; now = value.load(std::memory_order_acquire))
        value.wait(now, std::memory_order_acquire);
}

}  // namespace ht_wait
