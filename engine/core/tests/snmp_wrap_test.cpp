/*
 * Checks the SNMP requests the engine builds, byte for byte, and the way it finds its answers in
 * the datagrams that come back. Expected messages are assembled here from the constants below and
 * compared whole with the builder's output. Sending and receiving run against a scripted channel
 * that records what was sent and plays back queued results in order. The tests that use it make
 * their own, so the send and receive counts they check start at zero.
 */
#include "engine_core/snmp_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "snmp_channel_fake.h"

namespace {

using Bytes = ber::Bytes;
using namespace engine_snmp;

// The golden messages below spell out the community and the arc, so these defaults have to agree
// with kCommunity and kArc or the byte comparisons fail.
const snmp_settings::Settings kSettings = snmp_settings::Defaults();
const Bytes kArc = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1, 0x12};
const Bytes kCommandObject = {0x01, 0x02, 0x02, 0x28, 0x01, 0x01, 0x02};
// Six bytes long, and the literal headers 04 06 and the enclosing lengths in this file count on
// that.
const Bytes kCommunity = {'v', 'o', 'k', 'i', 'n', 'e'};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A length as the message writes it: 81 and one byte from 128 on, 82 and two bytes from 256 on.
Bytes Length(size_t length) {
    // For example 127 gives 7F, 200 gives 81 C8 and 300 gives 82 01 2C. Lengths above 65535 would
    // lose their upper bits, which the messages here never reach.
    if (length < 128) return {uint8_t(length)};
    if (length < 256) return {0x81, uint8_t(length)};
    return {0x82, uint8_t(length >> 8), uint8_t(length)};
}

TEST(SnmpWrap, SnQueryGivesTheGoldenMessage) {
    const Bytes query = {0x53, 0x4E, 0x02, 0x00, 0x01, 0x01};
    // The first byte is the command length plus 3 (6 + 3 = 9), and the fourth is the command
    // length itself.
    const Bytes payload = {0x09, 0x08, 0x00, 0x06, 0x53, 0x4E, 0x02, 0x00, 0x01, 0x01};
    EXPECT_EQ(WrappedCommandPayload(query), payload);
    // The lengths nest from the inside out: the identifier has 7 + 7 + 10 = 24 bytes (18), the
    // binding 2 + 24 + 2 = 28 (1C), the list 30 (1E), the PDU 9 + 2 + 30 = 41 (29), and the
    // message body 3 + 8 + 43 = 54 (36).
    const Bytes expected = Concat({{0x30, 0x36, 0x02, 0x01, 0x00, 0x04, 0x06},
                                   kCommunity,
                                   {0xA0, 0x29, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30,
                                    0x1E, 0x30, 0x1C, 0x06, 0x18},
                                   kArc,
                                   kCommandObject,
                                   payload,
                                   {0x05, 0x00}});
    EXPECT_EQ(expected.size(), 56u);
    EXPECT_EQ(WrappedCommandMessage(query, kSettings), expected);
}

// Lengths follow L = n + e (e: bytes from 80 up) and take the long form from 128 on; the lengths
// that enclose a long one count its extra byte.
TEST(SnmpWrap, LengthsGrowWithHighBytesAndTakeTheLongForm) {
    // An empty payloadIds means that the loop works the payload out itself. The first case spells
    // it out instead, so that the splitting of 9C into 81 1C is checked against literal bytes and
    // not only against the helper.
    const struct {
        Bytes command;
        Bytes payloadIds;  // the payload as sub-identifier bytes
    } cases[] = {
        {{0x9C}, {0x04, 0x08, 0x00, 0x01, 0x81, 0x1C}},  // one high byte: e = 1
        {Bytes(79, 0x00), {}},                           // L = 79: every length short
        {Bytes(80, 0x00), {}},                           // L = 80: the message length is 128
        {Bytes(101, 0x00), {}},                          // the framed EE write: PDU and message long
        {Bytes(128, 0xFF), {}},                          // L = 256: two-byte sub-identifiers throughout
    };
    for (const auto& c : cases) {
        const size_t n = c.command.size();
        Bytes ids = c.payloadIds;
        if (ids.empty()) {
            // The count byte n + 3 and the length byte n are encoded like the command bytes, so
            // they too take two bytes once they reach 128.
            Bytes payload = {uint8_t(n + 3), 0x08, 0x00, uint8_t(n)};
            payload.insert(payload.end(), c.command.begin(), c.command.end());
            for (uint8_t b : payload) ber::AppendSubIdentifier(ids, b);
        }
        // The four payload bytes before the command are taken off, so L is the command's encoded
        // length as long as those four take one byte each. For 9C the six bytes leave L = 2.
        const size_t L = ids.size() - 4;
        const Bytes identifier = Concat({kArc, kCommandObject, ids});
        // 18 is the 7-byte arc, the 7-byte command object and the 4 payload bytes before the
        // command.
        EXPECT_EQ(identifier.size(), L + 18);
        const Bytes binding = Concat({{0x06}, Length(identifier.size()), identifier, {0x05, 0x00}});
        const Bytes list = Concat({{0x30}, Length(binding.size()), binding});
        const Bytes pduBody =
            Concat({{0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30}, Length(list.size()), list});
        // Built from the inside out, because a long-form length inside adds a byte that the next
        // length outside has to count.
        const Bytes pdu = Concat({{0xA0}, Length(pduBody.size()), pduBody});
        const Bytes body = Concat({{0x02, 0x01, 0x00, 0x04, 0x06}, kCommunity, pdu});
        const Bytes expected = Concat({{0x30}, Length(body.size()), body});
        EXPECT_EQ(WrappedCommandMessage(c.command, kSettings), expected) << n;
        if (n == 1) {
            EXPECT_EQ(L, 2u);
        } else if (n == 79) {
            EXPECT_EQ(expected.size(), 79u + 50);  // L + 50 while every length is short
        } else if (n == 80) {
            // With L = 80 the body is 5 + 6 + 117 = 128 bytes, so its length is written 81 80. At
            // 79 it is 127 and still fits one byte.
            EXPECT_EQ(expected[1], 0x81);
        }
    }
    EXPECT_FALSE(WrappedCommandMessage(Bytes(253, 0x00), kSettings));  // n + 3 no longer fits its byte
}

TEST(SnmpWrap, MessagesUseTheSettings) {
    // A three-byte community and a six-byte arc, both different in length from the defaults, show
    // that the enclosing lengths follow the settings.
    const snmp_settings::Settings other{"pub", {0x2B, 0x06, 0x01, 0x04, 0x01, 0x63}, "pub"};
    const Bytes message = *WrappedCommandMessage(Bytes{0x41}, other);
    EXPECT_EQ(message.size(), 47u);  // L + 44 + c, one byte less for the six-byte arc
    // The community field starts at 5, after the two-byte message header and the three-byte
    // version.
    EXPECT_EQ(Bytes(message.begin() + 5, message.begin() + 10), (Bytes{0x04, 0x03, 'p', 'u', 'b'}));
    // The community ends at 10. Then come the PDU header (2), its three integers (9), two sequence
    // headers (4) and the identifier header (2), which puts the arc at 27.
    EXPECT_EQ(Bytes(message.begin() + 27, message.begin() + 33), other.enterpriseArc);
}

const Bytes kWakeupOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1, 0x12, 0x01,
                          0x01, 0x03, 0x01, 0x20, 0x04, 0x01, 0x02, 0x01};

TEST(SnmpWrap, PlainReadSendsTheGoldenRequestOrRefuses) {
    ScriptedSnmpChannel channel;
    // The result is the number of bytes sent: 16 for the identifier plus 32 around it.
    EXPECT_EQ(SendPlainRead(&channel, kWakeupOid.data(), kWakeupOid.size(), kGetRequestPdu, kSettings), 48);
    ASSERT_EQ(channel.sent.size(), 1u);
    EXPECT_EQ(channel.sent[0], Concat({{0x30, 0x2E, 0x02, 0x01, 0x00, 0x04, 0x06},
                                       kCommunity,
                                       {0xA0, 0x21, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                                        0x30, 0x16, 0x30, 0x14, 0x06, 0x10},
                                       kWakeupOid,
                                       {0x05, 0x00}}));

    // 69 bytes is the longest identifier accepted. One more is refused with its own code, not with
    // kBadRequest.
    const Bytes longest(69, 0x01), tooLong(70, 0x01);
    EXPECT_EQ(SendPlainRead(&channel, longest.data(), longest.size(), kGetRequestPdu, kSettings), 69 + 32);
    EXPECT_EQ(SendPlainRead(&channel, tooLong.data(), tooLong.size(), kGetRequestPdu, kSettings),
              kIdentifierTooLong);
    EXPECT_EQ(SendPlainRead(&channel, kWakeupOid.data(), kWakeupOid.size(), 0xA1, kSettings), kBadRequest);
    EXPECT_EQ(SendPlainRead(&channel, nullptr, 16, kGetRequestPdu, kSettings), kBadRequest);
    EXPECT_EQ(SendPlainRead(nullptr, kWakeupOid.data(), kWakeupOid.size(), kGetRequestPdu, kSettings),
              kBadRequest);
    // Only the two accepted requests reached the channel; the refusals happen before anything is
    // sent.
    EXPECT_EQ(channel.sent.size(), 2u);

    // A negative library result comes back unchanged from both send functions.
    channel.sendResult = -5;
    EXPECT_EQ(SendPlainRead(&channel, kWakeupOid.data(), kWakeupOid.size(), kGetRequestPdu, kSettings), -5);
    EXPECT_EQ(SendWrappedCommand(channel, Bytes{0x41}, kSettings), -5);
    // Any count that is not a failure becomes 0 for a wrapped command, even the 20 here, which is
    // less than the message's length.
    channel.sendResult = 20;
    EXPECT_EQ(SendWrappedCommand(channel, Bytes{0x41}, kSettings), 0);
    EXPECT_EQ(SendWrappedCommand(channel, Bytes(253, 0x41), kSettings), kCommandTooLong);
    // Two sends from before plus the three since. The fake records a datagram before it answers,
    // so failed sends count, while the overlong command never got that far.
    EXPECT_EQ(channel.sent.size(), 5u);
}

TEST(SnmpWrap, AnswerMarkerOnlyBelow508AndInsideTheDatagram) {
    const struct {
        size_t size;
        size_t at;
        bool found;
    } cases[] = {{20, 0, true}, {512, 507, true}, {512, 508, false}, {20, 17, false}, {20, 16, true}};
    // In 20 bytes the four-byte marker fits at 16 at the latest; at 17 only its first three bytes
    // are written. In 512 bytes it would fit at 508, but the search stops at 507.
    for (const auto& c : cases) {
        Bytes datagram(c.size, 'x');
        const std::string_view marker = "@BDC";
        for (size_t i = 0; i < marker.size() && c.at + i < c.size; ++i)
            datagram[c.at + i] = uint8_t(marker[i]);
        const std::optional<size_t> at = FindAnswerMarker(datagram);
        EXPECT_EQ(at.has_value(), c.found) << c.size << " " << c.at;
        if (at) {
            EXPECT_EQ(*at, c.at);
        }
    }
    EXPECT_FALSE(FindAnswerMarker(Text("@BD")));
}

TEST(SnmpWrap, CommandAnswerIsCopiedFromItsMarker) {
    ScriptedSnmpChannel channel;
    // A result of 0 and a datagram without the marker are both passed over, so the third receive
    // delivers the answer. The bytes in front of the marker are dropped.
    channel.script = {0, Text("no marker"), Text("\x30\x20junk@BDC PS\r\nSN:01;")};
    char out[64] = {};
    EXPECT_EQ(ReceiveCommandAnswer(channel, reinterpret_cast<uint8_t*>(out), sizeof out, 1000), 0);
    EXPECT_STREQ(out, "@BDC PS\r\nSN:01;");
    EXPECT_EQ(channel.receives, 3);

    // An answer of the caller's size or more is not copied, and the result is still 0.
    channel.script = {Text("@BDC PS\r\nSN:01;")};
    // The answer is exactly 15 bytes long, so a buffer of 15 is already too small. The untouched
    // first byte is the only sign of it, since the result is 0 either way.
    uint8_t small[15] = {};
    EXPECT_EQ(ReceiveCommandAnswer(channel, small, sizeof small, 1000), 0);
    EXPECT_EQ(small[0], 0);
}

TEST(SnmpWrap, CommandAnswerWithTheMarkerAt508KeepsReceivingUntilTheLibraryFails) {
    Bytes late(512, 'x');
    std::memcpy(late.data() + 508, "@BDC", 4);
    ScriptedSnmpChannel channel;
    channel.script = {late};  // then -9, the time limit
    uint8_t out[600] = {};
    EXPECT_EQ(ReceiveCommandAnswer(channel, out, sizeof out, 1000), -9);
    // One receive for the late datagram and one for the time limit, which shows that the datagram
    // did not end the wait.
    EXPECT_EQ(channel.receives, 2);
    EXPECT_EQ(out[0], 0);
}

TEST(SnmpWrap, PlainReadValueFollowsTheIdentifier) {
    const Bytes reply =
        Concat({{0x30, 0x2B, 0x02, 0x01, 0x00, 0x04, 0x06},
                kCommunity,
                {0xA2, 0x1E, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x13, 0x30,
                 0x11, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x04, 0x03},
                Text("abc")});
    const Bytes identifier = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00};
    // The two bytes after the identifier, type 04 and length 03, are skipped, so the value starts
    // at the "a".
    const auto value = FindPlainReadValue(reply, identifier);
    ASSERT_TRUE(value);
    EXPECT_EQ(Bytes(value->begin(), value->end()), Text("abc"));
    // Nothing after the type and length bytes, or no identifier: no value.
    EXPECT_FALSE(FindPlainReadValue(Bytes(reply.begin(), reply.end() - 3), identifier));
    EXPECT_FALSE(FindPlainReadValue(reply, Bytes{0x2B, 0x07}));

    ScriptedSnmpChannel channel;
    channel.script = {0, Text("unrelated"), reply};
    uint8_t out[4] = {};
    // The result is the size of the whole datagram, not of the value copied to out.
    EXPECT_EQ(ReceivePlainRead(channel, out, sizeof out, identifier, 1000), int32_t(reply.size()));
    EXPECT_EQ(Bytes(out, out + 3), Text("abc"));

    // A value that does not fit is passed over until the library fails; its result comes back as is.
    channel.script = {reply, -3};
    // Three bytes would just hold "abc", yet the value counts as too long: the room has to be
    // larger than the value, as the four bytes above are.
    uint8_t tight[3] = {};
    EXPECT_EQ(ReceivePlainRead(channel, tight, sizeof tight, identifier, 1000), -3);
    EXPECT_EQ(tight[0], 0);
}

}  // namespace
