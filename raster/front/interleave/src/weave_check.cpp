// Checks that the active pass table can drive the open page's weave without reading outside the table or
// the raster block: only complete column sets with sizes the generators can hold are accepted.

#include "engine_state.h"
#include "svout/weave_tables.h"
#include "weave.h"

namespace svout_detail {

namespace {

bool in_range(int value, int low, int high) {
    return value >= low && value <= high;
}

// A mode 0 block is prepended + rows + overlap + appended rows high; blank rows of a top pass
// replace part of `rows`, so they may not exceed it and do not add to the height.
bool mode0_usable(const Engine& e) {
    const SvPassTable0& tbl = svout_active_table0();
    const int top = tbl.top_passes[e.t];
    if (tbl.rows < 1 || tbl.overlap < 0 || tbl.appended < 0 || tbl.prepended < 0) return false;
    if (tbl.prepended + tbl.rows + tbl.overlap + tbl.appended > kMaxBlockRows) return false;
    if (!in_range(e.line_step, 1, 64) || !in_range(top, 1, 64)) return false;
    for (int j = 0; j < top; ++j)
        if (!in_range(tbl.blank[e.t][j], 0, tbl.rows)) return false;
    return true;
}

// Two of these limits guard divisions: cycle_position takes a remainder by the cycle length and
// svout_put_cycle by a feed, so neither may be 0. A feed of at least 1 also makes each pass move
// forward, which the pass limit in svout_flush_cycle counts on.
bool cycle_usable(const Engine& e) {
    const SvCycleColumns& c =
        e.base_mode == 1 ? svout_active_table1().c : svout_active_phased(e.base_mode)->c;
    const int appended =
        e.base_mode == 1 ? svout_active_table1().appended : svout_active_phased(e.base_mode)->appended;
    const int prepended =
        e.base_mode == 1 ? svout_active_table1().prepended : svout_active_phased(e.base_mode)->prepended;
    const int cycle = c.cycle[e.t];
    if (c.rows < 1 || appended < 0 || prepended < 0 || prepended + c.rows + appended > kMaxBlockRows)
        return false;
    if (e.line_step < 1 || !in_range(cycle, 1, 64) || c.first_emit[e.t] < 1) return false;
    for (int j = 0; j < cycle; ++j) {
        if (c.feed[e.t][j] < 1 || !in_range(c.blank[e.t][j], 0, c.rows)) return false;
        // Mode 1 has no phased table, so svout_active_phased would return null for it; the mode
        // test has to come first.
        if (e.base_mode != 1 &&
            !in_range(svout_active_phased(e.base_mode)->column_phase[e.t][j], 0, e.phases - 1))
            return false;
    }
    return true;
}

}  // namespace

bool svout_table_usable() {
    const Engine& e = engine();
    // The index range is tested before e.t is used to index the table columns.
    if (!in_range(e.t, 0, 2) || !svout_table_complete(e.base_mode, e.t)) return false;
    return e.base_mode == 0 ? mode0_usable(e) : cycle_usable(e);
}

}  // namespace svout_detail
