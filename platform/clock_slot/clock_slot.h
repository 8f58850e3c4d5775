#pragma once
// The one place in a process that records the installed clock. The program, every
// plug-in and every stand-in library carry their own copy of the platform code; this
// small shared library is loaded once per process, so all those copies read and set
// the same clock through it.

#include <atomic>

namespace platform {

class Clock;

// The installed clock of the process; null means the system clock.
__attribute__((visibility("default"))) std::atomic<Clock*>& InstalledClockSlot();

}  // namespace platform
