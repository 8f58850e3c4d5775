/*
 * Checks the codec against known bytes, value round trips and malformed input. One captured
 * request serves as the base: it must decode to the expected fields and encode back to the same
 * bytes. The refusal cases are made from it in two ways. Parts rebuilds it with one element
 * replaced and all lengths recomputed, which reaches the checks on content, while the framing
 * cases patch raw bytes so that the lengths themselves are wrong.
 */
#include "devices/snmp.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/ber.h"

namespace {

using namespace devices::snmp;

// Identifier content without tag and length. 2B packs the first two numbers, 1 and 3, as 1 * 40 +
// 3, and A1 12 is one number in two bytes: 0x21 * 128 + 0x12 = 4242. It must stay above
// kWakeupRequest, whose initializer reads it.
const Bytes kWakeupOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1, 0x12, 0x01,
                          0x01, 0x03, 0x01, 0x20, 0x04, 0x01, 0x02, 0x01};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The wake-up request exactly as the printer engine sends it.
const Bytes kWakeupRequest =
    Concat({{0x30, 0x2E, 0x02, 0x01, 0x00, 0x04, 0x06, 'v',  'o',  'k',  'i',  'n',  'e',  0xA0, 0x21,
             0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x16, 0x30, 0x14, 0x06, 0x10},
            kWakeupOid,
            {0x05, 0x00}});

TEST(SnmpCodec, DecodesAndEncodesTheEnginesGetRequest) {
    const std::optional<Message> message = Decode(kWakeupRequest);
    ASSERT_TRUE(message);
    EXPECT_EQ(*message,
              (Message{"vokine", PduType::kGetRequest, 1, kNoError, 0, {{kWakeupOid, Value::Null()}}}));
    // Byte equality holds here because the request already uses the shortest lengths and integers;
    // for other accepted input only the message would be the same.
    EXPECT_EQ(Encode(*message), kWakeupRequest);
}

// The cases sit on the edges where the form changes: 127 fits one byte but 128 needs a leading
// zero, and a string of 200 bytes needs the long length 81 C8.
TEST(SnmpCodec, ValuesRoundTripInTheirShortestForm) {
    const struct {
        Value value;
        Bytes encoded;
    } cases[] = {
        {Value::Integer(0), {0x02, 0x01, 0x00}},
        {Value::Integer(127), {0x02, 0x01, 0x7F}},
        {Value::Integer(128), {0x02, 0x02, 0x00, 0x80}},
        {Value::Integer(-1), {0x02, 0x01, 0xFF}},
        {Value::Integer(-129), {0x02, 0x02, 0xFF, 0x7F}},
        {Value::Integer(INT32_MAX), {0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}},
        {Value::Integer(INT32_MIN), {0x02, 0x04, 0x80, 0x00, 0x00, 0x00}},
        {Value::OctetString("MDL:x;"), {0x04, 0x06, 'M', 'D', 'L', ':', 'x', ';'}},
        {Value::OctetString(std::string(200, 'a')), Concat({{0x04, 0x81, 0xC8}, Bytes(200, 'a')})},
        {Value::ObjectId({0x2B, 0x06, 0x81, 0x1C}), {0x06, 0x04, 0x2B, 0x06, 0x81, 0x1C}},
        {Value::Null(), {0x05, 0x00}},
        // The application types keep their content as it came.
        {{ValueType::kIpAddress, 0, {127, 0, 0, 1}}, {0x40, 0x04, 127, 0, 0, 1}},
        {{ValueType::kCounter32, 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
         {0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{ValueType::kGauge32, 0, {0x64}}, {0x42, 0x01, 0x64}},
        {{ValueType::kTimeTicks, 0, {0x01, 0x00}}, {0x43, 0x02, 0x01, 0x00}},
        {{ValueType::kOpaque, 0, {0x9F, 0x78, 0x04}}, {0x44, 0x03, 0x9F, 0x78, 0x04}},
        {{ValueType::kCounter64, 0, Bytes(9, 0x00)}, Concat({{0x46, 0x09}, Bytes(9, 0x00)})},
        {{ValueType::kNoSuchObject, 0, {}}, {0x80, 0x00}},
    };
    for (const auto& c : cases) {
        const Message response{"public", PduType::kGetResponse,  0x12345678, kNoError,
                               0,        {{kWakeupOid, c.value}}};
        const Bytes encoded = Encode(response);
        // Guards the iterator arithmetic below, which would step before the start of a shorter
        // buffer.
        ASSERT_GE(encoded.size(), c.encoded.size());
        // The value is the last element of the only binding, so its encoding is the tail of the
        // whole message.
        EXPECT_EQ(Bytes(encoded.end() - static_cast<std::ptrdiff_t>(c.encoded.size()), encoded.end()),
                  c.encoded);
        EXPECT_EQ(Decode(encoded), response) << encoded.size();
    }
}

Bytes Tlv(uint8_t tag, const Bytes& content) {
    Bytes out;
    ber::AppendTlv(out, tag, content);
    return out;
}

// A well-framed request whose parts the caller chooses.
struct Parts {
    // The defaults rebuild kWakeupRequest. A test overrides one member, and Build computes the
    // lengths around it, so the frame stays valid whatever the part holds.
    Bytes version = {0x02, 0x01, 0x00};
    uint8_t pdu = 0xA0;
    Bytes requestId = {0x02, 0x01, 0x01};
    Bytes binding = Concat({Tlv(0x06, kWakeupOid), {0x05, 0x00}});
    Bytes Build() const {
        const Bytes pduBody =
            Concat({requestId, {0x02, 0x01, 0x00, 0x02, 0x01, 0x00}, Tlv(0x30, Tlv(0x30, binding))});
        return Tlv(0x30, Concat({version, Tlv(0x04, {'v', 'o', 'k', 'i', 'n', 'e'}), Tlv(pdu, pduBody)}));
    }
};

// Covers a leading zero octet, a plain two-byte number and the top octet of a Counter64. An
// INTEGER gives nullopt too, since its number is in `integer`.
TEST(SnmpCodec, UnsignedValuesReadAsNumbersAndOtherTypesDoNot) {
    EXPECT_EQ(UnsignedOf({ValueType::kCounter32, 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}}), 0xFFFFFFFFu);
    EXPECT_EQ(UnsignedOf({ValueType::kTimeTicks, 0, {0x01, 0x00}}), 256u);
    EXPECT_EQ(UnsignedOf({ValueType::kCounter64, 0, {0x01, 0, 0, 0, 0, 0, 0, 0}}), 1ull << 56);
    EXPECT_EQ(UnsignedOf(Value::Integer(5)), std::nullopt);
    EXPECT_EQ(UnsignedOf({ValueType::kIpAddress, 0, {1, 2, 3, 4}}), std::nullopt);
}

TEST(SnmpCodec, RefusesEveryCutAndEveryMalformedElement) {
    // Shows that the unchanged parts give a request known to decode, so a refusal below comes from
    // the part that was replaced.
    ASSERT_EQ(Parts{}.Build(), kWakeupRequest);
    // The cuts run from an empty datagram to one byte short of the whole; the outer length then
    // promises more than is there.
    for (size_t size = 0; size < kWakeupRequest.size(); ++size)
        EXPECT_FALSE(Decode({kWakeupRequest.data(), size})) << size;

    const Bytes nullValue = {0x05, 0x00};
    const struct {
        // Printed when a case fails, as the loop below has no other way to tell which row it was.
        const char* what;
        Parts parts;
    } wellFramed[] = {
        {"version 2c", {.version = {0x02, 0x01, 0x01}}},
        {"GetNextRequest", {.pdu = 0xA1}},
        {"SetRequest", {.pdu = 0xA3}},
        {"empty request id", {.requestId = {0x02, 0x00}}},
        {"five-byte request id", {.requestId = {0x02, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00}}},
        {"NULL with content", {.binding = Concat({Tlv(0x06, kWakeupOid), {0x05, 0x01, 0x00}})}},
        {"short IpAddress", {.binding = Concat({Tlv(0x06, kWakeupOid), {0x40, 0x03, 1, 2, 3}})}},
        {"Counter32 past 32 bits", {.binding = Concat({Tlv(0x06, kWakeupOid), {0x41, 0x05, 1, 0, 0, 0, 0}})}},
        {"empty Gauge32", {.binding = Concat({Tlv(0x06, kWakeupOid), {0x42, 0x00}})}},
        {"Counter64 of ten bytes", {.binding = Concat({Tlv(0x06, kWakeupOid), Tlv(0x46, Bytes(10, 0))})}},
        {"noSuchObject with content", {.binding = Concat({Tlv(0x06, kWakeupOid), {0x80, 0x01, 0x00}})}},
        {"unknown application tag", {.binding = Concat({Tlv(0x06, kWakeupOid), {0x47, 0x01, 0x00}})}},
        {"second value in a binding", {.binding = Concat({Tlv(0x06, kWakeupOid), nullValue, nullValue})}},
        {"binding without value", {.binding = Tlv(0x06, kWakeupOid)}},
        {"empty identifier", {.binding = Concat({{0x06, 0x00}, nullValue})}},
        {"padded sub-identifier", {.binding = Concat({{0x06, 0x03, 0x2B, 0x80, 0x01}, nullValue})}},
        {"identifier ends inside a sub-identifier",
         {.binding = Concat({{0x06, 0x02, 0x2B, 0x81}, nullValue})}},
        {"identifier too long", {.binding = Concat({Tlv(0x06, Bytes(kMaxOidBytes + 1, 0x01)), nullValue})}},
    };
    for (const auto& c : wellFramed) EXPECT_FALSE(Decode(c.parts.Build())) << c.what;

    // Framing faults: replace `count` bytes at `at` of the wake-up request by `with`.
    const struct {
        const char* what;
        // Offset 1 is the outer length, 2E or 46. Offset 27 is the length of the binding: raising
        // 14 to 15 asks for 21 bytes where its parent has only 20 left. The three-byte length
        // still says 46, so only its form is at fault.
        size_t at;
        size_t count;
        Bytes with;
    } framing[] = {
        {"trailing byte", kWakeupRequest.size(), 0, {0x00}},    {"indefinite length", 1, 1, {0x80}},
        {"three length bytes", 1, 1, {0x83, 0x00, 0x00, 0x2E}}, {"length past the end", 1, 1, {0x2F}},
        {"inner length past its parent", 27, 1, {0x15}},
    };
    for (const auto& c : framing) {
        Bytes changed = kWakeupRequest;
        // With a count of 0 nothing is erased and the bytes are only inserted, which at the end of
        // the request appends them.
        changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(c.at),
                      changed.begin() + static_cast<std::ptrdiff_t>(c.at + c.count));
        changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(c.at), c.with.begin(), c.with.end());
        EXPECT_FALSE(Decode(changed)) << c.what;
    }
    // Long-form lengths that are not the shortest are still read.
    Bytes longForm = kWakeupRequest;
    // The length becomes 81 2E, still 46. No other length changes, because an element's length
    // does not count its own length bytes.
    longForm.insert(longForm.begin() + 1, 0x81);
    EXPECT_TRUE(Decode(longForm));
}

}  // namespace
