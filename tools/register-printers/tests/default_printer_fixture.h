#pragma once
// A fresh machine root with the bundled printers registered from the build's program folder and the
// default model's simulated printer running behind its queue. Only that printer's daemon runs, so the
// other bundled models are not registered. The including test defines PROGRAM_DIR and PRINTER_SIM_PATH.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "devices/printer_sim/control.h"
#include "printer_sim_daemon.h"
#include "register_printers.h"
#include "scoped_env.h"
#include "temp_machine_root.h"

namespace register_printers::test_support {

inline constexpr const char* kDefaultDriver = "ORVEX Lumino 7100";

class DefaultPrinterTest : public platform::test_support::TempMachineRootTest {
protected:
    static inline const std::filesystem::path kProgramFolder = PROGRAM_DIR;

    void SetUp() override {
        ASSERT_TRUE(daemon_.running());
        const Outcome outcome = RegisterBundledPrinters(kProgramFolder / "Resources", "");
        ASSERT_NE(std::find(outcome.registered.begin(), outcome.registered.end(), kDefaultDriver),
                  outcome.registered.end())
            << (outcome.errors.empty() ? std::string() : outcome.errors.front());
    }

    // Runs the simulated printer's control command on its state folder.
    void Control(const std::vector<std::string>& args) {
        std::string out;
        ASSERT_EQ(devices::printer_sim::RunControl(daemon_.stateFolder(), args, out), 0) << out;
    }

    // The remote-mode commands of a job log, one per line as the printer decoded them.
    static std::vector<std::string> LoggedCommands(const std::string& log) {
        std::vector<std::string> commands;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("command=")) commands.push_back(line.substr(8));
        return commands;
    }

    platform::test_support::ScopedEnv programFolder_{"TRESSELON_PROGRAM_DIR", kProgramFolder.string()};
    platform::test_support::PrinterSimDaemon daemon_{PRINTER_SIM_PATH};
};

}  // namespace register_printers::test_support
