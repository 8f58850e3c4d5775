#pragma once
// Run-length coding of a raster block: count bytes 0-127 start a literal run of count + 1 bytes, count
// bytes 128-255 repeat the next byte 257 - count times.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace svout_detail {

constexpr size_t kRasterHeaderSize = 9;
constexpr size_t kCompressionByte = 3;

// Packs the block [header(9) data...] into the start of `out` as [header data'], with the compression byte 1
// for coded data or 0 when coding would not make the data smaller. Returns the size of the packed block
// (`out` may be longer and is kept between blocks), or 0 when every data byte is zero (nothing is to be
// sent for the block).
size_t svout_rle_pack(const uint8_t* block, size_t length, std::vector<uint8_t>& out);

}  // namespace svout_detail
