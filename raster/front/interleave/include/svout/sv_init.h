#pragma once
// Choosing the weave of a page by printer key and weave-type name, before the interleave output starts the
// engine with it.

#include <functional>

#include "svout/weave_tables.h"

struct SvInitRequest {
    const char* sv_prt;   // printer key
    const char* sv_type;  // weave-type name
    int sv_code;          // interleave code
    int v_res;            // vertical resolution in dpi
    const SvPrtEntry* printers = svout_printers();
    // The four-way dot counter's parity-sum flags, cleared for codes 2 and 12; may be null.
    int* parity_flags = nullptr;
};

// Starts the output with the overlap mode of the chosen weave; false when it could not start the engine.
using SvStartOutput = std::function<bool(int overlap_mode)>;

// Looks the printer key and type up, checks the vertical resolution (not for codes 2 and 12, which weave in
// overlap mode 0 and switch the parity sum of the dot counter off) and starts the output. Every failure is
// reported on standard error; true on success.
bool sv_init(const SvInitRequest& request, const SvStartOutput& start_output);
