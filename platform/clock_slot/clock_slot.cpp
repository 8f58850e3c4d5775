/*
 * Holds the one installed-clock pointer in a function-local static, starting at null.
 */
#include "clock_slot.h"

namespace platform {

std::atomic<Clock*>& InstalledClockSlot() {
    static std::atomic<Clock*> slot{nullptr};
    return slot;
}

}  // namespace platform
