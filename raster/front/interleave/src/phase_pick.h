#pragma once
// Reducing a plane line to one column phase: the pixels whose column modulo k is the phase, packed densely.

#include <cstdint>

namespace svout_detail {

// Fills `out_bytes` bytes of `out` from the `width` pixels of `plane` (column 0 is the most significant bit,
// or bit pair, of the first byte).
void pick_column_phase(const uint8_t* plane, int width, bool two_bit, int k, int phase, uint8_t* out,
                       int out_bytes);

}  // namespace svout_detail
