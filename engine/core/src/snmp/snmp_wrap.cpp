/*
 * Carries printer commands over SNMP by spelling them out inside the object identifier of a
 * GetRequest, and reads plain objects the usual way. Sending builds the whole message in memory
 * before the channel gets it. Since each request uses the same request id, the receivers recognise
 * an answer by its content: the marker text for a command, the repeated identifier for a plain
 * read. Datagrams that do not fit are passed over until one does or the channel reports an error.
 */
#include "engine_core/snmp_wrap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace engine_snmp {
namespace {

// The tags of SEQUENCE, INTEGER, OCTET STRING and OBJECT IDENTIFIER in BER, the encoding SNMP
// uses.
constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kObjectId = 0x06;
constexpr uint8_t kPayloadMarker = 0x08;
// Below the enterprise arc: the printer's command object, 1.2.2.40.1.1.2.
constexpr std::array<uint8_t, 7> kCommandObject = {0x01, 0x02, 0x02, 0x28, 0x01, 0x01, 0x02};
constexpr std::string_view kAnswerMarker = "@BDC";

// Version 1, the community, a GetRequest with request id 1, no error, and one binding of the
// identifier to NULL.
ber::Bytes GetRequest(const ber::Bytes& identifier, const snmp_settings::Settings& settings) {
    // Built from the inside out, because the length in front of each element is known only when
    // its content is complete.
    ber::Bytes binding;
    ber::AppendTlv(binding, kObjectId, identifier);
    // NULL is tag 05 with length 0; a GetRequest carries it where the answer will have the value.
    binding.insert(binding.end(), {0x05, 0x00});
    ber::Bytes bindings;
    ber::AppendTlv(bindings, kSequence, binding);
    ber::Bytes list;
    ber::AppendTlv(list, kSequence, bindings);

    // Request id 1, error status 0, error index 0, then the bindings.
    ber::Bytes pdu;
    ber::AppendTlv(pdu, kInteger, {0x01});
    ber::AppendTlv(pdu, kInteger, {0x00});
    ber::AppendTlv(pdu, kInteger, {0x00});
    pdu.insert(pdu.end(), list.begin(), list.end());

    // Version 1 of SNMP is written as the integer 0.
    ber::Bytes message = {kInteger, 0x01, 0x00};
    ber::AppendTlv(message, kOctetString,
                   ber::Bytes(settings.readCommunity.begin(), settings.readCommunity.end()));
    ber::AppendTlv(message, kGetRequestPdu, pdu);
    ber::Bytes out;
    ber::AppendTlv(out, kSequence, message);
    return out;
}

// The library never answers more than it was asked for; a count beyond that is not trusted.
size_t ReceivedCount(int32_t result, size_t asked) {
    // The result must not be negative: the cast would turn it into a huge count and the minimum
    // into a full buffer. Both callers return on a negative result first.
    return std::min(static_cast<size_t>(result), asked);
}

}  // namespace

// Puts a length byte, the marker and the command's 16-bit size, high byte first, before the
// command. The length byte counts all that follows it, hence n + 3: a command of 5 bytes starts
// with 08 08 00 05. A command above the limit gives nullopt.
std::optional<ber::Bytes> WrappedCommandPayload(std::span<const uint8_t> command) {
    const size_t n = command.size();
    if (n > kMaxWrappedCommand) return std::nullopt;
    ber::Bytes payload = {static_cast<uint8_t>(n + 3), kPayloadMarker, static_cast<uint8_t>(n >> 8),
                          static_cast<uint8_t>(n)};
    payload.insert(payload.end(), command.begin(), command.end());
    return payload;
}

// Appends the payload to the printer's command object, so that the identifier itself carries the
// command. Sub-identifiers are written in base 128: a payload byte 08 stays 08, while B0 (176 =
// 128 + 48) becomes 81 30.
std::optional<ber::Bytes> WrappedCommandMessage(std::span<const uint8_t> command,
                                                const snmp_settings::Settings& settings) {
    const std::optional<ber::Bytes> payload = WrappedCommandPayload(command);
    if (!payload) return std::nullopt;
    ber::Bytes identifier = settings.enterpriseArc;
    identifier.insert(identifier.end(), kCommandObject.begin(), kCommandObject.end());
    // Each payload byte is one sub-identifier: 80 and above take two bytes.
    for (uint8_t byte : *payload) ber::AppendSubIdentifier(identifier, byte);
    return GetRequest(identifier, settings);
}

ber::Bytes PlainReadMessage(std::span<const uint8_t> identifier, const snmp_settings::Settings& settings) {
    return GetRequest(ber::Bytes(identifier.begin(), identifier.end()), settings);
}

std::optional<size_t> FindAnswerMarker(std::span<const uint8_t> received) {
    // Without this check the subtraction below would wrap around for a datagram shorter than the
    // marker.
    if (received.size() < kAnswerMarker.size()) return std::nullopt;
    // The last start still leaves room for the four marker bytes: 20 received bytes allow starts
    // up to 16, unless kMarkerSearchEnd sets a lower bound.
    const size_t lastStart = std::min(received.size() - kAnswerMarker.size(), kMarkerSearchEnd - 1);
    for (size_t at = 0; at <= lastStart; ++at)
        if (std::memcmp(received.data() + at, kAnswerMarker.data(), kAnswerMarker.size()) == 0) return at;
    return std::nullopt;
}

std::optional<std::span<const uint8_t>> FindPlainReadValue(std::span<const uint8_t> received,
                                                           std::span<const uint8_t> identifier) {
    // An empty identifier would match at the very start of any datagram.
    if (identifier.empty()) return std::nullopt;
    const auto found = std::search(received.begin(), received.end(), identifier.begin(), identifier.end());
    if (found == received.end()) return std::nullopt;
    // Past the identifier, then the value's type and length bytes.
    const size_t valueStart = static_cast<size_t>(found - received.begin()) + identifier.size() + 2;
    // An answer that ends right after the length byte has no value and counts as not found.
    if (valueStart >= received.size()) return std::nullopt;
    return received.subspan(valueStart);
}

// Any result of Send that is not negative becomes 0, so callers need only tell success from an
// error code.
int32_t SendWrappedCommand(SnmpChannel& channel, std::span<const uint8_t> command,
                           const snmp_settings::Settings& settings) {
    const std::optional<ber::Bytes> message = WrappedCommandMessage(command, settings);
    if (!message) return kCommandTooLong;
    const int32_t sent = channel.Send(message->data(), static_cast<uint32_t>(message->size()));
    return sent < 0 ? sent : 0;
}

int32_t ReceiveCommandAnswer(SnmpChannel& channel, uint8_t* out, uint32_t outSize, uint32_t timeLimitMs) {
    // The whole datagram is read, whatever the caller's size: a datagram cut to that size would lose
    // the end of the answer and still look whole.
    const uint32_t asked = kCommandAnswerBuffer;
    while (true) {
        std::array<uint8_t, kCommandAnswerBuffer> buffer{};
        const int32_t result = channel.Receive(buffer.data(), asked, timeLimitMs);
        // A negative result is the only way out without a marker. Each round hands the full time
        // limit to Receive again, so unrelated datagrams can stretch the total wait beyond it.
        if (result < 0) return result;
        const std::span<const uint8_t> received(buffer.data(), ReceivedCount(result, asked));
        const std::optional<size_t> marker = FindAnswerMarker(received);
        if (!marker) continue;
        // The answer begins with the marker itself: in 60 received bytes with the marker at 20, it
        // is 40 bytes long.
        const size_t count = received.size() - *marker;
        if (count > 0 && count < outSize) std::memcpy(out, received.data() + *marker, count);
        return 0;
    }
}

int32_t SendPlainRead(SnmpChannel* channel, const uint8_t* identifier, size_t length, uint8_t pduType,
                      const snmp_settings::Settings& settings) {
    // Only the GetRequest type is accepted, because the message builder writes that type whatever
    // is asked for.
    if (channel == nullptr || identifier == nullptr || length == 0 || pduType != kGetRequestPdu)
        return kBadRequest;
    if (length > kMaxPlainIdentifier) return kIdentifierTooLong;
    const ber::Bytes message = PlainReadMessage({identifier, length}, settings);
    return channel->Send(message.data(), static_cast<uint32_t>(message.size()));
}

int32_t ReceivePlainRead(SnmpChannel& channel, uint8_t* out, uint32_t outSize,
                         std::span<const uint8_t> identifier, uint32_t timeLimitMs) {
    const uint32_t asked = kPlainAnswerBuffer;  // the whole datagram, as above
    while (true) {
        std::array<uint8_t, kPlainAnswerBuffer> buffer{};
        const int32_t result = channel.Receive(buffer.data(), asked, timeLimitMs);
        if (result < 0) return result;
        const std::span<const uint8_t> received(buffer.data(), ReceivedCount(result, asked));
        const auto value = FindPlainReadValue(received, identifier);
        // A datagram without the identifier, or with a value that does not leave at least one byte
        // of out free, is passed over and the next one awaited.
        if (!value || value->size() >= outSize) continue;
        std::memcpy(out, value->data(), value->size());
        // This is the size of the whole datagram, not the number of value bytes copied to out.
        return static_cast<int32_t>(received.size());
    }
}

}  // namespace engine_snmp
