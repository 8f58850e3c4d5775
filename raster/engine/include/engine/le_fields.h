#pragma once
// Little-endian field access for resource blocks and information blocks, and a bounded view of a
// block so that readers check every offset against the bytes they were given.

#include <cstddef>
#include <cstdint>

inline uint16_t HtReadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t HtReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void HtWriteLe16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
inline void HtWriteLe32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline constexpr uint32_t HtRoundUp4(uint32_t value) {
    return (value + 3u) & ~3u;
}

// 1 when the block starts with the characters of a length-prefixed string (first byte the length).
int32_t HtMatchCountedString(const uint8_t* countedString, const uint8_t* block, size_t blockLength);

// A block and its length. Has() is the check every reader makes before it reads.
struct HtBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint8_t U8(size_t offset) const { return data[offset]; }
    uint16_t U16(size_t offset) const { return HtReadLe16(data + offset); }
    uint32_t U32(size_t offset) const { return HtReadLe32(data + offset); }
};
