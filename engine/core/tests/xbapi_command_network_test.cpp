// The command object on a network channel: wrapped commands and their answers, and plain SNMP reads
// on a channel of their own.

#include <gtest/gtest.h>

#include "engine_core/snmp_wrap.h"
#include "platform/clock.h"
#include "temp_machine_root.h"
#include "xbapi_fake_library.h"

namespace {

using Bytes = FakeXbapi::Bytes;

// Every case runs on a fresh machine root, so the SNMP settings are their defaults.
class XbapiCommandNetwork : public platform::test_support::TempMachineRootTest {
protected:
    // Offers a network channel alone in place of the fake's default local one, so Open() can only
    // end up on the network.
    XbapiCommandNetwork() { fake_.channels = {{kNetworkChannel, 7}}; }
    FakeXbapi fake_;
    platform::TestClock clock_;
    // Must stay declared after clock_: it is built on that object and has to be destroyed before
    // it.
    platform::ScopedClock scopedClock_{clock_};
};

TEST_F(XbapiCommandNetwork, QueriesTravelWrappedAndAnswersAreFoundByTheirMarker) {
    WiredCommand command(fake_);
    ASSERT_EQ(command.Open(), 0);
    ASSERT_EQ(command.ChannelType(), kNetworkChannel);
    // The wait has to go on past a result of 0 and past a datagram without the marker. In the
    // third, "@BDC PS" starts at offset 40, behind filler, and the digits 02 after the key SN:01
    // give state 3.
    fake_.receives = {0, Text("not an answer"), Cat({Bytes(40, 0x30), Text("@BDC PS\r\nSN:0102")})};
    int32_t state = 0;
    ASSERT_EQ(command.QuerySnState(&state), 0);
    EXPECT_EQ(state, 3);

    // An SNMP GetRequest whose nested lengths have to agree. The outer 0x36 is 54: 3 bytes of
    // version, 8 of community and 43 of PDU (2 + 0x29). The identifier takes 0x18 = 24 bytes, and
    // its last six, 53 4E 02 00 01 01, are the same SN query that a local channel sends bare.
    const Bytes message = {0x30, 0x36, 0x02, 0x01, 0x00, 0x04, 0x06, 'v',  'o',  'k',  'i',  'n',
                           'e',  0xA0, 0x29, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                           0x30, 0x1E, 0x30, 0x1C, 0x06, 0x18, 0x2B, 0x06, 0x01, 0x04, 0x01, 0xA1,
                           0x12, 0x01, 0x02, 0x02, 0x28, 0x01, 0x01, 0x02, 0x09, 0x08, 0x00, 0x06,
                           0x53, 0x4E, 0x02, 0x00, 0x01, 0x01, 0x05, 0x00};
    ASSERT_EQ(fake_.sent.size(), 1u);
    EXPECT_EQ(fake_.sent[0].second, message);
}

TEST_F(XbapiCommandNetwork, AMarkerFrom508OnIsNotFoundAndTheWaitEndsAtTheTimeLimit) {
    WiredCommand command(fake_);
    ASSERT_EQ(command.Open(), 0);
    // Puts the '@' of the marker at offset 508, so the complete answer behind it counts as
    // unrelated and the wait goes on to another Receive.
    Bytes late(508, 'x');
    const Bytes answer = Text("@BDC PS\r\nSN:0100");
    late.insert(late.end(), answer.begin(), answer.end());
    fake_.receives = {late};  // then -9
    int32_t state = -1;
    EXPECT_EQ(command.QuerySnState(&state), 5);
    EXPECT_EQ(state, -1);
    // The first Receive takes the datagram; the second finds the script empty and gets -9, which
    // becomes result 5. A third would mean that the wait goes on after the time limit.
    EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), "Receive"), 2);

    // A send that fails is reported as 3, apart from the 5 of an answer that does not come.
    fake_.sendResult = -5;
    EXPECT_EQ(command.QuerySnState(&state), 3);
}

TEST_F(XbapiCommandNetwork, PlainReadsUseAChannelOfTheirOwn) {
    const Bytes identifier = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00};
    // The value stands right after the identifier as an octet string, 04 03 "abc". Only those
    // three characters reach the caller's buffer, while the return value is the size of the whole
    // reply, 5 + 8 + 5 = 18.
    const Bytes reply = Cat({{0x30, 0x29, 0x02, 0x01, 0x00},
                             identifier,
                             Text("\x04\x03"
                                  "abc")});
    WiredCommand command(fake_);
    ASSERT_EQ(command.Open(), 0);
    const int32_t own = command.ChannelHandle();
    fake_.receives = {0, Text("unrelated"), reply};
    uint8_t out[16] = {};
    EXPECT_EQ(command.SnmpRequest("Test Printer", out, sizeof out, identifier.data(), identifier.size(), 0xA0,
                                  3000),
              static_cast<int32_t>(reply.size()));
    EXPECT_STREQ(reinterpret_cast<const char*>(out), "abc");

    ASSERT_EQ(fake_.opened.size(), 2u);
    // opened[0] is the command's channel from Open(), and opened[1] is the one made for this read.
    // The read has to close its own channel and leave the command's handle as it was.
    const int32_t plain = fake_.opened[1];
    EXPECT_EQ(fake_.closed, std::vector<int32_t>{plain});
    EXPECT_EQ(command.ChannelHandle(), own);
    ASSERT_EQ(fake_.sent.size(), 1u);
    EXPECT_EQ(fake_.sent[0].first, plain);
    EXPECT_EQ(fake_.sent[0].second, engine_snmp::PlainReadMessage(identifier, snmp_settings::Defaults()));
    EXPECT_EQ(clock_.TickCount(), 200u);  // a pause after sending and one after receiving
}

TEST_F(XbapiCommandNetwork, PlainReadFailures) {
    const Bytes identifier = {0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00};
    const Bytes tooLong(70, 0x01);
    // No case calls Open(), so opens counts just the channel of the read itself. A local printer
    // is refused before that channel is opened, while a wrong PDU type and a long identifier are
    // found only after it, hence one open and one close. A failed close replaces the earlier
    // error: PDU 0xA1 alone gives -15, but with closeResult -5 it gives -16.
    const struct {
        const char* name;
        std::vector<XbapiChannelEntry> channels;
        const Bytes* identifier;
        uint8_t pdu;
        int32_t openResult;
        int32_t closeResult;
        int32_t result;
        size_t opens;
    } cases[] = {
        {"local printer", {{kLocalChannel, 7}, {kNetworkChannel, 7}}, &identifier, 0xA0, 0, 0, -16, 0},
        {"not a GetRequest", {{kNetworkChannel, 7}}, &identifier, 0xA1, 0, 0, -15, 1},
        {"identifier over 69 bytes", {{kNetworkChannel, 7}}, &tooLong, 0xA0, 0, 0, -4, 1},
        {"own channel not opened", {{kNetworkChannel, 7}}, &identifier, 0xA0, -2, 0, -1, 0},
        {"own channel not closed", {{kNetworkChannel, 7}}, &identifier, 0xA1, 0, -5, -16, 1},
        {"no answer", {{kNetworkChannel, 7}}, &identifier, 0xA0, 0, 0, -9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Building this fake makes it the current one in place of the fixture's fake_, and its
        // destructor leaves none current. A command wired to fake_ could therefore not be used
        // after this loop.
        FakeXbapi fake;
        fake.channels = c.channels;
        fake.openResult = c.openResult;
        fake.closeResult = c.closeResult;
        WiredCommand command(fake);
        uint8_t out[16] = {};
        EXPECT_EQ(command.SnmpRequest("Test Printer", out, sizeof out, c.identifier->data(),
                                      c.identifier->size(), c.pdu, 3000),
                  c.result);
        EXPECT_EQ(fake.opened.size(), c.opens);
        EXPECT_EQ(fake.closed.size(), c.opens);
        // Only the case without an answer gets as far as sending; the others must fail with
        // nothing on the wire.
        if (c.result != -9) {
            EXPECT_TRUE(fake.sent.empty());
        }
    }

    // This command was given no entry table, so each call has to report that by its own code, -15
    // or -8, without reaching a library entry.
    CXbapiCommand unloaded;
    uint8_t out[16] = {};
    EXPECT_EQ(
        unloaded.SnmpRequest("Test Printer", out, sizeof out, identifier.data(), identifier.size(), 0xA0, 1),
        -15);
    EXPECT_EQ(unloaded.ReceiveSnmpReply(1, out, sizeof out, identifier.data(), identifier.size(), 1), -8);
    EXPECT_EQ(unloaded.BuildSnmpRequest(1, identifier.data(), identifier.size(), 0xA0), -15);
}

}  // namespace
