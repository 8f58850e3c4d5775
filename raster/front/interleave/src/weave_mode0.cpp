// Overlap mode 0: every pass feeds N lines; the O rows where two passes meet are printed half by each, under
// complementary checkerboard masks.

#include "engine_state.h"
#include "pass_emit.h"
#include "svout/commands.h"
#include "svout/weave_tables.h"
#include "weave.h"

namespace svout_detail {

namespace {

// Composes pass o from the lines up to `limit`; a flush keeps every line (release false).
void emit_m0_pass(int o, int limit, bool release) {
    const Engine& e = engine();
    const SvPassTable0& tbl = svout_active_table0();
    const int n = tbl.rows, overlap = tbl.overlap, step = e.line_step;
    const int top = tbl.top_passes[e.t];
    const int keep = release ? 1 : 0;

    pass_rows().clear();
    add_blank_rows(tbl.prepended);
    if (o > top) {
        const int first = (o - top) * n + step;
        for (int i = 0; i < n + overlap; ++i) {
            const int line = first + i * step;
            if (i < overlap)
                add_row(RowKind::mask_a, line, 2 * keep, limit);
            else if (i < n)
                add_row(RowKind::whole, line, keep, limit);
            else
                add_row(RowKind::mask_b, line, 0, limit);
        }
    } else {
        const int blank = tbl.blank[e.t][o - 1];
        const int first = tbl.first_line[e.t][o - 1];
        add_blank_rows(blank);
        for (int i = 0; i < n - blank + overlap; ++i) {
            const int line = first + i * step;
            add_row(i < n - blank ? RowKind::whole : RowKind::mask_b, line, i < n - blank ? keep : 0, limit);
        }
    }
    add_blank_rows(tbl.appended);
    emit_pass_blocks(0);
    emit_pass_tail(n);
}

}  // namespace

void svout_put_m0() {
    Engine& e = engine();
    const SvPassTable0& tbl = svout_active_table0();
    const int shared = tbl.overlap * e.line_step;
    if (e.lines <= shared || (e.lines - shared) % tbl.rows != 0) return;
    emit_m0_pass((e.lines - shared) / tbl.rows, e.lines, true);
    ++e.pass;
}

void svout_flush_m0() {
    Engine& e = engine();
    const SvPassTable0& tbl = svout_active_table0();
    const int total = e.lines;
    if (total == 0) return;
    const int last =
        total > e.line_step ? (total - e.line_step) / tbl.rows + e.line_step : tbl.last_pass[e.t][total - 1];
    for (; e.pass <= last; ++e.pass) emit_m0_pass(e.pass, total, false);
    if (e.odd_shift && e.pass % 2 == 0 && e.table_state == kCommands) svout_cmd_move_left(1);
}

void svout_put_direct(const uint8_t* line) {
    Engine& e = engine();
    const bool two_rows = e.effective == 3;
    for (int c = 0; c < e.channels; ++c) {
        svout_cmd_raster(svout_channel_color(c), e.bpl, two_rows ? 2 : 1);
        put_row(line + static_cast<size_t>(c) * e.bpl, e.bpl);
        if (two_rows) put_row(e.blank.data(), e.bpl);
        // The newer start returns to the line start with a carriage return and the absolute position
        // in place of a relative move back over the block.
        const bool return_by_cr = e.line_return_by_cr && !two_rows;
        if (end_block(e.bpl, !return_by_cr) && return_by_cr && e.table_state == kCommands) {
            svout_cmd_cr();
            svout_cmd_hpos2();
        }
    }
    svout_cmd_feed(1);
    svout_cmd_hpos();
    svout_cmd_odd_shift(e.pass);
    ++e.pass;
}

}  // namespace svout_detail
