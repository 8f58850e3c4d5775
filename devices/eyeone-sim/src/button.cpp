/*
 * Answers a button poll from the state: a scripted error comes first, then either counted presses
 * or, with autoPress on, a press after a timed wait.
 */
#include "devices/eyeone_sim/button.h"

#include "platform/clock.h"

namespace devices::eyeone_sim {

int Button::Poll(const State& state, int actionsDone) {
    const int keyError = state.Int("keyError", -1);
    if (keyError >= 0 && actionsDone >= keyError) return kKeyError;
    const int presses = state.Int("presses", 0);
    if (pressesSeen_ < 0) pressesSeen_ = presses;
    if (state.Int("autoPress", 1) == 0) {
        if (presses <= pressesSeen_) return kKeyNotPressed;
        // One poll uses up one press: with 2 seen and 4 made, two polls answer pressed.
        ++pressesSeen_;
        return kKeyPressed;
    }
    const uint32_t now = platform::CurrentClock().TickCount();
    if (!waiting_) {
        waiting_ = true;
        waitStart_ = now;
    }
    if (now - waitStart_ < static_cast<uint32_t>(state.Int("pressAfterMs", 30))) return kKeyNotPressed;
    waiting_ = false;
    return kKeyPressed;
}

}  // namespace devices::eyeone_sim
