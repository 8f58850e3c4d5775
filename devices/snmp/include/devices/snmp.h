#pragma once
// A small SNMP version 1 codec for the simulated printer's agent and the device-id read of the
// communication library's stand-in: GetRequest and GetResponse messages whose values are any of the
// SMI's types (a GetNextRequest is written, never read). Integers are read into `integer`; the
// application types (IpAddress, Counter32, Gauge32, TimeTicks, Opaque, Counter64) keep their content
// in `bytes`, so that an answer holding one still decodes and its other bindings can be used.
// Decoding is strict: every length must lie inside its enclosing element, every element must fill its
// parent exactly, and anything else is refused.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace devices::snmp {

using Bytes = std::vector<uint8_t>;

enum class PduType : uint8_t { kGetRequest = 0xA0, kGetNextRequest = 0xA1, kGetResponse = 0xA2 };

// Error status of a response (SNMP v1).
enum ErrorStatus : int32_t {
    kNoError = 0,
    kTooBig = 1,
    kNoSuchName = 2,
    kBadValue = 3,
    kReadOnly = 4,
    kGenErr = 5
};

enum class ValueType : uint8_t {
    kInteger = 0x02,
    kOctetString = 0x04,
    kNull = 0x05,
    kObjectId = 0x06,
    kIpAddress = 0x40,
    kCounter32 = 0x41,
    kGauge32 = 0x42,
    kTimeTicks = 0x43,
    kOpaque = 0x44,
    kCounter64 = 0x46,
    // The exceptions a version-2 agent puts in place of a value.
    kNoSuchObject = 0x80,
    kNoSuchInstance = 0x81,
    kEndOfMibView = 0x82,
};

struct Value {
    ValueType type = ValueType::kNull;
    int32_t integer = 0;
    Bytes bytes;  // an octet string's content, or an object identifier's BER content

    static Value Null() { return {}; }
    static Value Integer(int32_t value) { return {ValueType::kInteger, value, {}}; }
    static Value OctetString(std::string_view text) {
        return {ValueType::kOctetString, 0, Bytes(text.begin(), text.end())};
    }
    static Value ObjectId(Bytes oid) { return {ValueType::kObjectId, 0, std::move(oid)}; }
    bool operator==(const Value&) const = default;
};

struct VarBind {
    Bytes oid;  // BER content, without tag and length
    Value value;
    bool operator==(const VarBind&) const = default;
};

struct Message {
    std::string community;
    PduType pdu = PduType::kGetRequest;
    int32_t requestId = 0;
    int32_t errorStatus = kNoError;
    int32_t errorIndex = 0;
    std::vector<VarBind> bindings;
    bool operator==(const Message&) const = default;
};

// Longest object identifier accepted or written, in BER bytes.
// A wrapped printer command takes one or two bytes per command byte.
inline constexpr size_t kMaxOidBytes = 320;

// The value of a Counter32, Gauge32, TimeTicks or Counter64; nullopt for any other type.
std::optional<uint64_t> UnsignedOf(const Value& value);

Bytes Encode(const Message& message);
// nullopt for anything but a whole, well-formed version-1 GetRequest or GetResponse.
std::optional<Message> Decode(std::span<const uint8_t> datagram);

}  // namespace devices::snmp
