#pragma once
// Resources of the text-configured colour engine for its tests and for the method-2 tests.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/halftone_library.h"

namespace cm_ic_test {

using Bytes = std::vector<uint8_t>;

// A version-500 header table with the given rows, each "CMM INK KVD dither" for a 720 x 720 two-bit
// diffusion job on plain paper with the ink set Pro8 and Micro name "Micro1"; extra columns as given.
std::string HeaderTable(const std::vector<std::string>& rows, int32_t version = 500);

struct TableSpec {
    int32_t codes[8] = {1, 4, 2, 5, 3, 0, 7, 11};
    int32_t baseGamma = 220;
    int32_t maxIndex = 3;     // 65280
    int32_t inkLimit = 255;   // of 255
    int32_t rows = 256;
    // Level of row i, column c.
    uint16_t (*level)(int32_t i, int32_t c) = [](int32_t i, int32_t c) { return static_cast<uint16_t>(i * 16 + c); };
    bool balance = true;  // a ctcn record of kind 4, type 1
};
// The tagged colour-table block: rstp, inkd, abwp and, when asked, ctcn.
Bytes ColourTable(const TableSpec& spec = {});

// The job the fixtures are made for: ink kind 9, layout 1, two bits, 720 x 720, mode 1.
HalftoneParam Param();
CmAdjustParam DefaultAdjust();

}  // namespace cm_ic_test
