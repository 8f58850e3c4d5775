#pragma once
// The interleave engine: turns the halftoned lines of one page into the printer's raster commands. It
// decides which nozzle prints which line in which pass, compresses the raster data and writes everything
// through the caller's write callback. One engine per process, one page at a time: svout_init, then
// svout_get_line and svout_put_line per line, then svout_end. Every entry point refuses to run out of that
// order.

#include <cstddef>
#include <cstdint>
#include <functional>

// Receives every byte the engine writes. It may throw an int to report a failed write; the put and flush
// functions then fail, and svout_init passes the integer on.
using SvWriteFn = std::function<void(const uint8_t* data, size_t length)>;

// Starts a page. width in pixels, resolutions in dpi, channels = planes per line, dot_size the micro_dot
// setting, start the left start position in dots of h_res. 1 on success, 0 on failure.
int svout_init(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
               SvWriteFn write, int dot_size, int start, int overlap_mode);
int svout_init2(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
                SvWriteFn write, int dot_size, int start, int overlap_mode);
// The top offset and page length are accepted for the callers' sake and do not change the engine.
int svout_init3(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
                SvWriteFn write, int dot_size, int start, int overlap_mode, int top_offset, int page_length);
// As svout_init3, with lines handed over in groups of `groups` (svout_get_lines, svout_put_lines).
int svout_init_repeat(int width, int h_res, int v_res, int channels, int odd_shift, int reserved, int sv_code,
                      SvWriteFn write, int dot_size, int start, int overlap_mode, int top_offset,
                      int page_length, int bi_d, int groups);

// A free line buffer (channels planes, one after another), or null when none is free or no page is open.
uint8_t* svout_get_line();
// An array of line-group-count free buffers, or null.
uint8_t** svout_get_lines();
// Hands over a filled line; `pixels` valid pixels per plane, the rest of each plane is cleared. Returns the
// buffer for the next line, or null on failure (full queue, failed write, unknown buffer, no open page).
uint8_t* svout_put_line(uint8_t* buffer, int pixels);
// svout_put_line for each buffer, each replaced by the returned one. 1 on success, 0 on the first failure.
int svout_put_lines(uint8_t** buffers, int pixels, int count);
// Emits the last passes of the page and frees every buffer. 1 on success; 0 when no page was open or a
// write failed (the buffers are freed either way).
int svout_end();
