// The built library through the engine's table: channel lists per kind of queue, the local channel
// against a channel-socket server, the network channel against an SNMP responder, receive time
// limits and handles.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

#include "bidi_transport.h"
#include "common/snmp_settings.h"
#include "network_transport.h"
#include "result.h"
#include "route.h"
#include "xbapi_fixture.h"

namespace xbapi32 {
namespace {

using namespace test_support;
namespace bidi = devices::printer_sim;
namespace snmp = devices::snmp;

// Holds zero bytes, so tests compare it by length and never as text. The channel-socket printer
// and the SNMP agent both give it, which holds the local and the network route to the same eleven
// bytes.
const Bytes kStatusAnswer = {'S', 'T', '\r', '\n', 0x01, 0x03, 0x00, 0x04, 0x00, 0x0D, 0x0A};

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A printer that answers "@BDC PS" with the command's first two bytes to every write, on that
// connection only.
int32_t SimplePrinter(FakeChannelServer::Connection& connection, uint8_t op, const Bytes& payload, Bytes& reply) {
    // A handler returns 0 with `reply` filled in, or a channel-socket error code. It keeps no
    // state of its own: what a write leaves for a later read lives in `connection.pending`, so two
    // connections cannot see each other's answers.
    switch (op) {
        case bidi::kOpDeviceId:
            reply = Text(kDeviceId);
            return 0;
        case bidi::kOpStatus:
            reply = kStatusAnswer;
            return 0;
        case bidi::kOpWrite: {
            // The payload must have at least two bytes, since the copy takes them without a check.
            // A write starting 'S', 'N' queues "@BDC PS\r\nSN:01", 14 bytes, the count the receive
            // tests rely on.
            const Bytes answer = Text("@BDC PS\r\n" + std::string(payload.begin(), payload.begin() + 2) + ":01");
            connection.pending.insert(connection.pending.end(), answer.begin(), answer.end());
            return 0;
        }
        case bidi::kOpRead:
            // Hands over all that is queued and leaves the queue with what `reply` held. A read
            // with nothing queued still succeeds, with an empty reply, which the library passes on
            // as "nothing yet".
            reply.swap(connection.pending);
            return 0;
    }
    return bidi::kBidiBadRequest;
}

using ChannelListTest = LoadedLibraryTest;

// Each queue differs only in its port, and the channel list is expected to follow from that. No
// server runs here, so the list for the Unix socket must come without connecting to it.
TEST_F(ChannelListTest, EachKindOfQueueOffersItsChannels) {
    const std::filesystem::path state = root_ / "devices" / "printer-sim";
    std::filesystem::create_directories(state);
    std::filesystem::create_directories(root_ / "out");
    const std::string unixPort = "unix:" + (state / "printer.sock").string();
    struct Case {
        const char* name;
        std::string port;
        std::vector<uint32_t> types;
    };
    // An empty list means that the queue exists but offers no channel: a path outside the machine
    // root, a network URI without a host, or an unknown scheme. An unknown queue is different and
    // gives an error below.
    const Case cases[] = {
        {"daemon", unixPort, {kLocalChannel, kControlChannel}},
        {"in-process", (root_ / "out").string(), {kLocalChannel, kControlChannel}},
        {"outside the root", "/nonexistent/printer.prn", {}},
        {"usb", "usb://ORVEX/Lumino%207100?serial=A1B2C3", {kLocalChannel, kControlChannel}},
        {"socket", "socket://127.0.0.1:9100", {kNetworkChannel}},
        {"ipp", "ipp://printer.example/ipp/print", {kNetworkChannel}},
        {"no host", "socket://:9100", {}},
        {"other scheme", "parallel:/dev/lp0", {}},
    };
    for (const Case& c : cases) {
        AddQueue(c.name, c.port);
        std::vector<uint32_t> types;
        for (const XbapiChannelEntry& entry : Channels(c.name)) {
            EXPECT_EQ(entry.flags, kUsableChannelFlags);
            types.push_back(entry.type);
        }
        EXPECT_EQ(types, c.types) << c.name;
    }
    // A running daemon that has told its agent's port offers the network channel too, the local one first.
    std::ofstream(bidi::SnmpPortPath(state)) << "16161\n";
    // The same queue as in the first case, which had two channels; only the port file is new. The
    // list is therefore worked out again on each call and not kept from the first.
    const std::vector<XbapiChannelEntry> all = Channels("daemon");
    // Must stop the test on a mismatch, because the lines below index up to entry 2.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].type, kLocalChannel);
    EXPECT_EQ(all[2].type, kNetworkChannel);

    uint32_t size = 0;
    EXPECT_EQ(lib_.GetAvailableChannel("no such queue", nullptr, &size), -7);
    XbapiChannelEntry one[1];
    // The size goes in as the room in bytes and comes back as the bytes needed, not as a count of
    // entries. With room for one entry the call fails with -4 and asks for three.
    size = sizeof one;
    EXPECT_EQ(lib_.GetAvailableChannel("daemon", one, &size), -4) << "three entries do not fit one";
    EXPECT_EQ(size, 3 * sizeof(XbapiChannelEntry));
    EXPECT_LT(lib_.OpenChannel("socket", kLocalChannel), 0) << "a channel the queue does not offer";

    // A class of printers CUPS picks from per job has no one printer to talk to.
    AddQueue("class", "implicitclass://Lumino_7100/");
    EXPECT_EQ(lib_.GetAvailableChannel("class", nullptr, &size), -8);
    // The refusal is the same -8 from both calls, so a caller learns the reason whether it lists
    // the channels first or opens one directly.
    EXPECT_EQ(lib_.OpenChannel("class", kNetworkChannel), -8);
}

// Calls RouteForPort directly, without the library or a queue, so host and port parsing can be
// checked without a network.
TEST(RouteTest, NetworkHostsAndSnmpPorts) {
    struct Case {
        std::string port, option, host;
        uint16_t snmpPort;
    };
    // The SNMP port comes from the option and never from the URI: 9100 and 631 have no effect on
    // it. An option of 70000 does not fit 16 bits (at most 65535), so the default 161 stands. The
    // host loses its user part, as in "user@printhost", and the brackets of an IPv6 address.
    const Case cases[] = {
        {"socket://10.0.0.5:9100", "", "10.0.0.5", 161},
        {"socket://10.0.0.5:9100", "1161", "10.0.0.5", 1161},
        {"socket://10.0.0.5", "70000", "10.0.0.5", 161},
        {"lpd://user@printhost/queue", "", "printhost", 161},
        {"ipps://[fe80::1]:631/ipp", "", "fe80::1", 161},
    };
    for (const Case& c : cases) {
        const Route route = RouteForPort(c.port, c.option, "/root", "/root/sim");
        EXPECT_TRUE(route.network) << c.port;
        EXPECT_EQ(route.local, LocalKind::kNone);
        EXPECT_EQ(route.host, c.host) << c.port;
        EXPECT_EQ(route.snmpPort, c.snmpPort) << c.port << " " << c.option;
    }
    // The path begins with the root's name but climbs out of it to /etc/out, so comparing prefixes
    // alone would wrongly accept it.
    EXPECT_EQ(RouteForPort("/root/../etc/out", "", "/root", "/root/sim").local, LocalKind::kNone);
    // For a path inside the root the state folder is the one passed in, not a folder derived from
    // the path.
    EXPECT_EQ(RouteForPort("/root/spool/out", "", "/root", "/root/sim").stateFolder, "/root/sim");
}

TEST(RouteTest, QueuesCupsFindsOnTheNetwork) {
    // Takes the place of a service lookup, with three outcomes: an address with a host, an answer
    // that is again a dnssd URI, and an empty string for a service that is not found.
    const auto resolve = [](std::string_view uri) -> std::string {
        if (uri == "dnssd://Lumino%207100._ipp._tcp.local/?uuid=4509a320")
            return "ipp://lumino.local:631/ipp/print";
        if (uri == "dnssd://Loop._ipp._tcp.local/") return "dnssd://Loop._ipp._tcp.local/";
        return {};
    };
    struct Case {
        std::string port, option;
        bool network;
        std::string host;
        uint16_t snmpPort;
        int32_t refusal;
    };
    // A resolved name is routed by the URI it resolves to, and the port option still applies. A
    // name that is not found and one that resolves to itself both end in -3; the latter must not
    // be looked up for ever. The printer class is refused with -8.
    const Case cases[] = {
        {"dnssd://Lumino%207100._ipp._tcp.local/?uuid=4509a320", "", true, "lumino.local", 161, 0},
        {"dnssd://Lumino%207100._ipp._tcp.local/?uuid=4509a320", "1161", true, "lumino.local", 1161, 0},
        {"dnssd://Gone._ipp._tcp.local/", "", false, "", 161, -3},
        {"dnssd://Loop._ipp._tcp.local/", "", false, "", 161, -3},
        {"implicitclass://Lumino_7100/", "", false, "", 161, -8},
    };
    for (const Case& c : cases) {
        const Route route = RouteForPort(c.port, c.option, "/root", "/root/sim", resolve);
        EXPECT_EQ(route.network, c.network) << c.port;
        EXPECT_EQ(route.local, LocalKind::kNone);
        EXPECT_EQ(route.host, c.host) << c.port;
        EXPECT_EQ(route.snmpPort, c.snmpPort) << c.port;
        EXPECT_EQ(route.refusal, c.refusal) << c.port;
    }
}

// Adds the queue but starts no server. Each test starts its own with the handler it needs, or
// leaves it out to see what a missing daemon does.
class LocalChannelTest : public LoadedLibraryTest {
protected:
    void SetUp() override {
        // The base must be set up before a queue is added.
        LoadedLibraryTest::SetUp();
        AddQueue("sim", "unix:" + (state_ / "printer.sock").string());
    }
    // Initialised when the fixture is constructed, before SetUp runs, so `root_` must already have
    // its value in the base class's constructor.
    const std::filesystem::path state_ = root_ / "devices" / "printer-sim";
};

TEST_F(LocalChannelTest, DeviceIdStatusAndTwoChannelsAtOnce) {
    FakeChannelServer server(state_, SimplePrinter);

    char id[512] = {};
    uint32_t size = sizeof id;
    ASSERT_EQ(lib_.GetDeviceID("sim", id, &size), 0);
    // On success the size is the length of the text without its terminating zero. On the failure
    // below it is the room needed, which includes that zero, hence the + 1.
    EXPECT_EQ(std::string(id, size), kDeviceId);
    char small[8];
    size = sizeof small;
    EXPECT_EQ(lib_.GetDeviceID("sim", small, &size), -4);
    EXPECT_EQ(size, std::string_view(kDeviceId).size() + 1);

    const int32_t first = lib_.OpenChannel("sim", kLocalChannel);
    const int32_t second = lib_.OpenChannel("sim", kLocalChannel);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);

    // Status: the size first, then the same answer read whole.
    size = 0;
    // A null buffer with size 0 asks for the size: the call fails with -4 but sets it.
    ASSERT_EQ(lib_.GetStatus(first, nullptr, &size), -4);
    ASSERT_EQ(size, kStatusAnswer.size());
    Bytes status(size + 1);
    // The buffer has a spare byte, but the library is told the exact size, so an answer that just
    // fits must be accepted. Unlike the device id, the status needs no room for a terminating
    // zero.
    ASSERT_EQ(lib_.GetStatus(first, status.data(), &size), static_cast<int32_t>(kStatusAnswer.size()));
    EXPECT_EQ(Bytes(status.begin(), status.begin() + size), kStatusAnswer);

    // Each channel gets its own answers; a small buffer takes the rest on the next receive.
    const uint8_t sn[] = {'S', 'N', 0x02, 0x00, 0x01, 0x01};
    const uint8_t ex[] = {'E', 'X', 0x02, 0x00, 0x01, 0x00};
    ASSERT_EQ(lib_.Send(first, sn, sizeof sn), static_cast<int32_t>(sizeof sn));
    // Both commands are sent before either answer is read, so that answers mixed up between the
    // channels would show.
    ASSERT_EQ(lib_.Send(second, ex, sizeof ex), static_cast<int32_t>(sizeof ex));
    uint8_t part[10];
    uint32_t room = sizeof part;
    // The answer has 14 bytes: this call takes the first 10, up to the "S", and the next gets the
    // "N:01" that is left.
    ASSERT_EQ(lib_.Receive(first, part, &room, 1000), 10);
    EXPECT_EQ(room, 10u) << "the caller's size is left for the next call of its loop";
    uint8_t rest[64];
    room = sizeof rest;
    ASSERT_EQ(lib_.Receive(first, rest, &room, 1000), 4);
    EXPECT_EQ(std::string(part, part + 10) + std::string(rest, rest + 4), "@BDC PS\r\nSN:01");
    room = sizeof rest;
    ASSERT_EQ(lib_.Receive(second, rest, &room, 1000), 14);
    EXPECT_EQ(std::string(rest, rest + 14), "@BDC PS\r\nEX:01");

    // A closed handle is refused; the other channel goes on.
    EXPECT_EQ(lib_.CloseChannel(first), 0);
    // Closing twice gives the same -6 as any use of a handle that is not open.
    EXPECT_EQ(lib_.CloseChannel(first), -6);
    EXPECT_EQ(lib_.Send(first, sn, sizeof sn), -6);
    EXPECT_EQ(lib_.Send(second, sn, sizeof sn), static_cast<int32_t>(sizeof sn));
    EXPECT_EQ(lib_.CloseChannel(second), 0);
}

// The limit runs over a whole loop of calls, not over each one: calls return 0 until 100 ms have
// passed, then one returns -9. The size is not set again inside the loop because a 0 leaves it as
// it was.
TEST_F(LocalChannelTest, ReceiveEndsAtItsTimeLimitOrWhenCancelled) {
    FakeChannelServer server(state_, SimplePrinter);
    const int32_t channel = lib_.OpenChannel("sim", kLocalChannel);
    ASSERT_GT(channel, 0);
    uint8_t buffer[64];
    uint32_t size = sizeof buffer;
    int zeros = 0;
    int32_t result = 0;
    while ((result = lib_.Receive(channel, buffer, &size, 100)) == 0) ++zeros;
    EXPECT_EQ(result, -9);
    EXPECT_GT(zeros, 0) << "nothing yet is 0, so the engine's loop calls again";
    EXPECT_EQ(MapLibraryError(result), 5);

    // A new loop has its own limit; a cancel ends it at its next call.
    EXPECT_EQ(lib_.Receive(channel, buffer, &size, 60000), 0);
    EXPECT_EQ(lib_.ReceiveCancel(channel), 0);
    // The cancel is reported by the next call as -30, long before the 60 seconds are over, and
    // differs from the -9 of a time limit.
    EXPECT_EQ(lib_.Receive(channel, buffer, &size, 60000), -30);
    EXPECT_EQ(lib_.ReceiveCancel(channel + 100), -6);
}

// The first half runs with no server at all, the second with one that accepts connections but
// reports no answer from the printer. Both must reach the engine as 3.
TEST_F(LocalChannelTest, PrinterFailuresAndAMissingDaemon) {
    uint8_t buffer[16];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(MapLibraryError(lib_.OpenChannel("sim", kLocalChannel)), 3) << "no daemon: no answer";
    EXPECT_EQ(MapLibraryError(lib_.GetDeviceID("sim", reinterpret_cast<char*>(buffer), &size)), 3);

    FakeChannelServer server(state_, [](auto&, uint8_t, const Bytes&, Bytes&) { return bidi::kBidiNoAnswer; });
    const int32_t channel = lib_.OpenChannel("sim", kLocalChannel);
    // Opening succeeds although every request to this printer fails, so the failure shows only in
    // the calls that follow.
    ASSERT_GT(channel, 0);
    EXPECT_EQ(MapLibraryError(lib_.GetStatus(channel, buffer, &size)), 3);
    EXPECT_EQ(MapLibraryError(lib_.Receive(channel, buffer, &size, 1000)), 3);
}

// A printer that answers a request too late loses that request only: the late reply is not read as the
// next one's, and the next request goes over a new connection, so that the engine's retry reads the
// printer again instead of failing on a link given up.
TEST_F(LocalChannelTest, ARequestAnsweredTooLateCostsThatRequestOnly) {
    // The server's handler uses these while the test's own thread runs, so they are atomic. They
    // are declared before the server so that they outlive it, as the handler holds references to
    // them.
    std::atomic<bool> released{false};
    std::atomic<int> statusReads{0};
    FakeChannelServer server(state_, [&](auto& connection, uint8_t op, const Bytes& payload, Bytes& reply) {
        // The count goes up only for status requests, because the operation is tested first. Only
        // the first of them finds 0 and is held back; later ones are answered at once.
        if (op == bidi::kOpStatus && statusReads++ == 0) {
            while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            reply = Text("late");
            return 0;
        }
        return SimplePrinter(connection, op, payload, reply);
    });
    // Shortens the wait to 100 ms before the link is made, so that the held request times out
    // quickly.
    SetReplyWaitForTesting(100);
    int32_t connected = 0;
    const std::unique_ptr<FrameLink> link = ConnectChannelSocket(state_, connected);
    ASSERT_EQ(connected, kOk);
    Bytes reply;
    EXPECT_EQ(link->Request(bidi::kOpStatus, {}, reply), kNoAnswer);
    // Set only after the first request has given up, so the "late" reply comes when nobody waits
    // for it. If the link were reused, the second request could read it in place of the status.
    released = true;
    EXPECT_EQ(link->Request(bidi::kOpStatus, {}, reply), 0);
    EXPECT_EQ(reply, kStatusAnswer);
    // One connection for the request that timed out and one for the request after it.
    EXPECT_EQ(server.connections(), 2);
    // The wait is not tied to the link, so without this the short one would stay in force for
    // later tests in the same process.
    SetReplyWaitForTesting(0);
}

// One release undoes the fixture's one initialisation, so the library is then unusable and refuses
// calls with -10 until it is initialised again.
TEST_F(LocalChannelTest, ReleaseClosesEveryChannel) {
    FakeChannelServer server(state_, SimplePrinter);
    const int32_t channel = lib_.OpenChannel("sim", kLocalChannel);
    ASSERT_GT(channel, 0);
    ASSERT_EQ(lib_.ReleaseLibrary(), 0);
    EXPECT_EQ(lib_.ReleaseLibrary(), -10) << "released more often than initialised";
    EXPECT_EQ(lib_.OpenChannel("sim", kLocalChannel), -10);
    ASSERT_EQ(lib_.Initialize(), 0);
    const uint8_t byte = 0;
    // After the new initialisation the library works, so the old handle gets -6 for a closed
    // channel and not -10. Since numbering goes on from where it was, a stale handle cannot reach
    // a channel opened later.
    EXPECT_EQ(lib_.Send(channel, &byte, 1), -6);
    EXPECT_GT(lib_.OpenChannel("sim", kLocalChannel), channel) << "handles are not given twice";
}

class NetworkChannelTest : public LoadedLibraryTest {
protected:
    // Device id, status and "@BDC" answers to wrapped commands, as a network printer's agent gives them.
    static bool Agent(const Bytes& oid, snmp::Value& value) {
        if (oid == DeviceIdObjectId()) {
            value = snmp::Value::OctetString(kDeviceId);
        } else if (oid == StatusObjectId(snmp_settings::Defaults().enterpriseArc)) {
            value = snmp::Value{snmp::ValueType::kOctetString, 0, kStatusAnswer};
        } else {
            // Every other object gets this answer, so the test's command needs only an object id
            // that is neither of the two above.
            value = snmp::Value::OctetString("@BDC PS\r\nSN:01");
        }
        // True sends the value back; a handler that returns false leaves the request without a
        // reply.
        return true;
    }
};

TEST_F(NetworkChannelTest, DatagramsTravelWholeToTheSnmpPort) {
    SnmpResponder agent(Agent);
    // The responder picks its own port, so the queue must name it in the option; otherwise
    // requests would go to 161.
    AddQueue("net", "socket://127.0.0.1:9100", {{"snmp-port", std::to_string(agent.port())}});
    const std::vector<XbapiChannelEntry> channels = Channels("net");
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].type, kNetworkChannel);

    char id[512] = {};
    uint32_t size = sizeof id;
    ASSERT_EQ(lib_.GetDeviceID("net", id, &size), 0);
    EXPECT_EQ(std::string(id, size), kDeviceId);

    const int32_t channel = lib_.OpenChannel("net", kNetworkChannel);
    ASSERT_GT(channel, 0);
    uint8_t status[256];
    size = sizeof status;
    ASSERT_EQ(lib_.GetStatus(channel, status, &size), static_cast<int32_t>(kStatusAnswer.size()));
    EXPECT_EQ(Bytes(status, status + size), kStatusAnswer);

    snmp::Message request;
    request.community = "vokine";
    request.requestId = 1;
    request.bindings.push_back({{0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1, 0x12, 0x01, 0x02, 0x53, 0x4E}, snmp::Value::Null()});
    // Encoded once and kept, so the bytes the agent received can be compared with exactly those
    // sent.
    const Bytes datagram = snmp::Encode(request);
    ASSERT_EQ(lib_.Send(channel, datagram.data(), static_cast<uint32_t>(datagram.size())),
              static_cast<int32_t>(datagram.size()));

    // Too small a buffer learns the datagram's size and leaves it to be taken whole.
    uint8_t tiny[4];
    uint32_t room = sizeof tiny;
    int32_t result = 0;
    // A 0 leaves `room` at 4, so the loop can go on with it. The -4 that ends the loop replaces it
    // with the datagram's size.
    while ((result = lib_.Receive(channel, tiny, &room, 5000)) == 0) {
    }
    ASSERT_EQ(result, -4);
    // Saved because `room` is set to the larger buffer's size before the next call.
    const uint32_t needed = room;
    Bytes reply(1024);
    room = static_cast<uint32_t>(reply.size());
    ASSERT_EQ(lib_.Receive(channel, reply.data(), &room, 5000), static_cast<int32_t>(needed));
    // Cuts off the unused part of the 1024 bytes, so that only the datagram is decoded.
    reply.resize(needed);
    const std::optional<snmp::Message> response = snmp::Decode(reply);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->bindings[0].value, snmp::Value::OctetString("@BDC PS\r\nSN:01"));
    EXPECT_EQ(agent.received().back(), datagram) << "the engine's datagram reached the agent as it was";

    room = static_cast<uint32_t>(reply.size());
    // The datagram was taken by the receive above, so nothing is left and this new loop runs to
    // its own limit of 50 ms.
    while ((result = lib_.Receive(channel, reply.data(), &room, 50)) == 0) {
    }
    EXPECT_EQ(result, -9);
}

TEST_F(NetworkChannelTest, AnAgentThatDoesNotAnswerIsNoAnswer) {
    // The agent is there and receives the request but never replies, so the result comes from the
    // library's own wait running out.
    SnmpResponder silent([](const Bytes&, snmp::Value&) { return false; });
    AddQueue("silent", "socket://127.0.0.1:9100", {{"snmp-port", std::to_string(silent.port())}});
    char id[512];
    uint32_t size = sizeof id;
    EXPECT_EQ(MapLibraryError(lib_.GetDeviceID("silent", id, &size)), 3);
}

}  // namespace
}  // namespace xbapi32
