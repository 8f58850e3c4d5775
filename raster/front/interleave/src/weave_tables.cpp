/*
 * Holds the active pass tables and the lists of printers and types that select them. The tables
 * start from compiled content, built on first use, and svout_find_type overwrites one of them when
 * the matching row carries its own. A completeness flag per mode and resolution index goes with
 * them, and svout_table_usable refuses a column set that is not flagged. All tables and flags are
 * shared static state, so a selection stays in force until another one or svout_reset_tables
 * replaces it.
 */
#include <cstring>

#include "svout/weave_tables.h"

namespace {

// Compiled content of the pass tables. Only mode 0 is known for every resolution index; the cycle modes are
// known in full for resolution index 0 of modes 1 and 2. Of the rest only the sizes and feeds are kept, and
// the engine refuses those column sets rather than weave with a guessed table.

SvPassTable0 compiled_table0() {
    SvPassTable0 t{};
    t.rows = 61;
    t.nozzle_res = 180;
    const int32_t top[3] = {2, 4, 8};
    // Rows left blank at the head of each top pass. The first pass at index 0 sends 30 blank rows,
    // 31 whole rows and 3 overlap rows, 64 in all.
    const int32_t blank[3][8] = {{30, 0}, {45, 30, 15, 0}, {53, 45, 38, 30, 22, 15, 7, 0}};
    const int32_t first[3][8] = {{1, 2}, {1, 2, 3, 4}, {5, 2, 7, 4, 1, 6, 3, 8}};
    const int32_t last[3][8] = {{1, 2}, {1, 2, 3, 4}, {5, 5, 7, 7, 7, 7, 7, 8}};
    for (int r = 0; r < 3; ++r) {
        t.top_passes[r] = top[r];
        for (int j = 0; j < 8; ++j) {
            t.blank[r][j] = blank[r][j];
            t.first_line[r][j] = first[r][j];
            t.last_pass[r][j] = last[r][j];
        }
    }
    t.overlap = 3;
    return t;
}

struct CycleSizes {
    int32_t rows, nozzle_res, cycle[3], first_emit[3], feed;
};

// One feed value serves every pass of a cycle. A cycle of 0 marks a resolution index without
// passes, and no feed is written for it.
void set_sizes(SvCycleColumns& c, const CycleSizes& s) {
    c.rows = s.rows;
    c.nozzle_res = s.nozzle_res;
    for (int r = 0; r < 3; ++r) {
        c.cycle[r] = s.cycle[r];
        c.first_emit[r] = s.first_emit[r];
        for (int j = 0; j < s.cycle[r] && j < 64; ++j) c.feed[r][j] = s.feed;
    }
}

// The top passes of modes 1 and 2 at resolution index 0.
void set_top_passes_t0(SvCycleColumns& c) {
    const int32_t blank[4] = {46, 31, 15, 0};
    const int32_t first[4] = {1, 2, 1, 2};
    for (int j = 0; j < 4; ++j) {
        c.blank[0][j] = blank[j];
        c.first_line[0][j] = first[j];
    }
}

SvPassTable1 compiled_table1() {
    SvPassTable1 t{};
    set_sizes(t.c, {62, 180, {4, 8, 16}, {31, 29, 31}, 31});
    set_top_passes_t0(t.c);
    const int32_t phase[4] = {0, 1, 1, 0};
    for (int j = 0; j < 4; ++j) {
        // A region is a first row and a length. Rows 1 to 62 are the full height, so in this
        // column set every row is masked and none is printed whole.
        t.region[0][j][0] = 1;
        t.region[0][j][1] = 62;
        t.phase[0][j] = phase[j];
    }
    return t;
}

SvPassTablePhased compiled_table2() {
    SvPassTablePhased t{};
    set_sizes(t.c, {62, 180, {4, 8, 16}, {31, 29, 31}, 31});
    set_top_passes_t0(t.c);
    const int32_t phase[4] = {0, 1, 1, 0};
    for (int j = 0; j < 4; ++j) t.column_phase[0][j] = phase[j];
    return t;
}

SvPassTablePhased compiled_table3() {
    SvPassTablePhased t{};
    set_sizes(t.c, {60, 180, {8, 16, 0}, {15, 13, 0}, 15});
    // Each group of four passes holds every phase once, shifted by one from group to group. Only
    // index 1 has phases here, and blank rows and first lines are not set, so the set is not
    // flagged complete.
    const int32_t phase[16] = {0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2};
    for (int j = 0; j < 16; ++j) t.column_phase[1][j] = phase[j];
    t.appended = 3;
    return t;
}

SvPassTablePhased compiled_table4() {
    SvPassTablePhased t{};
    set_sizes(t.c, {63, 180, {6, 12, 0}, {21, 21, 0}, 21});
    return t;
}

SvPassTablePhased compiled_table6() {
    SvPassTablePhased t{};
    set_sizes(t.c, {56, 180, {0, 32, 0}, {0, 7, 0}, 7});
    return t;
}

// The active tables, in one block as the generators expect them.
struct ActiveTables {
    SvPassTable0 m0;
    SvPassTable1 m1;
    SvPassTablePhased m2, m3, m4, m6;
    // Indexed by mode and resolution index. The row for mode 5 stays unused, since the accessors
    // map 5 to 3.
    bool complete[7][3];
};

ActiveTables compiled_tables() {
    ActiveTables a{};
    a.m0 = compiled_table0();
    a.m1 = compiled_table1();
    a.m2 = compiled_table2();
    a.m3 = compiled_table3();
    a.m4 = compiled_table4();
    a.m6 = compiled_table6();
    for (int t = 0; t < 3; ++t) a.complete[0][t] = true;
    a.complete[1][0] = true;
    a.complete[2][0] = true;
    return a;
}

ActiveTables& active() {
    static ActiveTables tables = compiled_tables();
    return tables;
}

// The row with overlap mode -2 ends the list and is never matched by name. The 15 sets all four
// resolution bits of svout_check_res, and a null table leaves the active one as it is.
const SvTypeRow kVelmTypes[] = {
    {"velm", "velm stravel", 0, 15, nullptr},
    {"", "Unkonw stravel mode", -2, 0, nullptr},
};
const SvHead kVelmHead = {"120 dpi 48 nozzle", kVelmTypes};
const SvPrtEntry kPrinters[] = {
    {"corvel", &kVelmHead},
    {"velm", &kVelmHead},
    {nullptr, nullptr},
};

void mark_all_complete(int mode) {
    for (int t = 0; t < 3; ++t) svout_mark_table_complete(mode, t);
}

}  // namespace

// Assigns in place, so references from the accessors stay valid but see the compiled content
// again. Completeness flags set since then are lost too.
void svout_reset_tables() {
    active() = compiled_tables();
}

SvPassTable0& svout_active_table0() {
    return active().m0;
}
SvPassTable1& svout_active_table1() {
    return active().m1;
}

// Modes 3 and 5 share one table, so a change through either shows in both. Modes 0 and 1 have
// table types of their own and give null here.
SvPassTablePhased* svout_active_phased(int mode) {
    switch (mode) {
        case 2:
            return &active().m2;
        case 3:
        case 5:
            return &active().m3;
        case 4:
            return &active().m4;
        case 6:
            return &active().m6;
        default:
            return nullptr;
    }
}

bool svout_table_complete(int mode, int t) {
    if (mode == 5) mode = 3;
    return mode >= 0 && mode <= 6 && t >= 0 && t <= 2 && active().complete[mode][t];
}

void svout_mark_table_complete(int mode, int t) {
    if (mode == 5) mode = 3;
    if (mode >= 0 && mode <= 6 && t >= 0 && t <= 2) active().complete[mode][t] = true;
}

const SvPrtEntry* svout_printers() {
    return kPrinters;
}

const SvHead* svout_find_prt(const SvPrtEntry* printers, const char* name) {
    if (printers == nullptr || name == nullptr) return nullptr;
    // The list ends at a null head, not at a null name.
    for (const SvPrtEntry* p = printers; p->head != nullptr; ++p)
        if (std::strcmp(p->name, name) == 0) return p->head;
    return nullptr;
}

const SvTypeRow* svout_find_type(const SvTypeRow* rows, const char* name, bool* unsupported) {
    if (unsupported != nullptr) *unsupported = false;
    if (rows == nullptr || name == nullptr) return nullptr;
    for (const SvTypeRow* row = rows; row->overlap_mode != -2; ++row) {
        if (std::strcmp(row->name, name) != 0) continue;
        // Such a row matches without touching the active tables or their flags.
        if (row->overlap_mode < 0 || row->pass_table == nullptr) return row;
        switch (row->overlap_mode) {
            case 0:
                // The copy takes the size of the destination, so pass_table must point to a full
                // table of the type that belongs to the row's overlap mode.
                std::memcpy(&active().m0, row->pass_table, sizeof(SvPassTable0));
                break;
            case 1:
                std::memcpy(&active().m1, row->pass_table, sizeof(SvPassTable1));
                break;
            case 2:
                std::memcpy(&active().m2, row->pass_table, sizeof(SvPassTablePhased));
                break;
            case 4:
                std::memcpy(&active().m4, row->pass_table, sizeof(SvPassTablePhased));
                break;
            default:
                // Reported and refused: the caller fails the job rather than ending the process.
                std::fprintf(stderr, "internal error!! overlap mode %d not supported\n", row->overlap_mode);
                if (unsupported != nullptr) *unsupported = true;
                return nullptr;
        }
        // A table supplied by a row counts as complete for all three resolution indexes; its
        // values are checked later by svout_table_usable.
        mark_all_complete(row->overlap_mode);
        return row;
    }
    return nullptr;
}

// The format must take two strings, name then description. Rows with overlap mode -1 are left out
// of the list but can still be found by name.
void svout_list_types(FILE* stream, const char* format, const SvTypeRow* rows) {
    for (const SvTypeRow* row = rows; row->overlap_mode != -2; ++row)
        if (row->overlap_mode != -1) std::fprintf(stream, format, row->name, row->description);
}

int svout_check_res(const SvTypeRow* row, int v_res) {
    // A resolution that matches no branch keeps bit 0 and is refused whatever the mask: 600 fails
    // even with mask 15, while 180 passes with any mask that has bit 1.
    int bit = 0;
    if (v_res < 360)
        bit = 1;
    else if (v_res == 360)
        bit = 2;
    else if (v_res == 720)
        bit = 4;
    else if (v_res == 1440)
        bit = 8;
    return (row->resolution_mask & bit) != 0 ? 1 : 0;
}
