/*
 * Checks the exact bytes ByteBuilder writes for printer commands and what it finds in a printer's
 * answers. The command builders take an output pointer and the room there, and return the bytes
 * written or 0 for a refusal; a table pairs calls with expected bytes, and one loop runs them with
 * exact room and again one byte short. The packet word is state kept in the builder object, so it
 * must be set before the packets that are to carry it. FindText and ParseDeviceModel work on
 * received bytes with an explicit length, and their table cases use exact-size copies so that the
 * address sanitizer notices a read past the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "byte_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Builder = std::function<size_t(ByteBuilder&, uint8_t*, size_t)>;

// The size of expected is also the room given to build, so a wrong entry here changes both runs of
// the case.
struct BuilderCase {
    const char* name;
    Builder build;
    Bytes expected;
};

// Yields the characters alone, without a terminating zero, as the commands carry none.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Multiples of 3 stay distinct over the 72 bytes, the last being 71 * 3 = 213, so a shifted,
// swapped or repeated byte shows up in the comparison.
const Bytes kEeData = [] {
    Bytes data(IPrnCmd::kEeWriteDataCount);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3);
    return data;
}();

// Packets starting 1B 7C or 1B 7D hold a class byte, a length with its low byte first, the packet
// word, then a command byte, its complement and the command byte rotated right by one bit. The
// length counts all that follows it. The cleaning packet's 06 00 covers 34 12 84 7B 42 42: 84
// inverted is 7B and rotated is 42, and the last 42 is the argument. With 41, the low bit wraps
// round and gives A0. The EE write packet's 4F is 79: seven bytes before the data plus 72.
std::vector<BuilderCase> BuilderCases() {
    // The commands that begin with two letters put a two-byte length, low byte first, after them.
    // NC is followed by 02 00 and two bytes, and LD by 00 00 and nothing more. A new argument byte
    // therefore changes the length field too.
    return {
        {"init", [](auto& c, auto* o, auto r) { return c.PutInit(o, r); }, {0x1B, 0x40}},
        {"enter remote", [](auto& c, auto* o, auto r) { return c.PutEnterRemote(o, r); },
         Concat({0x1B, 0x28, 0x52, 0x08, 0x00, 0x00}, Text("REMOTE1"))},
        {"exit remote",
         [](auto& c, auto* o, auto r) { return c.PutExitRemote(o, r); },
         {0x1B, 0x00, 0x00, 0x00}},
        {"job start",
         [](auto& c, auto* o, auto r) { return c.PutJobStart(o, r); },
         {0x4A, 0x53, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"job end",
         [](auto& c, auto* o, auto r) { return c.PutJobEnd(o, r); },
         {0x4A, 0x45, 0x01, 0x00, 0x00}},
        {"form feed", [](auto& c, auto* o, auto r) { return c.PutFormFeed(o, r); }, {0x0C}},
        {"carriage return", [](auto& c, auto* o, auto r) { return c.PutCarriageReturn(o, r); }, {0x0D}},
        {"line feed", [](auto& c, auto* o, auto r) { return c.PutLineFeed(o, r); }, {0x0A}},
        {"nozzle check", [](auto& c, auto* o, auto r) { return c.PutNozzleCheck(o, r, 0x01); },
         Concat(Text("NC"), {0x02, 0x00, 0x00, 0x01})},
        {"cleaning", [](auto& c, auto* o, auto r) { return c.PutCleaning(o, r, 0x11); },
         Concat(Text("CH"), {0x02, 0x00, 0x00, 0x11})},
        {"cleaning packet",
         [](auto& c, auto* o, auto r) { return c.PutCleaningPacket(o, r, 0x42); },
         {0x1B, 0x7C, 0x01, 0x06, 0x00, 0x34, 0x12, 0x84, 0x7B, 0x42, 0x42}},
        {"cleaning packet, second generation",
         [](auto& c, auto* o, auto r) { return c.PutPacket(o, r, kCleaningPacketGQ02, Bytes{0x42}); },
         {0x1B, 0x7D, 0x01, 0x06, 0x00, 0x34, 0x12, 0x40, 0xBF, 0x20, 0x42}},
        {"cleaning packet, class byte 00",
         [](auto& c, auto* o, auto r) { return c.PutPacket(o, r, kCleaningPacketGQ06, Bytes{0x42}); },
         {0x1B, 0x7C, 0x00, 0x06, 0x00, 0x34, 0x12, 0x84, 0x7B, 0x42, 0x42}},
        {"version query", [](auto& c, auto* o, auto r) { return c.PutVersionQuery(o, r); },
         Concat(Text("VI"), {0x02, 0x00, 0x00, 0x01})},
        {"SN query",
         [](auto& c, auto* o, auto r) { return c.PutSnQuery(o, r); },
         {0x53, 0x4E, 0x02, 0x00, 0x01, 0x01}},
        {"EX query", [](auto& c, auto* o, auto r) { return c.PutExQuery(o, r); },
         Concat(Text("EX"), {0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x1C})},
        {"packet 41",
         [](auto& c, auto* o, auto r) { return c.PutPacket41(o, r, 0x07); },
         {0x1B, 0x7D, 0x01, 0x06, 0x00, 0x34, 0x12, 0x41, 0xBE, 0xA0, 0x07}},
        {"packet FF",
         [](auto& c, auto* o, auto r) { return c.PutPacketFF(o, r); },
         {0x1B, 0x7D, 0x01, 0x09, 0x00, 0x34, 0x12, 0xFF, 0x00, 0xFF, 0x00, 0x02, 0x00, 0x00}},
        {"SN B0", [](auto& c, auto* o, auto r) { return c.PutSnB0(o, r, 0x05); },
         Concat(Text("SN"), {0x03, 0x00, 0x00, 0xB0, 0x05})},
        {"load", [](auto& c, auto* o, auto r) { return c.PutLoad(o, r); }, Concat(Text("LD"), {0x00, 0x00})},
        {"EE write packet",
         [](auto& c, auto* o, auto r) { return c.PutEeWritePacket(o, r, kEeData.data(), kEeData.size()); },
         Concat({0x1B, 0x7C, 0x01, 0x4F, 0x00, 0x34, 0x12, 0x05, 0xFA, 0x82, 0x01, 0x02}, kEeData)},
        {"EE read packet",
         [](auto& c, auto* o, auto r) { return c.PutEeReadPacket(o, r, 0x00A0, 64); },
         {0x1B, 0x7C, 0x01, 0x08, 0x00, 0x34, 0x12, 0x5B, 0xA4, 0xAD, 0xA0, 0x00, 0x40}},
        {"packet 48",
         [](auto& c, auto* o, auto r) { return c.PutPacket48(o, r); },
         {0x1B, 0x7C, 0x01, 0x05, 0x00, 0x34, 0x12, 0x48, 0xB7, 0x24}},
        {"AC query", [](auto& c, auto* o, auto r) { return c.PutAcQuery(o, r); },
         Concat(Text("AC"), {0x01, 0x00, 0x01})},
    };
}

// Every builder writes its exact bytes with room enough, and nothing at all when one byte short.
TEST(PrnCmdBytes, EveryBuilderWritesItsBytesOrNothing) {
    ByteBuilder command;
    // The packet cases expect 34 12, the low byte of 0x1234 first, so the word must be set before
    // the loop.
    command.SetPacketWord(0x1234);
    for (const BuilderCase& c : BuilderCases()) {
        SCOPED_TRACE(c.name);
        const size_t length = c.expected.size();
        // Four spare bytes of 0xEE follow the room told to the builder, so a write just past it
        // lands inside the vector and can be seen.
        Bytes out(length + 4, 0xEE);
        // A wrong length ends the test here, because the comparison below relies on it.
        ASSERT_EQ(c.build(command, out.data(), length), length);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)), c.expected);
        EXPECT_EQ(out[length], 0xEE);

        Bytes untouched(length + 4, 0xEE);
        // The shortest commands are one byte long, so the subtraction cannot wrap; form feed is
        // offered a room of 0. A refused builder must leave even the first byte alone, so the room
        // has to be checked before anything is written.
        EXPECT_EQ(c.build(command, untouched.data(), length - 1), 0u);
        EXPECT_EQ(untouched, Bytes(length + 4, 0xEE));
    }
}

TEST(PrnCmdBytes, PacketsCarryWordZeroByDefault) {
    ByteBuilder command;
    uint8_t out[11] = {};
    // Five bytes up to and including the length, plus the six it counts, make 11; the word sits at
    // offsets 5 and 6.
    ASSERT_EQ(command.PutCleaningPacket(out, sizeof out, 0x01), 11u);
    EXPECT_EQ(out[5], 0x00);
    EXPECT_EQ(out[6], 0x00);
}

// The EE write packet's length byte is fixed for 72 data bytes: any other count would make a packet whose
// length lies, so nothing is written.
TEST(PrnCmdBytes, EeWritePacketRefusesAnyCountButSeventyTwo) {
    ByteBuilder command;
    const Bytes data(100, 0x55);
    // 71 and 73 sit on either side of the accepted count. The source holds 100 bytes, enough for
    // the largest count tried, and the output has ample room, so only the count can cause the
    // refusal.
    for (size_t count : {size_t{0}, size_t{1}, size_t{71}, size_t{73}, size_t{100}}) {
        SCOPED_TRACE(count);
        Bytes out(512, 0xEE);
        EXPECT_EQ(command.PutEeWritePacket(out.data(), out.size(), data.data(), count), 0u);
        EXPECT_EQ(out, Bytes(512, 0xEE));
    }
    Bytes out(512, 0xEE);
    // The count is right here, so the missing data pointer alone is the reason to refuse.
    EXPECT_EQ(command.PutEeWritePacket(out.data(), out.size(), nullptr, IPrnCmd::kEeWriteDataCount), 0u);
}

struct FindCase {
    const char* name;
    std::string data;  // stored without a terminating zero
    // Kept apart from the size of data, so that a text can lie in memory and still be out of
    // bounds for the search.
    size_t length;     // bytes the search may look at
    const char* text;
    // An offset from the start of the data. Offset 0 is a valid hit, so a miss needs its own
    // state.
    std::optional<size_t> expected;
};

TEST(PrnCmdFindText, SearchesOnlyTheReceivedBytes) {
    const std::string full(508, 'x');
    // The 508 filler bytes put @BDC at offsets 508 to 511. A length of 512 finds it, 510 shows
    // only @B, and 508 shows none of it. In @B@BDC the match fails at offset 2, which is itself
    // where the real one starts, so the search must not skip that byte. The string with a zero
    // inside is given its size of 9, as construction would otherwise stop at the zero.
    const std::vector<FindCase> cases = {
        {"at the start", "@BDC PS\r\nSN:01", 15, "@BDC PS\r\nSN:01", 0},
        {"after a false start", "@B@BDC", 6, "@BDC", 2},
        {"past a zero byte", std::string("ab\0cd@BDC", 9), 9, "@BDC", 5},
        {"ending exactly at the length", full + "@BDC", 512, "@BDC", 508},
        {"beyond the length", full + "@BDC", 508, "@BDC", std::nullopt},
        {"crossing the length", full + "@BDC", 510, "@BDC", std::nullopt},
        {"absent from a full answer", std::string(512, '@'), 512, "@BDC", std::nullopt},
        {"empty text", "abc", 3, "", std::nullopt},
        {"no data", "", 0, "a", std::nullopt},
    };
    ByteBuilder command;
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy, so that a read past the data is caught by the address sanitizer.
        const Bytes data(c.data.begin(), c.data.end());
        EXPECT_EQ(command.FindText(data.data(), c.text, c.length), c.expected);
    }
}

struct ModelCase {
    const char* name;
    std::string deviceId;
    // Includes room for the terminating zero.
    size_t outputSize;
    std::string expected;  // empty: no model
};

TEST(PrnCmdDeviceModel, ModelFollowsTheMakerKey) {
    const std::string key = "MFG:ORVEX;CMD:KOPRL2,BDC";
    // The model counts only after a maker key whose whole value matches: ORVEXA is refused
    // although it begins with ORVEX. Keys and maker are compared without regard to case. GQ-7800
    // has 7 characters and needs 8 with its zero, so an output of 7 yields no model instead of a
    // shortened one. A field may end at the end of the data as well as at a semicolon.
    const std::vector<ModelCase> cases = {
        {"usual", key + ";MDL:GQ-7800;CLS:PRINTER;", 64, "GQ-7800"},
        {"fields between", key + ",D4;DES:x;MDL:GQ-4900;CLS:PRINTER;", 64, "GQ-4900"},
        {"model before the key", "MDL:GQ-7800;" + key + ";CLS:PRINTER;", 64, ""},
        {"no maker key", "MFG:OTHER;CMD:KOPRL2,BDC;MDL:GQ-7800;", 64, ""},
        {"no model key", key + ";CLS:PRINTER;", 64, ""},
        {"model key at the end", key + ";MDL:", 64, ""},
        {"name as long as the output", key + ";MDL:GQ-7800;", 7, ""},
        {"name one shorter than the output", key + ";MDL:GQ-7800;", 8, "GQ-7800"},
        {"last field left open", key + ";MDL:GQ-7800", 64, "GQ-7800"},
        {"empty name", key + ";MDL:;", 64, ""},
        {"long keys", "MANUFACTURER:ORVEX;COMMAND SET:KOPRL2,BDC;MODEL:GQ-7800;", 64, "GQ-7800"},
        {"another command set, keys in lower case", "mfg:Orvex;cmd:ESCPL2;mdl:GQ-4900;", 64, "GQ-4900"},
        {"no command set", "MFG:ORVEX;MDL:Lumino 9500;", 64, "Lumino 9500"},
        {"model before a long maker key", "MODEL:GQ-7800;MANUFACTURER:ORVEX;", 64, ""},
        {"another maker in the long key", "MANUFACTURER:ORVEXA;MODEL:GQ-7800;", 64, ""},
    };
    ByteBuilder command;
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes id(c.deviceId.begin(), c.deviceId.end());
        // The Z filling makes sure that a zero found later was written by the parser.
        std::vector<char> output(c.outputSize, 'Z');
        const size_t length = command.ParseDeviceModel(id.data(), id.size(), output.data(), output.size());
        EXPECT_EQ(length, c.expected.size());
        if (!c.expected.empty()) {
            EXPECT_EQ(std::string(output.data()), c.expected);
            // In the 64-byte outputs this lies far behind the name, so the unused tail must be
            // cleared as well; in the 8-byte output it is the terminator itself.
            EXPECT_EQ(output.back(), '\0');
        }
    }
}

TEST(PrnCmdDeviceModel, LooksOnlyAtTheReportedLength) {
    const std::string id = "MFG:ORVEX;CMD:KOPRL2,BDC;MDL:GQ-7800;";
    ByteBuilder command;
    char output[32];
    const auto* bytes = reinterpret_cast<const uint8_t*>(id.data());
    // The cut falls after MD, so the key is incomplete although the rest of it follows in memory.
    EXPECT_EQ(command.ParseDeviceModel(bytes, id.find("MDL:") + 2, output, sizeof output), 0u);
    // The cut falls just before 7800, which leaves GQ- as an open last field of 3 characters.
    EXPECT_EQ(command.ParseDeviceModel(bytes, id.find("7800"), output, sizeof output), 3u);
    EXPECT_STREQ(output, "GQ-");
}

}  // namespace
