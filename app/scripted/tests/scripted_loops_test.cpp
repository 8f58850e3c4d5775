// The calibrate-then-check loop on one printer of every rasterizer family: an operator
// calibrates a new entry on a simulated printer whose dots spread far (dot gain 0.5),
// applies it and checks its precision. Printed with the calibration, the precision
// chart must lie much closer to its targets than the uncalibrated calibration chart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chart_delta_e.h"
#include "devices/eyeone_sim/state.h"
#include "devices/instruments/eye.h"
#include "devices/instruments/last_chart.h"
#include "devices/instruments/virtual_operator.h"
#include "scripted_run_fixture.h"
#include "stored_entry.h"

namespace {

using namespace scripted_runs;

// How the plug-in answers the entry's calibration file cut short under a precision check: it prints
// the chart without the file (most families) or refuses the chart (families C and D). The operator is
// told that the file is damaged either way.
enum class CutFile { kNotTried, kPrintedUncalibrated, kRefused };
constexpr const char* kDamagedFileText = "The file is not a calibration file, or it is damaged.";

struct LoopPrinter {
    const char* family;  // the rasterizer, for the test's name
    const char* driver;
    int row;             // the calibration index's place in the wizard's list of step 2
    int32_t calibIndex;
    int strips;          // the chart's ramps and its identification strip
    CutFile cutFile = CutFile::kNotTried;
};

void PrintTo(const LoopPrinter& loop, std::ostream* out) {
    *out << loop.family << " on " << loop.driver << ", index " << loop.calibIndex;
}

// Dots that spread half again as far as the calibrated printer's: an uncalibrated chart misses its
// targets by several Delta E in the mid tones.
constexpr const char* kDotGain = "0.5";
// Every family's calibrated chart ends this close to its targets on average.
constexpr double kCalibratedMeanDeltaE = 0.1;

class ScriptedLoop : public ScriptedRun, public ::testing::WithParamInterface<LoopPrinter> {
protected:
    // A loop script with the printer's values and the extra fields filled in.
    fs::path LoopScript(const std::string& name, std::vector<std::pair<std::string, std::string>> fields = {}) {
        std::string presses;
        for (int i = 0; i < GetParam().strips; ++i) presses += "press\n";
        fields.insert(fields.end(), {{"{printer}", GetParam().driver},
                                     {"{row}", std::to_string(GetParam().row)},
                                     {"{presses}", presses}});
        return FilledScript(fs::path(LOOP_SCRIPTS) / name, fields);
    }

    // The entry's file is cut short after its first table once the operator has chosen the entry for
    // a precision check: the plug-in prints the chart uncalibrated or refuses it, by its family, and
    // the operator is told before measuring anything that the file is damaged. The file is then put
    // back as it was, as from a backup.
    void ExpectCutFileAnswered(const StoredEntry& entry) {
        if (GetParam().cutFile == CutFile::kNotTried) return;
        const PrinterSimDaemon& printer = Printer(GetParam().driver);
        const std::string whole = ReadText(entry.file);
        const unsigned jobsBefore = printer.JobCount();
        const size_t cutBytes = kCalibHeadSize + kCalibPatchBytes * entry.measured.size() / 3 + kCalibTableBytes;
        const Outcome cut = Run(LoopScript("cut_precision.txt", {{"{calibration file}", entry.file.string()},
                                                                 {"{cut bytes}", std::to_string(cutBytes)}})
                                    .string());
        ASSERT_EQ(cut.exitCode, 0) << cut.log;
        EXPECT_NE(FindInOrder(cut.log, {"cut \"", "click 1049", "box \"", kDamagedFileText, "answer ok"}),
                  std::string::npos)
            << cut.log;
        std::string newJobs;
        for (unsigned job = jobsBefore + 1; job <= printer.JobCount(); ++job)
            newJobs += ReadText(printer.JobLogPath(job));
        const bool printed = newJobs.find("job-name=ORVEX Tresselon") != std::string::npos;
        std::printf("%s (%s): a cut calibration file: %s, the operator told\n", GetParam().driver,
                    GetParam().family, printed ? "printed uncalibrated" : "refused");
        EXPECT_EQ(printed, GetParam().cutFile == CutFile::kPrintedUncalibrated) << newJobs;
        EXPECT_EQ(fs::file_size(entry.file), cutBytes);
        ASSERT_EQ(platform::WriteFileAtomically(entry.file, whole.data(), whole.size()), 0);
    }
};

// The sheet's aperture reading of one flat patch does not move with where on the patch it falls, by
// more than a real instrument's: each patch of the chart's first strip read at 50 places.
void ExpectFlatPatchesReadAlike(const fs::path& moduleFolder, const std::string& driver,
                                const std::string& index, const std::string& serial,
                                const std::string& inkCodes, const fs::path& printerState) {
    namespace instruments = devices::instruments;
    devices::printer_sim::Sheet sheet;
    ASSERT_TRUE(instruments::ReadLastSheet(printerState, sheet));
    instruments::VirtualOperator chart;
    ASSERT_EQ(chart.Load({moduleFolder.string(), driver, index, 1, index, serial}), 0);
    chart.PlaceOnSheet(sheet);
    const instruments::Eye eye(sheet,
                               instruments::SheetInkModel(sheet, instruments::ParseInkCodes(inkCodes), 15));
    double largest = 0;
    for (int32_t p = 0; p < chart.RowLength(); ++p)
        largest = std::max(largest, instruments::FlatPatchSpread(eye, chart.Patch(p)));
    std::printf("%s: a flat patch read at 50 places varies by Delta E %.3f at most\n", driver.c_str(), largest);
    EXPECT_GT(largest, 0) << "no patch of the strip is large enough to read at 50 places";
    EXPECT_LT(largest, instruments::kFlatPatchSpread);
}

TEST_P(ScriptedLoop, CalibrationHalvesTheChartsDeltaE) {
    const LoopPrinter& loop = GetParam();
    StartPrinters(Queues::kMachineRoot, loop.driver, {std::string("dot-gain=") + kDotGain});
    const PrinterSimDaemon& printer = Printer(loop.driver);
    char index[16];
    std::snprintf(index, sizeof index, "%06d", loop.calibIndex);
    PointInstrumentAt(printer, loop.driver, index);
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"dotGain", kDotGain}}));

    const Outcome calibration = Run(LoopScript("calibration.txt").string());
    ASSERT_EQ(calibration.exitCode, 0) << calibration.log << JobLogs(printer);
    const StoredEntry calibrated = ReadStoredEntry(root_.path());
    ASSERT_EQ(Copy(calibrated.info.calibIndexId), loop.calibIndex);
    EXPECT_EQ(Copy(calibrated.info.applied), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectFlatPatchesReadAlike(program_ / "PlugIns" / "Spectrophotometer",
                                                       loop.driver, index, SerialOf(printer),
                                                       InkCodeList(loop.driver), printer.stateFolder()));
    ASSERT_NO_FATAL_FAILURE(ExpectCutFileAnswered(calibrated));

    // Operation mode D logs the precision scoring, patch by patch.
    SetOperationMode("D", false);
    const Outcome check = Run(LoopScript("precision.txt").string());
    ASSERT_EQ(check.exitCode, 0) << check.log << JobLogs(printer)
                                 << ReadText(printer.stateFolder() / "printer-state");
    EXPECT_NE(check.log.find("dialog CPrecisionDlg"), std::string::npos) << check.log;
    const StoredEntry checked = ReadStoredEntry(root_.path());
    EXPECT_EQ(checked.file, calibrated.file);
    EXPECT_EQ(Copy(checked.info.state), kCalibStatePrecisionScored);
    EXPECT_EQ(Copy(checked.info.applied), 1);
    // Within the blue band of the score.
    EXPECT_GE(Copy(checked.info.precisionScore), 64);

    const ChartDeltaE before =
        ScoreChart(program_, loop.driver, loop.calibIndex, calibrated.measured, temp_.path() / "calibration.log");
    const ChartDeltaE after = DeltaEOfLastScoring(ReadText(FindFile(root_.path(), "tresselon.log")));
    std::printf("%s (%s): Delta E mean %.3f, largest %.3f uncalibrated; mean %.3f, largest %.3f calibrated\n",
                loop.driver, loop.family, before.mean, before.largest, after.mean, after.largest);
    ASSERT_GT(before.mean, 0) << "the uncalibrated chart met its targets: the printer's dot gain is not in force";
    ASSERT_GE(after.mean, 0) << "no precision scoring in the log";
    EXPECT_LE(after.mean, before.mean / 2);
    EXPECT_LE(after.mean, kCalibratedMeanDeltaE);
    EXPECT_LE(after.largest, before.largest / 2);
    // The measured chart matched its targets well enough that the program kept the calibration unasked.
    for (const Outcome* run : {&calibration, &check})
        EXPECT_EQ(run->log.find("differ considerably"), std::string::npos) << run->log;

}

std::string LoopName(const ::testing::TestParamInfo<LoopPrinter>& info) {
    std::string name = std::string(info.param.family) + "_" + info.param.driver;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, ScriptedLoop,
                         ::testing::Values(LoopPrinter{"HalftoneA1", "ORVEX Lumino 7100", 1, 1521, 5,
                                                       CutFile::kPrintedUncalibrated},
                                           LoopPrinter{"HalftoneA6", "ORVEX Lumino 6000", 1, 221, 9},
                                           LoopPrinter{"HalftoneB1", "ORVEX Lumino 10000", 1, 121, 11},
                                           LoopPrinter{"HalftoneC1", "ORVEX Lumino 4600", 1, 1521, 9, CutFile::kRefused},
                                           LoopPrinter{"HalftoneD1", "ORVEX Lumino 4400", 0, 2921, 9},
                                           LoopPrinter{"HalftoneE1", "ORVEX Lumino 4900", 0, 1111, 9},
                                           // The 4900's further modes: its screen at other resolutions.
                                           LoopPrinter{"HalftoneE1 1440x720", "ORVEX Lumino 4900", 1, 1121, 9},
                                           LoopPrinter{"HalftoneE1 1440x1440", "ORVEX Lumino 4900", 2, 1161, 9},
                                           LoopPrinter{"HalftoneE1 2880x1440", "ORVEX Lumino 4900", 3, 1131, 9}),
                         LoopName);

}  // namespace
