#pragma once
// What the probe plug-in reports to its test: a number of allocations to refuse, and a log of the
// objects it deleted ('E' engine control, 'D' driver control), kept in the test's own memory so that
// it outlives the unloaded plug-in.

#include <string>

struct PrinterLinkProbe {
    int refusedAllocations = 0;
    std::string deleted;
};

using SetPrinterLinkProbeFn = void (*)(PrinterLinkProbe* probe);
inline constexpr const char* kSetPrinterLinkProbeName = "SetPrinterLinkProbe";
