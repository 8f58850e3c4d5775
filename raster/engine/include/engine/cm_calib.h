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

// The bytes of a calibration file that its size field (bytes 0-3) covers: the size field, when the
// file holds at least that many bytes and the size is at least 128 + 512 a channel (channel count at
// bytes 24-27); 0 for a cut file or one too short to say. Every reader of a calibration file reads
// only the covered bytes, so a file with bytes after them reads exactly as the file without them.
size_t CmCalFileCoveredBytes(const uint8_t* file, size_t length);

// Reads the calibration file into the record and composes it with the level table's tone maps (with
// levels null the file is only read into the record; with record null as well it is only checked).
// The file is refused when it is cut (CmCalFileCoveredBytes), when a table lies outside the covered
// bytes, when its words at bytes 8, 16 and 20 are not 400, 256 and 12 or when it has more than 12
// channels.
int32_t CmCalLoadTable(CmLevelTable* levels, CmCalTable* record, const uint8_t* file, size_t length);
// Whether CmCalLoadTable takes the file: the check the job layers make before they hand it over.
bool CmCalFileUsable(const uint8_t* file, size_t length);
// map[i] becomes map read at table[i], a position with fractionBits fraction bits (0-8): the entry at
// its whole part, interpolated towards the next by its fraction; the last entry is not interpolated.
void CmComposeToneMap(int32_t map[256], const int32_t table[256], int32_t fractionBits);
// Composes every calibration channel with the tone map of the level-table entry of its ink code.
void CmCalApplyToTables(const CmCalTable& calibration, CmLevelTable* levels);
