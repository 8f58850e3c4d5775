// The codec against an independent peer: the command-line snmpget sends a GetRequest to a socket that
// this test answers through the codec, and prints what it understood of the reply. Skipped where the
// client is not installed.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "common/ber.h"
#include "devices/snmp.h"
#include "temp_folder.h"

namespace {

using namespace devices::snmp;

constexpr const char* kDeviceIdOid = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";
constexpr const char* kPlainOid = "1.3.6.1.4.1.4242.1.1.3.1.32.4.1.2.1";
constexpr const char* kDeviceId = "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Model 1;CLS:PRINTER;";

// The shell's `command -v` exits with 0 only when it finds the name; its output is discarded to
// keep the test log quiet.
bool ClientInstalled() {
    return std::system("command -v snmpget >/dev/null 2>&1") == 0;
}

// A UDP socket on the loopback address with a port chosen by the system. If a step of the setup
// fails, port() stays 0, and the test checks that before using it.
class UdpSocket {
public:
    UdpSocket() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // sin_port is still 0 from the initialization above, which asks the system for a free
        // port; getsockname then tells which one it gave. As the socket is bound here, a request
        // that arrives before ServeOne runs waits in its queue.
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~UdpSocket() {
        if (fd_ >= 0) close(fd_);
    }
    uint16_t port() const { return port_; }

    // Waits up to ten seconds for one request and answers it with what `answer` makes of it.
    template <typename Answer>
    std::optional<Message> ServeOne(Answer answer) {
        pollfd waiting{fd_, POLLIN, 0};
        if (poll(&waiting, 1, 10000) != 1) return std::nullopt;
        // A datagram longer than this is cut by recvfrom, and Decode then refuses it because its
        // outer length no longer fits.
        uint8_t buffer[1500];
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        const ssize_t count =
            recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &peerSize);
        if (count <= 0) return std::nullopt;
        std::optional<Message> request = Decode({buffer, static_cast<size_t>(count)});
        if (!request) return std::nullopt;
        const Bytes reply = Encode(answer(*request));
        sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&peer), peerSize);
        // Returned so that the test can check what the client asked; nullopt means that nothing
        // arrived in time or that it did not decode.
        return request;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Collects the command's standard output until it closes, so the call blocks until then. A line
// longer than the chunk arrives in pieces and is joined again. The result is empty if the command
// could not be started.
std::string RunCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[256];
    while (fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    pclose(pipe);
    return output;
}

TEST(SnmpgetPeer, ReadsTheDeviceIdAndAPlainValueThroughTheCodec) {
    if (!ClientInstalled()) GTEST_SKIP() << "snmpget is not installed";
    UdpSocket socket;
    ASSERT_NE(socket.port(), 0);

    const Bytes deviceIdOid = *ber::EncodeDottedOid(kDeviceIdOid);
    const Bytes plainOid = *ber::EncodeDottedOid(kPlainOid);
    // Written by the agent thread and read only after join, so it needs no lock.
    std::optional<Message> request;
    // The agent needs its own thread because RunCommand blocks until the client has its reply or
    // gives up.
    std::thread agent([&] {
        request = socket.ServeOne([&](const Message& received) {
            // Copying the request carries over the community and the request id, by which the
            // client matches a reply to its question.
            Message response = received;
            response.pdu = PduType::kGetResponse;
            response.bindings = {{deviceIdOid, Value::OctetString(kDeviceId)},
                                 {plainOid, Value::Integer(-129)}};
            return response;
        });
    });
    // The client's own configuration and state stay in a fresh folder; no MIB files are read.
    const platform::test_support::TempFolder home("snmpget");
    const std::string environment = "SNMPCONFPATH=" + home.path().string() +
                                    " SNMP_PERSISTENT_DIR=" + home.path().string() +
                                    " MIBS= MIBDIRS=" + home.path().string();
    // One try (-r 0) suits an agent that answers once, and the five-second timeout is shorter than
    // the agent's wait. -Oqv prints bare values, one to a line.
    const std::string output = RunCommand(
        environment + " snmpget -v1 -c vokine -r 0 -t 5 -Oqv 127.0.0.1:" + std::to_string(socket.port()) +
        " " + kDeviceIdOid + " " + kPlainOid + " 2>/dev/null");
    // Joined before the first ASSERT below, since leaving the test with a joinable thread would
    // end the program. The agent's own timeout keeps this from hanging if no request arrives.
    agent.join();

    ASSERT_TRUE(request);
    EXPECT_EQ(request->community, "vokine");
    EXPECT_EQ(request->pdu, PduType::kGetRequest);
    ASSERT_EQ(request->bindings.size(), 2u);
    EXPECT_EQ(request->bindings[0], (VarBind{deviceIdOid, Value::Null()}));
    EXPECT_EQ(request->bindings[1], (VarBind{plainOid, Value::Null()}));
    // The client puts the string in quotes and prints the integer bare. -129 takes two content
    // bytes, so its sign extension is checked by the peer as well.
    EXPECT_EQ(output, std::string("\"") + kDeviceId + "\"\n-129\n");
}

}  // namespace
