// The fifth generation's AL command and cleaning packet.

#include <gtest/gtest.h>

#include "engine_generations/xbapi_command_gq05.h"
#include "xbapi_fake_library.h"

namespace {

using Bytes = FakeXbapi::Bytes;

const Bytes kInit = {0x1B, 0x40};
// The length 08 00 covers the zero after it and the seven letters.
const Bytes kRemote1 = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
const Bytes kExit = {0x1B, 0x00, 0x00, 0x00};
// The letters AL, a length of 3, and three bytes, the last being SendAl's second argument: 0 here,
// 7 in al7 below.
const Bytes kAl = {0x41, 0x4C, 0x03, 0x00, 0x00, 0x03, 0x00};

TEST(XbapiCommandGQ05, SendAlBytesWithAndWithoutJobFraming) {
    {
        FakeXbapi fake;
        WiredCommand<CXbapiCommandGQ05> command(fake);
        ASSERT_EQ(command.Open(), 0);
        ASSERT_EQ(command.SendAl(0, 0, 0, nullptr), 0);
        const auto sent = fake.SentOn(fake.opened.back());
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], Cat({kInit, kInit, kRemote1, kAl, kExit, kInit, kInit}));
        // 2 + 2 + 13 + 7 + 4 + 2 + 2 bytes.
        EXPECT_EQ(sent[0].size(), 32u);
    }
    FakeXbapi fake;
    // The second argument switches on the job framing, which puts JS before the AL command and JE
    // after it, both inside the remote part.
    WiredCommand<CXbapiCommandGQ05> command(fake, 1);
    ASSERT_EQ(command.Open(), 0);
    ASSERT_EQ(command.SendAl(0, 7, 0, nullptr), 0);
    const Bytes js = {'J', 'S', 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes je = {'J', 'E', 0x01, 0x00, 0x00};
    const Bytes al7 = {0x41, 0x4C, 0x03, 0x00, 0x00, 0x03, 0x07};
    EXPECT_EQ(fake.SentOn(fake.opened.back()).at(0),
              Cat({kInit, kInit, kRemote1, js, al7, je, kExit, kInit, kInit}));
}

TEST(XbapiCommandGQ05, SendAlChecksReadinessWhenAskedAndTouchesNothingOffline) {
    FakeXbapi fake;
    fake.status = StatusAnswer(2);  // busy
    WiredCommand<CXbapiCommandGQ05> command(fake);
    ASSERT_EQ(command.Open(), 0);
    // The first argument 1 asks for the readiness check: a busy printer gives 4 and nothing goes
    // out.
    EXPECT_EQ(command.SendAl(1, 0, 0, nullptr), 4);
    EXPECT_TRUE(fake.sent.empty());
    fake.status = StatusAnswer(4);
    EXPECT_EQ(command.SendAl(1, 0, 0, nullptr), 0);
    EXPECT_EQ(fake.sent.size(), 1u);

    // No fake is wired in here. Offline, SendAl succeeds even with the readiness check asked for,
    // and the job number goes from -1 to 0.
    CXbapiCommandGQ05 offline;
    ASSERT_EQ(offline.Initialize("ORVEX Test-5000", "Test Printer", 1, 0), 0);
    int32_t job = -1;
    EXPECT_EQ(offline.SendAl(1, 0, 1, &job), 0);
    EXPECT_EQ(job, 0);
}

TEST(XbapiCommandGQ05, CleaningPacketRepeatsItsValueFiveTimes) {
    CXbapiCommandGQ05 command;
    uint8_t out[15] = {};
    EXPECT_EQ(command.PutCleaningPacket(out, 14, 2), 0u);
    ASSERT_EQ(command.PutCleaningPacket(out, sizeof out, 2), 15u);
    // 0A 00 counts the ten bytes after it. BF is the complement of 40, and the value 2 fills the
    // last five places.
    EXPECT_EQ(Bytes(out, out + 15), (Bytes{0x1B, 0x7D, 0x01, 0x0A, 0x00, 0x00, 0x00, 0x40, 0xBF, 0x20, 0x02,
                                           0x02, 0x02, 0x02, 0x02}));
    // The AL command takes 7 bytes, so a size of 6 gives 0 as well.
    EXPECT_EQ(command.PutAl(out, 6, 1), 0u);
}

}  // namespace
