// The printer checks and the maintenance on the bundled installation: the model's own engine
// plug-in bound as the program binds it, the built communication library, and each bundled
// printer's simulated printer behind its queue. Faults are set through the simulated printer's
// control command; the pauses run a hundred times faster than the clock they advance.

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/calib_app.h"
#include "app/panels/printer_wakeup.h"
#include "bundled_printer.h"
#include "common/prn_engine.h"
#include "devices/printer_sim/control.h"
#include "platform/clock.h"
#include "platform/machine_root.h"
#include "platform/spooler.h"
#include "platform/ui/message_box.h"
#include "platform/ui/recording_message_box.h"
#include "program_fixture.h"
#include "register_printers.h"
#include "snmp_agent.h"
#include "workflow/manage/reidentify_printer.h"
#include "workflow/printer/printer_checks.h"

namespace {

namespace ui = platform::ui;

constexpr const char* k7100 = "ORVEX Lumino 7100";  // sixth generation, local channel
constexpr const char* k4000 = "ORVEX Lumino 4000";  // first generation, automatic nozzle check
constexpr const char* k9500 = "ORVEX Lumino 9500";  // network channel, starts asleep
constexpr int kPaperOutText = 30102;                 // PaperOutMsg of the bundled models
constexpr int kAutoClErrorText = 30101;              // AutoCLErrMsg of the bundled models

// A test clock that also lets a hundredth of each pause pass for real, so that the polls of the
// program and of the engine do not outrun a printer that answers in real time.
class PacedClock : public platform::TestClock {
public:
    void Sleep(uint32_t milliseconds) override {
        TestClock::Sleep(milliseconds);
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 10));
    }
};

class NoWindow : public workflow::PrinterCheckWindow {
public:
    QWidget* Owner() override { return nullptr; }
    int16_t WantedBlackInk() override { return 0; }
    void TakeNewSerial(bool) override {}
    void FocusManagePanel() override {}
    void ShowPrinterInfo() override {}
    void ClosePrinterGone() override {}
};

class BundledPrinterChecks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(simulated.running());
        const auto registered = register_printers::RegisterBundledPrinters(
            std::filesystem::path(TRESSELON_BUNDLED_PROGRAM_DIR) / "Resources", "");
        ASSERT_TRUE(registered.errors.empty()) << registered.errors.front();
        app.languageFolder = (std::filesystem::path(TRESSELON_BUNDLED_PROGRAM_DIR) / "Resources" / "English").string();
        app.title = "Title";
        app.CreateBaseFont({});
        ASSERT_EQ(app.LoadModelTable(), kTrue);
    }
    void TearDown() override {
        checks.reset();
        app.UnloadPrinterEngine();
    }

    // The driver's queue becomes the current printer with its engine plug-in bound online.
    void Bind(const char* driver) {
        app.currentModel = app.GetModelIndex(driver);
        app.currentDriver = driver;
        app.currentPrinter = driver;
        ASSERT_EQ(app.LoadPrinterEngine(driver, driver, kTrue), kTrue);
        checks = std::make_unique<workflow::CPrinterChecks>(app, window);
    }
    void Control(const char* driver, const std::vector<std::string>& args) {
        std::string out;
        ASSERT_EQ(devices::printer_sim::RunControl(simulated.daemon(driver)->stateFolder(), args, out), 0) << out;
    }
    std::string CommandLog(const char* driver) {
        std::string out;
        devices::printer_sim::RunControl(simulated.daemon(driver)->stateFolder(), {"log"}, out);
        return out;
    }
    // Waits (in real time, up to 10 s) until the printer reports ready; its last state.
    int32_t WaitUntilReady(const char* driver) {
        int32_t state = -1;
        for (int i = 0; i < 500 && state != 0; ++i) {
            if (app.engineControl->OpenChannel(driver, "Title", 0) == 0) {
                state = app.engineControl->GetPrinterState();
                app.engineControl->CloseChannel();
            }
            if (state != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return state;
    }
    std::vector<std::string> Shown() {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown()) texts.push_back(box.text.toStdString());
        boxes.Clear();
        return texts;
    }
    std::vector<std::string> Texts(std::initializer_list<int> ids) const {
        std::vector<std::string> texts;
        for (int id : ids) texts.push_back(app.GetText(id));
        return texts;
    }

    testing_support::FreshMachineRoot root;
    const testing_support::BundledPrinter simulated;
    CCalibApp app{AppEnvironment{.programFolder = TRESSELON_BUNDLED_PROGRAM_DIR}};
    ui::RecordingMessageBoxService boxes;
    ui::ScopedMessageBoxService installedBoxes{boxes};
    PacedClock clock;
    platform::ScopedClock installedClock{clock};
    NoWindow window;
    std::unique_ptr<workflow::CPrinterChecks> checks;
};

TEST_F(BundledPrinterChecks, ReadinessOfThePrinterBecomesTheOperatorsText) {
    Bind(k7100);
    struct Case {
        std::vector<std::string> fault;
        Bool16 ready;
        std::vector<int> texts;
    };
    const Case cases[] = {
        {{"clear-faults"}, kTrue, {}},
        {{"error", "1"}, kFalse, {workflow::kTextPrinterBusy}},
        {{"paper-out"}, kFalse, {kPaperOutText}},
        {{"error", "4"}, kFalse, {workflow::kTextPrinterNotReady}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.front());
        Control(k7100, {"clear-faults"});
        Control(k7100, c.fault);
        EXPECT_EQ(checks->CheckPrinterReady(), c.ready);
        std::vector<std::string> expected;
        for (int id : c.texts) {
            expected.push_back(app.GetText(id));
            EXPECT_FALSE(expected.back().empty()) << "no text " << id;
        }
        EXPECT_EQ(Shown(), expected);
    }
}

TEST_F(BundledPrinterChecks, MaintenanceRunsOnThePrinterAndCleaningCarriesTheModelCode) {
    Bind(k7100);
    EXPECT_EQ(checks->DoNozzleCheck(), kTrue);
    EXPECT_EQ(Shown(), Texts({workflow::kTextNozzleCheckFinished}));

    EXPECT_EQ(checks->DoHeadCleaning(), kTrue);
    EXPECT_EQ(Shown(), Texts({workflow::kTextCleaningFinished}));
    // Code 625 of the model INI is the cleaning packet's word, low byte first: 71 02.
    const std::string cleaning = simulated.daemon(k7100)->WaitForJobLog(2);
    EXPECT_NE(cleaning.find("word=0271"), std::string::npos) << cleaning;

    // A low-ink warning of this generation's printer (0x55) stops the cleaning before it starts.
    Control(k7100, {"set", "warnings=85"});
    EXPECT_EQ(checks->DoHeadCleaning(), kFalse);
    EXPECT_EQ(Shown(), Texts({workflow::kTextInkLow}));
    EXPECT_EQ(simulated.daemon(k7100)->JobCount(), 2u);
}

TEST_F(BundledPrinterChecks, FirstGenerationNozzleCheckWithTheInkMarkSensor) {
    Bind(k4000);
    struct Case {
        std::vector<std::string> fault;
        std::vector<int> answers;  // to the nozzle-check question
        Bool16 ok;
        std::vector<int> texts;
    };
    const Case cases[] = {
        {{"clear-faults"}, {}, kTrue, {workflow::kTextNozzleCheckFinished}},
        // Missing nozzles in pattern 2: one automatic cleaning, then the check passes.
        {{"clog", "2", "1"}, {}, kTrue, {workflow::kTextNozzleCheckFinished}},
        // A paper problem asks the operator; Cancel ends the check without a further box.
        {{"paper-problem", "3"}, {ui::IDCANCEL}, kFalse, {workflow::kTextNozzleQuestion}},
        {{"sensor-failure"}, {}, kFalse, {kAutoClErrorText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.front());
        Control(k4000, {"clear-faults"});
        Control(k4000, c.fault);
        for (int answer : c.answers) boxes.Answer(answer);
        EXPECT_EQ(checks->DoNozzleCheck(), c.ok);
        std::vector<std::string> expected;
        for (int id : c.texts) {
            expected.push_back(app.GetText(id));
            EXPECT_FALSE(expected.back().empty()) << "no text " << id;
        }
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(workflow::kWorkerStopped == checks->workerResult, c.answers.size() == 1);
        EXPECT_EQ(WaitUntilReady(k4000), 0);
    }
}

TEST_F(BundledPrinterChecks, TheSleepingNetworkPrinterIsWokenAndThenReady) {
    Bind(k9500);
    // Asleep counts as ready for the check; the wake-up box then brings the printer back.
    EXPECT_EQ(checks->CheckPrinterReady(), kTrue);
    EXPECT_EQ(app.engineControl->OpenChannel(k9500, "Title", 0), 0);
    EXPECT_EQ(app.engineControl->GetPrinterState(), 19);
    app.engineControl->CloseChannel();

    boxes.Answer(ui::IDYES);
    EXPECT_EQ(CPrinterWakeup(app, nullptr).Run(kFalse), CPrinterWakeup::kWokenUp);
    EXPECT_NE(CommandLog(k9500).find("snmp wake-up"), std::string::npos);
    EXPECT_EQ(checks->CheckPrinterReady(), kTrue);
    EXPECT_EQ(app.engineControl->OpenChannel(k9500, "Title", 0), 0);
    EXPECT_EQ(app.engineControl->GetPrinterState(), 0);
    app.engineControl->CloseChannel();
}

// A network printer that speaks only the standard printer objects (net-snmp's agent on the loopback):
// its state, read from the Host Resources and Printer MIBs, becomes the operator's texts.
class StandardAgentChecks : public BundledPrinterChecks {
protected:
    static constexpr const char* kQueue = k9500;
    static constexpr const char* kSerial = "AG12345678";

    // The agent's objects for one state of the printer, the agent's device `device`.
    static std::vector<testing_support::AgentObject> PrinterObjects(int deviceStatus, int printerStatus,
                                                                    const char* errorBits, int inkLevel,
                                                                    int device = 1) {
        return testing_support::StandardPrinterObjects(deviceStatus, printerStatus, errorBits, inkLevel,
                                                       kSerial, device);
    }
    // The agent serves `objects`; the network model's queue is pointed at it and becomes the current
    // printer, its engine bound online.
    void BindAgent(const std::vector<testing_support::AgentObject>& objects) {
        checks.reset();
        app.UnloadPrinterEngine();
        agent.reset();
        agent.emplace(platform::MachineRoot() / ("snmpd" + std::to_string(++agents)), objects);
        namespace spooler = platform::spooler;
        ASSERT_EQ(spooler::AddPrinter({kQueue, k9500, "socket://127.0.0.1"}), spooler::kSuccess);
        spooler::Printer printer;
        spooler::PrinterOptions options;
        ASSERT_EQ(spooler::OpenPrinter(kQueue, printer), spooler::kSuccess);
        ASSERT_EQ(spooler::GetPrinterOptions(printer, options), spooler::kSuccess);
        std::erase_if(options, [](const auto& option) { return option.first == "snmp-port"; });
        options.emplace_back("snmp-port", std::to_string(agent->port()));
        ASSERT_EQ(spooler::SetPrinterOptions(kQueue, options), spooler::kSuccess);
        app.currentSerial.clear();
        Bind(k9500);
    }
    void TearDown() override {
        BundledPrinterChecks::TearDown();
        agent.reset();
    }
    // Every request reached the agent once: each question the agent answers takes one exchange, none
    // is sent again for an answer that could not be read.
    void ExpectEachRequestAnsweredOnce() const {
        std::vector<std::string> requests = agent->Requests();
        EXPECT_FALSE(requests.empty());
        std::sort(requests.begin(), requests.end());
        EXPECT_EQ(std::adjacent_find(requests.begin(), requests.end()), requests.end())
            << testing::PrintToString(requests);
    }

    std::optional<testing_support::SnmpAgent> agent;
    int agents = 0;
};

TEST_F(StandardAgentChecks, EachStateOfTheStandardObjectsBecomesTheOperatorsText) {
    struct Case {
        const char* name;
        int deviceStatus, printerStatus;  // hrDeviceStatus, hrPrinterStatus
        const char* errorBits;            // hrPrinterDetectedErrorState
        int inkLevel;                     // percent
        Bool16 ready;
        std::vector<int> texts;
        bool inkLow;
    };
    const Case cases[] = {
        {"idle", 2, 3, "0x0000", 80, kTrue, {}, false},
        {"printing", 2, 4, "0x0000", 80, kFalse, {workflow::kTextPrinterBusy}, false},
        {"paper out", 3, 1, "0x4000", 80, kFalse, {kPaperOutText}, false},
        {"door open", 5, 1, "0x0800", 80, kFalse, {workflow::kTextDoorOpen}, false},
        {"ink low", 3, 3, "0x2000", 5, kTrue, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            BindAgent(PrinterObjects(c.deviceStatus, c.printerStatus, c.errorBits, c.inkLevel)));
        EXPECT_EQ(checks->CheckPrinterReady(), c.ready);
        std::vector<std::string> expected;
        for (int id : c.texts) expected.push_back(app.GetText(id));
        EXPECT_EQ(Shown(), expected);

        // The management view's printer information: the serial the Printer MIB gives.
        EXPECT_EQ(checks->CheckPrinterSerial(), workflow::kSerialSamePrinter);
        EXPECT_EQ(app.currentSerial, kSerial);
        // The marker supply's level reaches the ink checks of the maintenance.
        ASSERT_EQ(app.engineControl->OpenChannel(kQueue, "Title", 0), 0);
        EXPECT_EQ(app.engineControl->IsInkLow(10) != 0, c.inkLow);
        app.engineControl->CloseChannel();
        ExpectEachRequestAnsweredOnce();
    }
}

// A printer that is not the agent's first device (here its third, after a network interface that is
// down): its state, serial and ink come from its own row.
TEST_F(StandardAgentChecks, APrinterInAnotherDeviceRowShowsItsOwnState) {
    std::vector<testing_support::AgentObject> objects = PrinterObjects(3, 1, "0x4000", 5, 3);
    objects.push_back({"1.3.6.1.2.1.25.3.2.1.2.1", "object_id", ".1.3.6.1.2.1.25.3.1.4"});
    objects.push_back({"1.3.6.1.2.1.25.3.2.1.5.1", "integer", "5"});
    objects.push_back({"1.3.6.1.2.1.25.3.2.1.2.3", "object_id", ".1.3.6.1.2.1.25.3.1.5"});
    ASSERT_NO_FATAL_FAILURE(BindAgent(objects));
    EXPECT_EQ(checks->CheckPrinterReady(), kFalse);
    EXPECT_EQ(Shown(), Texts({kPaperOutText}));
    EXPECT_EQ(checks->CheckPrinterSerial(), workflow::kSerialSamePrinter);
    EXPECT_EQ(app.currentSerial, kSerial);
    ASSERT_EQ(app.engineControl->OpenChannel(kQueue, "Title", 0), 0);
    EXPECT_NE(app.engineControl->IsInkLow(10), 0);
    app.engineControl->CloseChannel();
}

TEST_F(StandardAgentChecks, AnAgentWithoutThePrinterObjectsLetsTheOperatorGoOn) {
    ASSERT_NO_FATAL_FAILURE(BindAgent({}));
    boxes.Answer(ui::IDOK);
    EXPECT_EQ(checks->CheckPrinterReady(), kTrue);
    EXPECT_EQ(Shown(), Texts({workflow::kTextStateUnreadable}));
    // The checks before a chart prints cannot read the printer either, and let it print.
    EXPECT_EQ(checks->CheckPrinterSerial(), workflow::kSerialSamePrinter);
    EXPECT_EQ(checks->CheckBlackInk(0), kTrue);
    EXPECT_TRUE(Shown().empty());

    // The choice holds for the printer: the next check goes on without asking again.
    EXPECT_EQ(checks->CheckPrinterReady(), kTrue);
    EXPECT_TRUE(Shown().empty());

    // A new session asks again, and Cancel stops.
    ASSERT_NO_FATAL_FAILURE(BindAgent({}));
    boxes.Answer(ui::IDCANCEL);
    EXPECT_EQ(checks->CheckPrinterReady(), kFalse);
    EXPECT_EQ(Shown(), Texts({workflow::kTextStateUnreadable}));
}

// Each fault the standard objects name becomes its own text, whether hrDeviceStatus says "down" or
// "warning"; the device id comes in its short or long keys, with another command set, or not at all
// (the printer's name stands in); without hrPrinterTable, a Counter32 that follows it is read. Each
// request reaches the agent once. A waste-ink receptacle nearly full stops a cleaning with the
// maintenance box's text, and a supply of unknown level is no low ink.
TEST_F(StandardAgentChecks, EachNamedFaultAndEachFormOfTheModelGivesItsText) {
    const char* const kShortId = "\"MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 9500;CLS:PRINTER;\"";
    struct Case {
        const char* name;
        int deviceStatus;
        const char* errorBits;
        const char* deviceId;  // nullptr: none, the name in hrDeviceDescr
        int text;
    };
    const Case cases[] = {
        {"door open, down, long keys", 5, "0x0800",
         "\"MANUFACTURER:ORVEX;COMMAND SET:KOPRL2;MODEL:Lumino 9500;\"", workflow::kTextDoorOpen},
        {"jam, warning, another command set", 3, "0x0400", "\"MFG:ORVEX;CMD:ESCPL2,BDC,D4;MDL:Lumino 9500;\"",
         workflow::kTextPaperJam},
        {"offline, warning, no device id", 3, "0x0200", nullptr, workflow::kTextPrinterOffline},
        {"ink empty, down", 5, "0x1000", kShortId, workflow::kTextInkEmpty},
        {"service requested, warning", 3, "0x0100", kShortId, workflow::kTextServiceRequested},
        {"device down", 5, "0x0000", kShortId, workflow::kTextDeviceDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<testing_support::AgentObject> objects =
            PrinterObjects(c.deviceStatus, 1, c.errorBits, 80);
        if (c.deviceId == nullptr) {
            objects.erase(objects.begin());
            objects.push_back({"1.3.6.1.2.1.25.3.2.1.3.1", "octet_str", "\"ORVEX Lumino 9500\""});
        } else {
            objects.front().value = c.deviceId;
        }
        ASSERT_NO_FATAL_FAILURE(BindAgent(objects));
        EXPECT_EQ(checks->CheckPrinterReady(), kFalse);
        const size_t first = agent->Requests().size();
        // Asked again, the printer's row is not looked for again.
        EXPECT_EQ(checks->CheckPrinterReady(), kFalse);
        EXPECT_LT(agent->Requests().size() - first, first);
        EXPECT_EQ(Shown(), Texts({c.text, c.text}));
        ExpectEachRequestAnsweredOnce();
        EXPECT_FALSE(app.GetText(c.text).empty());
    }

    // Without hrPrinterTable the printer's row is looked for past it, where a Counter32 comes first:
    // the answer is read, once, and the state and the serial come from the device row.
    std::vector<testing_support::AgentObject> noPrinterTable = PrinterObjects(5, 1, "0x0000", 80);
    std::erase_if(noPrinterTable, [](const auto& o) { return o.oid.starts_with("1.3.6.1.2.1.25.3.5.1."); });
    noPrinterTable.push_back({"1.3.6.1.2.1.25.3.6.1.4.1", "counter", "7"});
    ASSERT_NO_FATAL_FAILURE(BindAgent(noPrinterTable));
    EXPECT_EQ(checks->CheckPrinterReady(), kFalse);
    EXPECT_EQ(Shown(), Texts({workflow::kTextDeviceDown}));
    EXPECT_EQ(checks->CheckPrinterSerial(), workflow::kSerialSamePrinter);
    EXPECT_EQ(app.currentSerial, kSerial);
    ExpectEachRequestAnsweredOnce();

    std::vector<testing_support::AgentObject> objects = PrinterObjects(2, 3, "0x0000", 80);
    objects.push_back({"1.3.6.1.2.1.43.11.1.1.8.1.2", "integer", "100"});
    objects.push_back({"1.3.6.1.2.1.43.11.1.1.9.1.2", "integer", "-2"});
    objects.push_back({"1.3.6.1.2.1.43.11.1.1.4.1.3", "integer", "4"});
    objects.push_back({"1.3.6.1.2.1.43.11.1.1.8.1.3", "integer", "100"});
    objects.push_back({"1.3.6.1.2.1.43.11.1.1.9.1.3", "integer", "3"});
    ASSERT_NO_FATAL_FAILURE(BindAgent(objects));
    ASSERT_EQ(app.engineControl->OpenChannel(kQueue, "Title", 0), 0);
    EXPECT_EQ(app.engineControl->IsInkLow(10), 0) << "80 % and a supply of unknown level";
    EXPECT_NE(app.engineControl->IsType13Low(5), 0) << "the receptacle has 3 % room left";
    app.engineControl->CloseChannel();
    EXPECT_EQ(checks->DoHeadCleaning(), kFalse);
    EXPECT_EQ(Shown(), Texts({workflow::kTextType13Low}));
}

// A queue that is a class of printers reaches no printer: the operator reads that, not an internal error.
TEST_F(BundledPrinterChecks, AClassQueueIsNamedAsSuch) {
    namespace spooler = platform::spooler;
    ASSERT_EQ(spooler::AddPrinter({"Class", k9500, "implicitclass://Lumino_9500/"}), spooler::kSuccess);
    Bind(k9500);
    app.currentPrinter = "Class";
    EXPECT_EQ(checks->CheckPrinterReady(), kFalse);
    EXPECT_EQ(Shown(), Texts({workflow::kTextQueueIsClass}));
    EXPECT_FALSE(app.GetText(workflow::kTextQueueIsClass).empty());
}

// The standard objects without the printer's serial: it is the unknown serial, without a box.
TEST_F(StandardAgentChecks, AMissingSerialIsTheUnknownOne) {
    std::vector<testing_support::AgentObject> objects = PrinterObjects(2, 3, "0x0000", 80);
    std::erase_if(objects, [](const auto& o) { return o.oid.starts_with("1.3.6.1.2.1.43.5.1.1.17."); });
    ASSERT_NO_FATAL_FAILURE(BindAgent(objects));
    EXPECT_EQ(checks->CheckPrinterSerial(), workflow::kSerialSamePrinter);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(app.currentSerial, workflow::kUnknownPrinterSerial);
}

// A QTimer on the GUI thread that counts its ticks while a check runs: a check that blocks the thread
// lets none through.
class TickCounter {
public:
    TickCounter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks; });
        timer_.start(5);
    }
    int ticks = 0;

private:
    QTimer timer_;
};

// The checks of wizard step 3 and 4 as the window runs them, on the GUI thread.
class PreparationRun : public StandardAgentChecks {
protected:
    bool BeforePrint() {
        return checks->CheckPrinterReady() != kFalse &&
               checks->CheckPrinterSerial() >= workflow::kSerialSamePrinter &&
               checks->CheckBlackInk(window.WantedBlackInk()) != kFalse;
    }
    // Step 3 then step 4's checks, with the model's preparation steps (the reminder, the SN state, the
    // cleaning and nozzle-check proposals, which are declined).
    bool Run() {
        app.LoadFunctionFlags(app.currentModel);
        checks->informationBox = [this](int16_t kind, int16_t) {
            proposals.push_back(kind);
            return ui::IDCANCEL;
        };
        return BeforePrint() && checks->PreparePrinter() != kFalse && BeforePrint();
    }
    std::vector<int16_t> proposals;
};

// A printer that speaks only the standard objects: its SN state, which only the private form gives,
// is asked once, beside the GUI thread, and the operator's one choice to go on carries the preparation
// to the print. The serial and the ink come from the standard objects.
TEST_F(PreparationRun, AStandardOnlyPrinterIsPreparedWithOneQuestionToTheOperator) {
    ASSERT_NO_FATAL_FAILURE(BindAgent(PrinterObjects(2, 3, "0x0000", 80)));
    boxes.Answer(ui::IDOK);
    TickCounter gui;
    EXPECT_TRUE(Run());
    EXPECT_EQ(Shown(), Texts({workflow::kTextStateUnreadable}));
    EXPECT_GT(gui.ticks, 0) << "the window was served while the printer was asked";
    EXPECT_EQ(proposals, (std::vector<int16_t>{workflow::kInfoReminder, workflow::kInfoCleaningProposal,
                                               workflow::kInfoNozzleCheckProposal}));
    EXPECT_EQ(app.currentSerial, kSerial);
    EXPECT_NE(CPrinterWakeup(app, nullptr).Run(kFalse), CPrinterWakeup::kUnreadable);
}

// An agent that answers noSuchName for everything: after the one box the operator goes on with, the
// channel opens without a model, the SN state counts as unread and the serial is the unknown one.
TEST_F(PreparationRun, AnAgentWithNothingPrintsAfterOneBox) {
    ASSERT_NO_FATAL_FAILURE(BindAgent({}));
    boxes.Answer(ui::IDOK);
    EXPECT_TRUE(Run());
    EXPECT_EQ(Shown(), Texts({workflow::kTextStateUnreadable}));
    EXPECT_EQ(app.currentSerial, workflow::kUnknownPrinterSerial);
    EXPECT_TRUE(checks->GoneOnUnread());
}

}  // namespace
