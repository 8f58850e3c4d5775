// The USB road end to end on a test bus whose printers allow one opener each, across processes: a
// nozzle check sent to a usb:// queue of a private print server, whose USB back-end (usb_backend.cpp)
// and the library's channel both need the printer, and the first generation's cancel on the control
// channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <thread>

#include "devices/printer_sim/job.h"
#include "engine_core/xbapi_cntrl.h"
#include "engine_generations/xbapi_cntrl_gq01.h"
#include "engine_generations/xbapi_command_gq01.h"
#include "folder_usb_bus.h"
#include "library.h"
#include "library_table.h"
#include "platform/clock.h"
#include "private_cupsd.h"
#include "temp_machine_root.h"
#include "xbapi_fixture.h"

namespace xbapi32 {
namespace {

using test_support::Bytes;
using test_support::FolderUsbBus;

constexpr const char* kQueue = "LuminoUSB";
constexpr const char* kUri = "usb://ORVEX/Lumino%207100?serial=A1B2C3";
constexpr const char* kOurs = "2-lumino-7100";
constexpr const char* kOther = "1-lumino-9900";

// The engine's pauses pass on a test clock, each with a short real pause, so that the print server
// gets the time it needs while the engine's 15-minute limits stay far off.
class PacedClock : public platform::TestClock {
public:
    void Sleep(uint32_t milliseconds) override {
        TestClock::Sleep(milliseconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds / 50));
    }
};

// Polls the check's result like the host while it is one of `running`, for a minute of real time at
// most: the last result.
int32_t PollWhile(engine_cntrl::CXbapiCntrl& control, std::initializer_list<int32_t> running) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int32_t result = 0;
    do {
        result = control.GetNozzleCheckResult();
    } while (std::find(running.begin(), running.end(), result) != running.end() &&
             std::chrono::steady_clock::now() < deadline);
    return result;
}

// The engine-control object with the test's library state behind its command object.
class UsbCntrl : public engine_cntrl::CXbapiCntrl {
public:
    ~UsbCntrl() override { StopWorker(); }
    std::unique_ptr<CXbapiCommand> CreateCommand() override {
        return std::make_unique<test_support::BoundCommand<>>();
    }
};

class UsbRoadTest : public platform::test_support::TempMachineRootTest {
protected:
    UsbRoadTest() {
        bus_->AddPrinter(kOther, "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 9900;CLS:PRINTER;SN:ZZZ;");
        bus_->AddPrinter(kOurs, "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;SN:A1B2C3;");
    }

    const std::shared_ptr<FolderUsbBus> bus_ = std::make_shared<FolderUsbBus>(root_ / "usb-bus");
};

// The queue on a private print server whose USB back-end sends jobs to the test bus; the engine's pauses
// on a paced clock, its library state on the bus.
class UsbQueueTest : public UsbRoadTest {
protected:
    void SetUp() override {
        if (!platform::test_support::PrivateCupsd::Available())
            GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs it)";
        cupsd_.emplace(platform::test_support::PrivateCupsd::Extras{
            {{"usb", USB_BACKEND_PATH}}, {{"TRESSELON_USB_BUS", bus_->folder().string()}}});
        ASSERT_TRUE(cupsd_->running()) << cupsd_->ErrorLog();
        ASSERT_EQ(cupsd_->AddQueue(kQueue, kUri, cupsd_->WritePpd(test_support::kDriver)), 0)
            << cupsd_->ErrorLog();
    }

    std::optional<platform::test_support::PrivateCupsd> cupsd_;
    PacedClock clock_;
    platform::ScopedClock scoped_{clock_};
    Library library_{bus_};
    test_support::BoundLibrary bound_{library_};
};

TEST_F(UsbQueueTest, ANozzleCheckRunsToItsEndWhileTheChannelWatchesThePrinter) {
    UsbCntrl control;
    ASSERT_EQ(control.Initialize(test_support::kDriver, kQueue, 0, 1), 0);
    ASSERT_EQ(control.CheckPrinterModel(test_support::kDriver, kQueue), 0);
    EXPECT_EQ(bus_->Opens(kOurs), 0) << "the device id is read without opening the printer";
    ASSERT_EQ(control.OpenChannel(kQueue, "Tresselon", 0), 0);
    ASSERT_EQ(control.GetPrinterState(), 0);
    EXPECT_EQ(bus_->Opens(kOurs), 1) << "the channel holds the printer";

    // The check's job goes through the server; its back-end gets the printer once the channel lets go.
    ASSERT_EQ(control.StartNozzleCheck(1, 1, nullptr), 0);
    EXPECT_EQ(PollWhile(control, {0}), 1) << cupsd_->ErrorLog();
    const Bytes received = bus_->Received(kOurs);
    const devices::printer_sim::ParsedJob job =
        devices::printer_sim::ParseJob(received.data(), received.size());
    EXPECT_EQ(job.log.error, "");
    std::vector<std::string> commands;
    for (const devices::printer_sim::RemoteCommand& command : job.log.commands)
        commands.push_back(command.Describe());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "NC value=1"), commands.end()) << received.size();
    EXPECT_EQ(commands.front(), "JS name=");
    EXPECT_EQ(commands.back(), "JE");

    // The channel, the back-end, the channel again: the other printer was never opened.
    EXPECT_EQ(bus_->Opens(kOurs), 3);
    EXPECT_EQ(bus_->Opens(kOther), 0);
    EXPECT_EQ(control.GetPrinterState(), 0);
    control.CloseChannel();
    control.Terminate();
}

// The first generation's engine-control object with the test's library state behind its command object.
class UsbCntrlGQ01 : public engine_cntrl::CXbapiCntrlGQ01 {
public:
    int32_t State() { return Sync().GetState(); }
    ~UsbCntrlGQ01() override { StopWorker(); }
    std::unique_ptr<CXbapiCommand> CreateCommand() override {
        return std::make_unique<test_support::BoundCommand<CXbapiCommandGQ01>>();
    }
};

// The first generation's automatic check on a USB printer, whose port status shows it busy only while
// the server sends it a document: the paper document is followed to its end, and a paper problem at the
// sensor check ends the check with the cancel command on the control channel, after the sensor document;
// the operator's cancel then closes it.
TEST_F(UsbQueueTest, APaperProblemInTheFirstGenerationsCheckIsCancelledInsideThePrinter) {
    const Bytes sensorCheck = {0x44, 0x44, 0x05, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00};
    bus_->RunOutOfPaperAt(kOurs, sensorCheck);
    UsbCntrlGQ01 control;
    ASSERT_EQ(control.Initialize(test_support::kDriver, kQueue, 0, 0), 0);
    ASSERT_EQ(control.OpenChannel(kQueue, "Tresselon", 0), 0);
    ASSERT_EQ(control.StartNozzleCheck(0, 1, nullptr), 0);
    ASSERT_EQ(PollWhile(control, {0}), 3) << "the host asks to retry or cancel";
    // The check ends by itself, dropping the job inside the printer, before the operator cancels.
    const Bytes cancel = {0x72, 0x73, 0x01, 0x00, 0x01};
    const auto cancelled = [&] {
        const Bytes received = bus_->Received(kOurs);
        return received.size() > cancel.size() &&
               std::equal(cancel.begin(), cancel.end(), received.end() - cancel.size());
    };
    for (int i = 0; i < 2000 && !cancelled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(cancelled()) << "the cancel command comes last";
    int16_t accepted = 0;
    ASSERT_EQ(control.CancelNozzleCheck(&accepted), 0);
    EXPECT_EQ(PollWhile(control, {0, 3}), 1);
    EXPECT_EQ(control.State(), 18);

    const Bytes received = bus_->Received(kOurs);
    const Bytes paper = {0x50, 0x50, 0x03, 0x00, 0x00, 0x01, 0xFF};
    const auto paperAt = std::search(received.begin(), received.end(), paper.begin(), paper.end());
    const auto sensorAt =
        std::search(received.begin(), received.end(), sensorCheck.begin(), sensorCheck.end());
    EXPECT_LT(paperAt, sensorAt) << "the paper document, then the sensor check";
    EXPECT_TRUE(cancelled()) << "nothing after the cancel";
    EXPECT_EQ(bus_->Opens(kOther), 0);
    control.CloseChannel();
    control.Terminate();
}

// The first generation's cancel inside the printer travels on the control channel, which shares the
// printer's one opener with the local channel; while the spooler has the printer it cannot reach it.
TEST_F(UsbRoadTest, TheFirstGenerationsCancelReachesTheUsbPrinterOnTheControlChannel) {
    test_support::AddQueue(kQueue, kUri);
    bool spoolerJob = false;
    platform::TestClock clock;
    const platform::ScopedClock installed(clock);
    Library library(bus_, [&](const std::string& printer) { return printer == kQueue && spoolerJob; });
    test_support::BoundLibrary bound(library);
    test_support::BoundCommand<CXbapiCommandGQ01> command;
    ASSERT_EQ(command.Initialize(test_support::kDriver, kQueue, 0, 0), 0);
    ASSERT_EQ(command.OpenChannel(kQueue, "Tresselon", 0), 0);
    CStatusReply reply;
    ASSERT_EQ(command.GetStatusSized(&reply), 0);

    EXPECT_EQ(command.CancelInPrinter(kQueue), 0);
    EXPECT_EQ(bus_->Received(kOurs), (Bytes{0x72, 0x73, 0x01, 0x00, 0x01}));
    EXPECT_EQ(bus_->Opens(kOurs), 1);

    spoolerJob = true;
    clock.Advance(kJobQueryIntervalMs);  // the library's next look at the spooler
    EXPECT_EQ(command.CancelInPrinter(kQueue), 3) << "the printer cannot be reached";
    EXPECT_EQ(bus_->Received(kOurs).size(), 5u);
    EXPECT_EQ(bus_->Opens(kOther), 0);
    command.CloseChannel();
}

}  // namespace
}  // namespace xbapi32
