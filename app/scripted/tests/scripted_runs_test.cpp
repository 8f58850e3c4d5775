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
#include "common/chart_tiff_info.h"
#include "common/xcr_param.h"
#include "measure/handheld/hand_held.h"
#include "models/model_table.h"
#include "platform/registry.h"
#include "private_cupsd.h"
#include "scripted_run_fixture.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/precision/calib_paper_white.h"

namespace {

using namespace scripted_runs;
using platform::test_support::PrivateCupsd;

// The runs of the wizard, with the mean colour difference of a measured chart.
class ScriptedRun : public scripted_runs::ScriptedRun {
protected:
    // The mean Delta E of a chart's measured values (L*, a*, b* of every patch) against its targets after
    // the paper-white correction, as the precision score takes it: the hand-held instrument's targets for
    // its ultraviolet-cut filter, the chart's device values, the media's thresholds and L* shift limit.
    double MeanDeltaE(const std::string& driver, int32_t calibIndex, const std::vector<double>& measured) {
        models::CModelTable models(program_ / "Resources", [](int32_t) { return std::string(); });
        if (models.LoadModelTable() != kTrue) ADD_FAILURE() << "the model table does not load";
        const uint16_t model = models.GetModelIndex(driver.c_str());
        models.LoadModelInfo(model, driver.c_str());
        models::CALIB_INDEX index;
        if (model >= models.modelCount() || !models.GetCalibIndex(model, calibIndex, index, false)) {
            ADD_FAILURE() << "no index " << calibIndex << " for " << driver;
            return -1;
        }
        double thresholds[4] = {};
        models.GetCorrectThresholds(model, index.mediaId, thresholds);

        XCR_PARAM param{};
        CHART_TIFF_INFO chart{};
        param.blockSize = kXcrBlockSize;
        param.chartInfo = &chart;
        // The plug-in draws the chart for a printer's serial and its black ink.
        param.blackInkFlag = 1;
        std::memcpy(param.printerSerial, "0000000000", 10);
        std::snprintf(param.printerModel, sizeof param.printerModel, "%s", driver.c_str());
        std::snprintf(param.baseCalibIndex, sizeof param.baseCalibIndex, "%06d", calibIndex);
        std::snprintf(param.calibIndex, sizeof param.calibIndex, "%06d", calibIndex);
        CHandHeld device((program_ / "PlugIns" / "Spectrophotometer").string());
        int rowLength = 0;
        const int opened = device.Open(&param);
        const int made = opened == 0 ? device.MakeChart(&param) : -1;
        const int loaded = made == 0 ? device.LoadTargets(&param, /*ultraviolet cut*/ 0, &rowLength) : -1;
        if (opened != 0 || made != 0 || loaded != 0) {
            ADD_FAILURE() << "the chart's targets do not load: " << opened << " " << made << " " << loaded;
            return -1;
        }
        const int32_t patches = device.PatchCount(), channels = device.ValueCount();
        if (measured.size() != static_cast<size_t>(patches) * 3) {
            ADD_FAILURE() << measured.size() / 3 << " measured patches for " << patches << " targets";
            return -1;
        }
        std::vector<double> targets(measured.size());
        std::vector<int32_t> values(static_cast<size_t>(patches * channels));
        param.targetValues = targets.data();
        device.CopyTargets(&param);
        device.CopyDeviceValues(values.data());
        device.Close(&param);
        workflow::CCalibPaperWhite paperWhite;
        double average = -1;
        EXPECT_EQ(paperWhite.Run(patches, channels, values.data(), targets.data(), measured.data(), thresholds,
                                 &average, models.GetPaperDiffColor(model, index.mediaId, 1), nullptr),
                  workflow::kPaperWhiteOk);
        return average;
    }
};

// The bundled driver of the network printer, which sleeps until it is woken.
constexpr const char* kDriver9500 = "ORVEX Lumino 9500";

struct StoredEntry {
    fs::path file;
    CALIB_LUT_HEADER header{};
    CALIB_INFO info{};
    std::vector<double> measured;  // L*, a*, b* of every patch
};

// The entry's calibration file under the machine root, checked against its header.
StoredEntry ReadStoredEntry(const fs::path& root) {
    StoredEntry entry;
    entry.file = FindFile(root / "ProgramData", "dat00000.clb");
    if (entry.file.empty()) {
        ADD_FAILURE() << "no calibration file";
        return entry;
    }
    const std::string bytes = ReadText(entry.file);
    if (bytes.size() < kCalibHeadSize) {
        ADD_FAILURE() << "calibration file of " << bytes.size() << " bytes";
        return entry;
    }
    std::memcpy(&entry.header, bytes.data(), sizeof entry.header);
    std::memcpy(&entry.info, bytes.data() + kCalibHeaderSize, sizeof entry.info);
    // A precision check's states are stored beside the calibrated state, as the program reads them.
    ApplyCalibReadingRules(entry.info);
    const size_t patches = static_cast<size_t>(Copy(entry.info.patchCount));
    EXPECT_EQ(bytes.size(), kCalibHeadSize + kCalibPatchBytes * patches +
                                kCalibTableBytes * Copy(entry.header.channelCount));
    EXPECT_EQ(Copy(entry.header.totalSize), bytes.size());
    if (bytes.size() >= kCalibHeadSize + kCalibPatchBytes * patches) {
        entry.measured.resize(patches * 3);
        std::memcpy(entry.measured.data(), bytes.data() + kCalibHeadSize, kCalibPatchBytes * patches);
    }
    return entry;
}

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

TEST_F(ScriptedRun, ChecksThePrecisionOfTheCalibratedEntry) {
    StartPrinters();
    const PrinterSimDaemon& printer = Printer(kDriver7100);
    PointInstrumentAt(printer, kDriver7100, "001521");
    const Outcome calibration = Run("run1_calibration.txt");
    ASSERT_EQ(calibration.exitCode, 0) << calibration.log << JobLogs(printer);
    const StoredEntry calibrated = ReadStoredEntry(root_.path());

    // Operation mode D prints as normal operation does and logs the precision road.
    SetOperationMode("D", false);
    const Outcome run = Run("run2_precision.txt");
    ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);
    EXPECT_NE(run.log.find("dialog CPrecisionDlg"), std::string::npos) << run.log;

    const StoredEntry checked = ReadStoredEntry(root_.path());
    EXPECT_EQ(checked.file, calibrated.file);
    EXPECT_EQ(Copy(checked.info.state), kCalibStatePrecisionScored);
    EXPECT_EQ(Copy(checked.info.applied), 1);
    const int score = Copy(checked.info.precisionScore);

    const std::string log = ReadText(FindFile(root_.path(), "tresselon.log"));
    const size_t at = log.find("DeltaEAve = ");
    ASSERT_NE(at, std::string::npos) << log;
    const double precisionDeltaE = std::stod(log.substr(at + 12));
    const double calibrationDeltaE = MeanDeltaE(kDriver7100, 1521, calibrated.measured);
    std::printf("mean Delta E: calibration chart %.3f, precision chart %.3f; score %d\n", calibrationDeltaE,
                precisionDeltaE, score);
    // Printed with the calibration, the chart lies closer to its targets than the calibration chart,
    // within the blue band under the simulated printer's default dot gain.
    EXPECT_LT(precisionDeltaE, calibrationDeltaE);
    EXPECT_GE(score, 64);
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
