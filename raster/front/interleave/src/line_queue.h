#pragma once
// The queue of lines a page holds until every pass that prints them has been emitted.

#include <cstdint>

namespace svout_detail {

// The first free slot's buffer (allocated zeroed on first use), marked as handed out; null when all are used.
uint8_t* svout_new_line();
// Numbers the slot that owns the buffer; false when no handed-out slot owns it.
bool svout_set_line_no(const uint8_t* buffer, int line_no);
// Whether the buffer was handed out and not yet numbered.
bool svout_is_handed_out(const uint8_t* buffer);
// Hands a buffer that was given out but will not be numbered back to the queue.
void svout_return_line(const uint8_t* buffer);
// Plane `plane` of line n, counting one use when plane 0 is read; null when no slot holds line n.
const uint8_t* svout_get_plane(int plane, int line_no);
// Frees the slot of line n when exactly `uses` passes have read it.
void svout_release_line(int line_no, int uses);
bool svout_queue_empty();
void svout_clear_slots();
void svout_free_lines();

}  // namespace svout_detail
