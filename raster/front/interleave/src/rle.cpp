#include "rle.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace svout_detail {

namespace {

constexpr size_t kMaxLiteral = 128;
constexpr size_t kMaxRepeat = 129;
// The most one coding step writes: a literal piece of kMaxLiteral bytes and its count byte.
constexpr size_t kMaxStep = kMaxLiteral + 1;

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighs = 0x8080808080808080;

uint64_t load(const uint8_t* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Byte index of the first zero byte of a word loaded from memory, or 8. A borrow can only mark bytes
// above a real zero byte, so the lowest mark is exact.
size_t first_zero_byte(uint64_t word) {
    const uint64_t marks = (word - kOnes) & ~word & kHighs;
    return marks == 0 ? 8 : static_cast<size_t>(std::countr_zero(marks)) / 8;
}

size_t first_nonzero_byte(uint64_t word) {
    return word == 0 ? 8 : static_cast<size_t>(std::countr_zero(word)) / 8;
}

constexpr bool kWordScan = std::endian::native == std::endian::little;

// End of the run of bytes equal to data[i], from i.
size_t repeat_end(const uint8_t* data, size_t i, size_t n) {
    const uint8_t value = data[i];
    if constexpr (kWordScan) {
        const uint64_t pattern = kOnes * value;
        for (; i + 8 <= n; i += 8) {
            const size_t k = first_nonzero_byte(load(data + i) ^ pattern);
            if (k < 8) return i + k;
        }
    }
    while (i < n && data[i] == value) ++i;
    return i;
}

// First index j >= i whose byte equals the next one (the start of a repeat run), or n.
size_t literal_end(const uint8_t* data, size_t i, size_t n) {
    if constexpr (kWordScan) {
        for (; i + 9 <= n; i += 8) {
            const size_t k = first_zero_byte(load(data + i) ^ load(data + i + 1));
            if (k < 8) return i + k;
        }
    }
    for (; i + 1 < n; ++i)
        if (data[i] == data[i + 1]) return i;
    return n;
}

bool all_zero(const uint8_t* data, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (load(data + i) != 0) return false;
    return std::all_of(data + i, data + n, [](uint8_t b) { return b == 0; });
}

uint8_t* put_literal(const uint8_t* data, size_t piece, uint8_t* out) {
    *out++ = static_cast<uint8_t>(piece - 1);
    std::memcpy(out, data, piece);
    return out + piece;
}

uint8_t* put_repeat(uint8_t value, size_t piece, uint8_t* out) {
    *out++ = static_cast<uint8_t>(257 - piece);
    *out++ = value;
    return out;
}

// A repeat run is two or more equal bytes; a literal run stops before the next pair of equal bytes.
// Coding stops as soon as it is no smaller than the data, which then goes out as it is: the output needs
// room for n + kMaxStep bytes. Returns the coded size, or n when coding does not pay.
size_t encode(const uint8_t* data, size_t n, uint8_t* out) {
    uint8_t* const start = out;
    size_t i = 0;
    while (i < n) {
        size_t j = i + 1;
        if (j < n && data[j] == data[i]) {
            j = repeat_end(data, j, n);
            while (i < j) {
                const size_t piece = std::min(j - i, kMaxRepeat);
                out = put_repeat(data[i], piece, out);
                i += piece;
                if (static_cast<size_t>(out - start) >= n) return n;
            }
        } else {
            j = literal_end(data, j, n);
            while (i < j) {
                const size_t piece = std::min(j - i, kMaxLiteral);
                out = put_literal(data + i, piece, out);
                i += piece;
                if (static_cast<size_t>(out - start) >= n) return n;
            }
        }
    }
    return static_cast<size_t>(out - start);
}

}  // namespace

size_t svout_rle_pack(const uint8_t* block, size_t length, std::vector<uint8_t>& out) {
    const uint8_t* data = block + kRasterHeaderSize;
    const size_t size = length - kRasterHeaderSize;
    if (all_zero(data, size)) return 0;

    if (out.size() < length + kMaxStep) out.resize(length + kMaxStep);
    std::memcpy(out.data(), block, kRasterHeaderSize);
    const size_t coded = encode(data, size, out.data() + kRasterHeaderSize);
    if (coded < size) {
        out[kCompressionByte] = 1;
    } else {
        std::memcpy(out.data() + kRasterHeaderSize, data, size);
        out[kCompressionByte] = 0;
    }
    return kRasterHeaderSize + std::min(coded, size);
}

}  // namespace svout_detail
