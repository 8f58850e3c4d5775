#pragma once
// The colour input stage with the band's planes after it in one run of the worker pool: each plane's
// task starts once every piece of the input is converted and smooths its own step words first, so
// that a band wakes the pool's threads once, not once for the input and once for the planes.

#include <atomic>
#include <cstdint>

#include "engine/ht1_state.h"
#include "engine/ht_wait.h"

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

// The input pieces and the plane tasks end close together, so their waits spin longer than the
// pool's before they sleep.
inline constexpr int kHt1TaskSpins = 1024;

inline void Ht1WaitFor(const std::atomic<int32_t>& value, int32_t wanted) {
    ht_wait::SpinThenWaitFor(value, wanted, kHt1TaskSpins);
}

}  // namespace kernels1
