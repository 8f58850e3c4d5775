#pragma once
// The simulated printer's local channel: the frame protocol of its channel socket, or its session
// in-process. Frames are decoded here with every length checked against the bytes received.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "transport.h"

namespace xbapi32 {

// A reply frame as it arrives: i32 result, u32 payload length (both low byte first), the payload.
struct FrameReply {
    int32_t result = 0;
    std::vector<uint8_t> payload;
};
enum class FrameDecode { kComplete, kNeedMore, kMalformed };
// Decodes the reply at the start of `bytes`; on kComplete `consumed` is the frame's length.
FrameDecode DecodeFrameReply(std::span<const uint8_t> bytes, FrameReply& reply, size_t& consumed);
std::vector<uint8_t> EncodeFrameRequest(uint8_t operation, std::span<const uint8_t> payload);

// One request and its reply: the printer's result (0 or negative) and the reply payload, or a negative
// result of the link itself.
class FrameLink {
public:
    virtual ~FrameLink() = default;
    virtual int32_t Request(uint8_t operation, std::span<const uint8_t> payload, std::vector<uint8_t>& reply) = 0;
};

// A connection to <state>/channel.sock; null with `result` set when it cannot be made. A request whose
// reply does not come within the reply wait (5 s) fails with kNoAnswer, and the next one goes over a new
// connection.
std::unique_ptr<FrameLink> ConnectChannelSocket(const std::filesystem::path& stateFolder, int32_t& result);
// Another reply wait for the connections' requests (0: the usual one), so that a test need not wait 5 s.
void SetReplyWaitForTesting(int milliseconds);
// A session on the simulated printer of a state folder, in this process.
std::unique_ptr<FrameLink> OpenInProcessSession(const std::filesystem::path& stateFolder);

std::unique_ptr<Transport> MakeBidiTransport(std::unique_ptr<FrameLink> link);

}  // namespace xbapi32
