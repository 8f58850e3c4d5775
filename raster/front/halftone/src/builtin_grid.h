#pragma once
// The colour table used when no colour resources are read: a 9 x 9 x 9 grid of plain ink amounts.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/cm_table.h"

struct BuiltinGrid {
    CmTable table{};
    std::vector<uint8_t> cells;
};

// Output type 3 gives six channels and table type 3; every other type four channels and type 1.
std::unique_ptr<BuiltinGrid> MakeBuiltinGrid(int outputType);
