#include "rle.h"

#include <algorithm>
#include <cstring>

namespace svout_detail {

namespace {

constexpr size_t kMaxLiteral = 128;
constexpr size_t kMaxRepeat = 129;

void put_literal(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    while (n > 0) {
        const size_t piece = std::min(n, kMaxLiteral);
        out.push_back(static_cast<uint8_t>(piece - 1));
        out.insert(out.end(), data, data + piece);
        data += piece;
        n -= piece;
    }
}

void put_repeat(uint8_t value, size_t n, std::vector<uint8_t>& out) {
    while (n > 0) {
        const size_t piece = std::min(n, kMaxRepeat);
        out.push_back(static_cast<uint8_t>(257 - piece));
        out.push_back(value);
        n -= piece;
    }
}

// A repeat run is two or more equal bytes; a literal run stops before the next pair of equal bytes.
void encode(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < n) {
        size_t j = i + 1;
        if (j < n && data[j] == data[i]) {
            while (j < n && data[j] == data[i]) ++j;
            put_repeat(data[i], j - i, out);
        } else {
            while (j < n && !(j + 1 < n && data[j + 1] == data[j])) ++j;
            put_literal(data + i, j - i, out);
        }
        i = j;
    }
}

}  // namespace

size_t svout_rle_pack(const uint8_t* block, size_t length, std::vector<uint8_t>& out) {
    const uint8_t* data = block + kRasterHeaderSize;
    const size_t size = length - kRasterHeaderSize;
    if (std::all_of(data, data + size, [](uint8_t b) { return b == 0; })) return 0;

    out.assign(block, block + kRasterHeaderSize);
    out[kCompressionByte] = 1;
    encode(data, size, out);
    if (out.size() - kRasterHeaderSize >= size) {
        out.resize(kRasterHeaderSize);
        out.insert(out.end(), data, data + size);
        out[kCompressionByte] = 0;
    }
    return out.size();
}

}  // namespace svout_detail
