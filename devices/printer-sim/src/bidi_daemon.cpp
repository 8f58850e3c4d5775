/*
 * Serves request frames on a Unix stream socket and SNMP requests on a loopback UDP socket, driven
 * by the caller's poll loop. After Listen has opened both, a round of that loop has AddPollFds
 * list the descriptors and Serve take them back with their events. Bytes from a connection gather
 * in its input buffer until Answer finds whole frames there and hands them to that connection's
 * session. A datagram is answered at once and leaves nothing behind in the daemon. Close undoes
 * Listen and is also run by the destructor.
 */
#include "bidi_daemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "devices/printer_sim/snmp_agent.h"
#include "platform/atomic_file.h"

namespace {

// The payload follows this head. A reply has a longer head: a u32 result, then a u32 length.
constexpr size_t kFrameHead = 5;        // operation, u32 length
constexpr size_t kMaxDatagram = 2048;   // what the agent reads of one request

uint32_t Le32(const uint8_t* p) {
    // The top byte is widened before its shift, since a value of 0x80 or more moved up 24 bits
    // does not fit an int. The bytes 00 01 00 00 give 256.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into an EPIPE error here; otherwise SIGPIPE
        // would by default end the whole daemon. After a short send the loop goes on with the
        // rest.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

BidiDaemon::BidiDaemon(std::filesystem::path folder) : folder_(std::move(folder)), settings_(snmp_settings::Read()) {}

BidiDaemon::~BidiDaemon() {
    Close();
}

// On failure the sockets opened so far stay in the members, and Close releases them.
const char* BidiDaemon::Listen(int snmpPort) {
    const std::filesystem::path socketPath = devices::printer_sim::ChannelSocketPath(folder_);
    sockaddr_un local = {};
    local.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too, because strcpy also writes a terminating
    // zero.
    if (socketPath.native().size() >= sizeof local.sun_path) return "channel socket path too long";
    std::strcpy(local.sun_path, socketPath.c_str());
    unlink(socketPath.c_str());  // left by a daemon that did not stop cleanly
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        listen(listenFd_, 64) != 0)
        return "cannot listen on the channel socket";

    udpFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in loopback = {};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    loopback.sin_port = htons(static_cast<uint16_t>(snmpPort));
    socklen_t length = sizeof loopback;
    // With snmpPort 0 the system picks a free port, and getsockname puts the number it chose into
    // loopback for the port file below.
    if (udpFd_ < 0 || bind(udpFd_, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0 ||
        getsockname(udpFd_, reinterpret_cast<sockaddr*>(&loopback), &length) != 0)
        return "cannot bind the SNMP port";
    const std::string port = std::to_string(ntohs(loopback.sin_port)) + "\n";
    if (platform::WriteFileAtomically(devices::printer_sim::SnmpPortPath(folder_), port.data(), port.size()) != 0)
        return "cannot write the snmp-port file";
    return nullptr;
}

void BidiDaemon::AddPollFds(std::vector<pollfd>& fds) const {
    fds.push_back({listenFd_, POLLIN, 0});
    fds.push_back({udpFd_, POLLIN, 0});
    for (const Channel& channel : channels_) fds.push_back({channel.fd, POLLIN, 0});
}

void BidiDaemon::Serve(std::span<const pollfd> fds) {
    if (fds.size() < 2) return;
    // The entries from index 2 on stand in the order of channels_, so the two are walked in step.
    // A new connection is accepted after the walk because it has no entry in fds yet.
    auto channel = channels_.begin();
    for (size_t i = 2; i < fds.size() && channel != channels_.end(); ++i) {
        bool keep = true;
        // Not just POLLIN counts: poll also reports hang-ups and errors, and recv then returns 0
        // or fails, which closes the channel.
        if (fds[i].revents != 0) {
            uint8_t buffer[65536];
            const ssize_t got = recv(channel->fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                channel->input.insert(channel->input.end(), buffer, buffer + got);
                keep = Answer(*channel);
            } else if (got == 0 || errno != EINTR) {
                keep = false;
            }
        }
        if (keep) {
            ++channel;
        } else {
            close(channel->fd);
            channel = channels_.erase(channel);
        }
    }
    if ((fds[1].revents & POLLIN) != 0) AnswerDatagram();
    if ((fds[0].revents & POLLIN) != 0) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            Channel& opened = channels_.emplace_back();
            opened.fd = fd;
            opened.session = std::make_unique<devices::printer_sim::BidiSession>(folder_);
        }
    }
}

bool BidiDaemon::Answer(Channel& channel) {
    size_t at = 0;
    std::vector<uint8_t>& input = channel.input;
    while (input.size() - at >= kFrameHead) {
        const uint32_t length = Le32(&input[at + 1]);
        // Checked as soon as the head is in, so that an oversized frame ends the channel before
        // its payload is collected.
        if (length > devices::printer_sim::kMaxFramePayload) return false;
        if (input.size() - at - kFrameHead < length) break;
        std::vector<uint8_t> reply;
        const int32_t result =
            channel.session->Handle(input[at], std::span(input).subspan(at + kFrameHead, length), reply);
        std::vector<uint8_t> frame;
        PutLe32(frame, static_cast<uint32_t>(result));
        PutLe32(frame, static_cast<uint32_t>(reply.size()));
        frame.insert(frame.end(), reply.begin(), reply.end());
        if (!SendAll(channel.fd, frame)) return false;
        at += kFrameHead + length;
    }
    // An unfinished frame stays for the next call. With 12 bytes waiting and a first frame of
    // length 4, 5 + 4 = 9 bytes go and 3 remain.
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

void BidiDaemon::AnswerDatagram() {
    uint8_t buffer[kMaxDatagram];
    sockaddr_in peer = {};
    socklen_t peerSize = sizeof peer;
    // MSG_DONTWAIT keeps the loop from blocking if the datagram poll announced is no longer there.
    // One longer than the buffer is cut to its size.
    const ssize_t got = recvfrom(udpFd_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&peer),
                                 &peerSize);
    if (got <= 0) return;
    const std::optional<std::vector<uint8_t>> reply =
        devices::printer_sim::AnswerDatagram(folder_, {buffer, static_cast<size_t>(got)}, settings_);
    if (reply)
        sendto(udpFd_, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&peer), peerSize);
}

void BidiDaemon::Close() {
    for (Channel& channel : channels_) close(channel.fd);
    channels_.clear();
    std::error_code ignored;
    // The descriptors double as marks of what is open, so a second Close, such as the destructor's
    // after an explicit one, does nothing.
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        std::filesystem::remove(devices::printer_sim::ChannelSocketPath(folder_), ignored);
    }
    if (udpFd_ >= 0) {
        close(udpFd_);
        udpFd_ = -1;
        std::filesystem::remove(devices::printer_sim::SnmpPortPath(folder_), ignored);
    }
}
