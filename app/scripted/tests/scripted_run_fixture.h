#pragma once
// The scripted runs' fixture: a copy of the program folder on a fresh machine root
// where the bundled printers are registered and their simulated printers run, the
// simulated instrument pointed at the sheets they print, and the scripted-run tool
// played on it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "devices/eyeone_sim/state.h"
#include "platform/atomic_file.h"
#include "printer_sim_daemon.h"
#include "program_fixture.h"
#include "register_printers.h"

namespace scripted_runs {

namespace fs = std::filesystem;
using platform::test_support::PrinterSimDaemon;
using testing_support::FreshMachineRoot;
using testing_support::ScopedEnv;

// Where a run's time goes: printing the chart (the rasterizer halftones the whole sheet, under the
// sanitizers) is most of it, 115 s on a quiet machine and 150 s with the machine's cores busy three
// times over; every other step takes milliseconds, and the drying time passes on the paced clock in
// about a second. A step may therefore wait twice the slowest print seen; a run holds one print and
// its other steps; CTest's limit for a test (SCRIPTED_TEST_TIMEOUT, set beside the test targets)
// covers the runs a test may play (SCRIPTED_TEST_RUNS), so that a run that hangs ends here, with its
// log.
inline constexpr int kStepTimeoutSeconds = 300;
inline constexpr int kRunTimeoutMs = SCRIPTED_RUN_TIMEOUT * 1000;
static_assert(kStepTimeoutSeconds * 1000 < kRunTimeoutMs, "a run would end before its slowest step");
static_assert(SCRIPTED_TEST_RUNS * kRunTimeoutMs / 1000 < SCRIPTED_TEST_TIMEOUT,
              "CTest would stop the test before its runs end");
// How often a watched run's log is looked at.
inline constexpr int kWatchPeriodMs = 100;

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program folder of its own: folders made, text and data files copied (a run
// may change them), libraries and programs hard-linked to the build's (copied when
// the machine root lies on another file system).
inline void LayOutProgramCopy(const fs::path& from, const fs::path& to) {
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

    void SetUp() override { LayOutProgramCopy(TRESSELON_BUNDLED_PROGRAM_DIR, program_); }

    enum class Queues { kMachineRoot, kCupsServer };

    // The simulated printers and the queues of the bundled drivers, as the run command makes them, or
    // as queues of a private CUPS server that lead to the same printers.
    // extra: printer-sim settings of one driver's printer beside its own (e.g. a clogged nozzle).
    void StartPrinters(Queues queues = Queues::kMachineRoot, const std::string& extraDriver = {},
                       const std::vector<std::string>& extra = {}) {
        for (const auto& printer : register_printers::SimulatedPrinters(program_ / "Resources")) {
            std::vector<std::string> settings = printer.settings;
            if (printer.driver == extraDriver) settings.insert(settings.end(), extra.begin(), extra.end());
            printers_.push_back(std::make_unique<PrinterSimDaemon>(PRINTER_SIM_PATH, printer.stateFolder,
                                                                   printer.model, settings));
            drivers_.push_back(printer.driver);
            ASSERT_TRUE(printers_.back()->running()) << printer.driver;
        }
        const auto registered = queues == Queues::kCupsServer
                                    ? register_printers::RegisterCupsPrinters(program_ / "Resources", "")
                                    : register_printers::RegisterBundledPrinters(program_ / "Resources", "");
        for (const std::string& error : registered.errors) ADD_FAILURE() << error;
    }

    // OPE of the program's Operation.ini and, when asked, of every measuring plug-in's one.
    void SetOperationMode(const std::string& mode, bool inPlugIns = false) {
        const std::string text = "OPE=" + mode + "\n";
        std::vector<fs::path> files{program_ / "Resources" / "Operation.ini"};
        if (inPlugIns) {
            for (const auto& plugIn : fs::directory_iterator(program_ / "PlugIns" / "Spectrophotometer"))
                if (fs::exists(plugIn.path() / "Resources" / "Operation.ini"))
                    files.push_back(plugIn.path() / "Resources" / "Operation.ini");
            EXPECT_GT(files.size(), 1u) << "no measuring plug-in has an Operation.ini";
        }
        for (const fs::path& file : files)
            ASSERT_EQ(platform::WriteFileAtomically(file, text.data(), text.size()), 0) << file;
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

    // The model file's InkCode list of a driver ("1,2,3,0,..."); empty when it has none.
    std::string InkCodeList(const std::string& driver) const {
        const std::string model = ReadText(program_ / "Resources" / (driver + ".ini"));
        const size_t inks = model.find("\nInkCode=");
        if (inks == std::string::npos) return {};
        return model.substr(inks + 9, model.find_first_of("\r\n", inks + 9) - inks - 9);
    }

    // The hand-held instrument on the sheets of a printer, for the chart of a calibration index, seeing
    // the printer's inks in their plane order; its button is pressed by the script.
    void PointInstrumentAt(const PrinterSimDaemon& printer, const std::string& driver,
                           const std::string& index) {
        const std::string inkCodes = InkCodeList(driver);
        ASSERT_FALSE(inkCodes.empty()) << driver;
        ASSERT_TRUE(devices::eyeone_sim::UpdateState(
            {{"autoPress", "0"},
             {"inkCodes", inkCodes},
             {"printerState", printer.stateFolder().string()},
             {"moduleFolder", (program_ / "PlugIns" / "Spectrophotometer").string()},
             {"printerModel", driver},
             {"calibIndex", index},
             {"chartIdFlag", "1"},
             {"entryIndex", index},
             {"serial", SerialOf(printer)}}));
    }

    // A script with the fields in braces filled in ({"{printer}", driver}, ...), written beside the run's
    // temporaries under its own name.
    fs::path FilledScript(const fs::path& source, const std::vector<std::pair<std::string, std::string>>& fields) {
        std::string text = ReadText(source);
        for (const auto& [field, value] : fields) {
            for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
                text.replace(at, field.size(), value);
        }
        const fs::path path = temp_.path() / source.filename();
        EXPECT_EQ(platform::WriteFileAtomically(path, text.data(), text.size()), 0);
        return path;
    }

    // Starts the scripted-run tool on the program folder with a script of RUN_SCRIPTS (or a filled one,
    // by its full path), on this fixture's machine root and with `tempFolder` as its temporary folder.
    void StartRun(QProcess& process, const std::string& script, const fs::path& tempFolder) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TRESSELON_PROGRAM_DIR", QString::fromStdString(program_.string()));
        environment.insert(platform::kMachineRootVariable, QString::fromStdString(root_.path().string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TMPDIR", QString::fromStdString(tempFolder.string()));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(
            SCRIPTED_RUN_EXECUTABLE,
            {"--program", QString::fromStdString(program_.string()), "--script",
             QString::fromStdString((fs::path(RUN_SCRIPTS) / script).string()), "--timeout",
             QString::number(kStepTimeoutSeconds)});
    }

    // Waits for a started run to end (killing it at the run's limit); watch, when given, sees the run's
    // log so far whenever more of it has come: a script's wait action leaves the test its turn (script.h).
    static Outcome FinishRun(QProcess& process,
                             const std::function<void(const std::string& log)>& watch = {}) {
        Outcome outcome;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunTimeoutMs);
        bool ended = false;
        if (process.waitForStarted()) {
            while (!(ended = process.state() == QProcess::NotRunning) && std::chrono::steady_clock::now() < deadline) {
                process.waitForFinished(kWatchPeriodMs);
                if (!watch || process.bytesAvailable() == 0) continue;
                outcome.log += process.readAll().toStdString();
                watch(outcome.log);
            }
        }
        if (!ended) {
            process.kill();
            process.waitForFinished();
        } else if (process.exitStatus() == QProcess::NormalExit) {
            outcome.exitCode = process.exitCode();
        }
        outcome.log += process.readAll().toStdString();
        return outcome;
    }

    // A whole run; runs side by side keep their print files apart in their own temporary folders.
    Outcome Run(const std::string& script, const std::function<void(const std::string& log)>& watch = {}) {
        QProcess process;
        StartRun(process, script, temp_.path());
        return FinishRun(process, watch);
    }

    // Every job log of a printer, in order, for the messages of a failed run.
    static std::string JobLogs(const PrinterSimDaemon& printer) {
        std::string logs;
        for (unsigned job = 1; job <= printer.JobCount(); ++job) logs += ReadText(printer.JobLogPath(job));
        return logs;
    }

    FreshMachineRoot root_;
    platform::test_support::PrivateTempFolder temp_;
    fs::path program_ = root_.path() / "program";
    std::vector<std::unique_ptr<PrinterSimDaemon>> printers_;
    std::vector<std::string> drivers_;
};

inline constexpr const char* kDriver7100 = "ORVEX Lumino 7100";

// The one file of a name under a folder; empty when there is none.
inline fs::path FindFile(const fs::path& folder, const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == name) return entry.path();
    return {};
}

// The end of the texts found one after the other in the text; npos when one is missing.
inline size_t FindInOrder(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return at;
        at += part.size();
    }
    return at;
}

// A packed field copied out, so that it can be compared.
template <typename T>
T Copy(T field) {
    return field;
}

}  // namespace scripted_runs
