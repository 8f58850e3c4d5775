#pragma once
// The simulated printers behind the bundled installation, for tests that bind the bundled engine
// plug-ins: one printer-sim daemon per bundled driver on the current machine root, in the state folder
// and with the model that the set-up tool's queues lead to, started before the printers are
// registered, with the settings the run command gives them; and the build's program folder as the running program's, so that the engine finds the
// communication library in its System folder.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "printer_sim_daemon.h"
#include "register_printers.h"
#include "scoped_env.h"

namespace testing_support {

class BundledPrinter {
public:
    BundledPrinter() {
        for (const register_printers::SimulatedPrinter& printer : register_printers::SimulatedPrinters(
                 std::filesystem::path(TRESSELON_BUNDLED_PROGRAM_DIR) / "Resources")) {
            drivers_.push_back(printer.driver);
            daemons_.push_back(std::make_unique<platform::test_support::PrinterSimDaemon>(
                PRINTER_SIM_PATH, printer.stateFolder, printer.model, printer.settings));
        }
    }

    bool running() const {
        for (const auto& daemon : daemons_)
            if (!daemon->running()) return false;
        return !daemons_.empty();
    }
    // The printer of the first bundled driver.
    const platform::test_support::PrinterSimDaemon& daemon() const { return *daemons_.front(); }
    // The printer behind the driver's queue; nullptr for a driver that is not bundled.
    const platform::test_support::PrinterSimDaemon* daemon(const std::string& driver) const {
        for (size_t i = 0; i < drivers_.size(); ++i)
            if (drivers_[i] == driver) return daemons_[i].get();
        return nullptr;
    }

private:
    platform::test_support::ScopedEnv programFolder_{"TRESSELON_PROGRAM_DIR", TRESSELON_BUNDLED_PROGRAM_DIR};
    std::vector<std::string> drivers_;
    std::vector<std::unique_ptr<platform::test_support::PrinterSimDaemon>> daemons_;
};

}  // namespace testing_support
