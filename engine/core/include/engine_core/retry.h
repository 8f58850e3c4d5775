#pragma once
// The engine's retry loops: a few tries of one step with an engine pause between them.

#include <cstdint>

#include "platform/sync.h"

namespace engine_cntrl {

// Tries `attempt` up to `tries` times until it gives 0 and returns the last code. The pause comes
// before every try (pauseFirst) or after every failed try but the last.
template <typename Attempt>
int32_t Retry(int tries, uint32_t pauseMs, bool pauseFirst, Attempt attempt) {
    int32_t code = 0;
    for (int i = 0; i < tries; ++i) {
        if (pauseFirst) platform::EnginePause(pauseMs);
        code = attempt();
        if (code == 0) return 0;
        if (!pauseFirst && i + 1 < tries) platform::EnginePause(pauseMs);
    }
    return code;
}

}  // namespace engine_cntrl
