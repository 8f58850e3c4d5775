/*
 * Turns the row list of one pass into raster output. A generator clears pass_rows(), fills it
 * through add_row and add_blank_rows, then calls emit_pass_blocks, which writes the same rows once
 * per channel and releases finished lines, and emit_pass_tail, which feeds to the next pass. Row
 * bytes go through put_row, either straight to emit or into the engine's block, which end_block
 * packs and sends.
 */
#include "pass_emit.h"

#include "engine_state.h"
#include "line_queue.h"
#include "phase_pick.h"
#include "rle.h"
#include "svout/commands.h"

namespace svout_detail {

namespace {

// The two masks share no bit and together fill the byte, so a line printed once under each comes
// out whole. Counting columns from 0, mask_a keeps the odd ones: single bits with 0x55, bit pairs
// with 0x33.
uint8_t mask_value(RowKind kind, bool two_bit) {
    if (kind == RowKind::mask_a) return two_bit ? 0x33 : 0x55;
    return two_bit ? 0xCC : 0xAA;
}

int row_bytes_of_pass() {
    const Engine& e = engine();
    return e.base_mode >= 2 ? e.phase_bytes : e.bpl;
}

// Sends one row of channel c; a line that is no longer queued goes out blank.
void put_pass_row(const PassRow& row, int channel, int column_phase, int bytes) {
    Engine& e = engine();
    const uint8_t* plane = row.kind == RowKind::blank ? nullptr : svout_get_plane(channel, row.line);
    if (plane == nullptr) {
        put_row(e.blank.data(), bytes);
        return;
    }
    switch (row.kind) {
        case RowKind::whole:
            put_row(plane, bytes);
            return;
        case RowKind::mask_a:
        case RowKind::mask_b: {
            const uint8_t mask = mask_value(row.kind, e.two_bit);
            for (int i = 0; i < bytes; ++i) e.work[i] = plane[i] & mask;
            put_row(e.work.data(), bytes);
            return;
        }
        case RowKind::phase:
            pick_column_phase(plane, e.width, e.two_bit, e.phases, column_phase, e.work.data(), bytes);
            put_row(e.work.data(), bytes);
            return;
        case RowKind::blank:
            return;
    }
}

}  // namespace

std::vector<PassRow>& pass_rows() {
    static std::vector<PassRow> rows;
    return rows;
}

void add_row(RowKind kind, int line, int release_uses, int limit) {
    if (line < 1 || line > limit) {
        // The default row keeps the block's row count intact, and its release_uses of 0 keeps
        // emit_pass_blocks from releasing the line.
        pass_rows().push_back({});
    } else {
        pass_rows().push_back({kind, line, release_uses});
    }
}

void add_blank_rows(int count) {
    for (int i = 0; i < count; ++i) pass_rows().push_back({});
}

void put_row(const uint8_t* data, int bytes) {
    Engine& e = engine();
    if (e.buffering) {
        e.block.insert(e.block.end(), data, data + bytes);
    } else {
        emit(data, static_cast<size_t>(bytes));
    }
}

bool end_block(int row_bytes, bool move_back) {
    Engine& e = engine();
    if (e.buffering) {
        const size_t size = svout_rle_pack(e.block.data(), e.block.size(), e.packed);
        if (size == 0) return false;  // an empty block is not sent, and there is nothing to move back over
        emit(e.packed.data(), size);
    }
    // The distance is in pixels: a 100-byte row is 400 pixels at two bits each and 800 at one.
    if (move_back && e.table_state == kCommands) svout_cmd_move_left(row_bytes * (e.two_bit ? 4 : 8));
    return true;
}

void emit_pass_blocks(int column_phase) {
    Engine& e = engine();
    const std::vector<PassRow>& rows = pass_rows();
    const int bytes = row_bytes_of_pass();
    for (int c = 0; c < e.channels; ++c) {
        // The command announces rows.size() rows, so put_pass_row must write exactly one row per
        // entry, blank ones included.
        if (e.table_state == kCommands)
            svout_cmd_raster(svout_channel_color(c), bytes, static_cast<int>(rows.size()));
        for (const PassRow& row : rows) put_pass_row(row, c, column_phase, bytes);
        end_block(bytes);
    }
    // Releasing waits until the channel loop is done, because each channel reads its plane of the
    // same queued lines.
    for (const PassRow& row : rows)
        if (row.release_uses > 0) svout_release_line(row.line, row.release_uses);
}

void emit_pass_tail(int feed) {
    Engine& e = engine();
    if (e.table_state != kCommands) return;
    svout_cmd_feed(feed);
    svout_cmd_hpos();
    svout_cmd_odd_shift(e.pass);
}

}  // namespace svout_detail
