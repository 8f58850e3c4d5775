#pragma once
// The pass generators, one pair per overlap-mode family: a put function called for each queued line and a
// flush called at the end of the page. They throw the write callback's integer on a failed write.

#include <cstdint>

namespace svout_detail {

// Overlap mode 0: emits the pass that line L completes, if any.
void svout_put_m0();
void svout_flush_m0();
// Overlap mode 0 with a direct code: sends the line at once, one block per channel.
void svout_put_direct(const uint8_t* line);

// Overlap modes 1 to 6 and their families. The flush returns false when queued lines could not be printed.
void svout_put_cycle();
bool svout_flush_cycle();

// Whether the active table of the open page's mode can weave at its resolution index and line step.
bool svout_table_usable();
// Sends the pass table to the printer (interleave codes 20 and 21).
void svout_send_pass_table();

}  // namespace svout_detail
