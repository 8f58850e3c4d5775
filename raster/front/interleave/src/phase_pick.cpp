/*
 * Gathers every k-th pixel of a packed line, starting at column `phase`, into a densely packed
 * output line padded with zeros.
 */
#include "phase_pick.h"

#include <cstring>

namespace svout_detail {

void pick_column_phase(const uint8_t* plane, int width, bool two_bit, int k, int phase, uint8_t* out,
                       int out_bytes) {
    std::memset(out, 0, static_cast<size_t>(out_bytes));
    const int bits = two_bit ? 2 : 1;
    const int per_byte = 8 / bits;
    const int value_mask = (1 << bits) - 1;
    const int out_pixels = out_bytes * per_byte;
    for (int i = 0, column = phase; i < out_pixels && column < width; ++i, column += k) {
        // Pixels count from the top bit down. At one bit with k = 4 and phase 1, output pixel 1 is
        // column 5, read with shift 2 and written with shift 6.
        const int shift_in = 8 - bits * (column % per_byte + 1);
        const int value = (plane[column / per_byte] >> shift_in) & value_mask;
        const int shift_out = 8 - bits * (i % per_byte + 1);
        out[i / per_byte] |= static_cast<uint8_t>(value << shift_out);
    }
}

}  // namespace svout_detail
