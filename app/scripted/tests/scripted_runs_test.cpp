// The whole calibration as an operator plays it on the program with its real main
// window: scripted runs on a copy of the program folder, on a fresh machine root
// where the bundled printers are registered and their simulated printers run, with
// the simulated hand-held instrument reading the sheets they print.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/calib_file.h"
#include "platform/registry.h"
#include "private_cupsd.h"
#include "scripted_run_fixture.h"
#include "stored_entry.h"
#include "workflow/apply/apply_registry.h"

namespace {

using namespace scripted_runs;
using platform::test_support::PrivateCupsd;

// The bundled driver of the network printer, which sleeps until it is woken.
constexpr const char* kDriver9500 = "ORVEX Lumino 9500";

// A run that calibrated a new entry for index 1521 of a driver and applied it: the file lies in the
// data folder of the driver and the serial, and the entry is applied for 1521 and, through the bundled
// ApplyCalibIndex, for 1511.
void ExpectCalibratedAndApplied(const StoredEntry& entry, const std::string& driver, const std::string& serial,
                                const char* comment) {
    ASSERT_FALSE(entry.file.empty());
    EXPECT_EQ(entry.file.parent_path().filename(), serial);
    EXPECT_EQ(entry.file.parent_path().parent_path().filename(), driver);
    EXPECT_EQ(Copy(entry.header.kind), 400u);
    EXPECT_EQ(Copy(entry.header.entries), 256u);
    EXPECT_EQ(Copy(entry.header.bits), 12u);
    EXPECT_EQ(Copy(entry.info.calibIndexId), 1521);
    EXPECT_EQ(Copy(entry.info.state), kCalibStateCalibrated);
    EXPECT_EQ(Copy(entry.info.applied), 1);
    EXPECT_STREQ(entry.info.comment, comment);
    for (int32_t index : {1521, 1511}) {
        namespace reg = platform::registry;
        reg::Key key;
        ASSERT_EQ(reg::OpenKey(reg::Root::LocalMachine, workflow::ApplyKey(entry.info, index), reg::Access::Read, key),
                  reg::kSuccess)
            << index;
        uint32_t flag = 0;
        std::string calFn;
        EXPECT_EQ(key.QueryDword("Flag", flag), reg::kSuccess);
        EXPECT_EQ(flag, 1u) << index;
        EXPECT_EQ(key.QueryString("CalFN", calFn), reg::kSuccess);
        EXPECT_EQ(fs::path(calFn), entry.file) << index;
    }
}

// The printer cleaned (the model's code 625 as the packet word), checked its nozzles and printed the
// chart, in that order.
const std::vector<std::string> kPreparedAndPrinted = {"word=0271", "command=NC", "job-name=ORVEX Tresselon 1440x720"};

TEST_F(ScriptedRun, CalibratesANewEntryOnTheBundledPrinter) {
    StartPrinters();
    const PrinterSimDaemon& printer = Printer(kDriver7100);
    const std::string serial = SerialOf(printer);
    PointInstrumentAt(printer, kDriver7100, "001521");
    const Outcome run = Run("run1_calibration.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);

    // The serial-number cache knows the printer.
    const fs::path serialCache = FindFile(root_.path(), "SerialInfo.dat");
    ASSERT_FALSE(serialCache.empty());
    EXPECT_NE(ReadText(serialCache).find(serial), std::string::npos);

    ExpectCalibratedAndApplied(ReadStoredEntry(root_.path()), kDriver7100, serial, "scripted run 1");
    EXPECT_NE(FindInOrder(JobLogs(printer), kPreparedAndPrinted), std::string::npos) << JobLogs(printer);
}

TEST_F(ScriptedRun, CalibratesOnAQueueOfACupsServer) {
    if (!PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs it)";
    const PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.running()) << cupsd.ErrorLog();
    // The printer's nozzle check lasts several status reads, as a printer's takes its time: the engine
    // reads the status while it waits for the server to hand the check's job on, and a check over after
    // one read would be over before the engine watches it, which then waits for it to start until its
    // time limit ends the check as "could not be carried out".
    StartPrinters(Queues::kCupsServer, kDriver7100, {"busy-reads=10"});
    const PrinterSimDaemon& printer = Printer(kDriver7100);
    PointInstrumentAt(printer, kDriver7100, "001521");
    const Outcome run = Run("run3_cups_queue.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer) << cupsd.ErrorLog();

    ExpectCalibratedAndApplied(ReadStoredEntry(root_.path()), kDriver7100, SerialOf(printer), "scripted run 3");
    EXPECT_NE(FindInOrder(JobLogs(printer), kPreparedAndPrinted), std::string::npos) << JobLogs(printer);
    // The chart went through the server's queue.
    EXPECT_NE(cupsd.ErrorLog().find("ORVEX_Lumino_7100"), std::string::npos) << cupsd.ErrorLog();
}

TEST_F(ScriptedRun, WakesTheSleepingNetworkPrinterForTheChart) {
    StartPrinters();
    const PrinterSimDaemon& printer = Printer(kDriver9500);
    const auto asleep = [&] { return ReadText(printer.stateFolder() / "printer-state").find("\nasleep=1") != std::string::npos; };
    ASSERT_TRUE(asleep());
    PointInstrumentAt(printer, kDriver9500, "001521");
    const Outcome run = Run("run4_sleeping_printer.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);

    EXPECT_FALSE(asleep());
    ExpectCalibratedAndApplied(ReadStoredEntry(root_.path()), kDriver9500, SerialOf(printer), "scripted run 4");
    // The network generation's cleaning packet has a packet word of its own.
    EXPECT_NE(FindInOrder(JobLogs(printer), {"command=packet", "command=NC", "job-name=ORVEX Tresselon 1440x720"}),
              std::string::npos)
        << JobLogs(printer);
}

// Each M reads one strip: the script presses the next once the dialog has made the last one's reading.
TEST_F(ScriptedRun, CalibratesInOperationModeUWithoutSendingToThePrinter) {
    StartPrinters();
    SetOperationMode("U", true);
    const PrinterSimDaemon& printer = Printer(kDriver7100);
    const Outcome run = Run("run5_operation_mode_u.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);

    EXPECT_EQ(printer.JobCount(), 0u) << JobLogs(printer);
    // Offline the printer's serial is never read: the entry belongs to the engine's offline serial.
    ExpectCalibratedAndApplied(ReadStoredEntry(root_.path()), kDriver7100, "0000000000", "scripted run 5");
}

}  // namespace
