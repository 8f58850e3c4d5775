#pragma once
// The simulated printer's bidirectional side: how a communication library reaches it, and the session
// object that answers it, in-process or behind the daemon.
//
// The printer's state (ink levels, serial, faults, sleep, pending reactions) lives in the state folder and
// is changed under a file lock, so that the daemon, in-process sessions and the control client all see one
// printer.
//
// Local channel. The daemon listens on <state>/channel.sock (Unix stream); one connection is one open
// channel. A request is a frame: u8 operation, u32 payload length (low byte first), the payload. A reply
// is: i32 result (low byte first; 0, or a negative failure), u32 payload length, the payload. A payload
// longer than kMaxFramePayload ends the connection. Operations:
//   kOpDeviceId  reply: the IEEE 1284 device id text, without a length prefix
//   kOpStatus    reply: the status answer, the line "@BDC ST2\r\n" and the binary status block
//                (printer_model.h lists its records); at most 190 bytes
//   kOpWrite     request: command bytes, which the printer interprets; reply: empty
//   kOpRead      reply: the answer bytes the printer has for this channel, taken once (may be empty)
// A channel sits in remote mode: a write may hold a query alone, or a sequence that leaves remote mode
// with the exit and enters it again with REMOTE1. Answers to queries start "@BDC PS\r\n".
// An in-process session answers the same operations through BidiSession::Handle.
//
// Network. The daemon's SNMP v1 agent listens on a loopback UDP port, written to <state>/snmp-port once
// it listens. It answers GetRequests for:
//   - wrapped commands (the enterprise arc, 1.2.2.40.1.1.2, one sub-identifier per payload byte): the
//     printer interprets the command; the GetResponse value is an octet string holding its answer text
//     (which starts "@BDC"), or an empty octet string when the command has no answer; when echoing the
//     whole identifier would make the reply too long, the binding names the wrapped-command object
//     (the arc and 1.2.2.40.1.1.2) alone;
//   - the status object, enterprise arc + kStatusSubIdentifiers: an octet string holding the status
//     answer as kOpStatus gives it;
//   - ppmPrinterIEEE1284DeviceId.1 (1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1): the device id;
//   - the wake-up object, enterprise arc + 1.1.3.1.32.4.1.2.1: wakes a sleeping printer; INTEGER 0.
// Other objects answer noSuchName. Requests of another community, or that are not a version-1
// GetRequest, get no reply. The read community and the arc are the registry settings of
// common/snmp_settings.h, read when the daemon starts.
// Every reply datagram stays under kMaxReplyDatagram bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace devices::printer_sim {

inline constexpr uint8_t kOpDeviceId = 'D';
inline constexpr uint8_t kOpStatus = 'S';
inline constexpr uint8_t kOpWrite = 'W';
inline constexpr uint8_t kOpRead = 'R';
inline constexpr uint32_t kMaxFramePayload = 65536;
inline constexpr size_t kMaxReplyDatagram = 256;
// Sub-identifiers after the enterprise arc of the status object.
inline constexpr uint32_t kStatusSubIdentifiers[] = {1, 2, 2, 1, 1, 1};
// Results of a session besides 0.
inline constexpr int32_t kBidiBadRequest = -1;   // an unknown operation or a malformed payload
inline constexpr int32_t kBidiNoPrinter = -2;    // the state folder holds no printer (no machine root)
inline constexpr int32_t kBidiNoAnswer = -3;     // the printer is set to answer nothing

inline std::filesystem::path ChannelSocketPath(const std::filesystem::path& stateFolder) {
    return stateFolder / "channel.sock";
}
inline std::filesystem::path SnmpPortPath(const std::filesystem::path& stateFolder) {
    return stateFolder / "snmp-port";
}

// One open channel to the simulated printer of a state folder. Not shared between threads.
class BidiSession {
public:
    explicit BidiSession(std::filesystem::path stateFolder);
    ~BidiSession();
    BidiSession(const BidiSession&) = delete;
    BidiSession& operator=(const BidiSession&) = delete;

    // Answers one request: 0 or a negative failure, with the reply payload.
    int32_t Handle(uint8_t operation, std::span<const uint8_t> payload, std::vector<uint8_t>& reply);

private:
    std::filesystem::path folder_;
    std::vector<uint8_t> pending_;  // answers not yet read
};

}  // namespace devices::printer_sim
