#pragma once
// The weave tables: which printers and weave types exist, and the pass tables that drive the pass
// generators. The active pass tables are process-wide; a type row that carries its own table copies it over
// the active one of its overlap mode.

#include <cstdint>
#include <cstdio>

// Overlap mode 0: fixed feed, top-of-page passes and overlapping rows printed half by each pass.
struct SvPassTable0 {
    int32_t rows;               // N: rows per pass and paper feed per pass, in lines
    int32_t nozzle_res;         // D: nozzle resolution in dpi
    int32_t top_passes[3];      // S[t]: passes at the top of the page
    int32_t blank[3][64];       // B[t][j]: blank rows that start top pass j + 1
    int32_t first_line[3][64];  // R[t][j]: first line of top pass j + 1
    int32_t last_pass[3][64];   // P[t][j]: last pass of a page of j + 1 lines (pages of at most e lines)
    int32_t overlap;            // O: rows shared by two passes
    int32_t appended;           // blank rows after each pass
    int32_t prepended;          // blank rows before each pass
};
static_assert(sizeof(SvPassTable0) == 2336);

// The columns that every feed-cycle table (overlap modes 1 to 6) shares.
struct SvCycleColumns {
    int32_t rows;               // N
    int32_t nozzle_res;         // D
    int32_t cycle[3];           // C[t]: passes per feed cycle
    int32_t first_emit[3];      // S[t]: line at which the first pass is emitted
    int32_t feed[3][64];        // F[t][j]: feed after cycle pass j, in lines
    int32_t blank[3][64];       // B[t][j]: blank rows of top pass j
    int32_t first_line[3][64];  // R[t][j]: first line of top pass j
    int32_t unread[3][64];      // kept per pass, read by no generator
};
static_assert(sizeof(SvCycleColumns) == 776 * 4);

// Overlap mode 1 and 16-31: passes print masked halves of their rows by phase.
struct SvPassTable1 {
    SvCycleColumns c;
    int32_t region[3][64][2];  // masked rows of pass j: start s and length l (rows counted from 1)
    int32_t phase[3][64];      // Q[t][j]
    int32_t row_phase[3][96];  // phase of row r + 1
    int32_t appended;
    int32_t prepended;
};
static_assert(sizeof(SvPassTable1) == 6568);

// Overlap modes 2 to 6 and their families: each pass prints one column phase of its rows.
struct SvPassTablePhased {
    SvCycleColumns c;
    int32_t column_phase[3][64];  // P[t][j]: column phase of pass j (0 to k - 1)
    int32_t appended;
    int32_t prepended;
};
static_assert(sizeof(SvPassTablePhased) == 3880);

struct SvTypeRow {
    const char* name;
    const char* description;
    int32_t overlap_mode;     // -1 hidden, -2 ends the list
    int32_t resolution_mask;  // bit 0 below 360 dpi, bit 1 360, bit 2 720, bit 3 1440
    const void* pass_table;   // table of the row's overlap mode, or null for the compiled one
};

struct SvHead {
    const char* description;
    const SvTypeRow* types;
};

struct SvPrtEntry {
    const char* name;
    const SvHead* head;  // null ends the table
};

// The compiled printer key table of this plug-in.
const SvPrtEntry* svout_printers();

const SvHead* svout_find_prt(const SvPrtEntry* printers, const char* name);
// Finds a row by exact name and installs its pass table, if it has one. A row whose table cannot be installed
// (an overlap mode without a table of its own kind) is reported on standard error and gives null with
// *unsupported set, so that the caller fails instead of weaving with the wrong table.
const SvTypeRow* svout_find_type(const SvTypeRow* rows, const char* name, bool* unsupported = nullptr);
void svout_list_types(FILE* stream, const char* format, const SvTypeRow* rows);
int svout_check_res(const SvTypeRow* row, int v_res);

// The active tables the generators read.
SvPassTable0& svout_active_table0();
SvPassTable1& svout_active_table1();
// Overlap mode 2, 3 (shared with 5), 4 or 6; null for any other mode.
SvPassTablePhased* svout_active_phased(int mode);

// Whether the active table of a base overlap mode (0 to 6) holds a complete column set for the resolution
// index t. Only complete column sets can be woven; the others are refused when the engine starts.
bool svout_table_complete(int mode, int t);
// Marks column sets as complete after a table was installed (a whole table, or the override file's two).
void svout_mark_table_complete(int mode, int t);
// Puts every active table back to its compiled content.
void svout_reset_tables();
