// The first generation's command slots and its control channel, against the scripted library.

#include <gtest/gtest.h>

#include "engine_generations/xbapi_command_gq01.h"
#include "xbapi_fake_library.h"

namespace {

using Bytes = FakeXbapi::Bytes;

TEST(XbapiCommandGQ01, SnAndExStatesAreFixedWithoutAskingThePrinter) {
    FakeXbapi fake;
    WiredCommand<CXbapiCommandGQ01> command(fake);
    ASSERT_EQ(command.Open(), 0);
    // Start values that differ from the expected 1 and 0 prove that both calls write their result.
    int32_t sn = 0, ex = 9;
    EXPECT_EQ(command.QuerySnState(&sn), 0);
    EXPECT_EQ(command.QueryExState(&ex), 0);
    EXPECT_EQ(sn, 1);
    EXPECT_EQ(ex, 0);
    EXPECT_TRUE(fake.sent.empty());
}

TEST(XbapiCommandGQ01, CleaningPacketHasClassByteZero) {
    FakeXbapi fake;
    WiredCommand<CXbapiCommandGQ01> command(fake);
    ASSERT_EQ(command.Open(0x1234), 0);
    uint8_t out[11] = {};
    // One byte short of the packet's 11: the call gives 0 and not a cut packet.
    EXPECT_EQ(command.PutCleaningPacket(out, 10, 2), 0u);
    ASSERT_EQ(command.PutCleaningPacket(out, sizeof out, 2), 11u);
    // 06 00 counts the six bytes after it. 34 12 is the 0x1234 given to Open, low byte first, 7B
    // is the complement of 84, and the final 02 is the value passed in.
    EXPECT_EQ(Bytes(out, out + 11),
              (Bytes{0x1B, 0x7C, 0x00, 0x06, 0x00, 0x34, 0x12, 0x84, 0x7B, 0x42, 0x02}));

    // The cleaning sequence on the channel carries it.
    ASSERT_EQ(command.CleanHeadPacket(0, 2, 0, nullptr), 0);
    const auto sent = fake.SentOn(fake.opened.back());
    ASSERT_EQ(sent.size(), 1u);
    // Four bytes precede the packet in the sent data, so it fills positions 4 to 14.
    EXPECT_EQ(Bytes(sent[0].begin() + 4, sent[0].begin() + 15), Bytes(out, out + 11));
}

TEST(XbapiCommandGQ01, CancelInPrinterSendsRsOnTheControlChannel) {
    FakeXbapi fake;
    fake.channels = {{kLocalChannel, 7}, {CXbapiCommandGQ01::kControlChannel, 7}};
    WiredCommand<CXbapiCommandGQ01> command(fake);
    // Open is not called first: CancelInPrinter opens a channel itself from the printer name, so
    // the one entry in opened is the control channel.
    ASSERT_EQ(command.CancelInPrinter("Test Printer"), 0);
    ASSERT_EQ(fake.opened.size(), 1u);
    const int32_t control = fake.opened[0];
    // The letters rs, a length of 1 with the low byte first, and one data byte.
    EXPECT_EQ(fake.SentOn(control), (std::vector<Bytes>{{0x72, 0x73, 0x01, 0x00, 0x01}}));
    EXPECT_EQ(fake.closed, (std::vector<int32_t>{control}));
    EXPECT_EQ(fake.calls.back(), "CloseChannel");
    // Written as a number and not through kControlChannel, so a changed constant fails here.
    EXPECT_NE(std::find(fake.calls.begin(), fake.calls.end(), "OpenChannel " + std::to_string(0x10000005)),
              fake.calls.end());
}

TEST(XbapiCommandGQ01, CancelInPrinterNeedsAUsableControlChannel) {
    struct Case {
        const char* what;
        std::vector<XbapiChannelEntry> channels;
        int32_t sizeQueryResult;
        int32_t expected;
    };
    // Flags 3 is binary 011 and lacks bit 2, while 7 is 111. The last row lists a usable channel,
    // but its size query answers -1 where the others answer -4. Each row must end with 3 before a
    // channel is opened or a byte is sent.
    const Case cases[] = {
        {"not listed", {{kLocalChannel, 7}}, -4, 3},
        {"flag bit 2 missing", {{CXbapiCommandGQ01::kControlChannel, 3}}, -4, 3},
        {"list not given", {{CXbapiCommandGQ01::kControlChannel, 7}}, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeXbapi fake;
        fake.channels = c.channels;
        fake.sizeQueryResult = c.sizeQueryResult;
        WiredCommand<CXbapiCommandGQ01> command(fake);
        EXPECT_EQ(command.CancelInPrinter("Test Printer"), c.expected);
        EXPECT_TRUE(fake.opened.empty());
        EXPECT_TRUE(fake.sent.empty());
    }

    // A channel that will not open gives the library's code mapped; a failed send still closes it.
    FakeXbapi fake;
    fake.channels = {{CXbapiCommandGQ01::kControlChannel, 7}};
    fake.openResult = -9;
    WiredCommand<CXbapiCommandGQ01> command(fake);
    EXPECT_EQ(command.CancelInPrinter("Test Printer"), MapLibraryError(-9));
    fake.openResult = 0;
    fake.sendResult = -2;
    EXPECT_EQ(command.CancelInPrinter("Test Printer"), MapLibraryError(-2));
    // The first call failed to open and had nothing to close; the second opened, failed to send
    // and closed, which makes one.
    EXPECT_EQ(fake.closed.size(), 1u);
}

}  // namespace
