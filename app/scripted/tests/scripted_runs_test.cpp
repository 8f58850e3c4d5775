// The whole calibration as an operator plays it on the program with its real main
// window: scripted runs on a copy of the program folder, on a fresh machine root
// where the bundled printers are registered and their simulated printers run, with
// the simulated hand-held instrument reading the sheets they print.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "devices/eyeone_sim/state.h"
#include "printer_sim_daemon.h"
#include "program_fixture.h"
#include "register_printers.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::PrinterSimDaemon;
using testing_support::FreshMachineRoot;
using testing_support::ScopedEnv;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program folder of its own: folders made, text and data files copied (a run
// may change them), libraries and programs hard-linked to the build's (copied when
// the machine root lies on another file system).
void LayOutProgramCopy(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = to / fs::relative(it->path(), from);
        if (it->is_directory()) {
            fs::create_directories(target);
        } else if (it->path().extension() == ".so" ||
                   (fs::status(it->path()).permissions() & fs::perms::owner_exec) != fs::perms::none) {
            std::error_code error;
            fs::create_hard_link(it->path(), target, error);
            if (error) fs::copy_file(it->path(), target);
        } else {
            fs::copy_file(it->path(), target);
        }
    }
}

class ScriptedRun : public ::testing::Test {
protected:
    struct Outcome {
        int exitCode = -1;
        std::string log;
    };

    void SetUp() override {
        LayOutProgramCopy(TRESSELON_BUNDLED_PROGRAM_DIR, program_);
    }

    // The simulated printers and the queues of the bundled drivers, as the run command makes them.
    void StartPrinters() {
        for (const auto& printer : register_printers::SimulatedPrinters(program_ / "Resources")) {
            printers_.push_back(std::make_unique<PrinterSimDaemon>(PRINTER_SIM_PATH, printer.stateFolder,
                                                                   printer.model, printer.settings));
            drivers_.push_back(printer.driver);
            ASSERT_TRUE(printers_.back()->running()) << printer.driver;
        }
        const auto registered = register_printers::RegisterBundledPrinters(program_ / "Resources", "");
        for (const std::string& error : registered.errors) ADD_FAILURE() << error;
    }

    const PrinterSimDaemon& Printer(const std::string& driver) const {
        for (size_t i = 0; i < drivers_.size(); ++i)
            if (drivers_[i] == driver) return *printers_[i];
        throw std::runtime_error("no simulated printer for " + driver);
    }
    // The serial number the simulated printer reports.
    static std::string SerialOf(const PrinterSimDaemon& printer) {
        const std::string state = ReadText(printer.stateFolder() / "printer-state");
        const size_t at = state.find("serial=");
        return at == std::string::npos ? std::string() : state.substr(at + 7, state.find('\n', at) - at - 7);
    }

    // The hand-held instrument on the sheets of a printer, for the chart of a calibration index;
    // its button is pressed by the script.
    void PointInstrumentAt(const PrinterSimDaemon& printer, const std::string& driver, const std::string& index) {
        ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"autoPress", "0"},
                                                      {"printerState", printer.stateFolder().string()},
                                                      {"moduleFolder", (program_ / "PlugIns" / "Spectrophotometer").string()},
                                                      {"printerModel", driver},
                                                      {"calibIndex", index},
                                                      {"chartIdFlag", "1"},
                                                      {"entryIndex", index},
                                                      {"serial", SerialOf(printer)}}));
    }

    Outcome Run(const std::string& script) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TRESSELON_PROGRAM_DIR", QString::fromStdString(program_.string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(SCRIPTED_RUN_EXECUTABLE,
                      {"--program", QString::fromStdString(program_.string()), "--script",
                       QString::fromStdString((fs::path(RUN_SCRIPTS) / script).string()), "--timeout", "20"});
        Outcome outcome;
        if (!process.waitForStarted() || !process.waitForFinished(280'000)) {
            process.kill();
            process.waitForFinished();
        } else if (process.exitStatus() == QProcess::NormalExit) {
            outcome.exitCode = process.exitCode();
        }
        outcome.log = process.readAll().toStdString();
        return outcome;
    }

    // Every job log of a printer, in order, for the messages of a failed run.
    static std::string JobLogs(const PrinterSimDaemon& printer) {
        std::string logs;
        for (unsigned job = 1; job <= printer.JobCount(); ++job) logs += ReadText(printer.JobLogPath(job));
        return logs;
    }

    FreshMachineRoot root_;
    fs::path program_ = root_.path() / "program";
    std::vector<std::unique_ptr<PrinterSimDaemon>> printers_;
    std::vector<std::string> drivers_;
};

constexpr const char* kDriver7100 = "ORVEX Lumino 7100";

TEST_F(ScriptedRun, CalibratesANewEntryOnTheBundledPrinter) {
    StartPrinters();
    const PrinterSimDaemon& printer = Printer(kDriver7100);
    PointInstrumentAt(printer, kDriver7100, "001521");
    const Outcome run = Run("run1_calibration.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);
}

}  // namespace
