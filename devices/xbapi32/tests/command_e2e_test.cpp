// The engine's command object against the simulated printer, end to end: the bundled installation
// registered on a fresh machine root, the built communication library found through the registry in
// the program's system folder, and the printer-sim daemon answering over its channel socket and its
// SNMP agent. The printer's state is set through its control command, as a test bench would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/ber.h"
#include "default_printer_fixture.h"
#include "engine_core/status_reply.h"
#include "engine_core/xbapi_command.h"
#include "platform/spooler.h"
#include "register_printers.h"

namespace {

namespace spooler = platform::spooler;

constexpr const char* kDriver = "ORVEX Lumino 7100";
// register-printers names the queue after its driver and points it at the daemon's Unix socket.
constexpr const char* kLocalQueue = "ORVEX Lumino 7100";
constexpr const char* kNetworkQueue = "Lumino over the network";
constexpr const char* kInProcessQueue = "Lumino in-process";

class CommandE2eTest : public register_printers::test_support::DefaultPrinterTest {
protected:
    void SetUp() override {
        DefaultPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        // The daemon's TCP port seen as a network printer whose agent listens on its own port.
        ASSERT_EQ(spooler::AddPrinter({kNetworkQueue, kDriver, daemon_.TcpUri(), 0}), spooler::kSuccess);
        ASSERT_EQ(spooler::SetPrinterOptions(kNetworkQueue, {{register_printers::kSnmpPortOption,
                                                              std::to_string(daemon_.snmpPort())}}),
                  spooler::kSuccess);
        // A folder port inside the machine root: the simulated printer answers in-process.
        std::filesystem::create_directories(root_ / "out");
        ASSERT_EQ(spooler::AddPrinter({kInProcessQueue, kDriver, (root_ / "out").string(), 0}),
                  spooler::kSuccess);
    }

    // A command object with the library loaded and a channel open to the queue.
    static void Open(CXbapiCommand& command, const char* queue) {
        ASSERT_EQ(command.Initialize(kDriver, queue, 0, 1), 0);
        ASSERT_EQ(command.OpenChannel(queue, "maintenance", 0x1234), 0) << queue;
    }
};

TEST_F(CommandE2eTest, FindsTheInstalledLibraryReadsTheModelAndPrefersTheLocalChannel) {
    CXbapiCommand command;
    ASSERT_EQ(command.Initialize(kDriver, kLocalQueue, 0, 1), 0);
    char model[64] = {};
    EXPECT_EQ(command.GetDeviceID(kLocalQueue, model, sizeof model), 0);
    EXPECT_STREQ(model, "Lumino 7100");

    // The daemon's queue offers both channels (registration named the agent's port); the local one is
    // taken.
    spooler::Printer printer;
    spooler::PrinterOptions options;
    ASSERT_EQ(spooler::OpenPrinter(kLocalQueue, printer), spooler::kSuccess);
    ASSERT_EQ(spooler::GetPrinterOptions(printer, options), spooler::kSuccess);
    EXPECT_EQ(spooler::FindPrinterOption(options, register_printers::kSnmpPortOption),
              std::to_string(daemon_.snmpPort()));
    uint32_t type = 0;
    EXPECT_EQ(command.SelectChannelType(kLocalQueue, &type), 0);
    EXPECT_EQ(type, kLocalChannel);
    EXPECT_EQ(command.SelectChannelType(kNetworkQueue, &type), 0);
    EXPECT_EQ(type, kNetworkChannel);
    ASSERT_EQ(command.OpenChannel(kLocalQueue, "maintenance", 0), 0);
    EXPECT_EQ(command.ChannelType(), kLocalChannel);

    // Device ids the printer was told to give: another model, and the model before the maker.
    Control({"set", "device-id-model=Lumino 9900"});
    EXPECT_EQ(command.GetDeviceID(kLocalQueue, model, sizeof model), 0);
    EXPECT_STREQ(model, "Lumino 9900");
    Control({"set", "device-id-model=", "mdl-first=1"});
    EXPECT_EQ(command.GetDeviceID(kLocalQueue, model, sizeof model), 3);
}

TEST_F(CommandE2eTest, QueriesGiveBackTheStatesThePrinterWasGivenOnEveryRoute) {
    Control({"set", "sn=02", "ex=1C", "ac=12"});
    struct Case {
        const char* queue;
        uint32_t channel;
    };
    for (const Case c : {Case{kLocalQueue, kLocalChannel}, Case{kNetworkQueue, kNetworkChannel},
                         Case{kInProcessQueue, kLocalChannel}}) {
        SCOPED_TRACE(c.queue);
        CXbapiCommand command;
        Open(command, c.queue);
        EXPECT_EQ(command.ChannelType(), c.channel);
        int32_t sn = 0, ex = 0;
        int16_t ac = 0;
        EXPECT_EQ(command.QuerySnState(&sn), 0);
        EXPECT_EQ(sn, 3);
        EXPECT_EQ(command.QueryExState(&ex), 0);
        EXPECT_EQ(ex, 0x1C);
        EXPECT_EQ(command.QueryAcValue(&ac), 0);
        EXPECT_EQ(ac, 12);
    }

    // An SN pair outside 00-03 leaves the caller's state as it was.
    Control({"set", "sn=04"});
    CXbapiCommand command;
    Open(command, kLocalQueue);
    int32_t sn = 9;
    EXPECT_EQ(command.QuerySnState(&sn), 0);
    EXPECT_EQ(sn, 9);
}

TEST_F(CommandE2eTest, StatusBlockFollowsThePrinterItsReactionsAndItsFaults) {
    Control({"set", "serial=AB12345678", "black-ink=2"});
    CXbapiCommand command;
    Open(command, kLocalQueue);
    for (const bool sized : {false, true}) {
        CStatusReplyGQ02 reply;
        ASSERT_EQ(sized ? command.GetStatusSized(&reply) : command.GetStatus(&reply), 0) << sized;
        EXPECT_TRUE(reply.IsReady());
        char serial[16] = {};
        EXPECT_TRUE(reply.GetSerialText(serial, sizeof serial));
        EXPECT_STREQ(serial, "AB12345678");
        EXPECT_FALSE(reply.IsInkType1Present());  // record 39 names the other black ink
        char record40[8] = {};
        EXPECT_TRUE(reply.GetType40Data(record40, sizeof record40));
        EXPECT_EQ(record40[0] & 0x08, 0x08);
    }

    // What the printer shows in the status reads after a command over the channel.
    auto statuses = [&](int reads) {
        std::vector<int32_t> values;
        for (int i = 0; i < reads; ++i) {
            CStatusReply reply;
            EXPECT_EQ(command.GetStatus(&reply), 0);
            values.push_back(reply.GetStatusValue());
        }
        return values;
    };
    int32_t job = -1;
    ASSERT_EQ(command.PrintNozzleCheck(1, 0, &job, 0), 0);
    EXPECT_EQ(statuses(4), (std::vector<int32_t>{2, 4, 4, 4}));
    ASSERT_EQ(command.CleanHead(1, 1, 0, &job), 0);
    EXPECT_EQ(statuses(3), (std::vector<int32_t>{7, 7, 4}));

    // Paper out: the error state with its code, and a sequence that asks for a ready printer is refused.
    Control({"paper-out"});
    CStatusReply reply;
    ASSERT_EQ(command.GetStatus(&reply), 0);
    int32_t code = -1;
    EXPECT_FALSE(reply.GetErrorCode(&code));
    EXPECT_EQ(code, 6);
    EXPECT_EQ(command.PrintNozzleCheck(1, 0, &job, 0), 4);
    // A printer that answers nothing.
    Control({"clear-faults"});
    Control({"set", "no-answer=1"});
    EXPECT_EQ(command.GetStatus(&reply), 3);
}

TEST_F(CommandE2eTest, EeReadAndARawJobReachThePrinter) {
    Control({"set", "ee=00A0:5A"});
    CXbapiCommand command;
    Open(command, kLocalQueue);
    uint8_t ee[CXbapiCommand::kEeReadBytes] = {};
    ASSERT_EQ(command.ReadEeData(ee, 0, 0x00a0, 0x0100), 0);
    EXPECT_EQ(ee[0], 0x5A);
    // Memory nobody wrote shows a pattern of its address.
    for (uint32_t i = 0; i < 72; ++i) EXPECT_EQ(ee[1 + i], static_cast<uint8_t>((0x0100 + i) * 7 + 3)) << i;

    // The nozzle check as a raw job through the spooler, framed as a job.
    int32_t job = 0;
    ASSERT_EQ(command.PrintNozzleCheck(1, 1, &job, 0), 0);
    EXPECT_NE(job, 0);
    const std::string log = daemon_.WaitForJobLog(1);
    ASSERT_FALSE(log.empty());
    // ESC @ ESC @ REMOTE1 JS NC exit, REMOTE1 LD exit, ESC @ ESC @ REMOTE1 JE exit: 82 bytes, the frame
    // elements among them taken but not logged.
    EXPECT_NE(log.find("\nbytes=82\n"), std::string::npos) << log;
    EXPECT_EQ(LoggedCommands(log), (std::vector<std::string>{"JS name=", "NC value=1", "LD", "JE"}));
}

TEST_F(CommandE2eTest, PlainSnmpReadOfTheDeviceIdOnlyOnANetworkPrinter) {
    const std::optional<ber::Bytes> deviceIdObject = ber::EncodeDottedOid("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1");
    ASSERT_TRUE(deviceIdObject.has_value());
    CXbapiCommand command;
    ASSERT_EQ(command.Initialize(kDriver, kNetworkQueue, 0, 0), 0);
    uint8_t value[256] = {};
    const int32_t received = command.SnmpRequest(kNetworkQueue, value, sizeof value, deviceIdObject->data(),
                                                 deviceIdObject->size(), 0xA0, 2000);
    ASSERT_GT(received, 0);
    const std::string expected = "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value), expected.size()), expected);

    EXPECT_EQ(command.SnmpRequest(kInProcessQueue, value, sizeof value, deviceIdObject->data(),
                                  deviceIdObject->size(), 0xA0, 2000),
              -16);
}

}  // namespace
