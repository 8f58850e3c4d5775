#pragma once
// The printer commands the engine writes through the write callback of the open page. Parameters are
// little-endian; resolutions are given against the base 2880.

#include <cstdint>

void svout_cmd_reset();
void svout_cmd_graphics();
void svout_cmd_direction(int bi_d);
void svout_cmd_unit();
void svout_cmd_page_format(int32_t top, int32_t bottom);
void svout_cmd_stravel();
// The stravel command with an option byte for a printer that weaves itself (codes 200-299), the
// plain stravel command otherwise.
void svout_cmd_stravel_option(uint8_t option);
void svout_cmd_dot_size(int kind);
void svout_cmd_move_right(int pixels);
void svout_cmd_move_left(int pixels);
void svout_cmd_feed(int32_t lines);
void svout_cmd_hpos();
// The absolute position of the horizontal start, not sent for a start at or left of 0.
void svout_cmd_hpos2();
void svout_cmd_cr();
void svout_cmd_k(int n);
void svout_cmd_page_length(int32_t length);
void svout_cmd_paper_size(int32_t width, int32_t length);
void svout_cmd_odd_shift(int pass);
void svout_cmd_pass_offset(int phase);
void svout_cmd_raster_res(int h, int v);
void svout_cmd_raster(int color_index, int bytes, int rows);

// The ESC ( e value of a dot kind (the micro_dot setting).
int svout_dot_value(int kind);
// The colour index of channel c, and the colour code of an index in the raster header.
int svout_channel_color(int channel);
uint8_t svout_color_code(int color_index);
