#pragma once
// A one-ink grey colour table and method-0 resource blocks for the method-0 tests and fuzz entry.

#include <cstdint>
#include <vector>

#include "engine/cm_table.h"
#include "engine/halftone_library.h"
#include "engine_test_support.h"

// A 2 x 2 x 2 table of one black channel rising from 0 to 255 along the grey axis, with an identity
// tone map for ink 0 and resource numbers 100 (HT-ID).
struct GreyColourTable {
    CmTable table{};
    std::vector<uint8_t> grid;
    GreyColourTable();
};

// Ink kind 0, mode 1, 720 x 720, one bit, 64 pixels a line.
HalftoneParam Ht0TestParam(int32_t bits, int32_t hRes = 720, int32_t vRes = 720);
// Resource list: the numbers given, then -1.
Bytes Ht0ResourceList(const std::vector<int16_t>& numbers);
// Old-form matrix: columns x rows thresholds (r x columns + c) x 7 & 0xFFFF.
Bytes Ht0OldMatrix(int32_t columns, int32_t rows);
// New-form matrix with a threshold range.
Bytes Ht0NewMatrix(int32_t columns, int32_t rows, uint32_t range);
// Raw level table: level j gets small j, medium m(j), large l(j).
Bytes Ht0RawLevels(uint8_t (*medium)(int32_t), uint8_t (*large)(int32_t));
// Version-2 block: one-byte first table {j, 0, 0} and a 16-bit second table of the given type whose
// values for level j are (j x 257 x value factor) in the places of the type.
Bytes Ht0Version2Levels(int32_t secondType, int32_t firstSampleBytes);
