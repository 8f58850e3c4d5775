#pragma once
// Family-B method-1 resources built byte by byte for the tests and the fuzz corpus.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace familyB_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A matrix resource of header type 1 or 2, width x height samples 0, 1, 2 ... in row order, phase
// pair k = (10 + k, 20 + k) at the header's list offset for `channels` channels.
inline Bytes MatrixBlock(int type, int width, int height, int channels, int layout = 0) {
    const size_t samplesAt = 160;
    Bytes b(samplesAt + 2 * (size_t(width) * height + 2), 0);
    const uint8_t signature[4] = {0xCF, 0xF9, 0x2E, 0x47};
    for (int i = 0; i < 4; ++i) b[4 + i] = signature[i];
    b[8] = 3;
    b[9] = static_cast<uint8_t>(type);
    Put16(b, 10, samplesAt);
    Put16(b, 12, width);
    Put16(b, 14, height);
    b[22] = 2;
    b[24] = 0x24;
    b[25] = static_cast<uint8_t>(layout);
    b[26] = 0x26;
    const int list = channels == 4 ? 32 : channels == 6 ? 48 : channels == 7 ? 72 : 100;
    const int pairs = channels >= 8 ? 8 : channels;
    if (channels > 1) {
        for (int k = 0; k < pairs; ++k) {
            Put16(b, list - (type == 1 ? 1 : 0) + 4 * k, 10 + k);
            Put16(b, list - (type == 1 ? 1 : 0) + 4 * k + 2, 20 + k);
        }
    }
    for (int i = 0; i < width * height + 2; ++i) Put16(b, samplesAt + 2 * i, i);
    return b;
}

// A channel-phase resource with the given six-byte records.
inline Bytes PhaseBlock(const std::vector<std::array<uint8_t, 6>>& records, uint32_t count) {
    Bytes b(24 + 6 * records.size(), 0);
    const uint8_t signature[4] = {0xE7, 0xCB, 0x0D, 0xFF};
    for (int i = 0; i < 4; ++i) b[4 + i] = signature[i];
    Put32(b, 8, 1);
    Put32(b, 12, 24);
    Put32(b, 16, count);
    for (size_t r = 0; r < records.size(); ++r)
        for (int i = 0; i < 6; ++i) b[24 + 6 * r + i] = records[r][i];
    return b;
}

}  // namespace familyB_test
