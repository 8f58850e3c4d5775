// The pool, the resource reader and unpacker, the random source, the ink sets and the text readers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/rc_pack.h"
#include "fe_engine/ink_set.h"
#include "fe_engine/random.h"
#include "fe_engine/status.h"
#include "fe_engine/text.h"
#include "fe_test_support.h"

namespace familye {
namespace {

using test::EngineTest;

using PoolTest = EngineTest;

TEST_F(PoolTest, ThirtyFirstBlockAppendsAChunkAndFreedEntriesAreReusedFirst) {
    int32_t created = 0;
    EnginePool* pool = EnginePoolNew(&created);  // a pool of its own, deleted below
    int32_t err = 0;
    std::vector<void*> blocks;
    // Fills every entry of the first chunk, so the next pointer must still be null afterwards and
    // only one more allocation may add a chunk.
    for (int i = 0; i < kPoolChunkEntries; ++i) blocks.push_back(EnginePoolAlloc(pool, 16, 1, &err));
    EXPECT_EQ(pool->next, nullptr);
    void* thirtyFirst = EnginePoolAlloc(pool, 16, 1, &err);
    ASSERT_NE(pool->next, nullptr);
    EXPECT_EQ(pool->next->entries[0].address, thirtyFirst);

    // Opens a hole in the full first chunk. The next allocation must land there and not in entry 1
    // of the second chunk, and its size of 32 shows that the entry is rewritten, not just handed
    // out again.
    ASSERT_EQ(EnginePoolFree(pool, blocks[5]), kFeOk);
    void* reused = EnginePoolAlloc(pool, 32, 0, &err);
    EXPECT_EQ(pool->entries[5].address, reused);
    EXPECT_EQ(pool->entries[5].size, 32);
    EXPECT_EQ(pool->next->entries[1].address, nullptr);
    EXPECT_EQ(pool->next->next, nullptr);

    // An address the pool does not hold changes nothing.
    int outside = 0;
    EXPECT_EQ(EnginePoolFree(pool, &outside), kFeMissing);
    EXPECT_EQ(EnginePoolFree(nullptr, blocks[0]), kFeMissing);
    // A null address is accepted while a null pool is an error, so the two null cases must not be
    // merged.
    EXPECT_EQ(EnginePoolFree(pool, nullptr), kFeOk);
    EXPECT_EQ(pool->entries[0].address, blocks[0]);
    // The error pointer is required: without it the call returns null even though the pool has
    // room.
    EXPECT_EQ(EnginePoolAlloc(pool, 16, 0, nullptr), nullptr);
    EXPECT_EQ(EnginePoolAlloc(nullptr, 16, 0, &err), nullptr);
    EXPECT_EQ(err, kFeMissing);

    EXPECT_EQ(EnginePoolDelete(pool), kFeOk);
    EXPECT_EQ(EnginePoolDelete(nullptr), kFeMissing);
}

// The loop ends only when an allocation fails. Counting the entries over the whole chain must then
// give exactly the number of successes, so the failing call may not leave an entry behind. The
// size of 8 picks out the blocks requested here.
TEST_F(PoolTest, AllocationPastTheManagersLimitRecordsNothing) {
    int32_t err = 0;
    int32_t taken = 0;
    while (EnginePoolAlloc(pool_, 8, 1, &err)) ++taken;
    EXPECT_EQ(err, kFeNoMemory);
    EXPECT_GT(taken, 200);
    int32_t recorded = 0;
    for (EnginePool* chunk = pool_; chunk; chunk = chunk->next) {
        for (const PoolEntry& entry : chunk->entries) recorded += entry.address && entry.size == 8 ? 1 : 0;
    }
    EXPECT_EQ(recorded, taken);
}

std::vector<uint8_t> GridTable() {
    // A grid table of 2 x 1 x 1 nodes and three channels.
    std::vector<uint8_t> table(76 + 4 + 6, 0);
    table[0] = 'O';
    table[1] = 'X';
    table[14] = ' ';
    table[15] = '1';
    table[72] = 2;
    table[73] = 1;
    table[74] = 1;
    table[75] = 3;
    const uint8_t samples[6] = {10, 20, 30, 11, 21, 31};
    std::memcpy(table.data() + 80, samples, 6);
    return table;
}

TEST_F(EngineTest, UnpacksPackedAndPlanarBlocksAndPassesOthersUnchanged) {
    std::vector<uint8_t> plain(300);
    // The values wrap at 256, so the block holds varied bytes and a shifted or shortened result
    // cannot compare equal.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> packed;
    ASSERT_EQ(RcPackBlock(plain.data(), plain.size(), false, &packed), 0);
    WriteResource(1, packed);
    ResourceBytes out{};
    ASSERT_EQ(EngineResourceLoad(reader_, 1, &out), kFeOk);
    EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.size), plain);
    EXPECT_EQ(reader_->unpacker->packed, 1);
    // A second load before the release is refused.
    EXPECT_EQ(EngineResourceLoad(reader_, 1, &out), kFeMissing);
    EngineResourceRelease(reader_);

    // Packed channel by channel, the table comes back interleaved as it was.
    const std::vector<uint8_t> table = GridTable();
    // The third argument stores the samples channel by channel, here 10 11 20 21 30 31. Byte 7 of
    // the packed block marks this, and the loader must undo it to match the original table.
    ASSERT_EQ(RcPackBlock(table.data(), table.size(), true, &packed), 0);
    EXPECT_EQ(packed[7], kRcPlanarLastByte);
    WriteResource(2, packed);
    ASSERT_EQ(EngineResourceLoad(reader_, 2, &out), kFeOk);
    EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.size), table);
    EngineResourceRelease(reader_);

    // Byte 3 differs from the signature: the block is not packed and comes back as it is.
    std::vector<uint8_t> lookalike = packed;
    // Starts from the planar block, so apart from this one signature byte it is a valid packed
    // resource.
    lookalike[3] ^= 1;
    WriteResource(3, lookalike);
    ASSERT_EQ(EngineResourceLoad(reader_, 3, &out), kFeOk);
    EXPECT_EQ(reader_->unpacker->packed, 0);
    EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.size), lookalike);
    EngineResourceRelease(reader_);

    // A cut stream is damaged, and a missing file is a read failure.
    packed.resize(packed.size() / 2);
    WriteResource(4, packed);
    EXPECT_EQ(EngineResourceLoad(reader_, 4, &out), kFePackedDamaged);
    // The release is needed even after a failed load. Otherwise the next load could be refused as
    // a second one, instead of reporting the missing file.
    EngineResourceRelease(reader_);
    EXPECT_EQ(EngineResourceLoad(reader_, 5, &out), kFeResourceMissing);
}

TEST_F(EngineTest, FourAxisTaggedTableIsInterleaved) {
    // "OX" ... "55" tag list with a clut block of four axes (2 x 1 x 1 x 1 nodes) and two channels.
    std::vector<uint8_t> block(64, 0);
    block[0] = 'O';
    block[1] = 'X';
    block[15] = '5';
    block[16] = '5';
    std::memcpy(block.data() + 20, "clut", 4);
    test::Put32(block, 24, 32);
    std::memcpy(block.data() + 32, "clut", 4);
    block[36] = 4;
    block[37] = 2;
    block[39] = 2, block[40] = 1, block[41] = 1, block[42] = 1;
    // The samples start at 50: the chunk at 32, 11 bytes for the tag, the two channel counts, a
    // spare byte and four axis counts, then 2 ink ids and 5 axis positions (2 + 1 + 1 + 1).
    const size_t samples = 32 + 11 + 2 + 5;
    const uint8_t planar[4] = {1, 2, 3, 4};
    std::memcpy(block.data() + samples, planar, 4);
    ASSERT_EQ(EngineInterleaveChannels(block.data(), block.size(), pool_), kFeOk);
    // Channel 0 holds 1 2 and channel 1 holds 3 4, so node 0 becomes 1 3 and node 1 becomes 2 4.
    const uint8_t interleaved[4] = {1, 3, 2, 4};
    EXPECT_EQ(std::memcmp(block.data() + samples, interleaved, 4), 0);
    // Five axes is past what the interleaver takes, and it must report this instead of working out
    // a sample offset.
    block[36] = 5;
    EXPECT_EQ(EngineInterleaveChannels(block.data(), block.size(), pool_), kFeBadPlanarTable);
}

TEST_F(EngineTest, RandomSourceRestartsAtEveryReset) {
    int32_t err = 0;
    RandomState* state = RandomNew(pool_, &err);
    ASSERT_NE(state, nullptr);
    const uint32_t expected[4] = {0x234A0147u, 0x8799B659u, 0x595E0960u, 0x7C393A00u};
    // The first round checks the state as created, the second the state after a reset. The reset
    // that ends the second round also lets the dither start below see the first value again.
    for (int page = 0; page < 2; ++page) {
        for (uint32_t value : expected) EXPECT_EQ(RandomNext(state), value);
        RandomReset(state);
    }
    EXPECT_EQ(RandomDitherStart(state), 0x234A0147u);
    EXPECT_EQ(RandomDitherStart(nullptr), 0u);
    // Values outside the band are stretched into it.
    RandomState low{0, 0, 0, 0};
    const uint32_t start = RandomDitherStart(&low);
    EXPECT_GE(start, 0x01000000u);
    EXPECT_LE(start, 0xFF000000u);
}

TEST(InkSets, BuildsTheJobListFromTheSetRow) {
    InkList list{};
    ASSERT_EQ(InkListBuild(&list, 9, 6, 0), kFeOk);
    // Slot 3 is the per-job slot and holds the 6 passed in. The comparison covers the whole
    // structure, so the unused slots must be 255 as well.
    const InkList expected{8, {1, 2, 3, 6, 4, 5, 7, 11, 255, 255}, 3};
    EXPECT_EQ(std::memcmp(&list, &expected, sizeof list), 0);

    ASSERT_EQ(InkListBuild(&list, 21, 6, 0), kFeOk);
    EXPECT_EQ(list.count, 9);
    EXPECT_EQ(list.ids[8], 144);
    // This set has no per-job slot, so the 6 passed in is not placed and the index is -1.
    EXPECT_EQ(list.perJobIndex, -1);
    ASSERT_EQ(InkListBuild(&list, 28, 0, 1), kFeOk);  // the alternate row
    EXPECT_EQ(list.count, 7);
    EXPECT_EQ(list.ids[4], 4);
    ASSERT_EQ(InkListBuild(&list, 27, 0, 1), kFeOk);  // no alternate: the normal row
    EXPECT_EQ(list.count, 8);

    EXPECT_EQ(InkListBuild(&list, 29, 0, 0), kFeBadParams);
    EXPECT_EQ(InkListBuild(&list, 1, -1, 0), kFeMissing);
    EXPECT_EQ(InkListBuild(nullptr, 1, 0, 0), kFeMissing);
    EXPECT_EQ(InkListId(&list, 8), kNoInk);
    // The refused builds come before this lookup, so finding 14 in slot 5 also shows that they
    // left the ids in place.
    EXPECT_EQ(InkListFind(&list, 14), 5);
}

TEST(InkSets, MatchFallsBackToTheBlackSlotAndTheCatchAll) {
    InkList list{};
    ASSERT_EQ(InkListBuild(&list, 10, 0, 0), kFeOk);  // 1 2 3 12 8 9 10 13, no per-job slot
    // Each result is a position in this array, not an ink id: ink 1 is found at position 1, ink 2
    // at 0 and ink 3 at 4. Slots past the list's count get -1.
    const int32_t ids[] = {2, 1, 0, 254, 3};
    int32_t index[kInkListChannels];
    InkListMatch(index, &list, ids, 5);
    // 12 and 13 have no per-job slot to fall back on: the catch-all 254 serves them and 8, 9, 10.
    const int32_t expected[kInkListChannels] = {1, 0, 4, 3, 3, 3, 3, 3, -1, -1};
    EXPECT_EQ(std::memcmp(index, expected, sizeof index), 0);

    ASSERT_EQ(InkListBuild(&list, 18, 0, 0), kFeOk);  // 1 2 3 12 13
    // Set by hand to give the list a per-job slot, which turns on the fallback to black. Inks 12
    // and 13 then take position 2, the later of the two zeros in the array below.
    list.perJobIndex = 0;
    const int32_t noCatchAll[] = {1, 0, 0, 2, 3};
    InkListMatch(index, &list, noCatchAll, 5);
    const int32_t black[kInkListChannels] = {0, 3, 4, 2, 2, -1, -1, -1, -1, -1};
    EXPECT_EQ(std::memcmp(index, black, sizeof index), 0);
}

TEST(TextReaders, ParseDecimalStopsAtTheFirstOtherCharacter) {
    // The length bounds the read, so "12" with n = 1 gives 1. Text without leading digits gives 0,
    // a minus sign counts only at the front, and a value too large for 32 bits stops at INT32_MAX.
    struct Case {
        const char* text;
        size_t n;
        int32_t value;
    } cases[] = {{"123", 3, 123}, {"-45x", 4, -45}, {"12", 1, 1}, {"ab", 2, 0}, {"7-1", 3, 7},
                 {"99999999999", 11, INT32_MAX}};
    for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text, c.n), c.value) << c.text;
    EXPECT_EQ(TextDiffers("a", "a"), 0);
    EXPECT_EQ(TextDiffers("a", "ab"), 1);
    char out[4];
    // A buffer of four keeps three characters, since the last byte is needed for the terminator.
    TextCopy(out, sizeof out, "abcdef");
    EXPECT_STREQ(out, "abc");
}

}  // namespace
}  // namespace familye
