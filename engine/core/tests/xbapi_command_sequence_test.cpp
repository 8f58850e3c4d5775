// The bytes of every sequence the command object sends over a local channel, its ready check, its
// queries and its EE reads.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "engine_core/status_reply.h"
#include "xbapi_fake_library.h"

namespace {

using Bytes = FakeXbapi::Bytes;

const Bytes kInit = {0x1B, 0x40};
// The count 08 00 covers the zero byte and the seven letters of REMOTE1, so it has to change with
// the text.
const Bytes kRemote1 = {0x1B, 0x28, 0x52, 0x08, 0x00, 0x00, 'R', 'E', 'M', 'O', 'T', 'E', '1'};
const Bytes kExit = {0x1B, 0x00, 0x00, 0x00};
// Remote commands are two letters, a count with its low byte first, and that many data bytes: JS
// has 04 00 and four zeros, JE one byte, LD none.
const Bytes kJs = {'J', 'S', 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kJe = {'J', 'E', 0x01, 0x00, 0x00};
const Bytes kVi = {'V', 'I', 0x02, 0x00, 0x00, 0x01};
const Bytes kLd = {'L', 'D', 0x00, 0x00};
const Bytes kCr = {0x0D}, kLf = {0x0A}, kFf = {0x0C};
// PrintNozzleCheck sends 1 here and PrintNozzleCheckAndVersion sends 0.
Bytes Nc(uint8_t v) {
    return {'N', 'C', 0x02, 0x00, 0x00, v};
}
Bytes Ch(uint8_t k) {
    return {'C', 'H', 0x02, 0x00, 0x00, k};
}
// The count 06 00 covers what follows it: the two-byte packet word (zero here), three command
// bytes and v. The second command byte is the complement of the first, and the third is the first
// rotated right by one bit: 0x84, 0x7B, 0x42. Packet 48 follows the same rule with 0x48, 0xB7,
// 0x24 and a count of 5.
Bytes CleaningPacket(uint8_t v) {
    return {0x1B, 0x7C, 0x01, 0x06, 0x00, 0x00, 0x00, 0x84, 0x7B, 0x42, v};
}
const Bytes kPacket48 = {0x1B, 0x7C, 0x01, 0x05, 0x00, 0x00, 0x00, 0x48, 0xB7, 0x24};

using Operation = std::function<int32_t(CXbapiCommand&)>;

TEST(XbapiCommandSequences, BytesSentOverTheChannelWithAndWithoutJobFraming) {
    const Bytes ee(72, 0xA5);
    // Framing adds JS to the first remote block. JE joins that block in a plain cleaning; in the
    // other framed sequences it gets a later block of its own. Packets sent in mode 0 ignore
    // framing: they are put between kExit and kRemote1, so the channel leaves remote mode for the
    // packet and is back in it afterwards. Mode 2 uses the job form but still sends over the
    // channel. The EE write's count 0x4F is 79: 2 for the word, 3 command bytes, 2 more bytes and
    // 72 of data.
    const struct {
        const char* name;
        uint16_t framing;
        Operation run;
        Bytes bytes;
    } cases[] = {
        {"nozzle check with version", 0,
         [](CXbapiCommand& c) { return c.PrintNozzleCheck(0, 0, nullptr, 1); },
         Cat({kInit, kInit, kRemote1, Nc(1), kExit, kCr, kLf, kCr, kLf, kRemote1, kVi, kLd, kExit, kFf, kInit,
              kInit})},
        {"nozzle check with version, framed", 1,
         [](CXbapiCommand& c) { return c.PrintNozzleCheck(0, 0, nullptr, 1); },
         Cat({kInit,    kInit, kRemote1, kJs,   Nc(1), kExit, kCr,   kLf,      kCr, kLf,
              kRemote1, kVi,   kLd,      kExit, kFf,   kInit, kInit, kRemote1, kJe, kExit})},
        {"nozzle check without version, framed", 1,
         [](CXbapiCommand& c) { return c.PrintNozzleCheck(0, 0, nullptr, 0); },
         Cat({kInit, kInit, kRemote1, kJs, Nc(1), kExit, kRemote1, kLd, kExit, kInit, kInit, kRemote1, kJe,
              kExit})},
        {"cleaning", 0, [](CXbapiCommand& c) { return c.CleanHead(0, 2, 0, nullptr); },
         Cat({kInit, kRemote1, Ch(2), kExit})},
        {"cleaning, framed", 1, [](CXbapiCommand& c) { return c.CleanHead(0, 2, 0, nullptr); },
         Cat({kInit, kRemote1, kJs, Ch(2), kJe, kExit})},
        {"cleaning packet on the channel", 1,
         [](CXbapiCommand& c) { return c.CleanHeadPacket(0, 9, 0, nullptr); },
         Cat({kExit, CleaningPacket(9), kRemote1})},
        {"cleaning packet in job form, unframed", 0,
         [](CXbapiCommand& c) { return c.CleanHeadPacket(0, 9, 2, nullptr); }, CleaningPacket(9)},
        {"cleaning packet in job form, framed", 1,
         [](CXbapiCommand& c) { return c.CleanHeadPacket(0, 9, 2, nullptr); },
         Cat({kInit, kInit, kRemote1, kJs, kExit, CleaningPacket(9), kRemote1, kJe, kExit})},
        {"nozzle check and version", 0,
         [](CXbapiCommand& c) { return c.PrintNozzleCheckAndVersion(0, 0, nullptr); },
         Cat({kInit, kRemote1, Nc(0), kVi, kExit, kCr, kLf, kFf, kInit})},
        {"nozzle check and version, framed", 1,
         [](CXbapiCommand& c) { return c.PrintNozzleCheckAndVersion(0, 0, nullptr); },
         Cat({kInit, kRemote1, kJs, Nc(0), kVi, kExit, kCr, kLf, kFf, kInit, kRemote1, kJe, kExit})},
        {"packet 48, mode 0", 1, [](CXbapiCommand& c) { return c.SendPacket48(0, 0, nullptr); },
         Cat({kExit, kPacket48, kRemote1})},
        {"packet 48, mode 2", 1, [](CXbapiCommand& c) { return c.SendPacket48(0, 2, nullptr); }, kPacket48},
        {"EE write", 1, [&ee](CXbapiCommand& c) { return c.WriteEeData(ee.data(), ee.size()); },
         Cat({kExit,
              {0x1B, 0x7C, 0x01, 0x4F, 0x00, 0x00, 0x00, 0x05, 0xFA, 0x82, 0x01, 0x02},
              ee,
              kRemote1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXbapi fake;
        WiredCommand command(fake, c.framing);
        ASSERT_EQ(command.Open(), 0);
        EXPECT_EQ(c.run(command), 0);
        // The whole sequence has to go out in a single send, not piece by piece.
        ASSERT_EQ(fake.sent.size(), 1u);
        EXPECT_EQ(fake.sent[0].first, command.ChannelHandle());
        EXPECT_EQ(fake.sent[0].second, c.bytes);
    }
}

TEST(XbapiCommandSequences, EachGenerationCarriesItsCleaningPacketWithThePacketWord) {
    FakeXbapi fake;
    WiredCommand<CXbapiCommand> base(fake);
    WiredCommand<CXbapiCommandGQ02> gq02(fake);
    WiredCommand<CXbapiCommandGQ06> gq06(fake);
    // The word 0x1234 travels low byte first, as 34 12. The generations differ in the bytes around
    // it: GQ02 has 7D as its second byte and the command 40 BF 20, and GQ06 has 00 where the base
    // class has 01.
    const struct {
        CXbapiCommand* command;
        Bytes packet;
    } cases[] = {
        {&base, {0x1B, 0x7C, 0x01, 0x06, 0x00, 0x34, 0x12, 0x84, 0x7B, 0x42, 0x05}},
        {&gq02, {0x1B, 0x7D, 0x01, 0x06, 0x00, 0x34, 0x12, 0x40, 0xBF, 0x20, 0x05}},
        {&gq06, {0x1B, 0x7C, 0x00, 0x06, 0x00, 0x34, 0x12, 0x84, 0x7B, 0x42, 0x05}},
    };
    for (const auto& c : cases) {
        // The three commands share one fake, so the record has to be emptied before each of them
        // sends.
        fake.sent.clear();
        ASSERT_EQ(c.command->OpenChannel("Test Printer", "Maintenance", 0x1234), 0);
        EXPECT_EQ(c.command->CleanHeadPacket(0, 5, 0, nullptr), 0);
        ASSERT_EQ(fake.sent.size(), 1u);
        EXPECT_EQ(fake.sent[0].second, Cat({kExit, c.packet, kRemote1}));
    }

    // Other packets carry the word as well; the ink-type command is never framed.
    fake.sent.clear();
    ASSERT_EQ(gq02.OpenChannel("Test Printer", "Maintenance", 0), 0);
    EXPECT_EQ(gq02.SendInkType(0, '1', 0, nullptr), 0);
    ASSERT_EQ(fake.sent.size(), 1u);
    EXPECT_EQ(fake.sent[0].second, Cat({kInit, kRemote1, {'I', 'K', 0x02, 0x00, 0x00, '1'}, kExit}));
}

TEST(XbapiCommandSequences, CheckReadyStopsAtAPrinterThatIsNotReady) {
    // Only a checkReady of exactly 1 reads the status; with 0 or 2 a busy printer gets the
    // sequence all the same. A busy printer gives 4, and a status read that fails gives 3.
    const struct {
        const char* name;
        Bytes status;
        int32_t statusResult;
        uint16_t checkReady;
        int32_t result;
    } cases[] = {
        {"ready", StatusAnswer(4), 0, 1, 0},
        {"busy", StatusAnswer(2), 0, 1, 4},
        {"no answer", StatusAnswer(4), -2, 1, 3},
        {"not asked to check", StatusAnswer(2), 0, 0, 0},
        {"check flag other than 1", StatusAnswer(2), 0, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXbapi fake;
        fake.status = c.status;
        fake.statusResult = c.statusResult;
        WiredCommand<CXbapiCommandGQ02> command(fake);
        ASSERT_EQ(command.Open(), 0);
        // Every operation runs in mode 0, so what it sends shows up in fake.sent and not in a
        // spooler job. The last one uses the GQ02 object directly instead of its base class
        // parameter, to call SendInkType.
        for (const Operation& run : std::initializer_list<Operation>{
                 [&](CXbapiCommand& cmd) { return cmd.PrintNozzleCheck(c.checkReady, 0, nullptr, 1); },
                 [&](CXbapiCommand& cmd) { return cmd.CleanHead(c.checkReady, 1, 0, nullptr); },
                 [&](CXbapiCommand& cmd) { return cmd.CleanHeadPacket(c.checkReady, 1, 0, nullptr); },
                 [&](CXbapiCommand& cmd) { return cmd.PrintNozzleCheckAndVersion(c.checkReady, 0, nullptr); },
                 [&](CXbapiCommand& cmd) { return cmd.SendPacket48(c.checkReady, 0, nullptr); },
                 [&](CXbapiCommand&) { return command.SendInkType(c.checkReady, '1', 0, nullptr); }}) {
            fake.sent.clear();
            EXPECT_EQ(run(command), c.result);
            EXPECT_EQ(fake.sent.size(), c.result == 0 ? 1u : 0u);
        }
    }
}

TEST(XbapiCommandSequences, EeWriteOfAnotherCountSendsNothing) {
    FakeXbapi fake;
    WiredCommand command(fake);
    ASSERT_EQ(command.Open(), 0);
    // One byte longer than the accepted 72, so that the call with 73 is refused for its count and
    // not for lack of data.
    const Bytes data(73, 0);
    EXPECT_EQ(command.WriteEeData(data.data(), 71), 7);
    EXPECT_EQ(command.WriteEeData(data.data(), 73), 7);
    EXPECT_EQ(command.WriteEeData(nullptr, 72), 7);
    EXPECT_TRUE(fake.sent.empty());
    // With the right count the write gets as far as the channel, and a failed send gives 3 instead
    // of the 7 for bad arguments.
    fake.sendResult = -16;
    EXPECT_EQ(command.WriteEeData(data.data(), 72), 3);
}

// What a query answered and what the caller's value became.
struct QueryCase {
    const char* name;
    // One entry per Receive: a datagram, or a bare result such as 0 for nothing yet or -9 for the
    // time limit.
    std::vector<std::variant<Bytes, int32_t>> receives;
    int32_t result;
    int32_t value;
};

// Runs each case on a fresh fake and checks the result, the caller's value and that the query was
// sent exactly once, however many receives the answer took.
void RunQueries(const char* what, const std::vector<QueryCase>& cases, const Bytes& query,
                const std::function<int32_t(CXbapiCommand&, int32_t*)>& run) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(what) + ": " + c.name);
        FakeXbapi fake;
        fake.receives.assign(c.receives.begin(), c.receives.end());
        WiredCommand command(fake);
        ASSERT_EQ(command.Open(), 0);
        // A start value that none of the listed answers produces, so finding -7 afterwards proves
        // that the query left the caller's value alone.
        int32_t value = -7;
        EXPECT_EQ(run(command, &value), c.result);
        EXPECT_EQ(value, c.value);
        ASSERT_EQ(fake.sent.size(), 1u);
        EXPECT_EQ(fake.sent[0].second, query);
    }
}

TEST(XbapiCommandQueries, ValuesFollowTheAnswerKey) {
    // The state is the two digits after SN:01 plus one, so 00 gives 1 and 03 gives 4. An answer
    // with 04, or with nothing after the key, still succeeds but stores nothing, so callers cannot
    // rely on success alone. Text before the marker is skipped.
    const std::vector<QueryCase> sn = {
        {"00", {Text("@BDC PS\r\nSN:0100")}, 0, 1},
        {"03 after a wait", {0, 0, Text("junk@BDC PS\r\nSN:0103;")}, 0, 4},
        {"04 leaves the state", {Text("@BDC PS\r\nSN:0104")}, 0, -7},
        {"no key", {Text("@BDC PS\r\nSN:02")}, 7, -7},
        {"key at the end of the answer", {Text("@BDC PS\r\nSN:01")}, 0, -7},
        {"time limit", {-9}, 5, -7},
        {"no printer", {-3}, 3, -7},
    };
    RunQueries("SN", sn, {'S', 'N', 0x02, 0x00, 0x01, 0x01},
               [](CXbapiCommand& c, int32_t* v) { return c.QuerySnState(v); });

    // The key repeats the query's last four bytes, 00 00 00 1C, so an answer for 1D is refused.
    // The two digits after it are hex in either case: 1c gives 28. Unlike SN, an answer that ends
    // at the key is an error.
    const std::vector<QueryCase> ex = {
        {"00", {Text("@BDC PS\r\nEX:0000001C00")}, 0, 0},
        {"hex", {Text("@BDC PS\r\nEX:0000001C1c")}, 0, 28},
        {"not hex", {Text("@BDC PS\r\nEX:0000001C0G")}, 7, -7},
        {"nothing after the key", {Text("@BDC PS\r\nEX:0000001C")}, 7, -7},
        {"other key", {Text("@BDC PS\r\nEX:0000001D01")}, 7, -7},
    };
    RunQueries("EX", ex, {'E', 'X', 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1C},
               [](CXbapiCommand& c, int32_t* v) { return c.QueryExState(v); });

    // The digits are read as decimal, so 12 gives 12 and not 18, and 1C is refused.
    const std::vector<QueryCase> ac = {
        {"00", {Text("@BDC PS\r\nAC:00")}, 0, 0},
        {"decimal", {Text("@BDC PS\r\nAC:12")}, 0, 12},
        {"hex letters", {Text("@BDC PS\r\nAC:1C")}, 7, -7},
    };
    // QueryAcValue takes a 16-bit value, so -7 is carried in and the result is copied back even
    // after a failure; otherwise the check for an untouched value would prove nothing.
    RunQueries("AC", ac, {'A', 'C', 0x01, 0x00, 0x01}, [](CXbapiCommand& c, int32_t* v) {
        int16_t value = static_cast<int16_t>(*v);
        const int32_t result = c.QueryAcValue(&value);
        *v = value;
        return result;
    });
}

// Builds an answer holding count bytes that rise from first, written as uppercase hex pairs. The
// address is passed as text so that a test can choose its letter case.
Bytes EeAnswer(const std::string& address, uint8_t first, size_t count) {
    std::string text = "@BDC PS\r\nEE:" + address;
    static const char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = static_cast<uint8_t>(first + i);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return Text(text);
}

// The address goes low byte first, so 0x01B0 is sent as B0 01. The count 08 covers the word, three
// command bytes, the address and the number of bytes wanted.
Bytes EeRead(uint16_t address, uint8_t count) {
    return Cat({kExit,
                {0x1B, 0x7C, 0x01, 0x08, 0x00, 0x00, 0x00, 0x5B, 0xA4, 0xAD, static_cast<uint8_t>(address),
                 static_cast<uint8_t>(address >> 8), count},
                kRemote1});
}

TEST(XbapiCommandEe, ThreeReadsEachCarryingItsAddressInLowercase) {
    FakeXbapi fake;
    // The 73 bytes come from three reads: 1 at the first address, 64 at the second, and 8 at the
    // second plus 64, which is 0x01B0 + 0x40 = 0x01F0. The fake hands out its answers in this
    // order.
    fake.receives = {EeAnswer("00a0", 0x7E, 1), EeAnswer("01b0", 0x00, 64), EeAnswer("01f0", 0x40, 8)};
    WiredCommand command(fake);
    ASSERT_EQ(command.Open(), 0);
    uint8_t out[73] = {};
    ASSERT_EQ(command.ReadEeData(out, 0, 0x00A0, 0x01B0), 0);
    EXPECT_EQ(out[0], 0x7E);
    // The third answer starts at 0x40, right after the second ends at 0x3F, so one rising run from
    // 0 to 71 shows that the two parts are joined without a gap.
    for (size_t i = 0; i < 72; ++i) ASSERT_EQ(out[1 + i], i) << i;
    ASSERT_EQ(fake.sent.size(), 3u);
    EXPECT_EQ(fake.sent[0].second, EeRead(0x00A0, 1));
    EXPECT_EQ(fake.sent[1].second, EeRead(0x01B0, 64));
    EXPECT_EQ(fake.sent[2].second, EeRead(0x01F0, 8));
}

TEST(XbapiCommandEe, WrongOrMissingAnswers) {
    // EE answers are matched more strictly than query answers: the marker has to be the very first
    // bytes, and the address must be the requested one in lowercase. In the short answer one hex
    // digit stands where two are needed. The time limit gives 3 here, while the queries report it
    // as 5.
    const struct {
        const char* name;
        std::variant<Bytes, int32_t> first;
        int32_t result;
    } cases[] = {
        {"uppercase address", EeAnswer("00A0", 1, 1), 7},
        {"another address", EeAnswer("00a1", 1, 1), 7},
        {"key not at the start", Cat({{' '}, EeAnswer("00a0", 1, 1)}), 7},
        {"data cut short", Text("@BDC PS\r\nEE:00a01"), 7},
        {"time limit", -9, 3},
        {"no printer", -2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeXbapi fake;
        fake.receives = {c.first};
        WiredCommand command(fake);
        ASSERT_EQ(command.Open(), 0);
        uint8_t out[73] = {};
        EXPECT_EQ(command.ReadEeData(out, 0, 0x00A0, 0x0100), c.result);
        EXPECT_EQ(fake.sent.size(), 1u);  // the later reads are not tried
    }
}

}  // namespace
