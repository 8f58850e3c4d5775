#pragma once
// Printer calibration composed with the tone maps of the level table: the main program's calibration
// file (option 560), one 256-entry table per ink channel in 1/16 level.

#include <cstddef>
#include <cstdint>

#include "engine/cm_table.h"

enum CmCalLoadResult : int32_t {
    kCmCalApplied = 0,
    kCmCalRefused = 2,   // the file is not a calibration file this engine can use
    kCmCalNoMemory = 3,  // no calibration record
};

// How an option-560 calibration file is checked before it is read.
enum class CmCalFileRule : int32_t {
    kExactSize,     // the size field equals the bytes given
    kWithinLength,  // the size field lies within the bytes given; bytes 16 and 20 hold 256 and 12
};

// Reads the calibration file into the record and composes it with the level table's tone maps (with
// levels null the file is only read into the record). The
// file is refused when its size field breaks the rule (or is below 128 + 512 a channel), when a table
// lies outside the bytes the size field covers, when its word at byte 8 is not 400 or when it has
// more than 12 channels.
int32_t CmCalLoadTable(CmLevelTable* levels, CmCalTable* record, const uint8_t* file, size_t length,
                       CmCalFileRule rule = CmCalFileRule::kExactSize);
// map[i] becomes map read at table[i], a position with fractionBits fraction bits (0-8): the entry at
// its whole part, interpolated towards the next by its fraction; the last entry is not interpolated.
void CmComposeToneMap(int32_t map[256], const int32_t table[256], int32_t fractionBits);
// Composes every calibration channel with the tone map of the level-table entry of its ink code.
void CmCalApplyToTables(const CmCalTable& calibration, CmLevelTable* levels);
