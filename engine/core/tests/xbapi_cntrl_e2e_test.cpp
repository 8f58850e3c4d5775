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

#include "default_printer_fixture.h"
#include "engine_core/xbapi_cntrl.h"
#include "platform/clock.h"

namespace {

constexpr const char* kDriver = "ORVEX Lumino 7100";
constexpr const char* kQueue = "ORVEX Lumino 7100";

class EngineControlE2eTest : public register_printers::test_support::DefaultPrinterTest {
protected:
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
    EXPECT_NE(cleaning.find("packet 7C class=01 word=0271 code=84 7B 42 data=00"), std::string::npos)
        << cleaning;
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
