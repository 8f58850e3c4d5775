/*
 * Sets up the queue, the library and the printer side that tests talk to. LoadedLibraryTest puts
 * the library file and its registry values in place before each test, so that calls go through
 * lib_. FakeChannelServer and SnmpResponder bind their sockets and start serving in their
 * constructors, and run the test's callbacks on their own threads. Their destructors raise a stop
 * flag, which the poll loops notice within about 20 ms when idle, and join the threads before
 * closing the socket. Whatever a callback captures must therefore outlive the server object.
 */
#pragma once
// The built communication library loaded through the engine's table, on a fresh machine root, and two
// small stand-ins for a printer's far side: a channel-socket server speaking frames and a UDP responder
// speaking SNMP.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/printer_sim/bidi.h"
#include "devices/snmp.h"
#include "engine_core/xbapi_library.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "temp_machine_root.h"

namespace xbapi32::test_support {

using Bytes = std::vector<uint8_t>;

// Names both the registry key written in SetUp and the driver of the queues AddQueue makes, so the
// two stay in step.
inline constexpr const char* kDriver = "ORVEX Lumino 7100";
inline constexpr const char* kDeviceId = "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;";

// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
inline void AddQueue(const std::string& name, const std::string& port,
                     const platform::spooler::PrinterOptions& options = {}) {
    ASSERT_EQ(platform::spooler::AddPrinter({name, kDriver, port, 0}), platform::spooler::kSuccess);
    if (!options.empty()) {
        ASSERT_EQ(platform::spooler::SetPrinterOptions(name, options), platform::spooler::kSuccess);
    }
}

// Loads XBAPI32.so the way the engine finds it: the registry names the file and its install folder, a
// copy in the machine's printer-driver folder.
class LoadedLibraryTest : public platform::test_support::TempMachineRootTest {
protected:
    // Load comes last because it needs the registry values and the copied file. copy_file throws
    // when its target exists, so each test depends on starting with an empty driver folder.
    void SetUp() override {
        namespace registry = platform::registry;
        registry::Key key;
        ASSERT_EQ(registry::CreateKey(registry::Root::LocalMachine, std::string("Software\\ORVEX\\WLM3\\Driver\\") + kDriver,
                                      registry::Access::ReadWrite, key),
                  registry::kSuccess);
        const std::filesystem::path folder = platform::spooler::PrinterDriverDirectory();
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(XBAPI32_PATH, folder / "XBAPI32.so");
        key.SetString("XBAPI32", "XBAPI32.so");
        key.SetString("InstallPath", folder.string());
        ASSERT_TRUE(lib_.Load(kDriver, "any"));
    }
    void TearDown() override { lib_.Unload(); }

    // Asks twice: the call without a buffer must return -4 and leave the needed byte count in
    // size, and the second call fills the list and returns the number of entries. A negative
    // result gives an empty list.
    std::vector<XbapiChannelEntry> Channels(const char* printer) {
        uint32_t size = 0;
        EXPECT_EQ(lib_.GetAvailableChannel(printer, nullptr, &size), -4);
        // The extra entry keeps data() a real buffer even when the needed size is 0.
        std::vector<XbapiChannelEntry> list(size / sizeof(XbapiChannelEntry) + 1);
        const int32_t count = lib_.GetAvailableChannel(printer, list.data(), &size);
        list.resize(count > 0 ? static_cast<size_t>(count) : 0);
        return list;
    }

    CXbapiLibrary lib_;
};

// Low byte first, whatever the host's byte order: 05 01 00 00 gives 261. Each byte is widened
// before its shift, so a high bit in p[3] cannot overflow a signed int.
inline uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Serves <state>/channel.sock: every connection gets `handler` for each request frame; what the
// handler returns in `answer` for a write is queued for that connection's reads.
class FakeChannelServer {
public:
    struct Connection {
        // Lasts as long as its connection and reaches the handler by reference with each request;
        // the server leaves filling and emptying it to the handler.
        Bytes pending;
    };
    using Handler = std::function<int32_t(Connection&, uint8_t op, const Bytes& payload, Bytes& reply)>;

    // The socket listens before the constructor returns, so a client can connect at once, even
    // before the acceptor thread first polls.
    FakeChannelServer(const std::filesystem::path& stateFolder, Handler handler) : handler_(std::move(handler)) {
        std::filesystem::create_directories(stateFolder);
        const std::string path = devices::printer_sim::ChannelSocketPath(stateFolder).string();
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 8), 0);
        acceptor_ = std::thread([this] { Accept(); });
    }
    // The acceptor is joined first because it alone adds to workers_; after that the list can be
    // walked without a lock.
    ~FakeChannelServer() {
        stop_ = true;
        acceptor_.join();
        for (std::thread& t : workers_) t.join();
        ::close(listener_);
    }
    int connections() const { return connections_; }

private:
    void Accept() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            ++connections_;
            workers_.emplace_back([this, fd] { Serve(fd); });
        }
    }
    // Collects a stream that may arrive in pieces: a 5-byte header can come as 2 bytes and then 3.
    // Returns false when the peer closes, on an error or on stop; a count of 0 succeeds without
    // reading.
    bool ReadExactly(int fd, uint8_t* out, size_t count) {
        for (size_t got = 0; got < count;) {
            pollfd p{fd, POLLIN, 0};
            if (stop_) return false;
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, out + got, count - got, 0);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
    void Serve(int fd) {
        Connection connection;
        uint8_t header[5];
        // A request is one operation byte, a 4-byte payload length with the low byte first, and
        // the payload.
        while (ReadExactly(fd, header, sizeof header)) {
            Bytes payload(ReadU32(header + 1));
            if (!ReadExactly(fd, payload.data(), payload.size())) break;
            Bytes reply;
            int32_t result = 0;
            {
                // One lock for all connections, so handler calls never overlap and handlers can
                // share state among themselves.
                std::lock_guard lock(mutex_);
                result = handler_(connection, header[0], payload, reply);
            }
            // The reply is the result and the payload length, four bytes each with the low byte
            // first, then the payload: result -9 with two bytes starts F7 FF FF FF 02 00 00 00.
            Bytes frame;
            for (uint32_t v : {static_cast<uint32_t>(result), static_cast<uint32_t>(reply.size())})
                for (int i = 0; i < 4; ++i) frame.push_back(static_cast<uint8_t>(v >> (8 * i)));
            frame.insert(frame.end(), reply.begin(), reply.end());
            // MSG_NOSIGNAL turns a vanished client into an error here, where SIGPIPE would end the
            // test process.
            if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) break;
        }
        ::close(fd);
    }

    Handler handler_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

// A UDP responder on a loopback port: every GetRequest gets the GetResponse `answer` makes for its
// identifier (no answer when it returns false); every datagram received is kept.
class SnmpResponder {
public:
    using Answer = std::function<bool(const Bytes& oid, devices::snmp::Value& value)>;

    // The port is left at 0, so the system picks a free one and getsockname reads it back; tests
    // get it from port().
    explicit SnmpResponder(Answer answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~SnmpResponder() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    // Returns a copy, since the serving thread may still be appending.
    std::vector<Bytes> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            uint8_t buffer[2048];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n <= 0) continue;
            Bytes datagram(buffer, buffer + n);
            {
                // Kept before decoding, so datagrams that cannot be decoded or get no answer are
                // listed too.
                std::lock_guard lock(mutex_);
                received_.push_back(datagram);
            }
            std::optional<devices::snmp::Message> request = devices::snmp::Decode(datagram);
            if (!request || request->bindings.size() != 1) continue;
            // Starting from a copy of the request returns its other fields unchanged, among them
            // the request id by which a client pairs the answer.
            devices::snmp::Message response = *request;
            response.pdu = devices::snmp::PduType::kGetResponse;
            // The callback runs outside the lock, so it may call received() itself. Returning
            // false sends nothing, which lets a test play a silent printer.
            if (!answer_(request->bindings[0].oid, response.bindings[0].value)) continue;
            const Bytes reply = devices::snmp::Encode(response);
            ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    Answer answer_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Bytes> received_;
    std::thread thread_;
};

}  // namespace xbapi32::test_support
