// The ink-mark sensor's verdicts in record type 26.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine_generations/status_reply_gq01.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A status block: the length word, then the records as given.
Bytes Block(const Bytes& records) {
    // The length is stored low byte first and does not count itself: three record bytes give 03
    // 00.
    Bytes block = {static_cast<uint8_t>(records.size()), static_cast<uint8_t>(records.size() >> 8)};
    block.insert(block.end(), records.begin(), records.end());
    return block;
}

// Which of the five fixed forms (1, 2, 5, 6, 128) answer 1.
std::vector<uint32_t> Verdicts(const CStatusReplyGQ01& reply) {
    // Collected in ascending order, the order in which the cases list them.
    std::vector<uint32_t> out;
    if (reply.HasType26Value1()) out.push_back(1);
    if (reply.HasType26Value2()) out.push_back(2);
    if (reply.HasType26Value5()) out.push_back(5);
    if (reply.HasType26Value6()) out.push_back(6);
    if (reply.HasType26Value128()) out.push_back(128);
    return out;
}

// A record is a type byte, a length byte and its data; 0x1A is type 26. In 1A 02 05 06 only the
// first data byte counts, so the verdict is 5. A record that claims more bytes than the block has
// left ends the walk, and a type 26 record behind it is not found.
TEST(StatusReplyGQ01, TheFirstType26RecordGivesTheVerdict) {
    struct Case {
        const char* what;
        Bytes records;
        std::vector<uint32_t> verdicts;
    };
    const Case cases[] = {
        {"sensor ready", {0x01, 0x01, 0x04, 0x1A, 0x01, 0x01}, {1}},
        {"sensor failed", {0x1A, 0x01, 0x02}, {2}},
        {"pattern passed", {0x01, 0x01, 0x04, 0x1A, 0x02, 0x05, 0x06}, {5}},
        {"nozzles missing", {0x1A, 0x01, 0x06}, {6}},
        {"no verdict yet", {0x1A, 0x01, 0x80}, {128}},
        {"only the first record counts", {0x1A, 0x01, 0x05, 0x1A, 0x01, 0x06}, {5}},
        {"no record", {0x01, 0x01, 0x04}, {}},
        {"empty record", {0x1A, 0x00}, {}},
        {"record running past the block", {0x1A, 0x05, 0x06}, {}},
        {"after a record running past the block", {0x01, 0x09, 0x04, 0x1A, 0x01, 0x06}, {}},
        {"header cut off", {0x01, 0x01, 0x04, 0x1A}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes block = Block(c.records);
        CStatusReplyGQ01 reply;
        // Broken records do not make SetData fail; they only leave the reply without a verdict.
        ASSERT_TRUE(reply.SetData(block.data(), block.size(), 0));
        EXPECT_EQ(Verdicts(reply), c.verdicts);
    }
}

TEST(StatusReplyGQ01, TheValueIsComparedByItsLowByte) {
    const Bytes block = Block({0x1A, 0x01, 0x05});
    CStatusReplyGQ01 reply;
    ASSERT_TRUE(reply.SetData(block.data(), block.size(), 0));
    // 0x105 has the low byte 5 and matches the record's 05; 0x106 has 6 and does not.
    EXPECT_EQ(reply.HasType26Value(0x105), 1);
    EXPECT_EQ(reply.HasType26Value(0x106), 0);
}

TEST(StatusReplyGQ01, BoundedByTheBytesReceived) {
    // The length word claims more records than arrived: the walk stops at the bytes received.
    const Bytes block = {0x06, 0x00, 0x01, 0x01, 0x04, 0x1A, 0x01, 0x06};
    CStatusReplyGQ01 reply;
    // Only 7 of the 8 bytes are passed on, which cuts off the final 06. Reading it all the same
    // would answer 1.
    ASSERT_TRUE(reply.SetData(block.data(), 7, 0));
    EXPECT_EQ(reply.HasType26Value6(), 0);
}

TEST(StatusReplyGQ01, OfflineEveryVerdictHoldsAndWithoutDataNone) {
    CStatusReplyGQ01 offline;
    // The last argument 1 marks the reply as offline, and then it needs no data. The empty reply
    // below never had SetData called and holds no verdict.
    offline.SetData(nullptr, 0, 1);
    EXPECT_EQ(Verdicts(offline), (std::vector<uint32_t>{1, 2, 5, 6, 128}));
    CStatusReplyGQ01 empty;
    EXPECT_EQ(Verdicts(empty), std::vector<uint32_t>{});
}

}  // namespace
