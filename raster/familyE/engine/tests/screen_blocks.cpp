/*
 * Builds small binary screen resources in memory for tests to write out and load. Each builder
 * starts from a zeroed header, sets the signature and fields at fixed byte positions, and appends
 * its payload. Three of them store the total size in the first word last, once the payload has
 * fixed it; the packed matrix leaves that word 0. Arguments are not checked, so a test can ask for
 * a malformed resource on purpose.
 */
#include "screen_blocks.h"

#include "fe_test_support.h"

namespace familye::test {

std::vector<uint8_t> ThresholdMatrix(int version, int w, int h, int cw, int ch, const std::vector<int>& ranks, int x,
                                     int y, uint32_t largest) {
    const int n = cw * ch;
    const size_t head = version == 1 ? 36 : 72;
    std::vector<uint8_t> b(head, 0);
    Put32(b, 4, 0x1E0DCBE7);
    Put32(b, 8, version);
    const uint32_t geometry[6] = {uint32_t(n), uint32_t(cw), uint32_t(ch), uint32_t(w * h / n), uint32_t(w),
                                  uint32_t(h)};
    for (int i = 0; i < 6; ++i) Put32(b, (version == 1 ? 12 : 16) + 4 * i, geometry[i]);
    if (version == 2) {
        Put32(b, 12, 72);
        Put32(b, 40, largest);
        Put32(b, 52, x);
        Put32(b, 56, y);
    }
    for (int c = 0; c < w * h / n; ++c) {
        for (int i = 0; i < n; ++i) {
            const int rank = ranks.empty() ? i : ranks[i];
            // The rank takes the four bits above a 12-bit threshold, so ranks must stay below 16
            // and thresholds below 4096. Entry 2 of cell 1 with n = 8 and rank 6 is 6 << 12 | 110
            // = 24686.
            Put16(b, b.size(), rank << 12 | (10 * (c * n + i) + 10));
        }
    }
    Put32(b, 0, static_cast<uint32_t>(b.size()));
    return b;
}

std::vector<uint8_t> PackedMatrix(int w, int h, int wholeBytes, int extraBits, bool inkTable) {
    std::vector<uint8_t> b(48, 0);
    Put32(b, 4, 0x472EF9CF);
    b[9] = 2;
    Put16(b, 10, 48);
    Put16(b, 12, w);
    Put16(b, 14, h);
    b[22] = static_cast<uint8_t>(wholeBytes);
    b[23] = static_cast<uint8_t>(extraBits);
    b[24] = 4;  // y offset 4
    if (inkTable) {
        b[26] = 25;
        for (int k = 0; k < 4; ++k) {
            Put16(b, 32 + 4 * k, 2 * k);
            Put16(b, 34 + 4 * k, 4 * k);
        }
    }
    const int bits = 8 * wholeBytes + extraBits;
    std::vector<uint8_t> stream((w * h * bits + 7) / 8 + 1, 0);
    for (int i = 0; i < w * h; ++i) {
        const uint64_t value = static_cast<uint64_t>(i + 1);
        for (int k = 0; k < bits && k < 64; ++k) {
            // Values are packed end to end, lowest bit first. With 12 bits, value 2 (i = 1) starts
            // at bit 12, so its set bit is stream bit 13, which is bit 5 of byte 1.
            const uint64_t at = static_cast<uint64_t>(i) * bits + k;
            if (at / 8 < stream.size() && (value >> k & 1)) stream[at / 8] |= static_cast<uint8_t>(1 << (at % 8));
        }
    }
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

std::vector<uint8_t> ScreenSetResource(const std::vector<int>& numbers, int room) {
    std::vector<uint8_t> b(16, 0);
    Put32(b, 4, 0xB82EF9FC);
    b[8] = 1;
    b[9] = static_cast<uint8_t>(room);
    for (int v : numbers) Put16(b, b.size(), v);
    Put32(b, 0, static_cast<uint32_t>(b.size()));
    return b;
}

std::vector<uint8_t> OffsetsResource(const std::vector<std::vector<int>>& records) {
    std::vector<uint8_t> b(20, 0);
    Put32(b, 4, 0xFF0DCBE7);
    Put32(b, 8, 1);
    Put32(b, 12, 20);
    Put32(b, 16, static_cast<uint32_t>(records.size()));
    for (const auto& r : records) {
        for (int v : r) b.push_back(static_cast<uint8_t>(v));
    }
    Put32(b, 0, static_cast<uint32_t>(b.size()));
    return b;
}

}  // namespace familye::test
