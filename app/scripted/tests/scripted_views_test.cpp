// The manual, management and centre views as an operator plays them on the program
// with its real main window, on the bundled installation and its simulated devices.

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/calib_file.h"
#include "devices/eyeone_sim/state.h"
#include "devices/instruments/eye.h"
#include "devices/instruments/ideal_sheet.h"
#include "devices/instruments/last_chart.h"
#include "devices/printer_sim/control.h"
#include "devices/spectroscan_sim/measure_sheet.h"
#include "models/model_table.h"
#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "scripted_run_fixture.h"
#include "workflow/apply/apply_registry.h"
#include "workflow/print/chart_record.h"

namespace {

using namespace scripted_runs;

// The calibration file of a run: header and information record, each packed field copied out.
struct CalibFile {
    std::string bytes;
    CALIB_LUT_HEADER header{};
    CALIB_INFO info{};
};

CalibFile ReadCalibFile(const fs::path& path) {
    CalibFile file;
    file.bytes = ReadText(path);
    if (file.bytes.size() < kCalibHeadSize) return file;
    std::memcpy(&file.header, file.bytes.data(), sizeof file.header);
    std::memcpy(&file.info, file.bytes.data() + kCalibHeaderSize, sizeof file.info);
    return file;
}

// The registry's apply flag of an entry for a calibration index; -1 when the key is missing.
int64_t AppliedFlag(const CALIB_INFO& info, int32_t index) {
    namespace reg = platform::registry;
    reg::Key key;
    if (reg::OpenKey(reg::Root::LocalMachine, workflow::ApplyKey(info, index), reg::Access::Read, key) !=
        reg::kSuccess)
        return -1;
    uint32_t flag = 0;
    return key.QueryDword("Flag", flag) == reg::kSuccess ? flag : -1;
}

constexpr const char* kDriver4000 = "ORVEX Lumino 4000";  // the first generation

class ScriptedView : public ScriptedRun {
protected:
    // The file dialogs and the centre view start in the documents folder: one of the run's own.
    ScopedEnv documents_{"TRESSELON_DOCUMENTS_DIR", (root_.path() / "Documents").string()};

    ScriptedView() { fs::create_directories(root_.path() / "Documents"); }

    // Sets a key's value in a model file of the program copy.
    void SetModelValue(const std::string& driver, const std::string& key, const std::string& value) {
        const fs::path path = program_ / "Resources" / (driver + ".ini");
        std::string text = ReadText(path);
        const size_t at = text.find("\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = text.find_first_of("\r\n", at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
        ASSERT_EQ(platform::WriteFileAtomically(path, text.data(), text.size()), 0);
    }
    // The manual view's calibration of index 1521 on the 7100 with the scanning table.
    void CalibrateOnTheManualView() {
        const PrinterSimDaemon& printer = Printer(kDriver7100);
        PointInstrumentAt(printer, kDriver7100, "001521");
        // The table's registration presses and the reader's sheet come from the simulated person.
        ASSERT_TRUE(devices::eyeone_sim::UpdateState(
            {{"autoPress", "1"}, {"pressAfterMs", "0"}, {"insertAfterMs", "1"}}));
        const Outcome run = Run("view_manual.txt");
        ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);
    }
};

TEST_F(ScriptedView, ManualViewCalibratesWithTheTableAndModeTMakesEveryChart) {
    StartPrinters();
    ASSERT_NO_FATAL_FAILURE(CalibrateOnTheManualView());
    const PrinterSimDaemon& printer = Printer(kDriver7100);

    const fs::path path = FindFile(root_.path() / "ProgramData", "dat00000.clb");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.parent_path().filename(), SerialOf(printer));
    const CalibFile file = ReadCalibFile(path);
    ASSERT_GE(file.bytes.size(), kCalibHeadSize);
    EXPECT_EQ(Copy(file.info.calibIndexId), 1521);
    EXPECT_EQ(Copy(file.info.state), kCalibStateCalibrated);
    EXPECT_EQ(Copy(file.info.applied), 1);
    EXPECT_STREQ(file.info.deviceName, "Eye-One iO");
    EXPECT_STREQ(file.info.comment, "scripted manual view");
    EXPECT_EQ(Copy(file.header.totalSize), file.bytes.size());
    EXPECT_EQ(AppliedFlag(file.info, 1521), 1);
    EXPECT_NE(FindInOrder(JobLogs(printer), {"command=NC", "job-name=ORVEX Tresselon 1440x720"}),
              std::string::npos)
        << JobLogs(printer);

    // Mode T: every chart of every device and calibration index, and nothing printed.
    const unsigned jobs = printer.JobCount();
    SetOperationMode("T");
    const Outcome test = Run("view_manual_test_mode.txt");
    ASSERT_EQ(test.exitCode, 0) << test.log;
    EXPECT_EQ(printer.JobCount(), jobs);

    models::CModelTable models(program_ / "Resources", [](int32_t) { return std::string(); });
    ASSERT_NE(models.LoadModelTable(), kFalse);
    const uint16_t model = models.GetModelIndex(kDriver7100);
    models.LoadModelInfo(model, kDriver7100);
    const std::vector<int32_t> indexes = models.GetCalibIndexIds(model);
    ASSERT_FALSE(indexes.empty());
    std::set<std::string> expected;
    for (const auto& plugIn : fs::directory_iterator(program_ / "PlugIns" / "Spectrophotometer")) {
        if (plugIn.path().extension() != ".so") continue;
        for (int32_t index : indexes)
            expected.insert(workflow::ServiceChartPath(root_.path(), models.GetShortPrinterName(model),
                                                       plugIn.path().filename().string(), index)
                                .filename()
                                .string());
    }
    std::set<std::string> made;
    const fs::path charts = root_.path() / "OTRX Data" / "OTRX Chart";
    ASSERT_TRUE(fs::is_directory(charts)) << test.log;
    for (const auto& chart : fs::directory_iterator(charts)) made.insert(chart.path().filename().string());
    EXPECT_EQ(made, expected);
}

TEST_F(ScriptedView, ManagementViewCommentsExportsImportsAppliesDeletesAndServicesTheFirstGeneration) {
    // The first generation's nozzle pattern 1 stays clogged through one cleaning; the bundled
    // model file leaves its nozzle-check group off, which the run turns on.
    StartPrinters(Queues::kMachineRoot, kDriver4000, {"clog-1=1"});
    ASSERT_NO_FATAL_FAILURE(SetModelValue(kDriver4000, "AutoCleaningButton", "1"));
    ASSERT_NO_FATAL_FAILURE(CalibrateOnTheManualView());
    const fs::path original = FindFile(root_.path() / "ProgramData", "dat00000.clb");
    ASSERT_FALSE(original.empty());
    fs::create_directories(root_.path() / "exports");

    const Outcome run = Run("view_manage.txt");
    const PrinterSimDaemon& first = Printer(kDriver4000);
    ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(first);

    // The comment went into the entry and its export; the export does not claim to be applied.
    const CalibFile kept = ReadCalibFile(original);
    EXPECT_STREQ(kept.info.comment, "managed");
    const CalibFile exported = ReadCalibFile(root_.path() / "exports" / "exported.clb");
    ASSERT_EQ(exported.bytes.size(), kept.bytes.size());
    EXPECT_STREQ(exported.info.comment, "managed");
    EXPECT_EQ(Copy(exported.info.applied), 0);
    // The other printer refused the file with the calibration-file error.
    EXPECT_NE(FindInOrder(run.log, {"file \"exports/exported.clb\"", "dialog CCalibFileError", "answer 1"}),
              std::string::npos)
        << run.log;
    // The imported copy was applied and deleted: only the original is left.
    EXPECT_TRUE(FindFile(root_.path() / "ProgramData", "dat00001.clb").empty());
    EXPECT_TRUE(fs::exists(original));

    // The automatic check found pattern 1 clogged, cleaned and checked it again, went on with
    // pattern 2 and finished; then the head cleaning's packet.
    EXPECT_NE(FindInOrder(JobLogs(first), {"command=SN 00", "command=DD 00 30", "command=VI 00 00",
                                           "command=NC value=5", "command=CH kind=", "command=NC value=5",
                                           "command=NC value=6", "command=NC value=4", "command=packet"}),
              std::string::npos)
        << JobLogs(first);
}

// A nozzle check from the management view on a printer with clogged nozzles: the printer that prints
// its pattern for the operator to judge (the 7100) shows the gaps on it, and the program sends the
// operator to the pattern instead of vouching for the nozzles; the first generation's automatic check
// (the 4000), which cleans at most three times, reports the nozzles still clogged with the model's text.
TEST_F(ScriptedView, ANozzleCheckOnCloggedNozzlesReportsThem) {
    const struct {
        const char* driver;
        const char* clog;         // cleanings the nozzles of pattern 1 need
        const char* text;         // what the program tells
        const char* printed;      // the nozzle pattern's line of the printer's first job, or nullptr
    } cases[] = {
        {kDriver7100, "clog-1=1", "The nozzle check has finished. Where the printed nozzle pattern shows gaps",
         "nozzle-pattern=gaps in pattern 1\n"},
        {kDriver4000, "clog-1=5", "The nozzle check still finds clogged nozzles after the automatic cleaning",
         nullptr},
    };
    StartPrinters();
    // The bundled 4000's model file leaves its nozzle-check group off.
    ASSERT_NO_FATAL_FAILURE(SetModelValue(kDriver4000, "AutoCleaningButton", "1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        const PrinterSimDaemon& printer = Printer(c.driver);
        std::string out;
        ASSERT_EQ(devices::printer_sim::RunControl(printer.stateFolder(), {"set", c.clog}, out), 0) << out;
        const Outcome run = Run(FilledScript(fs::path(RUN_SCRIPTS) / "view_nozzle_check.txt",
                                             {{"{printer}", c.driver}})
                                    .string());
        ASSERT_EQ(run.exitCode, 0) << run.log << JobLogs(printer);
        EXPECT_NE(FindInOrder(run.log, {"click 1065", "box ", c.text, "answer ok"}), std::string::npos) << run.log;
        if (c.printed != nullptr) {
            EXPECT_NE(ReadText(printer.JobLogPath(1)).find(c.printed), std::string::npos) << JobLogs(printer);
        }
    }
}

// The calibration files of a folder, by file name.
std::map<std::string, CalibFile> CalibFilesIn(const fs::path& folder) {
    std::map<std::string, CalibFile> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".clb")
            files[entry.path().filename().string()] = ReadCalibFile(entry.path());
    return files;
}

TEST_F(ScriptedView, CentreViewWritesTheFileWithTheChartReaderAndFromAMeasurementFile) {
    StartPrinters();
    ASSERT_NO_FATAL_FAILURE(CalibrateOnTheManualView());

    const auto check = [&](const Outcome& run, const fs::path& folder, const char* device) {
        ASSERT_EQ(run.exitCode, 0) << run.log;
        const auto files = CalibFilesIn(folder);
        ASSERT_EQ(files.size(), 1u) << run.log;
        const CalibFile& file = files.begin()->second;
        EXPECT_STREQ(file.info.serial, "ABC1234567");
        EXPECT_STREQ(file.info.driverName, kDriver7100);
        EXPECT_STREQ(file.info.deviceName, device);
        EXPECT_EQ(Copy(file.info.calibIndexId), 1521);
        EXPECT_EQ(Copy(file.header.totalSize), file.bytes.size());
    };
    fs::create_directories(root_.path() / "centre");
    ASSERT_NO_FATAL_FAILURE(check(Run("view_center.txt"), root_.path() / "centre", "Eye-One iSis"));

    // The same chart measured by the instrument maker's software, whose file the import plug-in reads.
    const PrinterSimDaemon& printer = Printer(kDriver7100);
    devices::spectroscan_sim::MeasureRequest request;
    request.chart.moduleFolder = (program_ / "PlugIns" / "Spectrophotometer").string();
    request.chart.printerModel = kDriver7100;
    request.chart.calibIndex = request.chart.entryIndex = "001521";
    request.chart.chartIdFlag = 1;
    request.chart.serial = SerialOf(printer);
    request.inkCodes.clear();
    std::istringstream codes(InkCodeList(kDriver7100));
    for (std::string code; std::getline(codes, code, ',');) request.inkCodes.push_back(std::stoi(code));
    devices::printer_sim::Sheet sheet;
    ASSERT_TRUE(devices::instruments::ReadLastSheet(printer.stateFolder(), sheet));
    fs::create_directories(root_.path() / "measurements");
    ASSERT_EQ(devices::spectroscan_sim::WriteMeasurementFile(request, sheet,
                                                             root_.path() / "measurements" / "chart.txt"),
              0);
    fs::create_directories(root_.path() / "centre-import");
    ASSERT_NO_FATAL_FAILURE(
        check(Run("view_center_import.txt"), root_.path() / "centre-import", "SpectroScan"));
}

constexpr const char* kDriver4400 = "ORVEX Lumino 4400";
constexpr const char* kIdentificationQuestion = "The chart identification does not match this calibration.";

// The 7100's chart is printed, then the 4400's while the first dries; the 7100's is measured with the
// hand-held and the scanning table, the 4400's with the chart reader and the instrument maker's software,
// with nothing set up for the sheets: each instrument takes the newest sheet of the printer measured,
// and none asks about the chart's identification. The 4400's sheet laid on the hand-held by hand for the
// 7100 brings the question.
TEST_F(ScriptedView, EachInstrumentTakesTheSheetOfThePrinterItMeasuresInAnyOrder) {
    StartPrinters();
    // The 7100's chart is laid on its tray as a printer without grain prints it (the hand-held reads it
    // alike), a minute ago; then the 4400's is printed by the manual view, which is left before measuring.
    {
        const PrinterSimDaemon& printer = Printer(kDriver7100);
        devices::instruments::VirtualOperator chart;
        ASSERT_EQ(chart.Load({(program_ / "PlugIns" / "Spectrophotometer").string(), kDriver7100, "001521", 1,
                              "001521", SerialOf(printer)}),
                  0);
        ASSERT_TRUE(devices::instruments::LayIdealSheet(chart, 3.0, printer.stateFolder()));
        for (const auto& sheet : fs::directory_iterator(printer.stateFolder() / "sheets"))
            fs::last_write_time(sheet.path(), fs::file_time_type::clock::now() - std::chrono::minutes(1));
    }
    const Outcome printed =
        Run(FilledScript(fs::path(RUN_SCRIPTS) / "view_manual_print.txt",
                         {{"{printer}", kDriver4400}, {"{device}", "Eye-One iSis"}, {"{mode}", "0"}})
                .string());
    ASSERT_EQ(printed.exitCode, 0) << printed.log << JobLogs(Printer(kDriver4400));
    // The person presses the hand-held's button as the script says and inserts the reader's sheet at once.
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"autoPress", "0"}, {"insertAfterMs", "1"}}));
    const std::string handHeld = "answer ok\nanswer ok\npress\npress\npress\npress\npress\nclick 26043";
    bool firstRun = true;
    // mode: the print mode as the script chooses it, by its text or its place in the list.
    const auto measure = [&](const std::string& driver, const std::string& device, const std::string& mode,
                             const std::string& steps, const std::string& file) {
        return Run(
            FilledScript(fs::path(RUN_SCRIPTS) / "view_center_measure.txt",
                         {{"{printer}", driver},
                          // The model chosen last comes up first, and tells of its one black ink's queue.
                          {"{opening boxes}", std::exchange(firstRun, false) ? "" : "answer ok"},
                          {"{queue boxes}", "answer ok"},
                          {"{stored boxes}", driver == kDriver4400 ? "answer ok\nanswer ok" : ""},
                          {"{serial}", SerialOf(Printer(driver))},
                          {"{device}", device},
                          {"{mode}", mode},
                          {"{measure}", steps},
                          {"{file}", file}})
                .string());
    };
    fs::create_directories(root_.path() / "centre");
    // Each measurement stores its file with no question about the chart's identification.
    using Measurement = std::tuple<std::string, std::string, std::string, std::string, std::string>;
    const auto measureEach = [&](const std::vector<Measurement>& measurements) {
        for (const auto& [driver, device, mode, steps, file] : measurements) {
            SCOPED_TRACE(device);
            const Outcome run = measure(driver, device, mode, steps, file);
            ASSERT_EQ(run.exitCode, 0) << run.log;
            EXPECT_EQ(run.log.find(kIdentificationQuestion), std::string::npos) << run.log;
            EXPECT_TRUE(fs::exists(root_.path() / "centre" / file));
        }
    };
    // The 7100's Photo Glossy at 1440 x 720 dpi (index 1521), the 4400's first media and mode (index 1120).
    constexpr const char* kMode7100 = "\"1440 x 720 dpi\"";
    ASSERT_NO_FATAL_FAILURE(measureEach({{kDriver7100, "Eye-One", kMode7100, handHeld, "7100.clb"},
                                         {kDriver4400, "Eye-One iSis", "0", "answer 26003", "4400.clb"}}));
    // The scanning table reads the 7100's chart as well, its corner presses the person's; the instrument
    // maker's software measures the 4400's, the newest chart on the trays, into a file with no more than
    // the file's name, and the measurement-file import reads it.
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"autoPress", "1"}, {"pressAfterMs", "0"}}));
    fs::create_directories(root_.path() / "measurements");
    QProcess software;
    software.start(SPECTROSCAN_MEASURE,
                   {QString::fromStdString((root_.path() / "measurements" / "4400.txt").string())});
    ASSERT_TRUE(software.waitForFinished(kRunTimeoutMs)) << "the instrument software did not end";
    ASSERT_EQ(software.exitCode(), 0) << software.readAllStandardError().toStdString();
    ASSERT_NO_FATAL_FAILURE(measureEach(
        {{kDriver7100, "Eye-One iO", kMode7100, "answer ok\nanswer yes\nanswer 26003", "7100-table.clb"},
         {kDriver4400, "SpectroScan", "0", "file \"measurements/4400.txt\"\nanswer 26003", "4400-file.clb"}}));
    // The hand-held's presses are the script's again.
    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"autoPress", "0"}}));

    // Each instrument tells which sheet lay on it.
    const fs::path printers = devices::instruments::SimulatedPrintersFolder();
    const std::vector<devices::instruments::LastSheet> trays = devices::instruments::SheetsOnTrays(printers);
    const auto newestOf = [&](const std::string& driver) {
        for (const auto& sheet : trays)
            if (sheet.printerState == Printer(driver).stateFolder())
                return devices::instruments::SheetName(printers, sheet);
        return std::string("none");
    };
    ASSERT_EQ(newestOf(kDriver4400), devices::instruments::SheetName(printers, trays.front()));
    const devices::eyeone_sim::State state = devices::eyeone_sim::ReadState();
    EXPECT_EQ(state.Text("lying.handheld").rfind(newestOf(kDriver7100) + "|", 0), 0u)
        << state.Text("lying.handheld");
    EXPECT_EQ(state.Text("lying.reader").rfind(newestOf(kDriver4400) + "|", 0), 0u)
        << state.Text("lying.reader");
    EXPECT_EQ(state.Text("lying.table").rfind(newestOf(kDriver7100) + "|", 0), 0u) << state.Text("lying.table");
    EXPECT_EQ(state.Text("lying.spectroscan").rfind(newestOf(kDriver4400) + "|", 0), 0u)
        << state.Text("lying.spectroscan");

    ASSERT_TRUE(devices::eyeone_sim::UpdateState({{"sheet.handheld", newestOf(kDriver4400)}}));
    const Outcome wrong = measure(kDriver7100, "Eye-One", kMode7100, handHeld + "\nanswer yes", "wrong.clb");
    ASSERT_EQ(wrong.exitCode, 0) << wrong.log;
    EXPECT_NE(FindInOrder(wrong.log, {"click 26043", kIdentificationQuestion, "answer yes"}),
              std::string::npos)
        << wrong.log;
}

}  // namespace
