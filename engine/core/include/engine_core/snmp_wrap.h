#pragma once
// The engine's SNMP messages on a network channel. Every remote-mode command sequence travels as
// the object identifier of an SNMP v1 GetRequest, and the printer's text answer is taken from the
// reply datagram at its "@BDC" marker; plain reads send the caller's identifier and take the value
// that follows it in the reply. The bytes are fixed here, not by a general SNMP codec, and every
// search stays inside the bytes received.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/snmp_settings.h"

namespace engine_snmp {

inline constexpr uint8_t kGetRequestPdu = 0xA0;
// A wrapped command's payload starts with its length + 3 in one byte.
inline constexpr size_t kMaxWrappedCommand = 252;
inline constexpr size_t kMaxPlainIdentifier = 69;
// Answers of wrapped commands are read into 512 bytes, and "@BDC" counts only where it starts
// below 508; plain read answers are read into 1024 bytes.
inline constexpr size_t kCommandAnswerBuffer = 512;
inline constexpr size_t kMarkerSearchEnd = 508;
inline constexpr size_t kPlainAnswerBuffer = 1024;

// Results of the plain read's request besides the library's own.
inline constexpr int32_t kBadRequest = -15;        // no channel, no identifier or not a GetRequest
inline constexpr int32_t kIdentifierTooLong = -4;  // identifier over kMaxPlainIdentifier bytes
// A command too long to wrap is not sent; the library would call this a general failure.
inline constexpr int32_t kCommandTooLong = -1;

// The open channel of the communication library, as the network side uses it: results are the
// library's (a byte count, 0 for "nothing yet", negative for a failure).
class SnmpChannel {
public:
    virtual ~SnmpChannel() = default;
    virtual int32_t Send(const uint8_t* bytes, uint32_t count) = 0;
    virtual int32_t Receive(uint8_t* buffer, uint32_t size, uint32_t timeLimitMs) = 0;
};

// n + 3, 08, n high, n low, the n bytes; nullopt above kMaxWrappedCommand bytes.
std::optional<ber::Bytes> WrappedCommandPayload(std::span<const uint8_t> command);
// The whole GetRequest that carries a command; nullopt above kMaxWrappedCommand bytes.
std::optional<ber::Bytes> WrappedCommandMessage(std::span<const uint8_t> command,
                                                const snmp_settings::Settings& settings);
// The GetRequest of a plain read of `identifier` (BER content, 1 to kMaxPlainIdentifier bytes).
ber::Bytes PlainReadMessage(std::span<const uint8_t> identifier, const snmp_settings::Settings& settings);

// Where the answer's "@BDC" starts in a received datagram: the first place below kMarkerSearchEnd
// where all four bytes lie inside it.
std::optional<size_t> FindAnswerMarker(std::span<const uint8_t> received);
// The value that follows `identifier` in a plain read's reply: from the identifier's end past the
// value's type and length bytes to the end of the datagram; nullopt when the identifier is not there
// or nothing follows it.
std::optional<std::span<const uint8_t>> FindPlainReadValue(std::span<const uint8_t> received,
                                                           std::span<const uint8_t> identifier);

// Sends a wrapped command: 0, a negative library result, or kCommandTooLong.
int32_t SendWrappedCommand(SnmpChannel& channel, std::span<const uint8_t> command,
                           const snmp_settings::Settings& settings);
// Both receives read whole datagrams into their own buffer, whatever the caller's size.
// Receives until a datagram carries "@BDC" and copies from there to its end into `out` when that is
// at least one byte and less than `outSize` (otherwise nothing is copied): 0, or the library's
// negative result that ended the wait.
int32_t ReceiveCommandAnswer(SnmpChannel& channel, uint8_t* out, uint32_t outSize, uint32_t timeLimitMs);
// Sends a plain read request: the library's send result, kBadRequest or kIdentifierTooLong.
int32_t SendPlainRead(SnmpChannel* channel, const uint8_t* identifier, size_t length, uint8_t pduType,
                      const snmp_settings::Settings& settings);
// Receives until a datagram carries the identifier with a value that fits `out` (less than
// `outSize` bytes), copies the value and answers the datagram's byte count; or the library's
// negative result that ended the wait.
int32_t ReceivePlainRead(SnmpChannel& channel, uint8_t* out, uint32_t outSize,
                         std::span<const uint8_t> identifier, uint32_t timeLimitMs);

}  // namespace engine_snmp
