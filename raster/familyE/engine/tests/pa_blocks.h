#pragma once
// Pipeline A's tagged resource for tests: an eight-ink ramp table (row i holds i x 128 in every
// channel) with a total-ink value that leaves it alone and a tone-shift record of step type 1.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ic_colour_table_source.h"

namespace familye::test {

using InkTableSource = IcColourTableSource;

// Version 5000, ink ids 1 4 2 5 3 0 7 11, gamma reference 220, value scale 65280.
InkTableSource RampInkTable();
std::vector<uint8_t> InkTableBlock(const IcColourTableSource& source);
// Where a tag's data start in a block.
size_t TagOffset(const std::vector<uint8_t>& block, const char* tag);

}  // namespace familye::test
