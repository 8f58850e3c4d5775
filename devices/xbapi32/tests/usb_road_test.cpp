// The USB road end to end on a test bus whose printers allow one opener each, across processes: a
// nozzle check sent to a usb:// queue of a private print server, whose USB back-end (usb_backend.cpp)
// and the library's channel both need the printer, and the first generation's cancel on the control
// channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "devices/printer_sim/job.h"
#include "engine_core/xbapi_cntrl.h"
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

TEST_F(UsbRoadTest, ANozzleCheckOnAUsbQueueRunsToItsEndWhileTheChannelWatchesThePrinter) {
    if (!platform::test_support::PrivateCupsd::Available())
        GTEST_SKIP() << "cupsd is not installed (scripts/setup.sh installs it)";
    platform::test_support::PrivateCupsd cupsd(
        {{{"usb", USB_BACKEND_PATH}}, {{"TRESSELON_USB_BUS", bus_->folder().string()}}});
    ASSERT_TRUE(cupsd.running()) << cupsd.ErrorLog();
    ASSERT_EQ(cupsd.AddQueue(kQueue, kUri, cupsd.WritePpd(test_support::kDriver)), 0) << cupsd.ErrorLog();

    PacedClock clock;
    platform::ScopedClock scoped(clock);
    Library library(bus_);
    test_support::BoundLibrary bound(library);
    UsbCntrl control;
    ASSERT_EQ(control.Initialize(test_support::kDriver, kQueue, 0, 1), 0);
    ASSERT_EQ(control.CheckPrinterModel(test_support::kDriver, kQueue), 0);
    EXPECT_EQ(bus_->Opens(kOurs), 0) << "the device id is read without opening the printer";
    ASSERT_EQ(control.OpenChannel(kQueue, "Tresselon", 0), 0);
    ASSERT_EQ(control.GetPrinterState(), 0);
    EXPECT_EQ(bus_->Opens(kOurs), 1) << "the channel holds the printer";

    // The check's job goes through the server; its back-end gets the printer once the channel lets go.
    ASSERT_EQ(control.StartNozzleCheck(1, 1, nullptr), 0);
    int32_t result = 0;
    while ((result = control.GetNozzleCheckResult()) == 0) {
    }
    EXPECT_EQ(result, 1) << cupsd.ErrorLog();
    const Bytes received = bus_->Received(kOurs);
    const devices::printer_sim::ParsedJob job = devices::printer_sim::ParseJob(received.data(), received.size());
    EXPECT_EQ(job.log.error, "");
    std::vector<std::string> commands;
    for (const devices::printer_sim::RemoteCommand& command : job.log.commands) commands.push_back(command.Describe());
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

// The first generation's cancel inside the printer travels on the control channel, which shares the
// printer's one opener with the local channel; while the spooler has the printer it cannot reach it.
TEST_F(UsbRoadTest, TheFirstGenerationsCancelReachesTheUsbPrinterOnTheControlChannel) {
    test_support::AddQueue(kQueue, kUri);
    bool spoolerJob = false;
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
    EXPECT_EQ(command.CancelInPrinter(kQueue), 3) << "the printer cannot be reached";
    EXPECT_EQ(bus_->Received(kOurs).size(), 5u);
    EXPECT_EQ(bus_->Opens(kOther), 0);
    command.CloseChannel();
}

}  // namespace
}  // namespace xbapi32
