/*
 * Keeps the page's lines in a fixed array of slots in the shared engine state, where line_no tells
 * a slot's stage: free, handed out or queued. A buffer is handed out by svout_new_line, filled,
 * then numbered; passes read its planes by number until svout_release_line frees the slot. Lookups
 * scan the array, and buffers stay allocated for reuse until svout_free_lines.
 */
#include "line_queue.h"

#include "engine_state.h"

namespace svout_detail {

namespace {

LineSlot* find_line(int line_no) {
    if (line_no <= 0) return nullptr;
    for (LineSlot& slot : engine().slots)
        if (slot.line_no == line_no) return &slot;
    return nullptr;
}

LineSlot* find_handed_out(const uint8_t* buffer) {
    if (buffer == nullptr) return nullptr;
    for (LineSlot& slot : engine().slots)
        if (slot.line_no == -1 && slot.buffer.data() == buffer) return &slot;
    return nullptr;
}

}  // namespace

uint8_t* svout_new_line() {
    Engine& e = engine();
    for (LineSlot& slot : e.slots) {
        if (slot.line_no != 0) continue;
        // A reused slot keeps the bytes of its former line, so the caller has to overwrite the
        // whole buffer.
        if (slot.buffer.empty()) slot.buffer.assign(static_cast<size_t>(e.channels) * e.bpl, 0);
        slot.line_no = -1;
        slot.use_count = 0;
        return slot.buffer.data();
    }
    return nullptr;
}

bool svout_set_line_no(const uint8_t* buffer, int line_no) {
    LineSlot* slot = find_handed_out(buffer);
    if (slot == nullptr) return false;
    slot->line_no = line_no;
    slot->use_count = 0;
    return true;
}

bool svout_is_handed_out(const uint8_t* buffer) {
    return find_handed_out(buffer) != nullptr;
}

void svout_return_line(const uint8_t* buffer) {
    if (LineSlot* slot = find_handed_out(buffer)) slot->line_no = 0;
}

const uint8_t* svout_get_plane(int plane, int line_no) {
    LineSlot* slot = find_line(line_no);
    if (slot == nullptr) return nullptr;
    // One pass reading four planes thus counts once, provided it reads plane 0 once.
    if (plane == 0) ++slot->use_count;
    return slot->buffer.data() + static_cast<size_t>(plane) * engine().bpl;
}

void svout_release_line(int line_no, int uses) {
    LineSlot* slot = find_line(line_no);
    // The count must match exactly; a line read more often than the given uses stays queued.
    if (slot != nullptr && slot->use_count == uses) {
        slot->line_no = 0;
        slot->use_count = 0;
    }
}

bool svout_queue_empty() {
    for (const LineSlot& slot : engine().slots)
        if (slot.line_no > 0) return false;
    return true;
}

void svout_clear_slots() {
    for (LineSlot& slot : engine().slots) {
        slot.line_no = 0;
        slot.use_count = 0;
    }
}

void svout_free_lines() {
    for (LineSlot& slot : engine().slots) {
        slot.line_no = 0;
        slot.use_count = 0;
        std::vector<uint8_t>().swap(slot.buffer);
    }
}

}  // namespace svout_detail
