// The SNMP agent of the simulated printer on a loaded state: wrapped commands byte by byte as the engine
// sends them, the status, device-id and wake-up objects, and the replies it is told to spoil or lose.

#include <gtest/gtest.h>

#include "bidi_bytes.h"
#include "devices/printer_sim/bidi.h"
#include "devices/printer_sim/printer_state.h"
#include "devices/printer_sim/snmp_agent.h"
#include "devices/snmp.h"

namespace printer_sim_test {
namespace {

using namespace devices::printer_sim;
namespace snmp = devices::snmp;

// Encodes one request with a Null value bound to each identifier, in the order given. The list is
// taken by value because its entries are moved into the message.
Bytes Request(std::vector<Bytes> oids, const std::string& community = "vokine") {
    snmp::Message message;
    message.community = community;
    message.requestId = 1;
    for (Bytes& oid : oids) message.bindings.push_back({std::move(oid), snmp::Value::Null()});
    return snmp::Encode(message);
}

// The state and log persist across the requests of one test, so earlier requests can affect later
// ones; each test gets new ones.
class AgentTest : public ::testing::Test {
protected:
    // Returns nothing when the agent stays silent. Any reply is also checked for its size and for
    // being decodable, whatever the test itself looks at. EXPECT is used because the ASSERT macros
    // need a function returning void, so callers must test the result before reading it.
    std::optional<snmp::Message> Ask(const Bytes& datagram) {
        const std::optional<Bytes> reply = AnswerDatagram(state_, log_, datagram, snmp_settings::Defaults());
        if (!reply) return std::nullopt;
        EXPECT_LT(reply->size(), kMaxReplyDatagram);
        std::optional<snmp::Message> message = snmp::Decode(*reply);
        EXPECT_TRUE(message) << "not a message";
        return message;
    }

    PrinterState state_;
    std::string log_;
};

TEST_F(AgentTest, AnswersTheEnginesWrappedSnQueryByteForByte) {
    // The lengths nest: 0x36 is 54 bytes after the first two, 56 in all. The identifier's 0x18 is
    // 24 bytes, the wrapped prefix plus the 10 bytes up to the final 0x01, and 0x05 0x00 is the
    // Null value.
    const Bytes datagram = Concat({{0x30, 0x36, 0x02, 0x01, 0x00, 0x04, 0x06, 'v', 'o', 'k', 'i', 'n', 'e', 0xA0,
                                    0x29, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x1E, 0x30,
                                    0x1C, 0x06, 0x18},
                                   kWrappedPrefix,
                                   {0x09, 0x08, 0x00, 0x06, 0x53, 0x4E, 0x02, 0x00, 0x01, 0x01, 0x05, 0x00}});
    ASSERT_EQ(datagram.size(), 56u);
    // The pair supplies the last two digits of the answer, SN:0102. With the default state the
    // same query gives SN:0100, as the next test shows.
    state_.snPair = "02";
    const std::optional<snmp::Message> reply = Ask(datagram);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->pdu, snmp::PduType::kGetResponse);
    EXPECT_EQ(reply->requestId, 1);
    EXPECT_EQ(reply->errorStatus, snmp::kNoError);
    ASSERT_EQ(reply->bindings.size(), 1u);
    EXPECT_EQ(reply->bindings[0].oid, WrappedOid(kSnQuery));
    EXPECT_EQ(reply->bindings[0].value, snmp::Value::OctetString("@BDC PS\r\nSN:0102;\r\n"));
    EXPECT_EQ(log_, "snmp SN 01 01\n");
}

TEST_F(AgentTest, TakesTheLongEeWriteWithHighBytesAndKeepsTheReplyShort) {
    // 0x4F 0x00 is the length, low byte first: 79 bytes follow it, 7 in this line and the 72 data
    // bytes added below.
    Bytes packet = {0x1B, 0x7C, 0x01, 0x4F, 0x00, 0x00, 0x00, 0x05, 0xFA, 0x82, 0x01, 0x02};
    // 0x9C is above 0x7F, so as a component of an object identifier it takes two bytes in BER.
    packet.resize(packet.size() + 72, 0x9C);
    const Bytes command = Concat({kExitRemote, packet, kEnterRemote});
    ASSERT_EQ(command.size(), 101u);
    const std::optional<snmp::Message> reply = Ask(Request({WrappedOid(command)}));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->bindings.size(), 1u);
    EXPECT_EQ(reply->bindings[0].oid, WrappedOid(command));
    EXPECT_EQ(reply->bindings[0].value, snmp::Value::OctetString(""));
    // Only the 72 data bytes are kept, without the 12 bytes before them.
    EXPECT_EQ(state_.lastEeWrite, Bytes(72, 0x9C));

    // A command whose identifier the reply cannot echo is answered under the wrapped-command object.
    const Bytes longQuery = Concat({Remote("ZZ", Bytes(118, 0x9C)), kSnQuery});
    // The 118 high bytes alone would take 236 bytes as identifier components, which leaves too
    // little of a reply that must stay under 256. The SN query behind them is still answered.
    const std::optional<snmp::Message> shortened = Ask(Request({WrappedOid(longQuery)}));
    ASSERT_TRUE(shortened);
    ASSERT_EQ(shortened->bindings.size(), 1u);
    EXPECT_EQ(shortened->bindings[0].oid, kWrappedPrefix);
    EXPECT_EQ(shortened->bindings[0].value, snmp::Value::OctetString("@BDC PS\r\nSN:0100;\r\n"));

    // Status and device id together do not fit one reply: tooBig without bindings.
    const std::optional<snmp::Message> both = Ask(Request({*ber::EncodeDottedOid("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1"),
                                                           Concat({kArc, {1, 2, 2, 1, 1, 1}})}));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->errorStatus, snmp::kTooBig);
    EXPECT_TRUE(both->bindings.empty());
}

TEST_F(AgentTest, ServesTheStatusDeviceIdAndWakeUpObjects) {
    const Bytes status = Concat({kArc, {1, 2, 2, 1, 1, 1}});
    const Bytes deviceId = *ber::EncodeDottedOid("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1");
    const Bytes wakeUp = Concat({kArc, {0x01, 0x01, 0x03, 0x01, 0x20, 0x04, 0x01, 0x02, 0x01}});
    // Asking for the device id or the status must not wake the printer, so both come before the
    // wake-up request.
    state_.asleep = true;
    std::optional<snmp::Message> reply = Ask(Request({deviceId}));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->bindings.size(), 1u);
    EXPECT_EQ(reply->bindings[0].value,
              snmp::Value::OctetString("MFG:ORVEX;CMD:KOPRL2,BDC;MDL:Lumino 7100;CLS:PRINTER;"));
    reply = Ask(Request({status}));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->bindings.size(), 1u);
    // The sleeping printer shows as 19 in record 1; at() throws, and so fails the test, if that
    // record is absent.
    EXPECT_EQ(StatusRecords(reply->bindings[0].value.bytes).at(1), Bytes{19});

    reply = Ask(Request({wakeUp}));
    ASSERT_TRUE(reply);
    // Reading this object is what wakes the printer: the request carries only a Null, yet the
    // state changes.
    EXPECT_EQ(reply->bindings[0].value, snmp::Value::Integer(0));
    EXPECT_FALSE(state_.asleep);

    // An unknown object: noSuchName at its index, the bindings as they came.
    reply = Ask(Request({deviceId, Concat({kArc, {9}})}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->errorStatus, snmp::kNoSuchName);
    // SNMP counts bindings from 1, so the second one is index 2. One unknown object spoils the
    // whole request, and the valid device id in front of it stays Null.
    EXPECT_EQ(reply->errorIndex, 2);
    EXPECT_EQ(reply->bindings[0].value, snmp::Value::Null());
}

TEST_F(AgentTest, StaysSilentOrSpoilsRepliesAsItIsTold) {
    const Bytes deviceId = *ber::EncodeDottedOid("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1");
    const snmp_settings::Settings settings = snmp_settings::Defaults();
    // A foreign community name gets no reply at all, not an error message, and neither does a
    // datagram that is no SNMP message. AnswerDatagram is called directly because Ask would report
    // an undecodable reply as a failure.
    EXPECT_FALSE(AnswerDatagram(state_, log_, Request({deviceId}, "public"), settings));
    EXPECT_FALSE(AnswerDatagram(state_, log_, Bytes{0x30, 0x00}, settings));

    // Each counter is used up by one request, and the loss comes first: the first request is lost,
    // the second gets junk and the third is answered normally.
    state_.lostReplies = 1;
    state_.junkReplies = 1;
    EXPECT_FALSE(AnswerDatagram(state_, log_, Request({deviceId}), settings));  // lost
    const std::optional<Bytes> junk = AnswerDatagram(state_, log_, Request({deviceId}), settings);
    ASSERT_TRUE(junk);
    EXPECT_FALSE(snmp::Decode(*junk));
    EXPECT_TRUE(Ask(Request({deviceId})));
    // A lasting switch, unlike the counters: it silences the agent although they are used up.
    state_.noAnswer = true;
    EXPECT_FALSE(AnswerDatagram(state_, log_, Request({deviceId}), settings));
}

}  // namespace
}  // namespace printer_sim_test
