#pragma once
// What the readers of the level-table forms share.

#include <cstdint>

#include "engine/le_fields.h"
#include "engine/level_table.h"

// Amounts per level a table may hold.
inline bool CmValidAmountCount(int32_t amounts) {
    return amounts >= 1 && amounts <= 7;
}
// Entry index gets an ink code (codes outside 0-15 become 254) and a table number.
void CmSetLevelEntry(CmLevelTable* record, int32_t index, int32_t inkCode, int32_t tableNumber);
