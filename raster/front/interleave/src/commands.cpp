/*
 * Builds the printer's escape commands as short byte sequences and hands them to emit, which
 * writes through the open page's callback. Multi-byte parameters go out low byte first.
 * Resolutions, start position and weave code are mostly taken from the shared engine state rather
 * than from arguments, so the page's mode has to be recorded before these functions give useful
 * bytes. The raster header is the exception to direct sending: with buffering on it starts e.block
 * instead.
 */
#include "svout/commands.h"

#include <initializer_list>

#include "engine_state.h"

using svout_detail::Engine;
using svout_detail::engine;

namespace {

constexpr int kUnitBase = 2880;  // 0x0B40, one unit = 1/2880 inch
constexpr uint8_t ESC = 0x1B;

void send(std::initializer_list<uint8_t> bytes) {
    svout_detail::emit(bytes.begin(), bytes.size());
}

// ESC ( <letter> with a 4-byte little-endian signed parameter.
void send_long(uint8_t letter, int32_t value) {
    // Shifting the unsigned copy gives the two's complement bytes of a negative value: -2 goes out
    // as FE FF FF FF.
    const auto v = static_cast<uint32_t>(value);
    send({ESC, '(', letter, 4, 0, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
}

// ESC ( <letter> with two 4-byte little-endian signed parameters.
void send_pair(uint8_t letter, int32_t first, int32_t second) {
    const auto a = static_cast<uint32_t>(first);
    const auto b = static_cast<uint32_t>(second);
    send({ESC, '(', letter, 8, 0, static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
          static_cast<uint8_t>(a >> 16), static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(b),
          static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(b >> 16), static_cast<uint8_t>(b >> 24)});
}

// Truncating division: 720 gives 4, 360 gives 8. A resolution of 12 is the lowest whose result,
// 240, still fits the byte; zero or less gives 0.
uint8_t units(int resolution) {
    return static_cast<uint8_t>(resolution > 0 ? kUnitBase / resolution : 0);
}

// Device units per raster pixel: the column-phase count k.
int units_per_pixel() {
    // h_unit is h_res divided by the phase count, so this ratio recovers that count: 1440 / 360 =
    // 4. The guard avoids dividing by zero while no mode is recorded.
    const Engine& e = engine();
    return e.h_unit > 0 ? e.h_res / e.h_unit : 1;
}

bool dot_switching_mode(int mode) {
    return (mode >= 2 && mode <= 6) || (mode >= 16 && mode <= 111);
}

}  // namespace

void svout_cmd_reset() {
    send({ESC, '@', ESC, '@'});
}

void svout_cmd_graphics() {
    send({ESC, '(', 'G', 1, 0, 1});
}

void svout_cmd_direction(int bi_d) {
    send({ESC, 'U', static_cast<uint8_t>(bi_d == 0 ? 1 : 0)});
}

void svout_cmd_unit() {
    const Engine& e = engine();
    send({ESC, '(', 'U', 5, 0, 8, units(e.v_res), units(e.h_res), 0x40, 0x0B});
}

void svout_cmd_page_format(int32_t top, int32_t bottom) {
    send_pair('c', top, bottom);
}

void svout_cmd_stravel() {
    svout_cmd_stravel(0);
}

// Code 11 has effective 1 and so sends 1, as code 1 does; codes 2 and 3 send 0. The argument is
// used only in the 200 range.
void svout_cmd_stravel(int argument) {
    const int code = engine().effective;
    if (code >= 200 && code <= 299) {
        send({ESC, '(', 'i', 3, 0, 1, static_cast<uint8_t>(argument), 0});  // the printer weaves itself
    } else {
        send({ESC, '(', 'i', 1, 0, static_cast<uint8_t>(code == 1 ? 1 : 0)});
    }
}

// Values from 100 up bypass the choice: 116 yields 16. Kind 0 depends on the column-phase
// resolution, not the page's: h_res 1440 in mode 3 has h_unit 360 and yields 2, while mode 0
// leaves 1440 and yields 0.
int svout_dot_value(int kind) {
    const Engine& e = engine();
    if (kind >= 100) return kind - 100;
    if (kind == 0) return (e.h_unit == 360 || e.h_unit == 720) && dot_switching_mode(e.overlap) ? 2 : 0;
    if (kind == 1) return 1;
    if (kind == 2) return 4;
    return 2;
}

void svout_cmd_dot_size(int kind) {
    send({ESC, '(', 'e', 2, 0, 0, static_cast<uint8_t>(svout_dot_value(kind))});
}

void svout_cmd_move_right(int pixels) {
    send_long('/', pixels * units_per_pixel());
}

void svout_cmd_move_left(int pixels) {
    send_long('/', -(pixels * units_per_pixel()));
}

void svout_cmd_feed(int32_t lines) {
    send_long('v', lines);
}

void svout_cmd_hpos() {
    if (engine().hpos_only_positive) {
        svout_cmd_hpos2();
        return;
    }
    send_long('$', engine().start);
}

void svout_cmd_hpos2() {
    if (engine().start > 0) send_long('$', engine().start);
}

void svout_cmd_cr() {
    send({0x0D});
}

void svout_cmd_k(int n) {
    send({ESC, '(', 'K', 2, 0, 0, static_cast<uint8_t>(n)});
}

void svout_cmd_page_length(int32_t length) {
    send_long('C', length);
}

void svout_cmd_paper_size(int32_t width, int32_t length) {
    send_pair('S', width, length);
}

void svout_cmd_odd_shift(int pass) {
    if (engine().odd_shift && pass % 2 != 0) send_long('/', 1);
}

void svout_cmd_pass_offset(int phase) {
    const int mode = engine().overlap;
    // Phase 3 becomes 2, while phase 1 becomes 0 and sends nothing.
    if (mode == 5 || (mode >= 80 && mode <= 95)) phase = phase / 2 * 2;  // toward zero, even
    if (phase != 0) send_long('/', phase);
}

void svout_cmd_raster_res(int h, int v) {
    send({ESC, '(', 'D', 4, 0, 0x40, 0x0B, units(v), units(h)});
}

int svout_channel_color(int channel) {
    if (channel == 0) return engine().channels == 1 ? 3 : 0;
    if (channel >= 1 && channel <= 9) return channel;
    return 0;
}

uint8_t svout_color_code(int color_index) {
    static constexpr uint8_t kCodes[10] = {0x02, 0x01, 0x04, 0x00, 0x12, 0x11, 0x10, 0x30, 0x0A, 0x0B};
    if (color_index == 3 && engine().black_ink) return 0x40;
    return color_index >= 0 && color_index < 10 ? kCodes[color_index] : kCodes[0];
}

// Only the low byte of the flag counts, so 256 switches black ink off. set_mode resets the state,
// so a call made before the page starts has no effect on it.
void svout_set_black_ink(int flag) {
    engine().black_ink = (flag & 0xFF) != 0;
}

void svout_cmd_raster(int color_index, int bytes, int rows) {
    const uint8_t header[9] = {ESC,
                               'i',
                               svout_color_code(color_index),
                               0,
                               static_cast<uint8_t>(engine().two_bit ? 2 : 1),
                               static_cast<uint8_t>(bytes),
                               static_cast<uint8_t>(bytes >> 8),
                               static_cast<uint8_t>(rows),
                               static_cast<uint8_t>(rows >> 8)};
    Engine& e = engine();
    if (e.buffering) {
        e.block.assign(header, header + sizeof header);  // the rows follow; the block is packed when complete
    } else {
        svout_detail::emit(header, sizeof header);
    }
}
