#pragma once
// The colour input stage with the band's planes after it in one run of the worker pool: each plane's
// task starts once every piece of the input is converted and smooths its own step words first, so
// that a band wakes the pool's threads once, not once for the input and once for the planes.

#include <atomic>
#include <cstdint>

#include "engine/ht1_state.h"

namespace kernels1 {

// What runs after the input, one task a plane: task t reads the step words of ink plane
// inkPlanes[t]. Tasks are handed out in order, so a task may wait for one with a smaller number.
struct Ht1PlaneTasks {
    int32_t count;
    const int32_t* inkPlanes;
    void (*run)(void* context, int32_t task);
    void* context;
};

// Converts the band's colour input (bits 1 or 2, 4 or 8 inks, as Ht1ConvertInput*) and then runs
// the plane tasks, on the pool when the state lends one. Returns the input stage's status; the
// tasks run only when it is 0.
int32_t Ht1ConvertInputThenPlanes(Ht1State* state, int32_t bits, int32_t inks, int32_t phase, int32_t x,
                                  const uint8_t* lines[4], const Ht1PlaneTasks& planes);

// Returns once `value` holds `wanted`: a short spin, since the tasks it waits for end close together,
// then a sleep until the one who sets it notifies.
inline void Ht1WaitFor(const std::atomic<int32_t>& value, int32_t wanted) {
    for (int32_t spin = 0; spin < 1024; ++spin) {
        if (value.load(std::memory_order_acquire) == wanted) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (int32_t now = value.load(std::memory_order_acquire); now != wanted;
         now = value.load(std::memory_order_acquire)) {
        value.wait(now, std::memory_order_acquire);
    }
}

}  // namespace kernels1
