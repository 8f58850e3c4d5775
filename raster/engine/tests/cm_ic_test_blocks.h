#pragma once
// Resources of the text-configured colour engine for its tests and for the method-2 tests.

#include <array>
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

// A form-4 dot table of 16-bit values for the given channels {ink id, small column present}: entry e of
// column k holds e + 100 k + 1000 x ink id; the weights at 208, 212, 216 are 105, 200, 309 and each
// channel's own at its offset + 32, + 36, + 40 are 100, 200, 300.
Bytes DotTableForm4(const std::vector<std::pair<int32_t, bool>>& channels);
// The eight channels of ink kind 9 with small columns.
Bytes DotTableForm4Kind9(bool blackSmall = true);
// A dither resource: samples r x width + c (row r, column c), plane shifts k and 2k.
Bytes DitherMatrix(int32_t width, int32_t height);
// Resource 991: grid d0 x d1 x d2 with axis codes 2, 0, 1 and inputs in order, ink entries
// {ink, a, b} for ink kind 9 and the ink set Pro8, and a selector record naming `micro` with 1.
Bytes CalibrationHeader(int32_t d0, int32_t d1, int32_t d2, const std::vector<std::array<int32_t, 3>>& entries,
                        const std::string& micro = "Micro1");
// The INK-ID resource of form 0: tables with the given ids whose three outputs are all `value`.
Bytes CalibrationTables(const std::vector<int32_t>& ids, int32_t value);

}  // namespace cm_ic_test
