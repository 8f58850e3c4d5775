#pragma once
// Generation E's converter tables, computed instead of read: the page shift tables from the bits per
// dot and the page's sub-byte dot shift, and the cycle mask tables from a cycle pattern and a shift list.

#include <cstdint>

// Entries in one set of page shift tables: 256 windows per input byte position per phase.
inline int64_t PageShiftSetEntries(int32_t n, int32_t phases) {
    return int64_t{n} * phases * 256;
}

// Fills the base set, then one set A per byte mask, then one set B per byte mask, (2 x count + 1)
// sets of PageShiftSetEntries(n, phases) entries each, for dots of `bitsPerDot` bits (1 or 2) moved
// right by `dotShift` dots. Only the low byte of each byte mask is used.
void Page_BuildShiftTables(int32_t n, int32_t bitsPerDot, int32_t dotShift, int32_t phases,
                           const uint16_t* byteMasks, int32_t byteMaskCount, uint16_t* tables);

// The rows of a cycle mask set: the shift list's period of rotations of the 64-bit pattern, counted
// in list lengths, at most `limit`. A list whose signed sum is negative has no such period: -1.
int32_t Mask_CycleRows(int32_t set, const uint8_t* shifts, int32_t count, int32_t limit);

// Rows x 64 bytes of the mask table and of its complement. Chunk k (columns 8k to 8k + 7) of row r
// holds the pattern after r + 180k + 1 cumulative rotations right by set x shift.
void Mask_BuildCycleTable(int32_t set, uint64_t pattern, const uint8_t* shifts, int32_t count, int32_t rows,
                          uint8_t* table, uint8_t* inverted);
