#pragma once
// The few pieces of ASN.1 BER that SNMP messages are made of: definite lengths, object-identifier
// sub-identifiers and dotted object identifiers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ber {

using Bytes = std::vector<uint8_t>;

// A definite length: one byte below 128, else 81 and one byte, or 82 and two bytes (high first).
// Lengths above 65535 do not occur in the messages we build.
void AppendLength(Bytes& out, size_t length);

// One sub-identifier in base 128, high groups first, every group but the last with bit 7 set.
void AppendSubIdentifier(Bytes& out, uint32_t value);

// Tag, length and content.
void AppendTlv(Bytes& out, uint8_t tag, const Bytes& content);

// The BER content of an object identifier written as "1.3.6.1...": at least two arcs, the first
// 0, 1 or 2, the second below 40 unless the first is 2, every arc a decimal number that fits 32
// bits. Anything else gives nullopt.
std::optional<Bytes> EncodeDottedOid(std::string_view dotted);

}  // namespace ber
