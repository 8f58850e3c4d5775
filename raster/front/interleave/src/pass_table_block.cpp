// The pass table handed to a printer that weaves from it (interleave codes 20 and 21): the feed and phase of
// every pass of a cycle, then the weave mode and the raster geometry.

#include <vector>

#include "engine_state.h"
#include "svout/weave_tables.h"
#include "weave.h"

namespace svout_detail {

namespace {

// Rounds the quotient up, for a >= 0 and b > 0.
int ceil_div(int a, int b) {
    return (a + b - 1) / b;
}

// Bytes of a column-phase line of k phases at the page's width and bit depth.
int phase_line_bytes(const Engine& e, int k) {
    // The pixel count is rounded up first, then the bytes. A width of 1001 with k = 2 gives 501
    // pixels, which take 126 bytes at two bits per pixel and 63 at one.
    const int pixels = ceil_div(e.width, k);
    return e.two_bit ? ceil_div(2 * pixels, 8) : ceil_div(pixels, 8);
}

int row_bytes(const Engine& e) {
    switch (e.base_mode) {
        case 0:
        case 1:
            return e.bpl;
        case 2:
            return phase_line_bytes(e, 2);
        case 6:
            // At 2880 the size comes from w4, counted as one bit per unit; at other resolutions
            // mode 6 is sized like modes 3 to 5.
            if (e.h_res == 2880) return ceil_div(e.w4, 8);
            [[fallthrough]];
        default:
            return e.h_res == 1440 ? phase_line_bytes(e, 4) : phase_line_bytes(e, 2);
    }
}

// The low digit comes from the base mode, with modes 3 and 5 sharing a value, and the high digit
// from the horizontal resolution. Mode 3 at 1440 gives 5 + 0x20 = 0x25.
uint8_t mode_byte(const Engine& e) {
    static constexpr uint8_t kModeBytes[7] = {0, 1, 2, 5, 4, 5, 6};
    int value = kModeBytes[e.base_mode];
    if (e.h_res == 720) value += 0x10;
    if (e.h_res == 1440 && e.base_mode >= 2) value += 0x20;
    if (e.h_res == 2880 && e.base_mode == 6) value += 0x30;
    return static_cast<uint8_t>(value);
}

}  // namespace

void svout_send_pass_table() {
    const Engine& e = engine();
    std::vector<uint8_t> out;
    if (e.base_mode == 0) {
        const SvPassTable0& tbl = svout_active_table0();
        const int n = tbl.top_passes[e.t];
        // Each pass takes two bytes below, so this is the byte length of the pass list. In mode 0
        // every pass feeds `rows` lines: 61 is written as 0, 61.
        out.push_back(static_cast<uint8_t>(2 * n));
        out.push_back(static_cast<uint8_t>(tbl.rows + tbl.overlap + tbl.appended + tbl.prepended));
        for (int i = 0; i < n; ++i) {
            out.push_back(static_cast<uint8_t>(tbl.rows / 256));
            out.push_back(static_cast<uint8_t>(tbl.rows % 256));
        }
    } else {
        const bool m1 = e.base_mode == 1;
        // Null in mode 1, which has its own table type, so ph may be read only when m1 is false.
        const SvPassTablePhased* ph = svout_active_phased(e.base_mode);
        const SvCycleColumns& c = m1 ? svout_active_table1().c : ph->c;
        const int appended = m1 ? svout_active_table1().appended : ph->appended;
        const int prepended = m1 ? svout_active_table1().prepended : ph->prepended;
        // The phase sits above the high part of the feed in one byte: 128 leaves one bit for the
        // phase, 64 two and 32 three. A feed must therefore stay below scale * 256. In mode 3,
        // phase 3 with feed 15 is written as 192, 15.
        const int scale = m1 || e.base_mode == 2 ? 128 : e.base_mode == 6 ? 32 : 64;
        const int n = c.cycle[e.t];
        out.push_back(static_cast<uint8_t>(2 * n));
        out.push_back(static_cast<uint8_t>(c.rows + appended + prepended));
        for (int i = 0; i < n; ++i) {
            const int phase = m1 ? svout_active_table1().phase[e.t][i] : ph->column_phase[e.t][i];
            const int feed = c.feed[e.t][i];
            out.push_back(static_cast<uint8_t>(phase * scale + feed / 256));
            out.push_back(static_cast<uint8_t>(feed % 256));
        }
    }
    const int bytes = row_bytes(e);
    out.push_back(mode_byte(e));
    // The channel count is the high digit and the bits per pixel the low one: 6 channels at two
    // bits give 0x62.
    out.push_back(static_cast<uint8_t>(e.channels * 16 + (e.two_bit ? 2 : 1)));
    out.push_back(static_cast<uint8_t>(e.width >> 8));
    out.push_back(static_cast<uint8_t>(e.width));
    out.push_back(static_cast<uint8_t>(bytes >> 8));
    out.push_back(static_cast<uint8_t>(bytes));
    emit(out.data(), out.size());
}

}  // namespace svout_detail
