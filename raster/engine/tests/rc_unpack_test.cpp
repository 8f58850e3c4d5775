/*
 * Packs data with RcPackBlock, unpacks it with RcUnpackBlock and checks that the bytes survive,
 * then damages packed blocks and checks the status. Blocks without the signature must pass through
 * untouched. One unpacker serves a whole test and keeps its output buffer between calls. Two tests
 * look at RcCodeModel directly, since both directions depend on its code lengths, codes and lookup
 * table. The last tests cover planar colour tables and the growth of the buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "engine/rc_pack.h"
#include "engine/rc_unpack.h"
#include "engine/status.h"
#include "engine_test_support.h"

namespace {

class UnpackTest : public MemJobTest {
protected:
    void SetUp() override {
        MemJobTest::SetUp();
        ASSERT_EQ(RcUnpackerNew(&unpacker_), kHtOk);
    }
    void TearDown() override { EXPECT_EQ(RcUnpackerDelete(unpacker_), kHtOk); }

    int32_t Unpack(const Bytes& block, Bytes* out) {
        const uint8_t* use = nullptr;
        size_t length = 0;
        const int32_t status = RcUnpackBlock(unpacker_, block.data(), block.size(), &use, &length);
        // Copied at once, because the result may lie in the unpacker's buffer, which the next call
        // overwrites or replaces.
        if (status == kHtOk) out->assign(use, use + length);
        return status;
    }

    void ExpectRoundTrip(const Bytes& data, bool planar = false) {
        Bytes packed;
        ASSERT_EQ(RcPackBlock(data.data(), data.size(), planar, &packed), kHtOk);
        Bytes out;
        ASSERT_EQ(Unpack(packed, &out), kHtOk);
        EXPECT_EQ(out, data);
        // Distinguishes a block that was really decoded from one that merely passed through.
        EXPECT_EQ(unpacker_->packed, 1);
    }

    RcUnpacker* unpacker_ = nullptr;
};

Bytes RandomBytes(size_t size, uint32_t seed, int distinct) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    // A plain remainder is used because the sequence of mt19937 is fixed by the standard, so a
    // seed gives the same bytes on every platform.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % distinct);
    return bytes;
}

// Literal frequencies along a Fibonacci series: the tree grows deeper than 12 levels.
Bytes FibonacciSkewed(size_t size) {
    std::vector<uint8_t> pool;
    uint32_t a = 1, b = 1;
    for (uint8_t symbol = 0; symbol < 18; ++symbol) {
        // Symbol n goes in as often as its Fibonacci number: 1, 1, 2, 3, 5 and so on up to 2584
        // for symbol 17. With such weights each merge adds one symbol to a chain, which makes the
        // tree as deep as possible.
        pool.insert(pool.end(), a, symbol);
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    std::mt19937 random(7);
    Bytes bytes(size);
    for (uint8_t& v : bytes) v = pool[random() % pool.size()];
    return bytes;
}

TEST_F(UnpackTest, BlocksWithoutTheSignaturePassUnchanged) {
    Bytes packed;
    ASSERT_EQ(RcPackBlock(reinterpret_cast<const uint8_t*>("abcabcabc"), 9, false, &packed), kHtOk);
    for (size_t byte = 0; byte < 8; ++byte) {
        Bytes block = packed;
        block[byte] ^= byte == 7 ? 0x40 : 0x01;  // byte 7 neither B9 nor BA
        Bytes out;
        ASSERT_EQ(Unpack(block, &out), kHtOk);
        EXPECT_EQ(out, block) << "byte " << byte;
        EXPECT_EQ(unpacker_->packed, 0);
    }
    // Shorter than the eight signature bytes, so it cannot be a packed block and is handed back as
    // it is.
    Bytes shortBlock(packed.begin(), packed.begin() + 5);
    Bytes out;
    EXPECT_EQ(Unpack(shortBlock, &out), kHtOk);
    EXPECT_EQ(out, shortBlock);
}

TEST_F(UnpackTest, RoundTripsOfOurEncoder) {
    ExpectRoundTrip(TextBytes("x"));
    ExpectRoundTrip(TextBytes("abcabcabcabcabcabcabcabc tail"));
    ExpectRoundTrip(Bytes(100000, 0x55));         // long runs: lengths up to 257, many matches
    ExpectRoundTrip(RandomBytes(60000, 1, 256));  // mostly literals, several code rebuilds
    ExpectRoundTrip(RandomBytes(50000, 2, 4));    // short matches at many distances
    ExpectRoundTrip(FibonacciSkewed(40000));      // code lengths over 12 before limiting
    Bytes far = RandomBytes(20000, 3, 256);       // a match 16383 bytes back
    far.insert(far.end(), far.begin() + 100, far.begin() + 400);
    ExpectRoundTrip(far);
}

TEST_F(UnpackTest, LengthZeroDecodesToNothing) {
    Bytes packed;
    ASSERT_EQ(RcPackBlock(nullptr, 0, false, &packed), kHtOk);
    // Starts with one byte so that an output left untouched would not pass as empty.
    Bytes out{1};
    ASSERT_EQ(Unpack(packed, &out), kHtOk);
    EXPECT_TRUE(out.empty());
}

TEST_F(UnpackTest, BrokenPackedBlocksAreUndecodable) {
    Bytes packed;
    const Bytes data = RandomBytes(3000, 4, 16);
    ASSERT_EQ(RcPackBlock(data.data(), data.size(), false, &packed), kHtOk);
    struct Case {
        const char* name;
        Bytes block;
    };
    Bytes truncated(packed.begin(), packed.begin() + packed.size() / 2);
    // The word at 8 holds the block size less 12. It is corrected here so that the header agrees
    // with the shorter block and the failure has to be found in the stream.
    Put32(truncated, 8, static_cast<uint32_t>(truncated.size() - 12));
    Bytes headerOnly(packed.begin(), packed.begin() + 12);
    Bytes forgedLength = packed;
    Put32(forgedLength, 12, 0xFFFFFFF0u);
    Bytes longer = packed;
    // Asks for 50 bytes more than were packed, so the end of the stream comes while output is
    // still expected.
    Put32(longer, 12, static_cast<uint32_t>(data.size() + 50));
    const Case cases[] = {
        {"truncated stream", truncated},
        {"header cut short", headerOnly},
        {"forged unpacked length", forgedLength},
        {"unpacked length beyond the stream", longer},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(Unpack(c.block, &out), kRcUndecodable) << c.name;
    }
    const uint8_t* use = nullptr;
    size_t length = 0;
    EXPECT_EQ(RcUnpackBlock(nullptr, packed.data(), packed.size(), &use, &length), kRcUndecodable);
    EXPECT_EQ(RcUnpackBlock(unpacker_, nullptr, 0, &use, &length), kRcUndecodable);
}

TEST_F(UnpackTest, EndCodeBeforeTheLastByteIsUndecodable) {
    // With the first code, symbol 256 (sorted after the 120 eight-bit symbols) is a nine-bit code.
    auto model = std::make_unique<RcCodeModel>();
    RcResetModel(model.get());
    Bytes block(kRcSignature, kRcSignature + 8);
    block.resize(16 + 4, 0);
    Put32(block, 12, 5);
    // Moves the code to the top of a 16-bit word, since the stream is read from the high bit down.
    // Symbol 256 has code 240 + (256 - 120) = 376, and 376 << 7 is 0xBC00, stored as 0xBC and
    // 0x00.
    const uint32_t code = model->codes[kRcEndCode] << (16 - model->lengths[kRcEndCode]);
    block[16] = static_cast<uint8_t>(code >> 8);
    block[17] = static_cast<uint8_t>(code);
    Put32(block, 8, static_cast<uint32_t>(block.size() - 12));
    Bytes out;
    EXPECT_EQ(Unpack(block, &out), kRcUndecodable);
}

TEST(RcCodeModel, EqualCountsGiveEightAndNineBitCodesInNumberOrder) {
    auto model = std::make_unique<RcCodeModel>();
    RcResetModel(model.get());
    for (int s = 0; s < kRcSymbolCount; ++s) EXPECT_EQ(model->lengths[s], s < 120 ? 8 : 9) << s;
    EXPECT_EQ(model->codes[0], 0);
    EXPECT_EQ(model->codes[119], 119);
    // The first nine-bit code follows the last eight-bit one: (119 + 1) << 1 = 240.
    EXPECT_EQ(model->codes[120], 240);
    EXPECT_EQ(model->total, kRcStartTotal);
}

TEST(RcCodeModel, SkewedCountsAreLimitedToTwelveBitsAndFillTheLookup) {
    auto model = std::make_unique<RcCodeModel>();
    RcResetModel(model.get());
    uint32_t a = 1, b = 1;
    for (int s = 0; s < kRcSymbolCount; ++s) model->counts[s] = 1;
    for (int s = 0; s < 21; ++s) {  // Fibonacci counts up to 10946: a chain far deeper than 12
        model->counts[s] = static_cast<int32_t>(a);
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    RcBuildCodeTable(model.get(), kRcSymbolCount);
    uint32_t kraft = 0;
    for (int s = 0; s < kRcSymbolCount; ++s) {
        ASSERT_GE(model->lengths[s], 1);
        ASSERT_LE(model->lengths[s], 12);
        // A code of length n covers 2^(12 - n) places of the 12-bit lookup, so a length of 8
        // covers 16. A sum of exactly 4096 means the codes fill the table without gap or overlap.
        kraft += 1u << (12 - model->lengths[s]);
        const uint32_t first = static_cast<uint32_t>(model->codes[s]) << (12 - model->lengths[s]);
        EXPECT_EQ(model->lookup[first], s);
    }
    EXPECT_EQ(kraft, 4096u);
    // Symbol 20 has the highest count, 10946, so no other code may be shorter than its own.
    for (int s = 0; s < kRcSymbolCount; ++s) EXPECT_LE(model->lengths[20], model->lengths[s]);
    // Building the table sets each count back to 1, so the counts it was built from are gone
    // afterwards.
    for (int s = 0; s < kRcSymbolCount; ++s) EXPECT_EQ(model->counts[s], 1);
}

TEST_F(UnpackTest, PlanarTablesAreInterleavedAfterDecoding) {
    ExpectRoundTrip(GridTable(3, 4), true);

    // Tagged form: "clut" entry in the directory pointing at the colour-lookup block.
    Bytes tagged(200, 0);
    tagged[0] = 'O';
    tagged[1] = 'X';
    tagged[15] = tagged[16] = '5';
    memcpy(tagged.data() + 24, "clut", 4);
    Put32(tagged, 28, 64);
    memcpy(tagged.data() + 64, "clut", 4);
    tagged[64 + 5] = 3;                                    // channels
    // Three axes of two points with three channels need 2 * 2 * 2 * 3 = 24 bytes, filled below
    // with 1 to 24 so that a misplaced byte shows.
    tagged[64 + 7] = tagged[64 + 8] = tagged[64 + 9] = 2;  // axes
    for (size_t i = 0; i < 24; ++i) tagged[64 + 10 + 3 + 6 + i] = static_cast<uint8_t>(i + 1);
    ExpectRoundTrip(tagged, true);
}

TEST_F(UnpackTest, PlanarBlocksOfNoKnownFormAreRefused) {
    Bytes grid = GridTable(2, 3);
    Bytes packed;
    ASSERT_EQ(RcPackBlock(grid.data(), grid.size(), true, &packed), kHtOk);
    struct Case {
        const char* name;
        size_t byte;
        uint8_t value;
    };
    // Forms the encoder cannot produce, made by packing the broken table as an ordinary block and
    // marking it planar.
    for (const Case& c : {Case{"no OX mark", 0, 'Q'}, Case{"zero channels", 75, 0},
                          Case{"axes beyond the block", 72, 200}, Case{"unknown kind", 15, '9'}}) {
        Bytes broken = grid;
        broken[c.byte] = c.value;
        // Packing as an ordinary block keeps the broken byte; the changed last signature byte then
        // makes the unpacker treat the result as a planar table.
        ASSERT_EQ(RcPackBlock(broken.data(), broken.size(), false, &packed), kHtOk);
        packed[7] = kRcPlanarLastByte;
        Bytes out;
        EXPECT_EQ(Unpack(packed, &out), kRcBadPlanarTable) << c.name;
    }
    // The encoder checks the form too and refuses a table cut to 40 bytes.
    EXPECT_EQ(RcPackBlock(grid.data(), 40, true, &packed), kRcBadPlanarTable);
}

TEST_F(UnpackTest, BufferGrowsToTheLargestBlockAndFailuresReportMemoryCodes) {
    Bytes packed;
    const Bytes small = TextBytes("small block small block");
    ASSERT_EQ(RcPackBlock(small.data(), small.size(), false, &packed), kHtOk);
    Bytes out;
    ASSERT_EQ(Unpack(packed, &out), kHtOk);
    EXPECT_EQ(unpacker_->capacity, small.size());

    MemSetUserError("alloc", 2);  // the unpacker took call 0, the first buffer call 1
    const Bytes large(500, 9);
    ASSERT_EQ(RcPackBlock(large.data(), large.size(), false, &packed), kHtOk);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Unpack(packed, &out), kHtAllocFailed);
    testing::internal::GetCapturedStderr();
    // After a failed growth the unpacker has no buffer, and capacity 0 says so. The next call
    // therefore allocates again instead of writing 500 bytes into the room of the small block, and
    // the same unpacker can go on.
    EXPECT_EQ(unpacker_->capacity, 0u);
    MemSetUserError("clear", 0);
    ASSERT_EQ(Unpack(packed, &out), kHtOk);
    EXPECT_EQ(out, large);

    RcUnpacker* other = nullptr;
    // Null arguments give memory statuses here: a missing place for the result is an allocation
    // failure, a missing unpacker a free failure.
    EXPECT_EQ(RcUnpackerNew(nullptr), kHtAllocFailed);
    MemSetUserError("lock", 100);
    EXPECT_EQ(RcUnpackerDelete(nullptr), kHtFreeFailed);
    EXPECT_EQ(RcUnpackerNew(&other), kHtOk);
    EXPECT_EQ(RcUnpackerDelete(other), kHtOk);
}

}  // namespace
