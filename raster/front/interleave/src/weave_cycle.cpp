// Overlap modes 1 to 6: passes follow a feed cycle of C passes. Mode 1 prints masked halves of its rows by
// phase; the phased modes print one column phase of every row, so that a line is finished once each of its
// k phases has been printed.

#include "engine_state.h"
#include "line_queue.h"
#include "pass_emit.h"
#include "svout/commands.h"
#include "svout/weave_tables.h"
#include "weave.h"

namespace svout_detail {

namespace {

const SvCycleColumns& columns() {
    const Engine& e = engine();
    if (e.base_mode == 1) return svout_active_table1().c;
    return svout_active_phased(e.base_mode)->c;
}

int cycle_position() {
    return (engine().pass - 1) % columns().cycle[engine().t];
}

int pass_phase(int j) {
    const Engine& e = engine();
    if (e.base_mode == 1) return svout_active_table1().phase[e.t][j];
    return svout_active_phased(e.base_mode)->column_phase[e.t][j];
}

// Modes 16-63 and 80-111 switch the dot size from pass to pass by the phase and the line number.
void send_pass_dot_size(int phase, int number) {
    const Engine& e = engine();
    const bool family = (e.overlap >= 16 && e.overlap <= 63) || (e.overlap >= 80 && e.overlap <= 111);
    if (!family || e.table_state != kCommands) return;
    int bit;
    if (phase % 2 != 0)
        bit = number % 2 == 0 ? 1 : 4;
    else
        bit = number % 2 == 0 ? 2 : 8;
    const int first = e.dot_size == 1 ? 1 : 0;
    const int second = e.dot_size == 1 || e.dot_size == 2 ? 2 : 1;
    svout_cmd_dot_size((e.overlap & bit) != 0 ? second : first);
}

bool row_masked(int r, int j, bool steady) {
    const SvPassTable1& tbl = svout_active_table1();
    const int s = tbl.region[engine().t][j][0], l = tbl.region[engine().t][j][1];
    if (s >= 1) return r >= s && r <= s + l - 1;
    if (s < 0) return r >= l - s || (steady && r < -s);
    return false;
}

void add_cycle_rows(int j, bool steady, int limit, bool release_within_limit) {
    const Engine& e = engine();
    const SvCycleColumns& c = columns();
    const int blank = steady ? 0 : c.blank[e.t][j];
    const int first = steady ? e.next_line : c.first_line[e.t][j];
    const int keep = release_within_limit ? 1 : 0;
    const SvPassTable1& m1 = svout_active_table1();
    for (int r = 1; r <= c.rows; ++r) {
        if (r <= blank) {
            add_blank_rows(1);
            continue;
        }
        const int line = first + (r - blank - 1) * e.line_step;
        if (e.base_mode != 1) {
            add_row(RowKind::phase, line, e.phases * keep, limit);
        } else if (row_masked(r, j, steady)) {
            const bool b = m1.phase[e.t][j] == m1.row_phase[e.t][r - 1];
            add_row(b ? RowKind::mask_b : RowKind::mask_a, line, 2 * keep, limit);
        } else {
            add_row(RowKind::whole, line, keep, limit);
        }
    }
}

// Emits the pass at cycle position j; `number` is the line number the per-pass dot size goes by.
void emit_cycle_pass(int j, int number, int limit, bool release) {
    const Engine& e = engine();
    const SvCycleColumns& c = columns();
    const bool steady = e.pass > c.cycle[e.t];
    const int appended =
        e.base_mode == 1 ? svout_active_table1().appended : svout_active_phased(e.base_mode)->appended;
    const int prepended =
        e.base_mode == 1 ? svout_active_table1().prepended : svout_active_phased(e.base_mode)->prepended;

    send_pass_dot_size(pass_phase(j), number);
    pass_rows().clear();
    add_blank_rows(prepended);
    add_cycle_rows(j, steady, limit, release);
    add_blank_rows(appended);
    emit_pass_blocks(e.base_mode == 1 ? 0 : pass_phase(j));
    emit_pass_tail(c.feed[e.t][j]);
    if (e.base_mode != 1 && e.table_state == kCommands)
        svout_cmd_pass_offset(pass_phase((j + 1) % c.cycle[e.t]));
}

void advance(int j) {
    Engine& e = engine();
    const SvCycleColumns& c = columns();
    const bool steady = e.pass > c.cycle[e.t];
    e.next_line = (steady ? e.next_line : c.first_line[e.t][j]) + c.feed[e.t][j];
    ++e.pass;
}

}  // namespace

void svout_put_cycle() {
    Engine& e = engine();
    const SvCycleColumns& c = columns();
    const int j = cycle_position();
    const int before = j == 0 ? c.cycle[e.t] - 1 : j - 1;
    if (e.lines < c.first_emit[e.t] || (e.lines - e.last_emit) % c.feed[e.t][before] != 0) return;
    e.last_emit = e.lines;
    emit_cycle_pass(j, e.lines, e.lines, true);
    advance(j);
}

bool svout_flush_cycle() {
    Engine& e = engine();
    const SvCycleColumns& c = columns();
    // Every steady pass moves on by at least one line, so beyond this many passes no queued line is
    // reachable.
    const int max_passes = 2 * c.cycle[e.t] + e.lines + c.rows * e.line_step + 1;
    for (int n = 0; n < max_passes; ++n) {
        const int j = cycle_position();
        emit_cycle_pass(j, e.next_line, e.lines, true);
        if (svout_queue_empty()) {
            if (e.odd_shift && e.pass % 2 == 0 && e.table_state == kCommands) svout_cmd_move_left(1);
            return true;
        }
        advance(j);
    }
    return false;
}

}  // namespace svout_detail
