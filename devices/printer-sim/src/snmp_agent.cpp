/*
 * Answers one SNMP GetRequest datagram for the simulated printer. Requests that do not decode, are
 * of another type or carry another community get silence, and the fault counters in the state can
 * then swallow or garble the reply. Otherwise each binding is matched by its object identifier,
 * and reading it may change the printer: a wake-up clears sleep and a wrapped command is run. The
 * overload taking a folder does the same inside a store update, so the change and the log are kept
 * with the state.
 */
#include "devices/printer_sim/snmp_agent.h"

#include <algorithm>

#include "devices/printer_sim/bidi.h"
#include "devices/printer_sim/command_interpreter.h"
#include "devices/printer_sim/printer_model.h"
#include "devices/printer_sim/printer_state.h"
#include "devices/snmp.h"

namespace devices::printer_sim {

namespace {

using snmp::Bytes;

constexpr const char* kDeviceIdObject = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";
constexpr uint32_t kWrappedSubIdentifiers[] = {1, 2, 2, 40, 1, 1, 2};
constexpr uint32_t kWakeUpSubIdentifiers[] = {1, 1, 3, 1, 32, 4, 1, 2, 1};
constexpr size_t kPayloadHead = 4;  // n + 3, 08, n high, n low

Bytes Under(const Bytes& arc, std::span<const uint32_t> subIdentifiers) {
    Bytes oid = arc;
    for (uint32_t value : subIdentifiers) ber::AppendSubIdentifier(oid, value);
    return oid;
}

bool StartsWith(const Bytes& oid, const Bytes& prefix) {
    return oid.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

// The payload bytes after the wrapped-command prefix: one sub-identifier of 0-255 each.
std::optional<Bytes> PayloadOf(std::span<const uint8_t> tail) {
    Bytes payload;
    uint32_t value = 0;
    for (uint8_t byte : tail) {
        // Sub-identifiers are base 128, high group first, with the top bit set on all but the last
        // byte: 81 12 gives 1 * 128 + 18 = 146. Checking the limit after each byte also keeps the
        // shift from overflowing.
        value = (value << 7) | (byte & 0x7F);
        if (value > 0xFF) return std::nullopt;
        if ((byte & 0x80) == 0) {
            payload.push_back(static_cast<uint8_t>(value));
            value = 0;
        }
    }
    return payload;
}

// The command bytes of a well-formed payload.
std::optional<Bytes> CommandOf(const Bytes& payload) {
    if (payload.size() < kPayloadHead || payload[1] != 0x08) return std::nullopt;
    const size_t n = (payload[2] << 8) | payload[3];
    // The length must match exactly and the first byte repeats it modulo 256: for n = 32 the head
    // is 35, 08, 0, 32, and for n = 300 it is 47, 08, 1, 44.
    if (payload.size() != kPayloadHead + n || payload[0] != static_cast<uint8_t>((n + 3) & 0xFF))
        return std::nullopt;
    return Bytes(payload.begin() + kPayloadHead, payload.end());
}

Bytes Junk() {
    Bytes junk(24);
    // The bytes are the same on each call, so a garbled reply is repeatable.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(0xA5 ^ (i * 29));
    return junk;
}

}  // namespace

std::optional<std::vector<uint8_t>> AnswerDatagram(PrinterState& state, std::string& log,
                                                   std::span<const uint8_t> datagram,
                                                   const snmp_settings::Settings& settings) {
    std::optional<snmp::Message> request = snmp::Decode(datagram);
    if (!request || request->pdu != snmp::PduType::kGetRequest || request->community != settings.readCommunity)
        return std::nullopt;
    // The faults come after the request check, so foreign datagrams use up no counter; a silent
    // printer leaves the counters as they are too.
    if (state.noAnswer) return std::nullopt;
    if (state.lostReplies > 0) {
        --state.lostReplies;
        return std::nullopt;
    }
    if (state.junkReplies > 0) {
        --state.junkReplies;
        return Junk();
    }
    const Bytes deviceIdObject = *ber::EncodeDottedOid(kDeviceIdObject);
    const Bytes statusObject = Under(settings.enterpriseArc, kStatusSubIdentifiers);
    const Bytes wakeUpObject = Under(settings.enterpriseArc, kWakeUpSubIdentifiers);
    const Bytes wrappedPrefix = Under(settings.enterpriseArc, kWrappedSubIdentifiers);

    // Copying the request keeps its id, community and binding order, by which the asker matches
    // the reply.
    snmp::Message response = *request;
    response.pdu = snmp::PduType::kGetResponse;
    std::vector<bool> wrapped(request->bindings.size(), false);
    for (size_t i = 0; i < response.bindings.size(); ++i) {
        snmp::VarBind& binding = response.bindings[i];
        std::optional<Bytes> command;
        // A malformed payload leaves the command empty, so the binding ends in the unknown-object
        // branch below.
        if (StartsWith(binding.oid, wrappedPrefix)) {
            const std::optional<Bytes> payload = PayloadOf(std::span(binding.oid).subspan(wrappedPrefix.size()));
            if (payload) command = CommandOf(*payload);
        }
        if (binding.oid == deviceIdObject) {
            binding.value = snmp::Value::OctetString(DeviceId(state));
        } else if (binding.oid == statusObject) {
            binding.value = {snmp::ValueType::kOctetString, 0, ReadStatus(state)};
        } else if (binding.oid == wakeUpObject) {
            log += "snmp wake-up\n";
            state.asleep = false;
            // Without this the idle reads counted before the wake-up would still count toward the
            // next sleep.
            state.idleReads = 0;
            binding.value = snmp::Value::Integer(0);
        } else if (command) {
            const std::vector<RemoteCommand> commands =
                CommandInterpreter::DecodeChannel(command->data(), command->size(), true);
            binding.value = snmp::Value::OctetString(React(state, commands, "snmp", &log));
            wrapped[i] = true;
        } else if (response.errorStatus == snmp::kNoError) {
            response.errorStatus = snmp::kNoSuchName;
            response.errorIndex = static_cast<int32_t>(i + 1);
        }
    }
    if (response.errorStatus != snmp::kNoError) response.bindings = request->bindings;  // as they came
    Bytes reply = snmp::Encode(response);
    if (reply.size() >= kMaxReplyDatagram) {
        // A long wrapped command is answered under the wrapped-command object itself.
        for (size_t i = 0; i < wrapped.size(); ++i)
            if (wrapped[i]) response.bindings[i].oid = wrappedPrefix;
        reply = snmp::Encode(response);
    }
    // Still too long after the shortening, so the reply carries the error alone, without bindings.
    if (reply.size() >= kMaxReplyDatagram) {
        response.errorStatus = snmp::kTooBig;
        response.errorIndex = 0;
        response.bindings.clear();
        reply = snmp::Encode(response);
    }
    return reply;
}

std::optional<std::vector<uint8_t>> AnswerDatagram(const std::filesystem::path& stateFolder,
                                                   std::span<const uint8_t> datagram,
                                                   const snmp_settings::Settings& settings) {
    // A datagram that is no request of ours changes nothing and answers nothing.
    const std::optional<snmp::Message> request = snmp::Decode(datagram);
    if (!request || request->pdu != snmp::PduType::kGetRequest || request->community != settings.readCommunity)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> reply;
    const int error = PrinterStore(stateFolder).Update([&](PrinterState& state, std::string& log) {
        reply = AnswerDatagram(state, log, datagram, settings);
    });
    // The reply was built before the update finished, so it is dropped when the update reports an
    // error.
    if (error != 0) return std::nullopt;
    return reply;
}

}  // namespace devices::printer_sim
