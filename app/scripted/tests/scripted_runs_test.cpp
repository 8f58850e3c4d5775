// The whole calibration as an operator plays it on the program with its real main
// window: scripted runs on a copy of the program folder, on a fresh machine root
// where the bundled printers are registered and their simulated printers run, with
// the simulated hand-held instrument reading the sheets they print.

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/calib_file.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "private_cupsd.h"
#include "scripted_run_fixture.h"
#include "snmp_agent.h"
#include "stored_entry.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/state/env_set.h"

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

// The network printer's queue asks `agent` for the printer's state; the chart still goes to the
// simulated printer behind the queue.
void PointQueueAtAgent(const char* queue, const testing_support::SnmpAgent& agent) {
    namespace spooler = platform::spooler;
    spooler::Printer printer;
    spooler::PrinterOptions options;
    ASSERT_EQ(spooler::OpenPrinter(queue, printer), spooler::kSuccess);
    ASSERT_EQ(spooler::GetPrinterOptions(printer, options), spooler::kSuccess);
    std::erase_if(options, [](const auto& option) { return option.first == "snmp-port"; });
    options.emplace_back("snmp-port", std::to_string(agent.port()));
    ASSERT_EQ(spooler::SetPrinterOptions(queue, options), spooler::kSuccess);
}

// The window thread was served all along: no stall of 5 s or more in the run's log.
void ExpectNoLongStall(const std::string& log) {
    for (size_t at = log.find("window stalled "); at != std::string::npos;
         at = log.find("window stalled ", at + 1))
        EXPECT_LT(std::stod(log.substr(at + 15)), 5.0) << log;
}

// A network printer whose agent speaks only the standard objects (net-snmp's agent on the loopback),
// or answers noSuchName for every object: the preparation asks the operator once whether to go on, and
// the chart reaches the printer behind the queue, without the window freezing while the printer is asked.
class StandardAgentRun : public ScriptedRun {
protected:
    void PrintsAfterOneBox(const std::vector<testing_support::AgentObject>& objects, const char* script) {
        StartPrinters();
        const PrinterSimDaemon& printer = Printer(kDriver9500);
        const testing_support::SnmpAgent agent(root_.path() / "snmpd", objects);
        ASSERT_NO_FATAL_FAILURE(PointQueueAtAgent(kDriver9500, agent));
        const Outcome run = Run(script);
        ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);

        const std::string unreadable = "The printer's state cannot be read";
        EXPECT_NE(run.log.find(unreadable), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find(unreadable), run.log.rfind(unreadable)) << "asked more than once: " << run.log;
        EXPECT_NE(JobLogs(printer).find("job-name=ORVEX Tresselon 1440x720"), std::string::npos)
            << JobLogs(printer);
        ExpectNoLongStall(run.log);
    }
};

TEST_F(StandardAgentRun, PrintsTheChartFromTheStandardObjects) {
    PrintsAfterOneBox(testing_support::StandardPrinterObjects(2, 3, "0x0000", 80, "AG12345678"),
                      "run7_standard_objects.txt");
}

TEST_F(StandardAgentRun, PrintsTheChartWhenTheAgentAnswersNothing) {
    PrintsAfterOneBox({}, "run8_agent_without_objects.txt");
}

// A second machine root beside the test's own, with its own program folder and simulated printers
// registered there; it is the machine root of the test's process while it lives.
class OtherMachine : public ScriptedRun {
public:
    OtherMachine() { SetUp(); }
    void TestBody() override {}
    using ScriptedRun::FilledScript;
    using ScriptedRun::Printer;
    using ScriptedRun::StartPrinters;
    using ScriptedRun::StartRun;
};

// A job's value of a key in the simulated printer's log ("dots", "job-name").
std::string JobValue(const std::string& log, const std::string& key) {
    const size_t at = log.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return log.substr(from, log.find('\n', from) - from);
}

// Two programs of one user on two machine roots print at once, with the same temporary folder: each
// prints its own chart (at a resolution of its own), from a folder of its own there.
TEST_F(ScriptedRun, TwoProgramsOnTwoMachineRootsPrintTheirOwnCharts) {
    StartPrinters();
    const fs::path script = fs::path(RUN_SCRIPTS) / "run9_chart_only.txt";
    const fs::path hereScript = FilledScript(script, {{"{resolution}", "1440 x 720 dpi"}});
    OtherMachine other;
    ASSERT_NO_FATAL_FAILURE(other.StartPrinters());
    const fs::path thereScript = other.FilledScript(script, {{"{resolution}", "720 x 720 dpi"}});
    QProcess here, there;
    StartRun(here, hereScript.string(), temp_.path());
    other.StartRun(there, thereScript.string(), temp_.path());
    const Outcome hereRun = FinishRun(here), thereRun = FinishRun(there);
    const PrinterSimDaemon& herePrinter = Printer(kDriver7100);
    const PrinterSimDaemon& therePrinter = other.Printer(kDriver7100);
    ASSERT_EQ(hereRun.exitCode, 0) << hereRun.log << JobLogs(herePrinter);
    ASSERT_EQ(thereRun.exitCode, 0) << thereRun.log << JobLogs(therePrinter);

    const std::string hereJob = JobLogs(herePrinter), thereJob = JobLogs(therePrinter);
    EXPECT_EQ(JobValue(hereJob, "job-name"), "ORVEX Tresselon 1440x720") << hereJob;
    EXPECT_EQ(JobValue(thereJob, "job-name"), "ORVEX Tresselon 720x720") << thereJob;
    EXPECT_EQ(JobValue(hereJob, "error"), "") << hereJob;
    EXPECT_EQ(JobValue(thereJob, "error"), "") << thereJob;
    EXPECT_NE(JobValue(hereJob, "dots"), JobValue(thereJob, "dots")) << hereJob << thereJob;
    // The print folders, one per user and machine root (beside the user's runtime folder, "tresselon-<uid>").
    const std::string printFolder = "tresselon-" + std::to_string(geteuid()) + "-";
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(temp_.path()))
        if (entry.is_directory() && entry.path().filename().string().starts_with(printFolder))
            folders.push_back(entry.path().filename().string());
    EXPECT_EQ(folders.size(), 2u) << testing::PrintToString(folders);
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

// Return twice at the start begins a new calibration and keeps the program open; its chart, with a
// drying time of 10 minutes, reaches the measuring step neither by Next nor through Calibration -
// Existing 3 minutes after the print, and by Next 11 minutes after it.
TEST_F(ScriptedRun, ReturnAtTheStartKeepsTheProgramOpenAndADryingChartIsNotMeasured) {
    StartPrinters();
    const PrinterSimDaemon& printer = Printer(kDriver7100);
    PointInstrumentAt(printer, kDriver7100, "001521");
    workflow::ENV_SET environment{};
    environment.dryingMinutes = 10;
    const fs::path envSet = root_.path() / "ProgramData" / "ORVEX" / "ORVEX Tresselon" / "EnvSet.dat";
    fs::create_directories(envSet.parent_path());
    ASSERT_EQ(platform::WriteFileAtomically(envSet, &environment, sizeof environment), 0);

    const Outcome run = Run("run7_return_and_drying.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);
    // The entry's file holds the chart as dried, not measured.
    const std::string file = ReadText(FindFile(root_.path() / "ProgramData", "dat00000.clb"));
    CALIB_INFO info{};
    ASSERT_GE(file.size(), kCalibHeaderSize + sizeof info);
    std::memcpy(&info, file.data() + kCalibHeaderSize, sizeof info);
    EXPECT_EQ(Copy(info.state), kCalibStateDry);
}

// Every file and folder below the folders, with the bytes of each file.
std::map<std::string, std::string> DiskContents(const std::vector<fs::path>& folders) {
    std::map<std::string, std::string> contents;
    for (const fs::path& folder : folders) {
        if (!fs::exists(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            contents[entry.path().string()] = entry.is_directory() ? std::string("<folder>") : ReadText(entry.path());
    }
    return contents;
}

// Permissions bind an unprivileged user only: run as root, the test is played again by "nobody", in a
// temporary folder of that user's own, and passes when that run passes. The program runs for printer
// administrators, so that user is in the lpadmin group, which grants no access to files.
void PlayAsUnprivilegedUser(const fs::path& temporary) {
    const passwd* user = getpwnam("nobody");
    ASSERT_NE(user, nullptr) << "this test runs as the user \"nobody\" when started as root; there is none";
    const group* administrators = getgrnam("lpadmin");
    ASSERT_NE(administrators, nullptr) << "the group \"lpadmin\" (of the print server's package) is missing";
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    ASSERT_FALSE(setpriv.isEmpty()) << "setpriv (util-linux) is needed to run this test as an unprivileged user";
    const fs::path home = temporary / "unprivileged";
    fs::create_directory(home);
    ASSERT_EQ(chown(home.c_str(), user->pw_uid, user->pw_gid), 0) << std::strerror(errno);
    fs::permissions(home, fs::perms::owner_all);

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(home.string()));
    environment.insert("HOME", QString::fromStdString(home.string()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {QString("--reuid=%1").arg(user->pw_uid), QString("--regid=%1").arg(user->pw_gid),
                          QString("--groups=%1").arg(administrators->gr_gid), "--", QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                          QString::fromStdString("--gtest_filter=" + filter)});
    const bool ended = child.waitForStarted() && child.waitForFinished(kRunTimeoutMs + 60'000);
    if (!ended) child.kill();
    child.waitForFinished();
    const std::string log = child.readAll().toStdString();
    ASSERT_TRUE(ended) << log;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << log;
    EXPECT_EQ(child.exitCode(), 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test."), std::string::npos) << log;
}

// The printer's data folder cannot be written when the measured chart's calibration is to be stored:
// the box names the folder, nothing changes on disk, the entry keeps its comment, and once the folder is
// writable again a second measurement stores the entry with the comment given once.
TEST_F(ScriptedRun, AnUnwritableDataFolderIsNamedAndARetryStoresTheEntryOnce) {
    if (geteuid() == 0) {
        PlayAsUnprivilegedUser(temp_.path());
        return;
    }
    StartPrinters();
    const PrinterSimDaemon& printer = Printer(kDriver7100);
    const std::string serial = SerialOf(printer);
    PointInstrumentAt(printer, kDriver7100, "001521");
    const fs::path folder = root_.path() / "ProgramData" / "ORVEX" / "ORVEX Tresselon" / "Data" / kDriver7100 / serial;

    const std::vector<fs::path> watched{root_.path() / "ProgramData", root_.path() / "registry"};
    std::map<std::string, std::string> before, after;
    const auto reached = [&](const std::string& log, const char* wait) {
        return log.find("waiting for " + (root_.path() / wait).string()) != std::string::npos;
    };
    const Outcome run = Run("run6_unwritable_data_folder.txt", [&](const std::string& log) {
        if (before.empty() && reached(log, "unwritable")) {
            before = DiskContents(watched);
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
            std::ofstream(root_.path() / "unwritable");
        }
        if (after.empty() && reached(log, "writable-again")) {
            after = DiskContents(watched);
            fs::permissions(folder, fs::perms::owner_all);
            std::ofstream(root_.path() / "writable-again");
        }
    });
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);

    EXPECT_NE(FindInOrder(run.log, {"box ", "The file could not be opened or written.", folder.string(),
                                    "waiting for"}),
              std::string::npos)
        << run.log;
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(after, before);
    // The retry's comment box showed the entry's comment as it was before the failed store: none.
    EXPECT_NE(FindInOrder(run.log, {"writable-again", "dialog CCommentDlg", "[]", "type 1128"}), std::string::npos)
        << run.log;
    ExpectCalibratedAndApplied(ReadStoredEntry(root_.path()), kDriver7100, serial, "unwritable folder");
}

}  // namespace
