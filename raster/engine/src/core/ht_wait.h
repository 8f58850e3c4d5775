#pragma once
// How the engine's threads wait for one another: a short spin, since the next band or task is
// usually microseconds away, then a sleep, so that a thread with nothing to do for longer gives its
// core to the others. The band stages sleep on a condition variable: whoever makes the condition
// hold changes the state under the mutex and then notifies, so a sleeper cannot miss it. The worker
// pool's threads sleep on the atomic they wait to see change (ht_workers.cpp).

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

}  // namespace ht_wait
