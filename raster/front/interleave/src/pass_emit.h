#pragma once
// Emitting one pass of the host weave: per channel one raster block of the pass's rows, then the release of
// the lines the pass finished. The generators describe the rows; this module turns them into commands.

#include <cstdint>
#include <vector>

namespace svout_detail {

enum class RowKind { blank, whole, mask_a, mask_b, phase };

struct PassRow {
    RowKind kind = RowKind::blank;
    int line = 0;          // line number, for every kind but blank
    int release_uses = 0;  // uses at which the line is freed after the pass; 0 keeps it
};

// The rows of one pass, reused from pass to pass.
std::vector<PassRow>& pass_rows();

// Adds a row; a line beyond `limit` (the lines received) is sent blank and kept.
void add_row(RowKind kind, int line, int release_uses, int limit);
void add_blank_rows(int count);

// Writes every channel's block of the rows in pass_rows(), then releases the finished lines. `column_phase`
// is the phase kept by rows of kind phase.
void emit_pass_blocks(int column_phase);

// Feed, return to the start position and the odd-pass shift after a pass (only when commands are sent).
void emit_pass_tail(int feed);

// Writes one raster row of `bytes` bytes: straight through, or into the block being buffered.
void put_row(const uint8_t* data, int bytes);
// Ends a channel's block: packs and sends it when buffering, then moves back over the row's pixels.
// Sends the block of a channel (packed when buffering) and, with move_back, returns the head over it.
// False when the block was empty and nothing was sent.
bool end_block(int row_bytes, bool move_back = true);

}  // namespace svout_detail
