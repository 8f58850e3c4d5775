#include "rle.h"

#include <gtest/gtest.h>

#include <random>

#include "devices/raster_decoder.h"

using svout_detail::kRasterHeaderSize;
using svout_detail::svout_rle_pack;

namespace {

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

std::vector<uint8_t> distinct(int n) {
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(i));
    return v;
}

TEST(RunLengthCoding, SendsDataRawWhenCodingDoesNotShrinkIt) {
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
    EXPECT_EQ(svout_rle_pack(block.data(), block.size(), out), 0u);
}

TEST(RunLengthCoding, DecodesBackToTheInputForRandomBlocks) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data(1 + rng() % 700);
        for (size_t i = 0; i < data.size();) {
            const size_t run = std::min<size_t>(data.size() - i, 1 + rng() % (rng() % 2 ? 3 : 300));
            const uint8_t value = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
            for (size_t k = 0; k < run; ++k)
                data[i + k] = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : value;
            i += run;
        }
        data[rng() % data.size()] |= 1;  // never all zero
        const std::vector<uint8_t> out = pack(data);
        ASSERT_GE(out.size(), kRasterHeaderSize);
        const uint8_t* payload = out.data() + kRasterHeaderSize;
        const size_t size = out.size() - kRasterHeaderSize;
        if (out[3] == 0) {
            EXPECT_EQ(std::vector<uint8_t>(payload, payload + size), data);
        } else {
            size_t used = 0;
            EXPECT_LT(size, data.size());
            EXPECT_EQ(devices::rle_decode(payload, size, data.size(), &used), data);
            EXPECT_EQ(used, size);
        }
    }
}

}  // namespace
