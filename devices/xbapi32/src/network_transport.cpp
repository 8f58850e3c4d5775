#include "network_transport.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "common/ber.h"
#include "common/snmp_settings.h"
#include "devices/printer_sim/bidi.h"
#include "devices/snmp.h"
#include "result.h"

namespace xbapi32 {
namespace {

namespace snmp = devices::snmp;

constexpr const char* kDeviceIdObject = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";
// A read's answer is awaited this long, twice.
constexpr int kReadWaitMs = 1500;
constexpr int kReadAttempts = 2;
// Room for any datagram the printer sends.
constexpr size_t kDatagramRoom = 65536;

int OpenUdpSocket(const std::string& host, uint16_t port, int32_t& result) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
        result = kNotConnected;
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    result = fd < 0 ? kNotConnected : kOk;
    return fd;
}

// A refused datagram (nobody on the port) means the printer does not answer.
int32_t SocketError(int error) { return error == ECONNREFUSED || error == EHOSTUNREACH ? kNoAnswer : kTransferFailed; }

int32_t NextRequestId() {
    static std::atomic<int32_t> next{1};
    return next.fetch_add(1) & 0x7FFFFFFF;
}

class NetworkTransport : public Transport {
public:
    NetworkTransport(int fd, std::string host, uint16_t port) : fd_(fd), host_(std::move(host)), port_(port) {}
    ~NetworkTransport() override { ::close(fd_); }

    int32_t DeviceId(std::string& id) override {
        std::vector<uint8_t> value;
        const int32_t result = Read(DeviceIdObjectId(), value);
        if (result == kOk) id.assign(value.begin(), value.end());
        return result;
    }
    int32_t Status(std::vector<uint8_t>& answer) override {
        return Read(StatusObjectId(snmp_settings::Read().enterpriseArc), answer);
    }
    int32_t Send(const uint8_t* bytes, uint32_t count) override {
        if (::send(fd_, bytes, count, MSG_NOSIGNAL) == static_cast<ssize_t>(count)) return kOk;
        return errno == EMSGSIZE ? kBadArgument : SocketError(errno);
    }
    int32_t Receive(uint8_t* buffer, uint32_t room, uint32_t waitMs, uint32_t& needed) override {
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<uint32_t>(waitMs, 60000)));
        if (ready < 0) return errno == EINTR ? 0 : kTransferFailed;
        if (ready == 0) return 0;
        uint8_t probe = 0;
        const ssize_t size = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_TRUNC);
        if (size < 0) {
            if (errno == EAGAIN || errno == EINTR) return 0;
            const int32_t result = SocketError(errno);
            return result;
        }
        if (static_cast<size_t>(size) > room) {
            needed = static_cast<uint32_t>(size);
            return kBufferTooSmall;
        }
        const ssize_t n = ::recv(fd_, buffer, room, 0);
        if (n < 0) return SocketError(errno);
        return static_cast<int32_t>(n);
    }

private:
    // One GetRequest on a socket of its own, so that it never takes the engine's datagrams.
    int32_t Read(const std::vector<uint8_t>& oid, std::vector<uint8_t>& value) {
        int32_t result = kOk;
        const int fd = OpenUdpSocket(host_, port_, result);
        if (fd < 0) return result;
        snmp::Message request;
        request.community = snmp_settings::Read().readCommunity;
        request.requestId = NextRequestId();
        request.bindings.push_back({oid, snmp::Value::Null()});
        const snmp::Bytes datagram = snmp::Encode(request);
        std::vector<uint8_t> reply(kDatagramRoom);
        result = kNoAnswer;
        for (int attempt = 0; attempt < kReadAttempts && result != kOk; ++attempt) {
            if (::send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL) < 0) {
                result = SocketError(errno);
                continue;
            }
            pollfd p{fd, POLLIN, 0};
            while (result != kOk && ::poll(&p, 1, kReadWaitMs) > 0) {
                const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
                if (n < 0) break;
                result = ValueFromResponse(std::span<const uint8_t>(reply.data(), static_cast<size_t>(n)),
                                           request.requestId, oid, value);
            }
        }
        ::close(fd);
        return result;
    }

    int fd_;
    std::string host_;
    uint16_t port_;
};

}  // namespace

int32_t ValueFromResponse(std::span<const uint8_t> datagram, int32_t requestId, std::span<const uint8_t> oid,
                          std::vector<uint8_t>& value) {
    const std::optional<snmp::Message> message = snmp::Decode(datagram);
    if (!message || message->pdu != snmp::PduType::kGetResponse || message->requestId != requestId ||
        message->errorStatus != snmp::kNoError || message->bindings.size() != 1)
        return kNoAnswer;
    const snmp::VarBind& binding = message->bindings.front();
    if (!std::equal(binding.oid.begin(), binding.oid.end(), oid.begin(), oid.end()) ||
        binding.value.type != snmp::ValueType::kOctetString)
        return kNoAnswer;
    value = binding.value.bytes;
    return kOk;
}

std::vector<uint8_t> StatusObjectId(std::span<const uint8_t> enterpriseArc) {
    ber::Bytes oid(enterpriseArc.begin(), enterpriseArc.end());
    for (uint32_t sub : devices::printer_sim::kStatusSubIdentifiers) ber::AppendSubIdentifier(oid, sub);
    return oid;
}

std::vector<uint8_t> DeviceIdObjectId() { return *ber::EncodeDottedOid(kDeviceIdObject); }

std::unique_ptr<Transport> OpenNetworkTransport(const std::string& host, uint16_t port, int32_t& result) {
    const int fd = OpenUdpSocket(host, port, result);
    if (fd < 0) return nullptr;
    return std::make_unique<NetworkTransport>(fd, host, port);
}

}  // namespace xbapi32
