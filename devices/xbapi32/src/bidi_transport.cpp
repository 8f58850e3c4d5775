/*
 * Carries printer requests over either a Unix socket or a session in this process, behind the same
 * FrameLink interface. BidiTransport turns transport calls into operations on its link and buffers
 * read data the caller had no room for. SocketLink encodes each request as a frame, sends it and
 * collects bytes until DecodeFrameReply finds a whole reply. Both links pass the printer's result
 * through PrinterResult, so callers see the same codes whichever link is used.
 */
#include "bidi_transport.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "devices/printer_sim/bidi.h"
#include "platform/clock.h"
#include "platform/unix_socket.h"
#include "result.h"

namespace xbapi32 {
namespace {

namespace bidi = devices::printer_sim;

constexpr size_t kReplyHeader = 8;
// How long a request waits for its reply frame before the printer counts as not answering.
constexpr int kReplyWaitMs = 5000;
// Loaded before each poll, so a changed wait also reaches connections that are already open.
std::atomic<int> replyWaitMs{kReplyWaitMs};

// Low byte first whatever the machine's own order: the bytes 10 27 00 00 (hex) give 10000. Each
// byte is widened before its shift, so that the top one cannot run into a sign bit.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The printer's own failures keep their meaning; anything else it might send is a broken transfer.
int32_t PrinterResult(int32_t result) {
    switch (result) {
        case 0:
        case bidi::kBidiBadRequest:
            return result;
        case bidi::kBidiNoPrinter:
        case bidi::kBidiNoAnswer:
            return kNoAnswer;
        default:
            return kTransferFailed;
    }
}

// Holds one request at a time and has no lock of its own; for open channels the library's
// per-channel mutex keeps requests apart.
class SocketLink : public FrameLink {
public:
    SocketLink(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~SocketLink() override {
        if (fd_ >= 0) ::close(fd_);
    }

    int32_t Request(uint8_t operation, std::span<const uint8_t> payload, std::vector<uint8_t>& reply) override {
        reply.clear();
        // A connection given up takes a new one, so that a printer that was only slow answers the retry.
        if (fd_ < 0 && (fd_ = platform::ConnectUnixSocket(path_)) < 0) return kNotConnected;
        const std::vector<uint8_t> frame = EncodeFrameRequest(operation, payload);
        for (size_t sent = 0; sent < frame.size();) {
            // A send may take only part of the frame, so the loop goes on from what was accepted.
            // MSG_NOSIGNAL turns a closed peer into an error here, where SIGPIPE would by default
            // end the whole process.
            const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Broken();
            sent += static_cast<size_t>(n);
        }
        std::vector<uint8_t> bytes;
        FrameReply decoded;
        size_t consumed = 0;
        for (;;) {
            // Decoding comes before waiting: the first turn has no bytes and asks for more, and
            // later turns stop as soon as the frame is whole, without a poll that would have
            // nothing left to wait for.
            switch (DecodeFrameReply(bytes, decoded, consumed)) {
                case FrameDecode::kComplete:
                    reply = std::move(decoded.payload);
                    return PrinterResult(decoded.result);
                case FrameDecode::kMalformed:
                    return Broken();
                case FrameDecode::kNeedMore:
                    break;
            }
            pollfd p{fd_, POLLIN, 0};
            // The wait starts afresh on each turn, so it limits the silence before the next piece
            // of a reply and not the time for the whole reply.
            const int ready = ::poll(&p, 1, replyWaitMs.load());
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return Broken(kNoAnswer);
            uint8_t chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Broken();
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    }

private:
    // A connection out of step with its frames cannot be used again: a late reply would be read as the
    // next request's. It is closed; the next request connects anew.
    int32_t Broken(int32_t result = kTransferFailed) {
        ::close(fd_);
        // Marks the link as closed: the next Request connects anew, and the destructor does not
        // close a descriptor number that may by then belong to something else.
        fd_ = -1;
        return result;
    }
    std::string path_;
    int fd_;
};

class SessionLink : public FrameLink {
public:
    explicit SessionLink(const std::filesystem::path& stateFolder) : session_(stateFolder) {}
    int32_t Request(uint8_t operation, std::span<const uint8_t> payload, std::vector<uint8_t>& reply) override {
        return PrinterResult(session_.Handle(operation, payload, reply));
    }

private:
    bidi::BidiSession session_;
};

// Read answers can be longer than the caller's room: the rest waits for the next receive.
class BidiTransport : public Transport {
public:
    explicit BidiTransport(std::unique_ptr<FrameLink> link) : link_(std::move(link)) {}

    int32_t DeviceId(std::string& id) override {
        std::vector<uint8_t> reply;
        const int32_t result = link_->Request(bidi::kOpDeviceId, {}, reply);
        // The caller's string changes only on success.
        if (result == 0) id.assign(reply.begin(), reply.end());
        return result;
    }
    int32_t Status(std::vector<uint8_t>& answer) override { return link_->Request(bidi::kOpStatus, {}, answer); }
    int32_t Send(const uint8_t* bytes, uint32_t count) override {
        std::vector<uint8_t> reply;
        // The reply's payload is dropped; only the result counts, and Library::Send turns a 0 into
        // the byte count.
        return link_->Request(bidi::kOpWrite, std::span<const uint8_t>(bytes, count), reply);
    }
    // Hands out one read answer in pieces: 10 bytes with room for 4 go out as 4, 4 and 2, and only
    // the call after that asks the printer again.
    int32_t Receive(uint8_t* buffer, uint32_t room, uint32_t waitMs, uint32_t&) override {
        if (pending_.empty()) {
            const int32_t result = link_->Request(bidi::kOpRead, {}, pending_);
            if (result != 0) return result;
            if (pending_.empty()) {
                // An empty answer comes back at once, so sleeping here keeps the caller's receive
                // loop from spinning. The 0 returned afterwards means nothing yet, not a failure.
                if (waitMs > 0) platform::CurrentClock().Sleep(waitMs);
                return 0;
            }
        }
        const size_t count = std::min<size_t>(room, pending_.size());
        std::copy_n(pending_.begin(), count, buffer);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        return static_cast<int32_t>(count);
    }

private:
    std::unique_ptr<FrameLink> link_;
    std::vector<uint8_t> pending_;
};

}  // namespace

FrameDecode DecodeFrameReply(std::span<const uint8_t> bytes, FrameReply& reply, size_t& consumed) {
    if (bytes.size() < kReplyHeader) return FrameDecode::kNeedMore;
    const uint32_t length = ReadU32(bytes.data() + 4);
    // An oversized length is refused from the header alone, before the link would go on collecting
    // bytes for it.
    if (length > bidi::kMaxFramePayload) return FrameDecode::kMalformed;
    // Subtracting the header is sound because the size was checked above, and it avoids a sum that
    // could wrap. With 11 bytes received and a length of 5, 3 payload bytes are there and the
    // frame needs more.
    if (bytes.size() - kReplyHeader < length) return FrameDecode::kNeedMore;
    reply.result = static_cast<int32_t>(ReadU32(bytes.data()));
    reply.payload.assign(bytes.begin() + kReplyHeader, bytes.begin() + kReplyHeader + length);
    consumed = kReplyHeader + length;
    return FrameDecode::kComplete;
}

// A payload of 3 bytes makes a frame of 8: the operation, 03 00 00 00 for the length, then the
// payload.
std::vector<uint8_t> EncodeFrameRequest(uint8_t operation, std::span<const uint8_t> payload) {
    std::vector<uint8_t> frame{operation};
    AppendU32(frame, static_cast<uint32_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::unique_ptr<FrameLink> ConnectChannelSocket(const std::filesystem::path& stateFolder, int32_t& result) {
    std::string path = bidi::ChannelSocketPath(stateFolder).string();
    const int fd = platform::ConnectUnixSocket(path);
    if (fd < 0) {
        result = kNotConnected;
        return nullptr;
    }
    result = kOk;
    // The link keeps the path as well as the descriptor, since it needs the path to connect again
    // after a broken request.
    return std::make_unique<SocketLink>(std::move(path), fd);
}

void SetReplyWaitForTesting(int milliseconds) {
    // Zero or a negative value restores the usual wait; a negative one passed to poll would wait
    // without end.
    replyWaitMs = milliseconds > 0 ? milliseconds : kReplyWaitMs;
}

std::unique_ptr<FrameLink> OpenInProcessSession(const std::filesystem::path& stateFolder) {
    return std::make_unique<SessionLink>(stateFolder);
}

std::unique_ptr<Transport> MakeBidiTransport(std::unique_ptr<FrameLink> link) {
    return std::make_unique<BidiTransport>(std::move(link));
}

}  // namespace xbapi32
