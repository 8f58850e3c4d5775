#pragma once
// The instrument's button as the state drives it: pressed by a person a moment
// after the plug-in starts waiting (autoPress, pressAfterMs), or once for every
// press the control client counts; an instrument error once `keyError` actions are
// done.

#include <cstdint>

#include "devices/eyeone_sim/state.h"

namespace devices::eyeone_sim {

// The SDK's key states.
inline constexpr int kKeyPressed = 0;
inline constexpr int kKeyError = 2;
inline constexpr int kKeyNotPressed = 4;

class Button {
public:
    // Counts presses from now on, as an instrument counts them from when it is connected; without it
    // the count starts at the first poll.
    void Arm(const State& state) { pressesSeen_ = state.Int("presses", 0); }
    // actionsDone: readings (hand-held) or registered points (table) so far.
    int Poll(const State& state, int actionsDone);

private:
    bool waiting_ = false;
    uint32_t waitStart_ = 0;
    int pressesSeen_ = -1;
};

}  // namespace devices::eyeone_sim
