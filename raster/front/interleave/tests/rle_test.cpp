/*
 * Tests the run-length packing of raster blocks. The helpers put a fixed header before the test
 * data, pack the block and trim the output to the returned size. Fixed cases pin the exact bytes,
 * while random blocks are compared with a plain second implementation of the coding rule and
 * decoded back. Packed output is expected only where it is shorter than the data; otherwise the
 * block must come out unchanged.
 */
#include "rle.h"

#include <gtest/gtest.h>

#include <random>

#include "devices/raster_decoder.h"

using svout_detail::kRasterHeaderSize;
using svout_detail::svout_rle_pack;

namespace {

// Byte 3 is the compression flag, which the packer sets to 1 when it codes the data. The size
// fields say 7 bytes by 1 row and stay so for longer data, so the tests rely on the block size
// passed in, not on these fields.
const std::vector<uint8_t> kHeader = {0x1B, 'i', 0x02, 0x00, 0x01, 0x07, 0x00, 0x01, 0x00};

std::vector<uint8_t> block_of(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> block = kHeader;
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

std::vector<uint8_t> pack(const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> block = block_of(data);
    std::vector<uint8_t> out;
    const size_t size = svout_rle_pack(block.data(), block.size(), out);
    out.resize(size);
    return out;
}

// The coding rule, byte by byte: repeats of two or more equal bytes in pieces of up to 129, literals up to
// the next pair of equal bytes in pieces of up to 128.
std::vector<uint8_t> reference_coding(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    const size_t n = data.size();
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        if (j < n && data[j] == data[i]) {
            while (j < n && data[j] == data[i]) ++j;
            // A run of 130 splits into 129 and 1. For the single byte left over, 257 - 1 = 256
            // wraps to 0x00, which reads as a literal of one byte, so the coding stays valid.
            for (size_t rest = j - i; rest > 0; rest -= std::min<size_t>(rest, 129))
                out.insert(out.end(), {static_cast<uint8_t>(257 - std::min<size_t>(rest, 129)), data[i]});
        } else {
            while (j < n && !(j + 1 < n && data[j + 1] == data[j])) ++j;
            // The literal ends before the next pair: in 1 2 3 3 it covers 1 2, and the 3s start a
            // repeat on the next round.
            for (size_t at = i; at < j; at += 128) {
                const size_t piece = std::min<size_t>(j - at, 128);
                out.push_back(static_cast<uint8_t>(piece - 1));
                out.insert(out.end(), data.begin() + static_cast<long>(at),
                           data.begin() + static_cast<long>(at + piece));
            }
        }
        i = j;
    }
    return out;
}

// Free of equal neighbours, so the coding rule finds no repeat in it.
std::vector<uint8_t> distinct(int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(i));
    return v;
}

TEST(RunLengthCoding, SendsDataRawWhenCodingDoesNotShrinkIt) {
    // The first set codes to FE 00, 01 01 02, FF 03: 7 bytes for 7, and a tie is sent raw. The 130
    // distinct bytes would need two literal pieces and grow to 132.
    for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{0, 0, 0, 1, 2, 3, 3}, distinct(130)}) {
        const std::vector<uint8_t> out = pack(data);
        std::vector<uint8_t> want = kHeader;
        want.insert(want.end(), data.begin(), data.end());
        EXPECT_EQ(out, want);  // compression byte stays 0
    }
}

TEST(RunLengthCoding, SplitsLongRepeatsIntoPiecesOf129) {
    const std::vector<uint8_t> out = pack(std::vector<uint8_t>(300, 0x55));
    std::vector<uint8_t> want = kHeader;
    want[3] = 1;
    // 300 = 129 + 129 + 42, and 257 - 42 = 0xD7.
    want.insert(want.end(), {0x80, 0x55, 0x80, 0x55, 0xD7, 0x55});
    EXPECT_EQ(out, want);
}

TEST(RunLengthCoding, CodesRepeatsAndLiteralsInOrder) {
    // 3 × 00, literal 01 02, 200 × 03 (129 + 71), then one last byte.
    std::vector<uint8_t> data = {0, 0, 0, 1, 2};
    data.insert(data.end(), 200, 3);
    data.push_back(9);
    const std::vector<uint8_t> out = pack(data);
    const std::vector<uint8_t> coded(out.begin() + kRasterHeaderSize, out.end());
    EXPECT_EQ(out[3], 1);
    EXPECT_EQ(coded,
              (std::vector<uint8_t>{0xFE, 0x00, 0x01, 0x01, 0x02, 0x80, 0x03, 0xBA, 0x03, 0x00, 0x09}));
}

TEST(RunLengthCoding, AllZeroBlockGivesNothingToSend) {
    const std::vector<uint8_t> block = block_of(std::vector<uint8_t>(500, 0));
    std::vector<uint8_t> out;
    // A size of 0 means that not even the header is left to send.
    EXPECT_EQ(svout_rle_pack(block.data(), block.size(), out), 0u);
}

TEST(RunLengthCoding, RandomBlocksAreCodedByTheRuleAndDecodeBack) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data(1 + rng() % 700);
        for (size_t i = 0; i < data.size();) {
            // Half of the runs are at most 3 bytes long, the others up to 300, so short literals
            // and piece limits both come up.
            const size_t run = std::min<size_t>(data.size() - i, 1 + rng() % (rng() % 2 ? 3 : 300));
            const uint8_t value = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
            // About a third of the bytes are replaced at random, which breaks runs at
            // unpredictable places.
            for (size_t k = 0; k < run; ++k)
                data[i + k] = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : value;
            i += run;
        }
        // An all-zero block would pack to size 0 and fail the header check below.
        data[rng() % data.size()] |= 1;  // never all zero
        const std::vector<uint8_t> out = pack(data);
        ASSERT_GE(out.size(), kRasterHeaderSize);
        const std::vector<uint8_t> payload(out.begin() + kRasterHeaderSize, out.end());
        const std::vector<uint8_t> coded = reference_coding(data);
        if (coded.size() < data.size()) {
            EXPECT_EQ(out[3], 1);
            EXPECT_EQ(payload, coded);
            size_t used = 0;
            EXPECT_EQ(devices::rle_decode(payload.data(), payload.size(), data.size(), &used), data);
            // The decoder must use up the whole payload, so no stray bytes follow the coded data.
            EXPECT_EQ(used, payload.size());
        } else {
            EXPECT_EQ(out[3], 0);
            EXPECT_EQ(payload, data);
        }
    }
}

}  // namespace
