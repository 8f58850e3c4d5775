#pragma once
// The newer plug-ins' start of a page: svout_set_mode records the mode and allocates the buffers
// without sending anything, and svout_start then sends the whole page set-up through the write
// callback. Which commands a start sends, in which order, and the line-return form of the pass-through
// branch are a start profile, one row per plug-in family.

#include <cstdint>
#include <span>

#include "svout/svout.h"

// svout_init without any command: 1, or 0 for an unsupported code or overlap mode, a zero width, a set
// check-only flag, an open page or an allocation failure.
int svout_set_mode(int width, int h_res, int v_res, int channels, int odd_shift, int check_only, int sv_code,
                   SvWriteFn write, int dot_size, int start, int overlap_mode);

enum class SvStartCommand : uint8_t {
    graphics,      // ESC ( G 01 00 01
    unit,          // ESC ( U 05 00 08 v h 40 0B
    direction,     // ESC U n
    k,             // ESC ( K 02 00 00 02
    weave,         // ESC ( i
    dot_size,      // ESC ( e 02 00 00 d
    page_length,   // ESC ( C length
    page_format,   // ESC ( c top -7, bottom length + 7
    paper_size,    // ESC ( S width length
    raster_res,    // ESC ( D 04 00 40 0B v h
    initial_feed,  // ESC ( v top offset, only when it is not 0
    page_format_from_top,  // ESC ( c top 0, bottom length
    k_zero,                // ESC ( K 02 00 00 00
    weave_argument,        // ESC ( i with the request's weave argument
    initial_hpos,          // ESC ( $ start, only for a start above 0
};

struct SvStartProfile {
    std::span<const SvStartCommand> commands;
    // Pass-through branch: a carriage return and the absolute position after each channel's block in
    // place of the relative move back; absolute positions only for a start above 0.
    bool line_return_by_cr;
};

// The start of the newer job layer's first plug-in.
extern const SvStartProfile kSvStartVesK;
// The start of family C: as kSvStartTolv with ESC ( K 0, the weave argument of the print mode, and the
// first line positioned at the horizontal start like every later one.
extern const SvStartProfile kSvStartQirf;
// The start without top feed: the page format from the top, the paper width 0 (the request's), no
// initial feed, and every pass-through line returned by the relative move back.
extern const SvStartProfile kSvStartTolv;
// The start of the ten-ink printers: K 0, the interleave option in ESC ( i, the page format from the
// top, the initial feed and the start position.
extern const SvStartProfile kSvStartNira;

struct SvStartRequest {
    int width = 0, h_res = 0, v_res = 0, channels = 0, odd_shift = 0, check_only = 0, sv_code = 0;
    SvWriteFn write;
    int dot_size = 0;
    int start = 0;  // horizontal start in dots of h_res
    int32_t paper_width = 0;
    int overlap_mode = 0;
    int32_t top_offset = 0;  // dots of v_res
    int32_t page_length = 0;
    int bi_d = 0;
    int repeat = 1;  // pass-repeat count
    int weave_argument = 0;  // data byte of the printer-weave command (weave_argument)
};

// 1 when the engine is ready and the set-up was sent; 0 otherwise (a failed write included, and the
// engine is then closed again). The raw codes 20, 21 and 30 send nothing.
int svout_start(const SvStartProfile& profile, const SvStartRequest& request);

// The start of the newer plug-ins with its arguments in their order, on kSvStartVesK.
int svout_start(int width, int h_res, int v_res, int channels, int odd_shift, int check_only, int sv_code,
                SvWriteFn write, int dot_size, int start, int32_t paper_width, int overlap_mode,
                int32_t top_offset, int32_t page_length, int bi_d, int repeat);
