// The engine-control object against the simulated printer, end to end: the bundled installation
// registered on a fresh machine root, the built communication library, and the printer-sim daemon
// behind the local channel and the queue. Nozzle check and head cleaning go to the printer as raw
// jobs and are watched through its status until it is ready again; the pauses run on a test clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "devices/printer_sim/control.h"
#include "engine_core/xbapi_cntrl.h"
#include "platform/clock.h"
#include "printer_sim_daemon.h"
#include "register_printers.h"
#include "scoped_env.h"
#include "temp_machine_root.h"

namespace {

constexpr const char* kDriver = "ORVEX Lumino 7100";
constexpr const char* kQueue = "ORVEX Lumino 7100";
const std::filesystem::path kProgramFolder = PROGRAM_DIR;

class EngineControlE2eTest : public platform::test_support::TempMachineRootTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(daemon_.running());
        const register_printers::Outcome outcome =
            register_printers::RegisterBundledPrinters(kProgramFolder / "Resources", "");
        // Only the default model's simulated printer runs here; the other bundled models, whose printers
        // do not, are not registered.
        ASSERT_NE(std::find(outcome.registered.begin(), outcome.registered.end(), "ORVEX Lumino 7100"),
                  outcome.registered.end())
            << (outcome.errors.empty() ? std::string() : outcome.errors.front());
    }

    void Control(const std::vector<std::string>& args) {
        std::string out;
        ASSERT_EQ(devices::printer_sim::RunControl(daemon_.stateFolder(), args, out), 0) << out;
    }

    static std::vector<std::string> LoggedCommands(const std::string& log) {
        std::vector<std::string> commands;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("command=")) commands.push_back(line.substr(8));
        return commands;
    }

    platform::test_support::ScopedEnv programFolder_{"TRESSELON_PROGRAM_DIR", kProgramFolder.string()};
    platform::test_support::PrinterSimDaemon daemon_{PRINTER_SIM_PATH};
    platform::TestClock clock_;
    platform::ScopedClock scoped_{clock_};
};

TEST_F(EngineControlE2eTest, NozzleCheckAndCleaningRunToTheirEndOnThePrinter) {
    engine_cntrl::CXbapiCntrl control;
    control.Terminate();
    ASSERT_EQ(control.Initialize(kDriver, kQueue, 0, 1), 0);
    ASSERT_EQ(control.CheckPrinterModel(kDriver, kQueue), 0);
    EXPECT_EQ(control.CheckPrinterModel("ORVEX Lumino 9900", kQueue), 6);

    ASSERT_EQ(control.OpenChannel(kQueue, "Tresselon", 0), 0);
    ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
    int32_t result = 0;
    while ((result = control.GetNozzleCheckResult()) == 0) {
    }
    EXPECT_EQ(result, 1);
    const std::vector<std::string> nozzleCheck = LoggedCommands(daemon_.WaitForJobLog(1));
    EXPECT_NE(std::find(nozzleCheck.begin(), nozzleCheck.end(), "NC value=1"), nozzleCheck.end());
    control.CloseChannel();

    // The cleaning packet carries the packet word the channel was opened with.
    Control({"set", "cleaning-reads=3"});
    ASSERT_EQ(control.OpenChannel(kQueue, "Tresselon", 625), 0);
    ASSERT_EQ(control.StartHeadCleaning(0, 0, 1, nullptr), 0);
    while ((result = control.GetHeadCleaningResult()) == 0) {
    }
    EXPECT_EQ(result, 1);
    const std::string cleaning = daemon_.WaitForJobLog(2);
    EXPECT_NE(cleaning.find("packet 7C class=01 word=0271 code=84 7B 42 data=00"), std::string::npos) << cleaning;
    EXPECT_EQ(control.GetPrinterState(), 0);
    control.CloseChannel();
    control.Terminate();
}

TEST_F(EngineControlE2eTest, APrinterOutOfPaperFailsTheNozzleCheckStart) {
    engine_cntrl::CXbapiCntrl control;
    ASSERT_EQ(control.Initialize(kDriver, kQueue, 0, 1), 0);
    ASSERT_EQ(control.OpenChannel(kQueue, "Tresselon", 0), 0);
    Control({"paper-out"});
    EXPECT_EQ(control.GetPrinterState(), 3);
    EXPECT_EQ(control.StartNozzleCheck(1, 1, nullptr), 4);
    control.CloseChannel();
}

}  // namespace
