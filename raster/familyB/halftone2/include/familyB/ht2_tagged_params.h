#pragma once
// The tagged dither parameters of family B's method 2 (resource 991, "HL<c"): where, in the printer
// data of option 514, each ink's measured values lie. The reader stores per ink entry its channel
// code and, per dot component, the value the printer data give; the ink-table step turns those into
// each ink's target dot amounts.
//
// Version 1 is a list of records {u16 length, type byte, ...}:
//   type 0 (7 bytes): a byte 1, then the grid sizes: cells a row (1-32), rows (1-7), components (1-3);
//   type 1 (6 bytes): three bytes, checked for length only;
//   type 2: up to three axis codes (0 cells, 1 rows, 2 components), the order of the axes in the data,
//           fastest first; axes not named follow in their own order;
//   type 3: ink-set type, a name (empty for any), the entry count, ids an entry (1 or 2), then per
//           entry a channel code and its cell ids (below 32); one entry a level slot;
//   type 4: a count, then per name a text and a packed byte (high nibble kind, low nibble row 0-6);
//           the name that equals the settings' second name gives the row;
//   type 255: the end, which must be the last record.
// An ink's value for a component is the mean of the data bytes of its (one or two) cells in the row.
// Version 2: size, three offsets (ink-set names, print-mode names, records), two name lists {count,
// per name a text and a value byte} and a record list {count, seven-byte records {ink-set type, bits
// a dot, first value, second value, table offset in three bytes}} with 255 matching anything; the table gives
// the component count (1 or 3) and a cell count n, then per channel of the ink set and per component n data
// positions whose mean is the value. With one bit a dot every component takes the value of the last (the only
// dot size printed).

#include <cstddef>
#include <cstdint>

#include "engine/le_fields.h"
#include "familyB/cm_ic_engine.h"

namespace familyB {

// 0 and the settings filled; 768 for a check that fails. Without printer data only the structure
// is checked.
int32_t Ht2LoadTaggedParams(const HtBytes& block, IcSettings* settings);

}  // namespace familyB
