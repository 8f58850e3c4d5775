// The daemon's bidirectional side: several channels at once over channel.sock, the SNMP agent over
// loopback UDP, the control client changing the printer the daemon serves, and net-snmp's snmpget as
// an independent peer of the agent (skipped where it is not installed); several printers side by side,
// each daemon on its own state folder, and the sleeping network printer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "bidi_bytes.h"
#include "common/ber.h"
#include "devices/printer_sim/bidi.h"
#include "devices/printer_sim/control.h"
#include "devices/snmp.h"
#include "printer_sim_daemon.h"
#include "temp_folder.h"
#include "temp_machine_root.h"

namespace printer_sim_test {
namespace {

using namespace devices::printer_sim;
using platform::test_support::PrinterSimDaemon;

// The command goes through the shell, so callers quote values with spaces and redirect stderr
// themselves; only stdout is returned. When the pipe cannot be opened the status is left as it
// was, which is why callers start it at -1.
std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[256];
    while (fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    const int result = pclose(pipe);
    // pclose returns a wait status, from which the exit code has to be extracted before it can be
    // compared with 0 or 2.
    if (status != nullptr) *status = WEXITSTATUS(result);
    return output;
}

// One open channel: frames out, replies in.
class Channel {
public:
    // A failed connect is only recorded, so the test must check connected() before it sends a
    // request.
    explicit Channel(const std::filesystem::path& socketPath) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Channel() { close(fd_); }
    bool connected() const { return connected_; }

    // A frame is the operation byte, four length bytes and the payload. The claimed length is a
    // separate argument so that a test can announce more than it sends; Request passes the true
    // size.
    bool Send(uint8_t operation, const Bytes& payload, uint32_t claimedLength) {
        Bytes frame = {operation};
        Append(frame, Le32(static_cast<int32_t>(claimedLength)));
        Append(frame, payload);
        // With MSG_NOSIGNAL a connection the daemon has closed makes send fail, where SIGPIPE
        // would otherwise end the whole test program.
        return send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
    }
    // The result and reply of one request; result 1 when the connection ended.
    int32_t Request(uint8_t operation, const Bytes& payload, Bytes& reply) {
        if (!Send(operation, payload, static_cast<uint32_t>(payload.size()))) return 1;
        // The reply head is two 32-bit numbers, low byte first: the result in bytes 0 to 3, then
        // the length of the reply that follows. A head of 00 00 00 00 11 00 00 00 means success
        // and 17 more bytes.
        Bytes head(8);
        if (!Receive(head)) return 1;
        reply.resize(head[4] | (head[5] << 8) | (head[6] << 16) | (head[7] << 24));
        if (!Receive(reply)) return 1;
        return static_cast<int32_t>(head[0] | (head[1] << 8) | (head[2] << 16) | (head[3] << 24));
    }
    bool Ended() {
        uint8_t byte = 0;
        // recv returns 0 only when the peer has closed the stream in order. The call blocks until
        // then or until a byte arrives, so it is meant for a channel with no reply pending.
        return recv(fd_, &byte, 1, 0) == 0;
    }

private:
    bool Receive(Bytes& bytes) {
        size_t got = 0;
        // A stream may deliver a reply in several pieces, so reading goes on until the buffer is
        // full. An empty buffer succeeds at once, which is how a reply of length 0 is handled.
        while (got < bytes.size()) {
            const ssize_t n = recv(fd_, bytes.data() + got, bytes.size() - got, 0);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
    int fd_ = -1;
    bool connected_ = false;
};

// One GetRequest to the agent; the reply, or nullopt after `waitMs`.
std::optional<devices::snmp::Message> Get(int port, const Bytes& oid, int waitMs = 5000) {
    devices::snmp::Message request;
    // The agent stays silent for any other community, and the test would then see only a timeout.
    request.community = "vokine";
    request.requestId = 42;
    request.bindings = {{oid, devices::snmp::Value::Null()}};
    const Bytes datagram = devices::snmp::Encode(request);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd waiting{fd, POLLIN, 0};
    std::optional<devices::snmp::Message> reply;
    // UDP gives no sign of a lost reply, so the wait is bounded by poll; a plain recv would hang
    // on a reply the printer was told to lose.
    if (poll(&waiting, 1, waitMs) == 1) {
        uint8_t buffer[1024];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            EXPECT_LT(static_cast<size_t>(got), kMaxReplyDatagram);
            reply = devices::snmp::Decode({buffer, static_cast<size_t>(got)});
        }
    }
    close(fd);
    return reply;
}

const Bytes kDeviceIdOid = *ber::EncodeDottedOid("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1");

// A printer-sim daemon on a state folder of its own (--state), as each further printer runs.
class OtherPrinter {
public:
    OtherPrinter(std::filesystem::path state, const std::string& model) : state_(std::move(state)) {
        std::vector<std::string> args = {PRINTER_SIM_PATH, "--state", state_.string(), "--model", model};
        std::vector<char*> argv;
        // The pointers lead into the strings of args, so args must stay unchanged until the spawn
        // is done; the list also has to end with a null pointer.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, PRINTER_SIM_PATH, nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
        // Waits up to 2000 * 10 ms = 20 seconds for the tcp-port file, which is taken as the sign
        // that the daemon is up. The SNMP port is read only afterwards; if it is missing,
        // snmpPort_ stays 0 and running() is false.
        for (int i = 0; i < 2000 && pid_ > 0 && !std::filesystem::exists(state_ / "tcp-port"); ++i)
            usleep(10000);
        const std::string port = PrinterSimDaemon::Read(SnmpPortPath(state_));
        if (!port.empty()) snmpPort_ = std::stoi(port);
    }
    ~OtherPrinter() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        // Waiting for the process after the signal reaps it and ensures that the daemon has left
        // its state folder before the test goes on to remove it.
        waitpid(pid_, &status, 0);
    }
    bool running() const { return snmpPort_ > 0; }
    const std::filesystem::path& stateFolder() const { return state_; }
    int snmpPort() const { return snmpPort_; }

private:
    std::filesystem::path state_;
    pid_t pid_ = 0;
    int snmpPort_ = 0;
};

// All six sub-identifiers are below 128, so each is a single byte and can be appended to the arc
// as it stands.
const Bytes kStatusOid = Concat({kArc, {1, 2, 2, 1, 1, 1}});

// Returns the first byte of record 1, or -1 when there is no usable answer. Each call is a real
// status read for the printer, so it also advances running reactions and the count toward sleep.
int StatusValueOverSnmp(int port) {
    const std::optional<devices::snmp::Message> reply = Get(port, kStatusOid);
    if (!reply || reply->bindings.size() != 1) return -1;
    const std::map<int, Bytes> records = StatusRecords(reply->bindings[0].value.bytes);
    return records.count(1) != 0 ? records.at(1).at(0) : -1;
}

class BidiDaemonTest : public platform::test_support::TempMachineRootTest {
protected:
    std::string Control(const std::filesystem::path& state, const std::vector<std::string>& args) {
        std::string out;
        EXPECT_EQ(RunControl(state, args, out), 0) << out;
        return out;
    }
};

TEST_F(BidiDaemonTest, ServesSeveralChannelsAtOnceEachWithItsOwnAnswers) {
    PrinterSimDaemon daemon(PRINTER_SIM_PATH);
    ASSERT_TRUE(daemon.running());
    Channel first(daemon.ChannelSocket()), second(daemon.ChannelSocket());
    ASSERT_TRUE(first.connected() && second.connected());
    Bytes reply;
    // Both queries are written before either answer is read, and the answers are fetched in the
    // opposite order, so a buffer shared between the channels would show up as a swapped answer.
    ASSERT_EQ(first.Request(kOpWrite, kSnQuery, reply), 0);
    ASSERT_EQ(second.Request(kOpWrite, kAcQuery, reply), 0);
    ASSERT_EQ(second.Request(kOpRead, {}, reply), 0);
    EXPECT_EQ(Text(reply), "@BDC PS\r\nAC:01;\r\n");
    ASSERT_EQ(first.Request(kOpRead, {}, reply), 0);
    EXPECT_EQ(Text(reply), "@BDC PS\r\nSN:0100;\r\n");
    ASSERT_EQ(first.Request(kOpDeviceId, {}, reply), 0);
    EXPECT_EQ(Text(reply), "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;");
    ASSERT_EQ(second.Request(kOpStatus, {}, reply), 0);
    EXPECT_EQ(StatusRecords(reply).at(1), Bytes{4});
    EXPECT_EQ(second.Request('?', {}, reply), kBidiBadRequest);

    // A frame longer than the protocol allows ends that channel only.
    ASSERT_TRUE(first.Send(kOpWrite, {}, kMaxFramePayload + 1));
    EXPECT_TRUE(first.Ended());
    EXPECT_EQ(second.Request(kOpDeviceId, {}, reply), 0);
}

TEST_F(BidiDaemonTest, ControlClientChangesThePrinterTheAgentServes) {
    PrinterSimDaemon daemon(PRINTER_SIM_PATH);
    ASSERT_TRUE(daemon.running());
    std::optional<devices::snmp::Message> reply = Get(daemon.snmpPort(), kDeviceIdOid);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->requestId, 42);
    EXPECT_EQ(Text(reply->bindings.at(0).value.bytes), "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;");

    const std::string control = std::string(PRINTER_SIM_CONTROL_PATH) + " --state " + daemon.stateFolder().string();
    int status = -1;
    // The model is quoted because of its space. With lost=1 the next valid request is swallowed,
    // so the short wait below runs out, and the request after it already sees the new model.
    RunCommand(control + " set 'model=Lumino 9900' lost=1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(Get(daemon.snmpPort(), kDeviceIdOid, 300));  // lost
    reply = Get(daemon.snmpPort(), kDeviceIdOid);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Text(reply->bindings.at(0).value.bytes), "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 9900;CLS:PRINTER;");
    // Two ink levels are not a full set, so the client refuses the setting and exits with 2.
    RunCommand(control + " set ink=1,2 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
}

TEST_F(BidiDaemonTest, ControlWorksWithoutTheDaemon) {
    const platform::test_support::TempFolder state("printer_sim_state");
    // The daemon's own binary acts as the control client here, with no daemon running, so the
    // change has to reach the second command through the state folder alone.
    const std::string control = std::string(PRINTER_SIM_PATH) + " control --state " + state.path().string();
    int status = -1;
    RunCommand(control + " paper-out", &status);
    ASSERT_EQ(status, 0);
    const std::string shown = RunCommand(control + " show", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(shown.find("\nerror=6\n"), std::string::npos);
}

TEST_F(BidiDaemonTest, SnmpgetReadsTheDeviceIdAndAPlainValueFromTheAgent) {
    if (std::system("command -v snmpget >/dev/null 2>&1") != 0) GTEST_SKIP() << "snmpget is not installed";
    PrinterSimDaemon daemon(PRINTER_SIM_PATH);
    ASSERT_TRUE(daemon.running());
    // The client's own configuration and state stay in a fresh folder; no MIB files are read.
    const platform::test_support::TempFolder home("snmpget");
    const std::string environment = "SNMPCONFPATH=" + home.path().string() +
                                    " SNMP_PERSISTENT_DIR=" + home.path().string() +
                                    " MIBS= MIBDIRS=" + home.path().string();
    // The two requests run one after the other and print bare values, without retries, so a single
    // missing reply changes the output. The second asks for the wake-up object, whose answer is
    // the integer 0.
    const std::string output = RunCommand(
        environment + " snmpget -v1 -c vokine -r 0 -t 5 -Oqv 127.0.0.1:" + std::to_string(daemon.snmpPort()) +
        " 1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1 2>/dev/null; " + environment +
        " snmpget -v1 -c vokine -r 0 -t 5 -Oqv 127.0.0.1:" + std::to_string(daemon.snmpPort()) +
        " 1.3.6.1.4.1.4242.1.1.3.1.32.4.1.2.1 2>/dev/null");
    EXPECT_EQ(output, "\"MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;\"\n0\n");
}

TEST_F(BidiDaemonTest, TwoPrintersServedAtOnceKeepTheirOwnState) {
    PrinterSimDaemon first(PRINTER_SIM_PATH);
    // The second folder lies beside that of the first daemon, so first has to be created before
    // it.
    OtherPrinter second(first.stateFolder().parent_path() / "printer-sim-lumino-4000", "Lumino 4000");
    ASSERT_TRUE(first.running() && second.running());
    EXPECT_NE(first.snmpPort(), second.snmpPort());
    Channel one(first.ChannelSocket()), two(ChannelSocketPath(second.stateFolder()));
    ASSERT_TRUE(one.connected() && two.connected());
    Bytes reply;
    ASSERT_EQ(two.Request(kOpDeviceId, {}, reply), 0);
    EXPECT_EQ(Text(reply), "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 4000;CLS:PRINTER;");
    ASSERT_EQ(one.Request(kOpDeviceId, {}, reply), 0);
    EXPECT_EQ(Text(reply), "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;");

    // A cleaning on the second printer's channel, a paper problem on the first by its control client.
    ASSERT_EQ(two.Request(kOpWrite, Concat({kExitRemote, CleaningPacket(0)}), reply), 0);
    Control(first.stateFolder(), {"paper-out"});
    ASSERT_EQ(two.Request(kOpStatus, {}, reply), 0);
    EXPECT_EQ(StatusRecords(reply).at(1), Bytes{7});
    // The first printer reports 0, its error state, while the second still reports 7 for the
    // cleaning. Mixed-up state folders would give the same value twice or the two exchanged.
    EXPECT_EQ(StatusValueOverSnmp(first.snmpPort()), 0);
    EXPECT_EQ(StatusValueOverSnmp(second.snmpPort()), 7);
    EXPECT_NE(Control(second.stateFolder(), {"log"}).find("channel packet 7C"), std::string::npos);
    // Neither the paper fault nor the device id and status reads are commands, so the first
    // printer's log stays empty.
    EXPECT_EQ(Control(first.stateFolder(), {"log"}), "");
}

TEST_F(BidiDaemonTest, SleepingNetworkPrinterTakesAlAndItsCleaningAndWakesOnTheWakeUpRequest) {
    OtherPrinter printer(platform::MachineRoot() / "devices" / "printer-sim-lumino-9500", "Lumino 9500");
    ASSERT_TRUE(printer.running());
    // With sleep-after=2 two status reads still answer 4 and the third finds the printer asleep,
    // answering 19.
    Control(printer.stateFolder(), {"set", "sleep-after=2"});
    const int port = printer.snmpPort();
    EXPECT_EQ(StatusValueOverSnmp(port), 4);
    EXPECT_EQ(StatusValueOverSnmp(port), 4);
    EXPECT_EQ(StatusValueOverSnmp(port), 19);
    EXPECT_EQ(StatusValueOverSnmp(port), 19);

    // AL without job framing, 32 bytes.
    const Bytes al = Concat({kInit, kInit, kEnterRemote, {'A', 'L', 3, 0, 0, 3, 0}, kExitRemote, kInit, kInit});
    ASSERT_EQ(al.size(), 32u);
    // The sleeping printer still takes a wrapped command. The 32 bytes travel in the object
    // identifier behind the head 35, 08, 0, 32.
    std::optional<devices::snmp::Message> reply = Get(port, WrappedOid(al));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->errorStatus, devices::snmp::kNoError);

    // The wake-up GetRequest: the enterprise arc and 1.1.3.1.32.4.1.2.1, 16 bytes.
    const Bytes wakeUp = Concat({kArc, {1, 1, 3, 1, 32, 4, 1, 2, 1}});
    ASSERT_EQ(wakeUp.size(), 16u);
    reply = Get(port, wakeUp);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bindings.at(0).value, devices::snmp::Value::Integer(0));
    EXPECT_EQ(StatusValueOverSnmp(port), 4);

    // The length 0A 00 counts the ten bytes after it: two for the word, three for the code and
    // five of data. The log line checked below shows the same split.
    const Bytes cleaning = {0x1B, 0x7D, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x40, 0xBF, 0x20, 2, 2, 2, 2, 2};
    ASSERT_TRUE(Get(port, WrappedOid(cleaning)));
    EXPECT_EQ(StatusValueOverSnmp(port), 7);
    const std::string log = Control(printer.stateFolder(), {"log"});
    EXPECT_NE(log.find("snmp AL 00 03 00\nsnmp exit\n"), std::string::npos) << log;
    // The two log lines must follow each other directly: the status read made between the wake-up
    // and the cleaning leaves no line.
    EXPECT_NE(log.find("snmp wake-up\nsnmp packet 7D class=01 word=0000 code=40 BF 20 data=02 02 02 02 02\n"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace printer_sim_test
