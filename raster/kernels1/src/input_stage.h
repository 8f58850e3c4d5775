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
// The planes' random draws are done once `drawn` holds `draws`: the next band's input draws after
// them.
struct Ht1PlaneTasks {
    int32_t count;
    const int32_t* inkPlanes;
    void (*run)(void* context, int32_t task);
    void* context;
    const std::atomic<int32_t>* drawn;
    int32_t draws;
};

// Where a band's colour input starts (its first step's column and cycle phase, and the line
// pointers there): past the column that a band starting on an odd dot fills first.
struct Ht1InputStart {
    int32_t x;
    int32_t phase;
    const uint8_t* lines[4];
};
Ht1InputStart Ht1StartOfInput(const uint8_t* const* inputLines, int32_t lineCount, int32_t startX,
                              int32_t bitOffset, int32_t stepCycleMode, int32_t bits);

// Whether the band call before this one converted this band's input (state->inputAhead, taken out
// of the state by the caller) from `start` on, with the noise word this band draws next. If so,
// the two sets of step buffers swap, so that prepBuffers holds the converted steps.
bool Ht1TakeInputAhead(Ht1State* state, const Ht1InputAhead& ahead, const Ht1InputStart& start);

// Converts the band's colour input (bits 1 or 2, 4 or 8 inks, as Ht1ConvertInput*) and then runs
// the plane tasks, on the pool when the state lends one. `converted`: Ht1TakeInputAhead found the
// input converted; it still draws its noise word. When the state names the next band and lends
// spare step buffers, the next band's input is converted in the same run of the pool, beside the
// planes, once their draws are done (state->inputAhead). Returns the input stage's status; the
// tasks run only when it is 0.
int32_t Ht1ConvertInputThenPlanes(Ht1State* state, int32_t bits, int32_t inks, const Ht1InputStart& start,
                                  bool converted, const Ht1PlaneTasks& planes);

// The input pieces and the plane tasks end close together, so their waits spin longer than the
// pool's before they sleep.
inline constexpr int kHt1TaskSpins = 1024;

inline void Ht1WaitFor(const std::atomic<int32_t>& value, int32_t wanted) {
    ht_wait::SpinThenWaitFor(value, wanted, kHt1TaskSpins);
}

}  // namespace kernels1
