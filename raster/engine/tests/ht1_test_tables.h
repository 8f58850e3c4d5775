#pragma once
// A small colour table and threshold-matrix block for the method-1 tests.

#include <cstdint>
#include <vector>

#include "engine/cm_table.h"
#include "engine/halftone_library.h"
#include "engine_test_support.h"

// A colour table of `size` nodes per axis at evenly spread levels; node (i, j, k) channel c holds
// NodeValue(i, j, k, c). Its level table gives ink level j the amounts {j, j / 2, j / 4} of 255,
// with identity tone maps, for every ink of ink set 9 (and ink 6 and 8-10 for the other sets).
struct TestColourTable {
    CmTable table{};
    std::vector<uint8_t> grid;

    TestColourTable(int32_t size, int32_t channels, int32_t levels = 255);
    static uint8_t NodeValue(int32_t i, int32_t j, int32_t k, int32_t c) {
        return static_cast<uint8_t>((i * 37 + j * 11 + k * 5 + c * 29) & 0xFF);
    }
};

// A threshold-matrix block: header type, columns x rows samples of value 10 x row + column stored
// row after row, start pairs (3c + 1, 2c + 2) for channel c.
Bytes MatrixBlock(int32_t type, int32_t columns, int32_t rows, int32_t inkCount);

// The parameters the method-1 tests make their objects with: mode 1, input kind 1, ink set 9, two output
// bits, 64 pixels a line, 720 dpi vertically and `hRes` horizontally.
HalftoneParam Ht1TestParam(int32_t hRes);
