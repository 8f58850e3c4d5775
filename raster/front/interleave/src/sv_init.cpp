/*
 * Starts a job by resolving the printer name to a head and the type name to one of its rows,
 * checking the vertical resolution and then calling start_output with the overlap mode. The first
 * step that fails ends the call with false. svout_find_type also copies the row's pass table, if
 * it has one, into the active tables.
 */
#include "svout/sv_init.h"

#include <cstdio>

namespace {

void list_types(const SvTypeRow* rows) {
    std::fprintf(stderr, "sv_type:\n");
    svout_list_types(stderr, "\t  %6s : %s\n", rows);
}

}  // namespace

bool sv_init(const SvInitRequest& request, const SvStartOutput& start_output) {
    const char* prt = request.sv_prt != nullptr ? request.sv_prt : "";
    const char* type = request.sv_type != nullptr ? request.sv_type : "";
    const SvHead* head = svout_find_prt(request.printers, prt);
    if (head == nullptr) {
        std::fprintf(stderr, "Unkown sv_prt '%s'\n", prt);
        return false;
    }
    bool unsupported = false;
    const SvTypeRow* row = svout_find_type(head->types, type, &unsupported);
    // svout_find_type has already printed the reason, and the name itself was known, so no type
    // list follows.
    if (unsupported) return false;
    if (row == nullptr) {
        std::fprintf(stderr, "Unkown sv_type '%s'\n", type);
        list_types(head->types);
        return false;
    }
    // Codes 2 and 12 send every line as it comes, so any vertical resolution will do.
    const bool direct = request.sv_code == 2 || request.sv_code == 12;
    if (!direct && svout_check_res(row, request.v_res) == 0) {
        std::fprintf(stderr, "Error: sv_type '%s' not support V resolution %d\n", type, request.v_res);
        list_types(head->types);
        return false;
    }
    // Codes 2 and 12 switch the parity sum of the dot counter off.
    if (direct && request.parity_flags != nullptr) *request.parity_flags = 0;
    // An unset callback counts as a failed start. Direct codes get overlap mode 0 whatever the row
    // holds.
    if (!start_output || !start_output(direct ? 0 : row->overlap_mode)) {
        std::fprintf(stderr, "Error in sv_init()\n");
        return false;
    }
    return true;
}
