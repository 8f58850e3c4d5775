// The wait before the clock runs: a simulated printer counts as done only when
// every job it numbered has its log, on any of the machine root's printers.

#include <gtest/gtest.h>

#include <string>

#include "devices/printer_sim/printer_sim.h"
#include "platform/atomic_file.h"
#include "printer_jobs.h"
#include "private_cupsd.h"
#include "temp_machine_root.h"

namespace scripted {
namespace {

using devices::printer_sim::PrinterSim;

class PrinterJobsTest : public platform::test_support::TempMachineRootTest {
protected:
    // A job the printer has numbered and not stored yet: its connection is still being read.
    static uint32_t TakeJob(PrinterSim& printer) {
        uint32_t job = 0;
        EXPECT_EQ(printer.TakeJobNumber(job), 0);
        return job;
    }
    static void Store(PrinterSim& printer, uint32_t job) {
        const std::string data = "not a print job";
        ASSERT_EQ(printer.StoreJob(job, {}, reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
    }
};

TEST_F(PrinterJobsTest, DoneOnlyWhenEveryNumberedJobOfEveryPrinterIsStored) {
    PrinterSim first(PrinterSim::DefaultStateFolder());
    PrinterSim second(PrinterSim::DefaultStateFolder() / "Lumino_4000");
    EXPECT_TRUE(SimulatedPrintersDone()) << "no printer has taken a job";

    const uint32_t one = TakeJob(first);
    const uint32_t two = TakeJob(first);
    Store(first, two);  // the later job finished first
    EXPECT_FALSE(SimulatedPrintersDone());
    Store(first, one);
    EXPECT_TRUE(SimulatedPrintersDone());

    const uint32_t other = TakeJob(second);
    EXPECT_TRUE(PrinterJobsDone(first.stateFolder()));
    EXPECT_FALSE(SimulatedPrintersDone()) << "a job in progress on the second printer";
    Store(second, other);
    EXPECT_TRUE(SimulatedPrintersDone());
}

TEST_F(PrinterJobsTest, ACounterThePrinterDidNotWriteIsNeverDone) {
    const auto folder = PrinterSim::DefaultStateFolder();
    std::filesystem::create_directories(folder);
    ASSERT_EQ(platform::WriteFileAtomically(folder / "job-counter", "x\n", 2), 0);
    EXPECT_FALSE(SimulatedPrintersDone());
}

// A job on the CUPS server counts until the server has handed it on: here a queue
// that is stopped keeps it until it is cancelled.
TEST(PrintServerJobs, DoneOnlyWhenTheServerHoldsNoActiveJob) {
    using platform::test_support::PrivateCupsd;
    using platform::test_support::RunProgram;
    if (!PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs it)";
    {
        const platform::test_support::TempFolder folder("no_cups");
        const platform::test_support::ScopedEnv nowhere("CUPS_SERVER", (folder.path() / "cups.sock").string());
        EXPECT_TRUE(PrintServerJobsDone()) << "no server listens there";
    }
    const PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.running()) << cupsd.ErrorLog();
    EXPECT_TRUE(PrintServerJobsDone());
    ASSERT_EQ(cupsd.AddQueue("stopped", "socket://127.0.0.1:9", cupsd.WritePpd("Test")), 0);
    ASSERT_EQ(RunProgram({"cupsdisable", "stopped"}), 0);
    const auto document = cupsd.folder() / "document.prn";
    std::ofstream(document) << "raw bytes";
    ASSERT_EQ(RunProgram({"lp", "-d", "stopped", "-o", "raw", document.string()}), 0);
    EXPECT_FALSE(PrintServerJobsDone());
    ASSERT_EQ(RunProgram({"cancel", "-a", "stopped"}), 0);
    EXPECT_TRUE(PrintServerJobsDone());
}

}  // namespace
}  // namespace scripted
