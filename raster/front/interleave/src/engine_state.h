#pragma once
// The engine's process-wide state of the open page, shared by the generators and the emitters.

#include <array>
#include <cstdint>
#include <vector>

#include "svout/svout.h"

namespace svout_detail {

constexpr int kQueueSlots = 500;
constexpr int kMaxBlockRows = 96;

enum class PagePhase { idle, open, failed };

// How lines reach the printer: nothing to the printer but the pass table, or the lines themselves unchanged.
enum TableState { kCommands = 0, kPrinterTable = 1, kPassThrough = 2 };

struct LineSlot {
    int32_t line_no = 0;  // 0 free, -1 handed out, positive: a received line
    int32_t use_count = 0;
    std::vector<uint8_t> buffer;
};

struct Engine {
    PagePhase phase = PagePhase::idle;

    int width = 0;  // pixels, doubled for the horizontal-doubling codes
    int w2 = 0, w4 = 0;
    bool two_bit = false;
    int bpl = 0;          // bytes of a plane line
    int phase_bytes = 0;  // bytes of a column-phase line of the overlap mode
    int h_res = 0, v_res = 0, h_unit = 0, v_raster = 0;
    int phases = 1;  // k, the number of column phases
    int channels = 0;
    bool odd_shift = false;
    int dot_size = 0;
    int start = 0;
    SvWriteFn write;

    int sv_code = 0, effective = 0;
    int overlap = 0;    // overlap mode as given
    int base_mode = 0;  // 0, 1, 2, 3, 5 or 6
    int t = 0;          // resolution index v_res / 720
    int line_step = 1;  // e, lines between adjacent nozzles
    bool buffering = false, h_double = false, v_double = false;
    int table_state = kCommands;

    int lines = 0;      // L
    int pass = 1;       // pass counter
    int last_emit = 0;  // line of the last pass emission (cycle modes)
    int next_line = 0;  // V, first line of the next steady pass (cycle modes)
    int groups = 1;
    // The forms of the newer start (svout_start): the pass-through branch returns to the line start
    // with a carriage return, and no absolute position is sent for a start at or left of 0.
    bool line_return_by_cr = false;
    bool hpos_only_positive = false;
    // The raster colour of channel colour index 3 switched for black ink 1 (svout_set_black_ink).
    bool black_ink = false;

    std::vector<uint8_t> blank, work, block, packed, copy;
    std::vector<uint8_t*> group_buffers;
    std::array<LineSlot, kQueueSlots> slots;
};

Engine& engine();

// Records a page's mode and allocates its buffers without sending anything; false (and nothing kept)
// when the mode cannot be woven or a page is open.
bool record_mode(int width, int h_res, int v_res, int channels, int odd_shift, int check_only, int sv_code,
                 SvWriteFn write, int dot_size, int start, int overlap_mode, int groups);
// Closes the page and frees its buffers without sending anything.
void release_page();

// Writes through the callback of the open page.
void emit(const uint8_t* data, size_t length);

}  // namespace svout_detail
