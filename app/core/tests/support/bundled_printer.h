#pragma once
// The simulated printer behind the bundled installation, for tests that bind the bundled engine
// plug-in: the printer daemon on the current machine root, started before the printers are
// registered so that their queues lead to it, and the build's program folder as the running
// program's, so that the engine finds the communication library in its System folder.

#include <filesystem>

#include "printer_sim_daemon.h"
#include "scoped_env.h"

namespace testing_support {

class BundledPrinter {
public:
    bool running() const { return daemon_.running(); }
    const platform::test_support::PrinterSimDaemon& daemon() const { return daemon_; }

private:
    platform::test_support::ScopedEnv programFolder_{"TRESSELON_PROGRAM_DIR", TRESSELON_BUNDLED_PROGRAM_DIR};
    platform::test_support::PrinterSimDaemon daemon_{PRINTER_SIM_PATH};
};

}  // namespace testing_support
