#pragma once
// Encoder for packed resource blocks, the inverse of the unpacker: our resource tools and tests use
// it to write blocks that RcUnpackBlock reads back.

#include <cstddef>
#include <cstdint>
#include <vector>

// Packs data into a packed block. With planar set, data must be a channel table (grid or tagged
// form); its samples are stored channel by channel and the block carries the planar signature.
// Returns 0, or -300 when a planar table is not of a known form.
int32_t RcPackBlock(const uint8_t* data, size_t length, bool planar, std::vector<uint8_t>* block);
