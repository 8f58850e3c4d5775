/*
 * Turns SNMP version 1 messages into BER bytes and back. Encoding works from the inside out, since
 * an element's length stands before its content: bindings go into a list, the list into a PDU, the
 * PDU into the message. Decoding goes the other way and opens a new Reader over the content of
 * each nested element, so that an inner read cannot pass its parent's end. After a level's last
 * element AtEnd must hold, which refuses leftover bytes. A failure travels up through the callers
 * as nullopt, so no partly filled message is returned.
 */
#include "devices/snmp.h"

#include "common/ber.h"

namespace devices::snmp {
namespace {

constexpr uint8_t kSequence = 0x30;
constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;
// The version field is one less than the version's name: 0 stands for version 1, and 1 would be
// version 2c.
constexpr int32_t kVersion1 = 0;

// For example, 128 starts as 00 00 00 80 and is written 00 80, since 80 alone would read as -128;
// -129 starts as FF FF FF 7F and is written FF 7F.
void AppendInteger(Bytes& out, int32_t value) {
    // Two's complement, shortest form: drop leading bytes that only repeat the sign.
    Bytes content;
    for (int shift = 24; shift >= 0; shift -= 8) content.push_back(static_cast<uint8_t>(value >> shift));
    size_t skip = 0;
    // Stopping at 3 keeps at least one byte, so that 0 is written as 00, and keeps content[skip +
    // 1] in range.
    while (skip < 3 && ((content[skip] == 0x00 && (content[skip + 1] & 0x80) == 0) ||
                        (content[skip] == 0xFF && (content[skip + 1] & 0x80) != 0)))
        ++skip;
    ber::AppendTlv(out, kInteger, Bytes(content.begin() + static_cast<std::ptrdiff_t>(skip), content.end()));
}

// The ValueType number is itself the BER tag. For types other than INTEGER and NULL, `bytes` goes
// out unchanged behind that tag and `integer` is ignored.
void AppendValue(Bytes& out, const Value& value) {
    switch (value.type) {
        case ValueType::kInteger:
            AppendInteger(out, value.integer);
            break;
        case ValueType::kNull:
            out.insert(out.end(), {static_cast<uint8_t>(ValueType::kNull), 0x00});
            break;
        default:
            ber::AppendTlv(out, static_cast<uint8_t>(value.type), value.bytes);
            break;
    }
}

// An INTEGER's content of one to four bytes, sign-extended.
std::optional<int32_t> IntegerContent(std::span<const uint8_t> content) {
    // This must come before content[0] is read. A fifth byte is refused even when it is only a
    // leading zero, as in 00 80 00 00 00.
    if (content.empty() || content.size() > 4) return std::nullopt;
    // Starting from all ones fills the bits above a short negative value: FF 7F becomes FFFFFF7F,
    // which is -129. The shifts work on an unsigned type so that no signed value is shifted.
    uint32_t value = (content[0] & 0x80) != 0 ? 0xFFFFFFFFu : 0u;
    for (uint8_t byte : content) value = (value << 8) | byte;
    return static_cast<int32_t>(value);
}

// An unsigned application value of at most `bits` bits: one byte more than its octets when its high
// bit needs a leading zero, and no value above the type's range.
bool WellFormedUnsigned(std::span<const uint8_t> content, unsigned bits) {
    // With 32 bits, octets is 4: 00 FF FF FF FF passes, 01 00 00 00 00 is refused as above the
    // range, and six bytes are refused whatever they hold.
    const size_t octets = bits / 8;
    if (content.empty() || content.size() > octets + 1) return false;
    if (content.size() == octets + 1 && content[0] != 0x00) return false;
    return true;
}

// Reads elements one after another from a span; every failure leaves it failed for good.
class Reader {
public:
    // The bytes are not owned. Content handed out is a view into the same buffer, so that buffer
    // must outlive both the reader and the spans taken from it.
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool AtEnd() const { return pos_ == bytes_.size(); }

    // The content of the next element, which must carry `tag`.
    std::optional<std::span<const uint8_t>> Element(uint8_t tag) {
        // Looking before reading means that a wrong tag leaves the position where it was.
        const std::optional<uint8_t> found = PeekTag();
        if (!found || *found != tag) return std::nullopt;
        return AnyElement().second;
    }

    std::optional<uint8_t> PeekTag() const {
        if (pos_ >= bytes_.size()) return std::nullopt;
        return bytes_[pos_];
    }

    // Tag and content of the next element.
    std::pair<uint8_t, std::optional<std::span<const uint8_t>>> AnyElement() {
        if (pos_ >= bytes_.size()) return {0, std::nullopt};
        const uint8_t tag = bytes_[pos_++];
        const std::optional<size_t> length = Length();
        // The length is compared with what remains instead of being added to pos_, so a large
        // length cannot overflow the sum.
        if (!length || *length > bytes_.size() - pos_) return {tag, std::nullopt};
        const std::span<const uint8_t> content = bytes_.subspan(pos_, *length);
        pos_ += *length;
        return {tag, content};
    }

    std::optional<int32_t> Integer() {
        const auto content = Element(kInteger);
        if (!content) return std::nullopt;
        return IntegerContent(*content);
    }

private:
    // Definite lengths only: short form, or 81 / 82 and one or two bytes.
    std::optional<size_t> Length() {
        if (pos_ >= bytes_.size()) return std::nullopt;
        const uint8_t first = bytes_[pos_++];
        if (first < 0x80) return first;
        // The low seven bits count the length bytes that follow: 81 C8 gives 200 and 82 01 00
        // gives 256. A count of 0 is the indefinite form, and two bytes limit a length to 65535.
        const size_t count = first & 0x7F;
        if (count == 0 || count > 2 || count > bytes_.size() - pos_) return std::nullopt;
        size_t length = 0;
        for (size_t i = 0; i < count; ++i) length = (length << 8) | bytes_[pos_++];
        return length;
    }

    std::span<const uint8_t> bytes_;
    // Stays at or below bytes_.size(), which keeps the subtractions bytes_.size() - pos_ from
    // wrapping round.
    size_t pos_ = 0;
};

// A sub-identifier never starts with the padding group 80 and the last byte ends one.
bool WellFormedOid(std::span<const uint8_t> oid) {
    if (oid.empty() || oid.size() > kMaxOidBytes || (oid.back() & 0x80) != 0) return false;
    bool startOfSubIdentifier = true;
    for (uint8_t byte : oid) {
        // 80 is refused only where a sub-identifier starts: 2B 80 01 fails, while 2B 81 80 01
        // passes because its 80 is a middle group of zero bits.
        if (startOfSubIdentifier && byte == 0x80) return false;
        startOfSubIdentifier = (byte & 0x80) == 0;
    }
    return true;
}

// Applies the content rule of the tag's type. Types other than INTEGER leave `integer` at 0, so
// that a decoded value compares equal to one built the same way.
std::optional<Value> DecodeValue(uint8_t tag, std::span<const uint8_t> content) {
    switch (tag) {
        case static_cast<uint8_t>(ValueType::kInteger): {
            const std::optional<int32_t> value = IntegerContent(content);
            if (!value) return std::nullopt;
            return Value::Integer(*value);
        }
        case static_cast<uint8_t>(ValueType::kOctetString):
            return Value{ValueType::kOctetString, 0, Bytes(content.begin(), content.end())};
        case static_cast<uint8_t>(ValueType::kNull):
            if (!content.empty()) return std::nullopt;
            return Value::Null();
        case static_cast<uint8_t>(ValueType::kObjectId):
            if (!WellFormedOid(content)) return std::nullopt;
            return Value::ObjectId(Bytes(content.begin(), content.end()));
        case static_cast<uint8_t>(ValueType::kIpAddress):
            if (content.size() != 4) return std::nullopt;
            break;
        case static_cast<uint8_t>(ValueType::kCounter32):
        case static_cast<uint8_t>(ValueType::kGauge32):
        case static_cast<uint8_t>(ValueType::kTimeTicks):
            if (!WellFormedUnsigned(content, 32)) return std::nullopt;
            break;
        case static_cast<uint8_t>(ValueType::kCounter64):
            if (!WellFormedUnsigned(content, 64)) return std::nullopt;
            break;
        case static_cast<uint8_t>(ValueType::kOpaque):
            break;
        case static_cast<uint8_t>(ValueType::kNoSuchObject):
        case static_cast<uint8_t>(ValueType::kNoSuchInstance):
        case static_cast<uint8_t>(ValueType::kEndOfMibView):
            if (!content.empty()) return std::nullopt;
            break;
        // An unlisted tag must not reach the cast below. It makes Decode refuse the whole message,
        // not just this binding.
        default:
            return std::nullopt;
    }
    return Value{static_cast<ValueType>(tag), 0, Bytes(content.begin(), content.end())};
}

std::optional<VarBind> DecodeBinding(std::span<const uint8_t> content) {
    Reader reader(content);
    const auto oid = reader.Element(static_cast<uint8_t>(ValueType::kObjectId));
    if (!oid || !WellFormedOid(*oid)) return std::nullopt;
    const auto [tag, valueContent] = reader.AnyElement();
    // An identifier with no value behind it fails the first test, a second value the other.
    if (!valueContent || !reader.AtEnd()) return std::nullopt;
    std::optional<Value> value = DecodeValue(tag, *valueContent);
    if (!value) return std::nullopt;
    return VarBind{Bytes(oid->begin(), oid->end()), std::move(*value)};
}

}  // namespace

// Reads the bytes as big-endian, so 01 00 gives 256. The leading zero octet adds nothing, which is
// why a nine-byte Counter64 that Decode accepted still fits in 64 bits. A value built with no
// bytes gives 0.
std::optional<uint64_t> UnsignedOf(const Value& value) {
    switch (value.type) {
        case ValueType::kCounter32:
        case ValueType::kGauge32:
        case ValueType::kTimeTicks:
        case ValueType::kCounter64: {
            uint64_t number = 0;
            for (uint8_t byte : value.bytes) number = number << 8 | byte;
            return number;
        }
        default:
            return std::nullopt;
    }
}

Bytes Encode(const Message& message) {
    Bytes list;
    // The bindings keep their order. Without bindings the list is an empty sequence, which Decode
    // accepts as well.
    for (const VarBind& binding : message.bindings) {
        Bytes element;
        ber::AppendTlv(element, static_cast<uint8_t>(ValueType::kObjectId), binding.oid);
        AppendValue(element, binding.value);
        ber::AppendTlv(list, kSequence, element);
    }
    Bytes pdu;
    // Decode reads these three integers and the list by position, so the order here must match it.
    AppendInteger(pdu, message.requestId);
    AppendInteger(pdu, message.errorStatus);
    AppendInteger(pdu, message.errorIndex);
    ber::AppendTlv(pdu, kSequence, list);

    Bytes body;
    AppendInteger(body, kVersion1);
    ber::AppendTlv(body, kOctetString, Bytes(message.community.begin(), message.community.end()));
    ber::AppendTlv(body, static_cast<uint8_t>(message.pdu), pdu);
    Bytes out;
    ber::AppendTlv(out, kSequence, body);
    return out;
}

std::optional<Message> Decode(std::span<const uint8_t> datagram) {
    Reader outer(datagram);
    const auto body = outer.Element(kSequence);
    if (!body || !outer.AtEnd()) return std::nullopt;

    Reader reader(*body);
    const std::optional<int32_t> version = reader.Integer();
    if (!version || *version != kVersion1) return std::nullopt;
    const auto community = reader.Element(kOctetString);
    if (!community) return std::nullopt;
    const auto [pduTag, pduContent] = reader.AnyElement();
    if (!pduContent || !reader.AtEnd()) return std::nullopt;
    // Tested before the cast below, so that message.pdu holds only one of these two types.
    if (pduTag != static_cast<uint8_t>(PduType::kGetRequest) &&
        pduTag != static_cast<uint8_t>(PduType::kGetResponse))
        return std::nullopt;

    Message message;
    message.community.assign(community->begin(), community->end());
    message.pdu = static_cast<PduType>(pduTag);
    Reader pdu(*pduContent);
    // The four reads may run before any result is tested, because a failed read gives nullopt and
    // stays inside the span. The single test below covers them all.
    const std::optional<int32_t> requestId = pdu.Integer();
    const std::optional<int32_t> errorStatus = pdu.Integer();
    const std::optional<int32_t> errorIndex = pdu.Integer();
    const auto list = pdu.Element(kSequence);
    if (!requestId || !errorStatus || !errorIndex || !list || !pdu.AtEnd()) return std::nullopt;
    message.requestId = *requestId;
    message.errorStatus = *errorStatus;
    message.errorIndex = *errorIndex;

    Reader bindings(*list);
    // Each pass either consumes one whole element or returns, so the loop ends. One malformed
    // binding refuses the message, including the bindings already read.
    while (!bindings.AtEnd()) {
        const auto element = bindings.Element(kSequence);
        if (!element) return std::nullopt;
        std::optional<VarBind> binding = DecodeBinding(*element);
        if (!binding) return std::nullopt;
        message.bindings.push_back(std::move(*binding));
    }
    return message;
}

}  // namespace devices::snmp
