/*
 * Checks how a printer's status reply is read: a length word, then records of a type byte, a
 * length byte and data. The tests build such blocks with Block, load them through Filled and
 * compare the answers with values worked out by hand. SetData has to come first, because an object
 * that was never filled gives fixed defaults. Its last argument selects the offline mode, in which
 * canned answers replace the received bytes. The later tests cover two variants that judge an ink
 * change differently, and the search for the block inside a full answer.
 */
#include "engine_core/status_reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Block writes the size of data into a single byte, so a record can carry 255 bytes at most.
struct Record {
    uint8_t type;
    Bytes data;
};

// A status block: the length word, then the records.
Bytes Block(const std::vector<Record>& records) {
    // Two bytes are held free for the length word, which is known only once the records are in
    // place.
    Bytes block(2);
    for (const Record& r : records) {
        block.push_back(r.type);
        block.push_back(static_cast<uint8_t>(r.data.size()));
        block.insert(block.end(), r.data.begin(), r.data.end());
    }
    // The word does not count itself and goes low byte first: one record {1, {4}} gives 03 00 01
    // 01 04.
    const size_t length = block.size() - 2;
    block[0] = static_cast<uint8_t>(length);
    block[1] = static_cast<uint8_t>(length >> 8);
    return block;
}

// Loads the block as an online reply into the class under test. A refused block is reported as a
// failure here, but the test goes on with the object as it is.
template <typename Reply = CStatusReply>
std::unique_ptr<Reply> Filled(const Bytes& block) {
    auto reply = std::make_unique<Reply>();
    EXPECT_EQ(reply->SetData(block.data(), block.size(), 0), 1);
    return reply;
}

TEST(StatusReply, StatusValuesTheEngineAccepts) {
    for (int value = 0; value <= 255; ++value) {
        SCOPED_TRACE(value);
        const auto reply = Filled(Block({{1, {static_cast<uint8_t>(value)}}}));
        // The accepted values have gaps: 9, 14, 16 to 18 and everything from 20 on read as -1.
        const bool accepted = value <= 8 || (value >= 10 && value <= 13) || value == 15 || value == 19;
        EXPECT_EQ(reply->GetStatusValue(), accepted ? value : -1);
        // The plain questions look at the byte itself, accepted or not.
        EXPECT_EQ(reply->IsReady(), value == 4);
        EXPECT_EQ(reply->IsErrorState(), value == 0);
        EXPECT_EQ(reply->IsStatusSeven(), value == 7);
        EXPECT_EQ(reply->IsStatusThree(), value == 3);
    }
    // A filled reply without a type-1 record gives -1, while one that was never filled gives 0.
    EXPECT_EQ(Filled(Block({{2, {6}}}))->GetStatusValue(), -1);
    EXPECT_EQ(CStatusReply().GetStatusValue(), 0);
}

TEST(StatusReply, FirstRecordOfATypeCounts) {
    // Types 2 and 15 both occur twice with conflicting contents. Code 5 hides code 6, and the
    // level 90 hides the later level 0, which would count as low at a threshold of 10.
    const auto reply = Filled(Block({{2, {5}}, {15, {3, 1, 0, 90}}, {15, {3, 1, 0, 0}}, {2, {6}}}));
    EXPECT_EQ(reply->IsErrorCode5(), 1);
    EXPECT_EQ(reply->IsErrorCode6(), 0);
    EXPECT_EQ(reply->IsAnyInkLow(10), 0);
    EXPECT_EQ(reply->IsInkType1Present(), 1);
}

TEST(StatusReply, InkEntriesLieWithinTheirRecord) {
    struct Case {
        const char* name;
        Bytes record;
        int32_t entries;
    };
    // The first byte is the entry size, and the entries fill what is left, whole ones only: 7
    // bytes at size 3 give (7 - 1) / 3 = 2, and 6 bytes give 1. An entry holds kind, id and level
    // in its first three bytes, so a size below 3 gives none, and bytes beyond the third are
    // skipped.
    const std::vector<Case> cases = {
        {"length 7, size 3", {3, 1, 0, 5, 2, 1, 9}, 2},
        {"entry size 0", {0, 1, 0, 5, 2, 1, 9}, 0},
        {"last entry cut by the record's end", {3, 1, 0, 5, 2, 1}, 1},
        {"entry too small for a level", {2, 1, 0, 5, 2, 1, 9}, 0},
        {"wider entries", {4, 1, 0, 5, 0xAA, 2, 1, 9, 0xBB}, 2},
        {"size byte only", {3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = Filled(Block({{15, c.record}}));
        int16_t flags[8] = {};
        char kinds[8] = {};
        // The count goes in as the room in the arrays and comes back as the number of entries
        // reported.
        int32_t count = 8;
        reply->GetLowInks(&count, flags, 255, kinds);
        EXPECT_EQ(count, c.entries);
    }
}

TEST(StatusReply, LowInksReportAtMostTheRoom) {
    // Five entries of kind, id and level; the third is kind 1, id 2, level 0, the only empty one.
    const auto reply = Filled(Block({{15, {3, 1, 0, 50, 11, 1, 5, 1, 2, 0, 1, 3, 60, 1, 4, 70}}}));
    int16_t flags[5] = {-1, -1, -1, -1, -1};
    char kinds[5] = {};
    int32_t count = 2;
    EXPECT_EQ(reply->GetLowInks(&count, flags, 5, kinds), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(flags[0], 0);
    // The second entry's level 5 is low at a threshold of 5, so the limit itself counts as low.
    EXPECT_EQ(flags[1], 1);
    // With room for two, the third slot keeps its -1 although the record holds five entries.
    EXPECT_EQ(flags[2], -1);
    EXPECT_EQ(kinds[1], 11);

    count = 5;
    // The array of kinds may be null when the caller does not need it.
    EXPECT_EQ(reply->GetEmptyInks(&count, flags, nullptr), 1);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(flags[2], 1);
    // These questions go by the id, the second byte of an entry, not by its kind or position.
    EXPECT_EQ(reply->IsInkEmptyById(2), 1);
    EXPECT_EQ(reply->IsInkEmptyById(1), 0);
    EXPECT_EQ(reply->IsInkLowById(1, 5), 1);
}

// The printer's length word and every record's length are checked against the bytes that arrived.
TEST(StatusReply, ReadsNothingPastTheReceivedBytes) {
    // Refused: no length word, or a length of 0.
    CStatusReply reply;
    const Bytes oneByte = {4};
    EXPECT_EQ(reply.SetData(oneByte.data(), oneByte.size(), 0), 0);
    // The length word of 0 decides, even though a complete status record follows it.
    const Bytes empty = {0, 0, 1, 1, 4};
    EXPECT_EQ(reply.SetData(empty.data(), empty.size(), 0), 0);
    // After two refusals the object still answers like one that was never filled.
    EXPECT_EQ(reply.GetStatusValue(), 0);

    // The length word claims 0xFFFF bytes; only the two records that arrived are read.
    Bytes claimsMore = Block({{1, {4}}, {2, {0}}, {31, {'S', 'N'}}});
    claimsMore[0] = claimsMore[1] = 0xFF;
    // The last record still announces two bytes but only the S remains, so it is dropped whole and
    // no part of it is returned.
    claimsMore.resize(claimsMore.size() - 1);  // the serial record runs past the end
    const auto torn = Filled(claimsMore);
    EXPECT_EQ(torn->IsReady(), 1);
    EXPECT_EQ(torn->IsErrorCode0(), 1);
    char serial[16];
    EXPECT_EQ(torn->GetSerialText(serial, sizeof serial), 0);

    // A record that starts inside the block but ends beyond it hides the records after it too.
    Bytes overlong = Block({{1, {4}}, {4, {0x10}}, {2, {5}}});
    // Index 6 is the length word (2), the first record (3) and the type byte of the second (1).
    overlong[6] = 200;  // the type-4 record's length
    const auto cut = Filled(overlong);
    EXPECT_EQ(cut->IsReady(), 1);
    EXPECT_EQ(cut->HasWarnings(), 0);
    EXPECT_EQ(cut->IsErrorCode5(), 0);

    // Records are bounded by the length word, not by trailing bytes beyond it.
    Bytes padded = Block({{1, {4}}});
    // This would read as error code 5 if the search ran to the end of the buffer. The length word
    // is 3 and ends the block before it.
    const Bytes beyond = {2, 1, 5};
    padded.insert(padded.end(), beyond.begin(), beyond.end());
    EXPECT_EQ(Filled(padded)->IsErrorCode5(), 0);
}

TEST(StatusReply, CopiesFitTheCallersRoom) {
    const auto reply = Filled(Block({{31, {'1', '2', '3', '4'}}, {40, {0x08, 0x01}}, {32, {7, 8, 9}}}));
    char out[8];
    // Text needs one byte more than its length for the final zero, so four characters need a room
    // of 5.
    EXPECT_EQ(reply->GetSerialText(out, 4), 0);
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(reply->GetSerialText(out, 5), 1);
    EXPECT_STREQ(out, "1234");

    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(reply->GetType40Data(out, 1), 0);
    // Raw data gets no final zero: two bytes fit a room of 2 exactly, and the third byte keeps its
    // Z.
    EXPECT_EQ(reply->GetType40Data(out, 2), 1);
    EXPECT_EQ(out[0], 0x08);
    EXPECT_EQ(out[2], 'Z');

    // A last argument of 1 puts the type and length bytes in front, so three data bytes need 2 + 3
    // = 5. With 0 only the data is copied and 3 is enough.
    EXPECT_EQ(reply->GetType32Data(out, 4, 1), 0);
    EXPECT_EQ(reply->GetType32Data(out, 5, 1), 1);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{32, 3, 7, 8, 9}));
    EXPECT_EQ(reply->GetType32Data(out, 3, 0), 1);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{7, 8, 9}));
}

TEST(StatusReply, TwoByteRecordsNeedLengthTwo) {
    // Two-byte values arrive low byte first. D0 02 is 720 and is reported as 2.0, that is 720 /
    // 360.
    const auto good = Filled(Block({{6, {0x34, 0x12}}, {44, {0xD0, 0x02}}, {45, {1, 200}}, {19, {9}}}));
    int16_t value6 = 0;
    double value44 = 0;
    char first = 0;
    int16_t second = 0;
    char byte19 = 0;
    EXPECT_EQ(good->GetType6Value(&value6), 1);
    EXPECT_EQ(value6, 0x1234);
    EXPECT_EQ(good->GetType44Value(&value44), 1);
    EXPECT_DOUBLE_EQ(value44, 2.0);
    EXPECT_EQ(good->GetType45Bytes(&first, &second), 1);
    EXPECT_EQ(first, 1);
    // The second byte is widened without a sign, so 200 does not turn into -56.
    EXPECT_EQ(second, 200);
    EXPECT_EQ(good->GetType19Byte(&byte19), 1);
    EXPECT_EQ(byte19, 9);

    // Type 44 is refused for being too long as well as too short: its record has three bytes. Type
    // 19 needs only one byte, but here it has none.
    const auto bad = Filled(Block({{6, {1}}, {44, {1, 2, 3}}, {45, {}}, {19, {}}}));
    EXPECT_EQ(bad->GetType6Value(&value6), 0);
    EXPECT_EQ(bad->GetType44Value(&value44), 0);
    EXPECT_EQ(bad->GetType45Bytes(&first, &second), 0);
    EXPECT_EQ(bad->GetType19Byte(&byte19), 0);
}

TEST(StatusReply, ErrorCodeOnlyInTheErrorState) {
    int32_t code = -1;
    // The result is 1 when the printer is not in the error state, and the code is then set to 0
    // whatever record 2 says. In the error state the result is 0 and the code is the record's.
    EXPECT_EQ(Filled(Block({{1, {4}}, {2, {6}}}))->GetErrorCode(&code), 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Filled(Block({{1, {0}}, {2, {6}}}))->GetErrorCode(&code), 0);
    EXPECT_EQ(code, 6);
    code = -1;
    // Code 68 is outside the known range and is reported as 0, with the same result as a valid
    // code.
    EXPECT_EQ(Filled(Block({{1, {0}}, {2, {68}}}))->GetErrorCode(&code), 0);
    EXPECT_EQ(code, 0);
    code = -1;
    EXPECT_EQ(CStatusReply().GetErrorCode(&code), 0);
    EXPECT_EQ(code, 0);
}

TEST(StatusReply, WarningsAndType13Levels) {
    // The 9 decides for type 13: it is low at a threshold of 9 and no longer at 8.
    const auto reply = Filled(Block({{4, {0x10, 0x55}}, {13, {40, 9}}}));
    EXPECT_EQ(reply->HasWarnings(), 1);
    EXPECT_EQ(reply->HasWarning(0x55), 1);
    EXPECT_EQ(reply->HasWarning(0x56), 0);
    EXPECT_EQ(reply->IsType13Low(9), 1);
    EXPECT_EQ(reply->IsType13Low(8), 0);
    EXPECT_EQ(Filled(Block({{4, {}}}))->HasWarnings(), 0);
}

TEST(StatusReply, OfflineAnswersAreFixed) {
    CStatusReplyGQ06 reply;
    // Offline needs no data, so a null pointer with size 0 is accepted.
    EXPECT_EQ(reply.SetData(nullptr, 0, 1), 1);
    EXPECT_EQ(reply.GetStatusValue(), 4);
    EXPECT_EQ(reply.IsReady(), 1);
    EXPECT_EQ(reply.IsErrorState(), 0);
    EXPECT_EQ(reply.IsInkType1Present(), 1);
    EXPECT_EQ(reply.IsStatus13(), 0);
    EXPECT_EQ(reply.CheckInkForInkTypeChange(255, 1), 0);
    char serial[11];
    EXPECT_EQ(reply.GetSerialText(serial, sizeof serial), 1);
    EXPECT_STREQ(serial, "0000000000");
    // Ten digits and the final zero need 11 bytes; the room rule holds offline too.
    EXPECT_EQ(reply.GetSerialText(serial, 10), 0);
    int16_t value6 = 0;
    EXPECT_EQ(reply.GetType6Value(&value6), 1);
    EXPECT_EQ(value6, 3);
    double value44 = 0;
    EXPECT_EQ(reply.GetType44Value(&value44), 1);
    EXPECT_DOUBLE_EQ(value44, 16.0);
    char first = 0;
    int16_t second = 0;
    EXPECT_EQ(reply.GetType45Bytes(&first, &second), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 137);
    char type40[4] = {};
    EXPECT_EQ(reply.GetType40Data(type40, sizeof type40), 1);
    EXPECT_EQ(static_cast<uint8_t>(type40[0]), 255);
    char byte19 = 0;
    EXPECT_EQ(reply.GetType19Byte(&byte19), 1);
    EXPECT_EQ(byte19, 1);
    char errorByte = 'Z';
    // No error byte is given offline, and the caller's variable keeps its value.
    EXPECT_EQ(reply.GetErrorByte(&errorByte), 0);
    EXPECT_EQ(errorByte, 'Z');
    int32_t code = -1;
    EXPECT_EQ(reply.GetErrorCode(&code), 0);
    EXPECT_EQ(code, 0);
    char data32[4] = {'Z', 'Z', 'Z', 'Z'};
    // Success is reported but nothing is written, so a caller cannot take the result alone as
    // proof of data.
    EXPECT_EQ(reply.GetType32Data(data32, sizeof data32, 1), 1);
    EXPECT_EQ(data32[0], 'Z');
}

TEST(StatusReplyGQ02, BlackInkRecordNamesInkKind1) {
    EXPECT_EQ(Filled<CStatusReplyGQ02>(Block({{39, {'1'}}}))->IsInkType1Present(), 1);
    // Record 39 outranks the ink record: kind 1 is listed there, but '0' still makes the answer
    // no.
    EXPECT_EQ(Filled<CStatusReplyGQ02>(Block({{39, {'0'}}, {15, {3, 1, 0, 9}}}))->IsInkType1Present(), 0);
    EXPECT_EQ(Filled<CStatusReplyGQ02>(Block({{1, {13}}}))->IsStatus13(), 1);
}

TEST(StatusReplyGQ02, InkTypeChangeLooksPastTheKindBeingReplaced) {
    // Kind 11 is low (level 2), kind 1 is full.
    const Bytes inks = {3, 1, 0, 90, 11, 1, 2};
    struct Case {
        uint8_t blackInk;
        uint8_t inkKind;
        Bool16 expected;
    };
    // Changing to kind 1 excludes kind 11; to kind 11 excludes kind 1; kind 0 follows the active black ink.
    for (const Case& c : {Case{'0', 1, 0}, Case{'0', 11, 1}, Case{'1', 0, 0}, Case{'0', 0, 1}}) {
        SCOPED_TRACE(c.inkKind);
        const auto reply = Filled<CStatusReplyGQ02>(Block({{15, inks}, {39, {c.blackInk}}}));
        EXPECT_EQ(reply->CheckInkForInkTypeChange(5, c.inkKind), c.expected);
    }
    // Level 2 is above a threshold of 1, so the same change no longer finds a low ink.
    EXPECT_EQ(Filled<CStatusReplyGQ02>(Block({{15, inks}}))->CheckInkForInkTypeChange(1, 11), 0);
    const int16_t flags[1] = {1};
    const char kinds[1] = {3};
    // A last argument of 0 and a null array of kinds both give a count of 0, although the one flag
    // is set.
    EXPECT_EQ(CStatusReplyGQ02().CountLowInksExcept(flags, kinds, 1, 0), 0);
    EXPECT_EQ(CStatusReplyGQ02().CountLowInksExcept(flags, nullptr, 1, 1), 0);
}

TEST(StatusReplyGQ06, InkTypeChangeReadsWarnings) {
    struct Case {
        Bytes warnings;
        uint8_t blackInk;
        uint8_t inkKind;
        Bool16 expected;
    };
    // 0x58 and 0x51 stand in the way of kind 1, and 0x59 of kind 11; the pair 0x50 and 0x5A does
    // not affect kind 1. The blocks carry no ink record, so the answer comes from the warnings
    // alone.
    const std::vector<Case> cases = {
        {{0x59}, '0', 1, 0}, {{0x59}, '0', 11, 1}, {{0x58}, '0', 11, 0},      {{0x58}, '1', 0, 1},
        {{0x58}, '0', 0, 0}, {{0x51}, '0', 1, 1},  {{0x50, 0x5A}, '0', 1, 0},
    };
    for (const Case& c : cases) {
        const auto reply = Filled<CStatusReplyGQ06>(Block({{4, c.warnings}, {39, {c.blackInk}}}));
        EXPECT_EQ(reply->CheckInkForInkTypeChange(0, c.inkKind), c.expected)
            << int(c.warnings[0]) << " " << int(c.inkKind);
    }
}

TEST(StatusBlock, FoundAfterTheFirstLineWithinTheAnswer) {
    const std::string line = "@BDC ST\r\n";
    Bytes answer(line.begin(), line.end());
    const Bytes block = Block({{1, {4}}});
    answer.insert(answer.end(), block.begin(), block.end());
    const auto found = FindStatusBlock(answer.data(), answer.size());
    ASSERT_TRUE(found);
    EXPECT_EQ(Bytes(found->begin(), found->end()), block);

    // A full buffer with no line end, a zero byte before it, a CR as the last byte: no block.
    const Bytes full(256, 'A');
    EXPECT_FALSE(FindStatusBlock(full.data(), full.size()));
    // The zero byte ends the search before it gets to the CR LF behind it.
    const Bytes zeroFirst = {'A', 0, '\r', '\n', 2, 0};
    EXPECT_FALSE(FindStatusBlock(zeroFirst.data(), zeroFirst.size()));
    Bytes lastCr(255, 'A');
    lastCr.push_back('\r');
    EXPECT_FALSE(FindStatusBlock(lastCr.data(), lastCr.size()));
    const Bytes endsAtLine = {'A', '\r', '\n'};
    const auto nothingAfter = FindStatusBlock(endsAtLine.data(), endsAtLine.size());
    // An answer that ends right after its first line gives an empty block, which callers must tell
    // apart from no block at all.
    ASSERT_TRUE(nothingAfter);
    EXPECT_TRUE(nothingAfter->empty());
}

}  // namespace
